/*
 * Tests the diagnostic printer through a fixture that sends every printed line into a list. An
 * event becomes one line: prefix and message, then " | KEY: value" per field, with passwords,
 * tokens and session headers masked. Lines travel through Qt logging categories from info level
 * up, whatever filter rules say. A throttle on an injectable clock lets only so many characters
 * out per window and holds the rest, in order, until a later window or vaciar. Detached process
 * tasks log their errors with a prefix, and runSync returns a coroutine's value or rethrows.
 */
#include "run_sync.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvan;

namespace {
class Diagnostico : public ::testing::Test {
protected:
    void SetUp() override {
        // Every printed line is appended to lineas instead of going out.
        diagnostico::establecerSalida([this](const QString& l) { lineas.append(l); });
    }
    // Runs after each test, while lineas still exists.
    void TearDown() override { diagnostico::restablecer(); }
    QStringList lineas;
};
}  // namespace

TEST_F(Diagnostico, UnaLineaPorEventoConCamposEnmascarada) {
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("COLA: "), QStringLiteral("encolado"),
                          {{QStringLiteral("ENDPOINT"), QStringLiteral("servicios_tecnicos.php")},
                           {QStringLiteral("DETALLE"), QStringLiteral("password=abc token: KORVAN-XYZ")}});
    diagnostico::error(diagnostico::categoria::sync(), QStringLiteral("SYNC: "), QStringLiteral("falló: "), std::runtime_error("X-KORVAN-SESSION: s3cr3t"));
    ASSERT_EQ(lineas.size(), 2);
    // "token: value" is rewritten as "token=***", the same form as "password=".
    EXPECT_EQ(lineas[0], QStringLiteral("COLA: encolado | ENDPOINT: servicios_tecnicos.php | DETALLE: password=*** token=***"));
    // The exception's what() follows the prefix and message, and the session header is masked the
    // same way.
    EXPECT_EQ(lineas[1], QStringLiteral("SYNC: falló: X-KORVAN-SESSION=***"));
}

// Every line of the program goes out through its category: the level decides, and the toolkit's
// logging carries it to this printer (masked, in the same form), also a line written with the
// toolkit's own macro. No logging rule (the environment's included) turns the program's levels.
TEST_F(Diagnostico, CadaCategoriaImprimeDesdeInformacionSinQueReglasExternasLaCambien) {
    // Rules as QT_LOGGING_RULES would give them.
    QLoggingCategory::setFilterRules(QStringLiteral("korvan.*.debug=true\nkorvan.clientes.info=false"));
    // This info line on clientes still prints, though the rule turns that level off.
    diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("EMPRESA PROVIDER: "), QStringLiteral("cargadas"),
                          {{QStringLiteral("DETALLE"), QStringLiteral("token=abc")}});
    // A depuracion line stays hidden, though the rule enables debug.
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("COLA: "), QStringLiteral("oculta"), {},
                          diagnostico::Nivel::depuracion);
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("ERROR: "), QStringLiteral("falló"), {},
                          diagnostico::Nivel::error);
    // A line written with Qt's own macro on a program category reaches the same printer and is
    // masked.
    qCInfo(diagnostico::categoria::api()).noquote() << "directa password=xyz";
    // Clearing the rules keeps them from reaching later tests.
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(lineas, (QStringList{QStringLiteral("EMPRESA PROVIDER: cargadas | DETALLE: token=***"), QStringLiteral("ERROR: falló"),
                                   QStringLiteral("directa password=***")}));
}

TEST_F(Diagnostico, ElExcesoEsperaSuTurnoSinPerderseNiDesordenarse) {
    // The throttle reads a clock the test moves, so the machine's speed changes nothing.
    std::chrono::steady_clock::time_point ahora{};
    // Time moves only when the test moves ahora.
    diagnostico::establecerReloj([&] { return ahora; });
    // Allows 25 characters per 50 ms window.
    diagnostico::establecerLimite(25, 50);
    // Each line takes 11 characters, and one goes out while fewer than 25 are used: after 0, 11
    // and 22. So each window releases three lines, and nine lines need three windows.
    for (int i = 0; i < 9; ++i) diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("T: "), QStringLiteral("linea %1").arg(i));
    // "T: linea 0" is 10 characters plus the line end: a window takes lines until 25 are used.
    EXPECT_EQ(lineas.size(), 3);
    // At 49 ms the first window is still open, so the wait below must release nothing.
    ahora += std::chrono::milliseconds(49);
    QTest::qWait(100);  // the waiting lines get every chance to go out early
    EXPECT_EQ(lineas.size(), 3);
    // At 50 ms a new window opens and three more lines go out.
    ahora += std::chrono::milliseconds(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lineas.size() == 6; }, 10000));
    ahora += std::chrono::milliseconds(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineas.size() == 9; }, 10000));
    // All nine lines arrive in the order written.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(lineas[i], QStringLiteral("T: linea %1").arg(i));
}

TEST_F(Diagnostico, VaciarImprimeTodoLoPendiente) {
    // One character per minute: the first line goes out with 0 used, and the other four wait.
    diagnostico::establecerLimite(1, 60000);
    for (int i = 0; i < 5; ++i) diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("T: "), QString::number(i));
    EXPECT_EQ(lineas.size(), 1);
    // vaciar prints everything that is waiting, without waiting for a window.
    diagnostico::vaciar();
    EXPECT_EQ(lineas.size(), 5);
}

TEST_F(Diagnostico, UnaTareaDelProcesoTerminaYRegistraSuError) {
    bool terminada = false;
    // The flag is passed as a parameter, which the coroutine frame keeps. A captured variable
    // would go with the lambda, which is destroyed before the coroutine resumes.
    lanzarSinEsperarDelProceso([](bool* marca) -> QCoro::Task<> {
        QTimer espera;
        espera.start(10);
        co_await espera;
        *marca = true;
    }(&terminada));
    // This task throws after its wait; the given prefix is placed before what() in the logged
    // line.
    lanzarSinEsperarDelProceso([]() -> QCoro::Task<> {
        QTimer espera;
        espera.start(10);
        co_await espera;
        throw std::runtime_error("se cayó");
    }(), QStringLiteral("DESCARGA CENTRAL: "));
    // Neither task has resumed yet, because the event loop has not run.
    EXPECT_FALSE(terminada);
    // Waiting 100 ms inside runSync runs the event loop, which lets both 10 ms tasks finish.
    pruebas::runSync([]() -> QCoro::Task<> {
        QTimer espera;
        espera.start(100);
        co_await espera;
    }());
    EXPECT_TRUE(terminada);
    EXPECT_TRUE(lineas.contains(QStringLiteral("DESCARGA CENTRAL: se cayó")));
}

// runSync hands back the task's return value and rethrows its exception with its type unchanged.
TEST(RunSync, DevuelveElResultadoYRelanzaLaExcepcion) {
    EXPECT_EQ(pruebas::runSync([]() -> QCoro::Task<int> {
                  QTimer espera;
                  espera.start(1);
                  co_await espera;
                  co_return 7;
              }()),
              7);
    EXPECT_THROW(pruebas::runSync([]() -> QCoro::Task<> {
                     QTimer espera;
                     espera.start(1);
                     co_await espera;
                     throw std::logic_error("mal");
                 }()),
                 std::logic_error);
}
