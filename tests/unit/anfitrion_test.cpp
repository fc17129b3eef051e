// Portable rules of the Windows host and the registration of the platform services.

#include "plataforma/registro.h"
#include "plataforma/servicios_plataforma.h"
#include "win/argumentos.h"
#include "win/dpi.h"
#include "win/procesos.h"
#include "win/tema.h"

#include <gtest/gtest.h>

using namespace korvan::anfitrion;

TEST(Anfitrion, ArgumentosParaLaAplicacion) {
    EXPECT_TRUE(argumentosParaAplicacion({u"C:\\korvan\\korvan_app.exe"}).empty());
    EXPECT_TRUE(argumentosParaAplicacion({}).empty());
    EXPECT_EQ(argumentosParaAplicacion({u"korvan_app.exe", u"a", u"b"}), (std::vector<std::string>{"a", "b"}));
    // An invalid argument keeps its place as an empty text.
    const std::u16string solitario = {u'x', char16_t(0xD800), u'y'};
    EXPECT_EQ(argumentosParaAplicacion({u"p", u"a", solitario, u"b"}), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Anfitrion, ConversionUtf16AUtf8) {
    struct Caso {
        std::u16string entrada;
        std::string salida;
    };
    const Caso casos[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"ñandú", "\xC3\xB1" "and\xC3\xBA"},
        {u"€", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},                    // surrogate pair
        {std::u16string{char16_t(0xDE00)}, ""},                 // lone low surrogate
        {std::u16string{u'a', char16_t(0xD83D)}, ""},           // high surrogate at the end
        {std::u16string{char16_t(0xD83D), u'a'}, ""},           // high surrogate without its pair
    };
    for (const auto& c : casos) EXPECT_EQ(utf16AUtf8(c.entrada), c.salida);
    EXPECT_EQ(utf16AUtf8(nullptr, 5), "");
    // Only the first 32767 units are read.
    EXPECT_EQ(utf16AUtf8(std::u16string(40000, u'a')).size(), kMaxUnidadesArgumento);
    // A pair cut by the cap leaves a lone surrogate: the whole text is invalid.
    std::u16string cortado(kMaxUnidadesArgumento - 1, u'a');
    cortado += u"\U0001F600";
    EXPECT_EQ(utf16AUtf8(cortado), "");
}

TEST(Anfitrion, VentanaEscaladaPorDpi) {
    struct Caso {
        unsigned dpi;
        Rectangulo esperado;
    };
    const Caso casos[] = {
        {96, {10, 10, 1280, 720}},
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},
        {0, {10, 10, 1280, 720}},
        {110, {11, 11, 1466, 825}},  // truncated toward zero
    };
    for (const auto& c : casos) EXPECT_EQ(rectanguloVentana(10, 10, 1280, 720, c.dpi), c.esperado) << c.dpi;
}

TEST(Anfitrion, TemaDeLaBarraDeTitulo) {
    EXPECT_EQ(barraTituloOscura(0u), true);
    EXPECT_EQ(barraTituloOscura(1u), false);
    EXPECT_EQ(barraTituloOscura(std::nullopt), std::nullopt);
}

TEST(Anfitrion, RegistraLosServiciosEnOrden) {
    const auto servicios = registrarServiciosDePlataforma();
    EXPECT_EQ(servicios->ordenDeRegistro(),
              (QStringList{"estado_red", "selector_archivos", "almacen_seguro", "impresion", "procesos"}));
    const korvan::plataforma::ServiciosPlataforma ninguno;
    EXPECT_THROW(ninguno.impresion(), korvan::ErrorEstado);
    EXPECT_THROW(ninguno.procesos(), korvan::ErrorEstado);
}

TEST(Anfitrion, AnfitrionDeScriptsPorRutaAbsoluta) {
    struct Caso {
        std::u16string carpeta;
        std::u16string ruta;
    };
    const Caso casos[] = {
        {u"C:\\Windows\\System32", u"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        {u"D:\\WINNT\\system32\\", u"D:\\WINNT\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        {u"\\\\servidor\\win\\System32", u"\\\\servidor\\win\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        {u"", u""},
        {u"System32", u""},       // relative: never searched for
        {u"C:System32", u""},     // relative to the drive's current folder
        {u"\\Windows", u""},     // relative to the current drive
    };
    for (const auto& c : casos) EXPECT_EQ(rutaAnfitrionScripts(c.carpeta), c.ruta) << korvan::anfitrion::utf16AUtf8(c.carpeta);
}

// The command line gives each argument back as it was to a program that reads it the Windows way
// (CommandLineToArgvW): no character of a value changes its meaning.
TEST(Anfitrion, ArgumentosCitadosParaWindows) {
    struct Caso {
        std::u16string argumento;
        std::u16string citado;
    };
    const Caso casos[] = {
        {u"-NoProfile", u"-NoProfile"},
        {u"", u"\"\""},
        {u"C:\\Users\\Ana María\\AppData", u"\"C:\\Users\\Ana María\\AppData\""},
        {u"C:\\Users\\O'Brien\\Temp", u"C:\\Users\\O'Brien\\Temp"},            // apostrophe as it is
        {u"C:\\Users\\\u2019\u201cx\u201d\\Temp", u"C:\\Users\\\u2019\u201cx\u201d\\Temp"},  // typographic quotes too
        {u"a\"b", u"\"a\\\"b\""},
        {u"C:\\carpeta con espacio\\", u"\"C:\\carpeta con espacio\\\\\""},  // closing backslash doubled
        {u"a\\\\\"b", u"\"a\\\\\\\\\\\"b\""},                          // backslashes before a quote
        {u"a\\b c", u"\"a\\b c\""},                                           // other backslashes as they are
        {u"$(Remove-Item x); 'y'", u"\"$(Remove-Item x); 'y'\""},
    };
    for (const auto& c : casos) EXPECT_EQ(citarArgumento(c.argumento), c.citado) << korvan::anfitrion::utf16AUtf8(c.argumento);
    EXPECT_EQ(lineaDeOrdenes(u"C:\\W\\powershell.exe", {u"-File", u"C:\\T mp\\s.ps1", u"-Token", u"ab12"}),
              u"\"C:\\W\\powershell.exe\" -File \"C:\\T mp\\s.ps1\" -Token ab12");
}

TEST(Anfitrion, EntornoDeUnProcesoNuevo) {
    const std::vector<std::u16string> actuales = {u"PATH=C:\\W", u"=C:=C:\\x", u"korvan_update_token=viejo", u"TEMP=C:\\T"};
    const std::u16string bloque = bloqueEntorno(actuales, {{u"KORVAN_UPDATE_TOKEN", u"1a2b"}, {u"NUEVA", u"v=1"}});
    const std::u16string esperado = std::u16string(u"PATH=C:\\W") + u'\0' + u"=C:=C:\\x" + u'\0' + u"TEMP=C:\\T" + u'\0' +
                                    u"KORVAN_UPDATE_TOKEN=1a2b" + u'\0' + u"NUEVA=v=1" + u'\0' + u'\0';
    EXPECT_EQ(bloque, esperado);
    EXPECT_EQ(bloqueEntorno({}, {}), std::u16string(1, u'\0'));
}
