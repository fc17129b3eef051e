/*
 * Checks the API response helpers by feeding fixed inputs and comparing the outputs. The helpers
 * covered are finding a JSON object inside raw text, cleaning the response text, summarising a
 * non-JSON body and reading Retry-After. It also checks both text forms of ApiException with its
 * user message, and how procesar handles a body nested too deep. The tests share no state, and
 * each table row is wrapped in SCOPED_TRACE so a failing row names its input.
 */
#include "services/api/api_exception.h"
#include "services/api/respuesta_api.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::respuesta_api;

// An object is found even with a notice or HTML around it, or as the only element of an array.
// Inside an array, though, the object with a "code" key passes while one with only "a" does not.
// Two elements, non-object values, empty text or braces inside a script all give nothing.
TEST(RespuestaApi, ExtraeElObjetoSoloDeTextosQuePuedenSerRespuestasDeLaApi) {
    struct Caso {
        const char* texto;
        bool hayObjeto;
    };
    const Caso casos[] = {
        {R"({"a":1})", true},                              // the whole text is an object
        {R"(<b>Notice</b>{"status":"ok"})", true},         // a notice before the answer
        {R"({"message":"x"}<!-- fin -->)", true},          // HTML after it
        {R"([{"code":"c"}])", true},                       // an array holding one answer
        {R"([{"a":1}])", false},                           // ... but not any object
        {R"(<script>var c={"url":"/login"}</script>)", false},  // a captive portal's braces
        {R"([{"data":1},{"data":2}])", false},
        {R"([1,2])", false},
        {R"("texto")", false},
        {"", false},
        {"}{", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(decodificarObjetoJson(QString::fromUtf8(c.texto)).has_value(), c.hayObjeto);
    }
    // A leading U+FEFF is skipped before the object is read, and its "data" value comes back as 2.
    EXPECT_EQ((*decodificarObjetoJson(QString(QChar(0xFEFF)) + R"({"data":2})"))["data"], 2);
}

TEST(RespuestaApi, ElTextoDeLaRespuestaQuitaBlancosYMarcaDeOrden) {
    // The UTF-8 byte order mark and the spaces, newlines and CRLF on both sides are removed,
    // leaving only the object text.
    EXPECT_EQ(textoRespuesta("\xEF\xBB\xBF \n{\"a\":1}\r\n "), R"({"a":1})");
    // The invalid byte 0xFF becomes U+FFFD instead of being dropped.
    EXPECT_EQ(textoRespuesta("ok\xFF"), QStringLiteral("ok") + QChar(0xFFFD));
}

TEST(RespuestaApi, ElResumenMuestraSoloTextoVisibleYSeCortaEn160) {
    // Style and script contents are dropped, including an upper-case SCRIPT tag. Tags are removed,
    // &nbsp; turns into a space and runs of blanks collapse to one.
    EXPECT_EQ(resumenRespuestaNoJson("<html><head><style>p{color:red}</style><SCRIPT src=x>alert(1)</SCRIPT></head>"
                                     "<body><h1>Error&nbsp;502</h1>\n\n<p>Bad   gateway</p></body></html>"),
              "Error 502 Bad gateway");
    EXPECT_EQ(resumenRespuestaNoJson("<div> </div>"), "respuesta vacía");
    const QString largo(500, u'x');
    // 500 characters keep the first 160 followed by the ellipsis U+2026.
    EXPECT_EQ(resumenRespuestaNoJson(largo), QString(160, u'x') + QChar(0x2026));
    // The cut never leaves half of a character outside the basic plane.
    const QString emoji = QString(159, u'a') + QString::fromUtf8("😀") + QString(10, u'b');
    // The emoji takes UTF-16 units 159 and 160, so cutting at 160 would split it. The cut falls
    // back to 159 and the emoji is dropped whole.
    EXPECT_EQ(resumenRespuestaNoJson(emoji), QString(159, u'a') + QChar(0x2026));
}

TEST(RespuestaApi, RetryAfterSoloComoSegundosEnteros) {
    EXPECT_EQ(segundosReintento("120"), 120);
    EXPECT_EQ(segundosReintento(" 5 "), 5);
    // Only whole numbers are read, trimmed of spaces; an HTTP-date, an empty value and a decimal
    // all give no value.
    EXPECT_FALSE(segundosReintento("Wed, 21 Oct 2015 07:28:00 GMT"));
    EXPECT_FALSE(segundosReintento(""));
    EXPECT_FALSE(segundosReintento("1.5"));
}

TEST(ApiExceptionTest, FormaDeTextoYMensajeParaUsuarios) {
    EXPECT_STREQ(ApiException("m", 409).what(), "ApiException (409): m");
    EXPECT_STREQ(ApiException("sin estado").what(), "ApiException: sin estado");
    struct Caso {
        std::optional<int> estado;
        std::optional<QString> codigo;
        QString esperado;
    };
    const Caso casos[] = {
        {std::nullopt, "sin_conexion", "Sin conexión con el servidor. La operación quedó guardada y se enviará al recuperar la señal."},
        {std::nullopt, "tiempo_agotado", "Sin conexión con el servidor. La operación quedó guardada y se enviará al recuperar la señal."},
        {500, "respuesta_no_json", "El servidor respondió con un error temporal. Se reintentará automáticamente."},
        {400, std::nullopt, "El servidor rechazó los datos: m"},
        {413, std::nullopt, "El envío es demasiado grande para el servidor."},
        {503, "mantenimiento", "Error del servidor. Se reintentará automáticamente."},
        {418, std::nullopt, "m"},
        {std::nullopt, "otro_codigo", "m"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        // The code and the status are weighed together. Connection codes give the saved-offline
        // text, 400 appends the message, 413 gives a fixed text, and 503 with an unlisted code
        // gives the server-error text. Status 418, or an unknown code without status, falls back
        // to the bare message.
        EXPECT_EQ(ApiException("m", c.estado, std::nullopt, c.codigo).mensajeUsuario(), c.esperado);
    }
}

TEST(RespuestaApi, UnaRespuestaAnidadaSinMedidaEsUnaRespuestaNoValida) {
    // 10,000 levels in 20 KB: copying such a value would exhaust the stack and end the program.
    const auto respuesta = [](QByteArray cuerpo) {
        RespuestaHttp r;
        r.estado = 200;
        r.cuerpo = std::move(cuerpo);
        return r;
    };
    const QByteArray profunda = "{\"data\":" + QByteArray(10000, '[') + QByteArray(10000, ']') + "}";
    try {
        // The 10,000-level body must throw rather than be parsed; reaching the next line fails the
        // test.
        procesar(respuesta(profunda));
        ADD_FAILURE() << "se esperaba ApiException";
    } catch (const ApiException& e) {
        // The error keeps the reply's HTTP status of 200 and starts its message with the body's
        // first characters.
        EXPECT_EQ(e.code(), "respuesta_no_json");
        EXPECT_EQ(e.statusCode(), 200);
        EXPECT_TRUE(e.message().startsWith("La API devolvió una respuesta no válida (HTTP 200): {\"data\":[[[")) << e.texto().toStdString();
    }
    // Ordinary nesting is read as always.
    const QByteArray normal = "{\"data\":" + QByteArray(50, '[') + "1" + QByteArray(50, ']') + "}";
    EXPECT_TRUE(procesar(respuesta(normal))["data"].is_array());
}
