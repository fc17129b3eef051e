// The update-required screen: when its button may start the update, what it shows while it
// prepares and after a failure, and what may close it.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// A 64-character hex digest that the button cases vary in length, case and characters.
const QString kFirma = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// A value of false for opcional blocks and marks the update obligatory. The target version
// defaults to "1.2.0" and the minimum is "1.0.0".
ResultadoVersion resultado(bool opcional, std::optional<QString> sha256 = kFirma,
                           std::optional<QString> version = QStringLiteral("1.2.0")) {
    ResultadoVersion r;
    r.bloquear = !opcional;
    r.estado = opcional ? EstadoActualizacion::opcional : EstadoActualizacion::obligatoria;
    r.versionMinima = QStringLiteral("1.0.0");
    r.versionActual = std::move(version);
    r.sha256 = std::move(sha256);
    return r;
}

// The screen pushed over a first page, as the start-up screen shows an optional update.
struct Pantalla {
    explicit Pantalla(ResultadoVersion r) {
        // The screen is pushed onto the frame's navigator, and events run so it is current before
        // the test acts. The QPointer turns null if the screen is deleted.
        pantalla = new ActualizacionRequeridaScreen(std::move(r));
        marco.navegador().apilar(pantalla);
        procesarEventos();
    }
    bool mostrada() const { return marco.navegador().currentWidget() == pantalla.data(); }
    pruebas::MarcoPrueba marco;
    QPointer<ActualizacionRequeridaScreen> pantalla;
};

TEST(ActualizacionRequerida, ElBotonDependeDeUnaFirmaValida) {
    // Per these cases, the digest must be 64 hex characters after trimming, in either case. A
    // digest of 63 or 65 characters, one with a 'g', an empty one or a missing one disables the
    // button. The label never changes.
    const struct {
        std::optional<QString> firma;
        bool habilitado;
    } casos[] = {
        {std::nullopt, false},
        {kFirma.left(63), false},
        {kFirma + u'0', false},
        {kFirma.toUpper(), true},
        {QStringLiteral("  ") + kFirma + QStringLiteral(" "), true},
        {kFirma.left(63) + u'g', false},
        {QString(), false},
    };
    for (const auto& c : casos) {
        Pantalla p(resultado(false, c.firma));
        EXPECT_EQ(p.pantalla->botonDescargar()->isEnabled(), c.habilitado) << c.firma.value_or("(ninguna)").toStdString();
        EXPECT_EQ(p.pantalla->botonDescargar()->text(), QStringLiteral("Descargar e instalar actualización"));
    }
    // Without a digest an optional update can still be left.
    Pantalla sinFirma(resultado(true, std::nullopt));
    // On an optional update, Continue pops the screen even with no digest.
    sinFirma.pantalla->botonContinuar()->click();
    procesarEventos();
    EXPECT_FALSE(sinFirma.mostrada());
}

TEST(ActualizacionRequerida, SinVersionObjetivoLoDiceSinDescargar) {
    pruebas::EntornoApi red;
    // A blank target "  " counts as no version, so the click shows an error, makes no request and
    // leaves the button enabled.
    Pantalla p(resultado(false, kFirma, QStringLiteral("  ")));
    p.pantalla->botonDescargar()->click();
    procesarEventos();
    EXPECT_EQ(p.pantalla->textoError(), QStringLiteral("El servidor no proporcionó la versión de actualización."));
    EXPECT_FALSE(p.pantalla->preparando());
    EXPECT_TRUE(p.pantalla->botonDescargar()->isEnabled());
    EXPECT_EQ(red.api.cuantas(), 0u);
}

// An obligatory update is never dismissed; an optional one only while idle.
TEST(ActualizacionRequerida, QuienPuedeCerrarla) {
    Pantalla obligatoria(resultado(false));
    // An obligatory update has no Continue button, and the Escape and Back keys leave it shown.
    EXPECT_EQ(obligatoria.pantalla->botonContinuar(), nullptr);
    QTest::keyClick(obligatoria.pantalla, Qt::Key_Escape);
    QTest::keyClick(obligatoria.pantalla, Qt::Key_Back);
    procesarEventos();
    EXPECT_TRUE(obligatoria.mostrada());

    Pantalla opcional(resultado(true));
    // An optional update at rest closes on Escape.
    QTest::keyClick(opcional.pantalla, Qt::Key_Escape);
    procesarEventos();
    EXPECT_FALSE(opcional.mostrada());
}

// While it prepares nothing closes it; a 404 comes back as one line after the screen's words,
// and the button is offered again.
TEST(ActualizacionRequerida, PreparaYMuestraElFalloEnUnaLinea) {
    pruebas::EntornoApi red;
    pruebas::RespuestaGuion noEsta = pruebas::RespuestaGuion::texto(404, "<html>no</html>");
    // The 404 reply is held until liberar, so the test can see the preparing state.
    noEsta.esperarLiberacion = true;
    red.api.responder("GET", "/descargar_actualizacion.php", noEsta);
    Pantalla p(resultado(true));
    ActualizacionRequeridaScreen& s = *p.pantalla;
    s.botonDescargar()->click();
    // The test waits up to 10 s for the request to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return red.api.cuantas() == 1; }, 10000));
    EXPECT_TRUE(s.preparando());
    EXPECT_EQ(s.botonDescargar()->text(), QStringLiteral("Preparando actualización..."));
    EXPECT_FALSE(s.botonDescargar()->isEnabled());
    EXPECT_FALSE(s.botonContinuar()->isEnabled());
    EXPECT_EQ(s.textoEstado(), QStringLiteral("Descargando y verificando actualización de Windows..."));
    EXPECT_EQ(s.textoError(), QString());
    // While preparing, both the Continue click and the Escape key are ignored.
    s.botonContinuar()->click();
    QTest::keyClick(&s, Qt::Key_Escape);
    procesarEventos();
    EXPECT_TRUE(p.mostrada());

    red.api.liberar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.preparando(); }, 10000));
    // The error is the screen's prefix followed by the exception text with its HTTP code, all on
    // one line.
    EXPECT_EQ(s.textoError(), QStringLiteral("No fue posible instalar la actualización de Windows: Exception: No se pudo "
                                             "descargar la actualización. Código HTTP: 404"));
    EXPECT_FALSE(s.textoError().contains(u'\n'));
    EXPECT_EQ(s.textoEstado(), QString());
    EXPECT_TRUE(s.botonDescargar()->isEnabled());
    EXPECT_EQ(s.botonDescargar()->text(), QStringLiteral("Descargar e instalar actualización"));
    EXPECT_TRUE(s.botonContinuar()->isEnabled());
    // After the failure the screen makes no second request.
    EXPECT_EQ(red.api.cuantas(), 1u);
    // Nothing of the application travels with the download.
    EXPECT_FALSE(red.api.peticiones().front().tieneCabecera("x-korvan-session"));
}

TEST(ActualizacionRequerida, ElInstaladorDeAndroidNoInstalaEnWindows) {
    // On this platform puedeInstalar is false and instalarApk throws ErrorNoSoportado. ADD_FAILURE
    // fires if it returns.
    ActualizacionAndroidService android;
    EXPECT_FALSE(android.puedeInstalar());
    try {
        android.instalarApk(QStringLiteral("/tmp/korvan.apk"));
        ADD_FAILURE() << "sin error";
    } catch (const ErrorNoSoportado& e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("La instalación solo está disponible en Android."));
    }
}

}  // namespace
}  // namespace korvan
