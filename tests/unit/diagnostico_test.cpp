#include "run_sync.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvan;

namespace {
class Diagnostico : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& l) { lineas.append(l); });
    }
    void TearDown() override { diagnostico::restablecer(); }
    QStringList lineas;
};
}  // namespace

TEST_F(Diagnostico, UnaLineaPorEventoConCamposEnmascarada) {
    diagnostico::escribir(QStringLiteral("COLA: "), QStringLiteral("encolado"),
                          {{QStringLiteral("ENDPOINT"), QStringLiteral("servicios_tecnicos.php")},
                           {QStringLiteral("DETALLE"), QStringLiteral("password=abc token: KORVAN-XYZ")}});
    diagnostico::error(QStringLiteral("SYNC: "), QStringLiteral("falló: "), std::runtime_error("X-KORVAN-SESSION: s3cr3t"));
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(lineas[0], QStringLiteral("COLA: encolado | ENDPOINT: servicios_tecnicos.php | DETALLE: password=*** token=***"));
    EXPECT_EQ(lineas[1], QStringLiteral("SYNC: falló: X-KORVAN-SESSION=***"));
}

TEST_F(Diagnostico, ElExcesoEsperaSuTurnoSinPerderseNiDesordenarse) {
    diagnostico::establecerLimite(25, 50);
    for (int i = 0; i < 6; ++i) diagnostico::escribir(QStringLiteral("T: "), QStringLiteral("linea %1").arg(i));
    // "T: linea 0" is 10 characters plus the line end: two lines fit in the first window.
    EXPECT_EQ(lineas.size(), 3);
    pruebas::runSync([]() -> QCoro::Task<> {
        QTimer espera;
        espera.start(400);
        co_await espera;
    }());
    ASSERT_EQ(lineas.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lineas[i], QStringLiteral("T: linea %1").arg(i));
}

TEST_F(Diagnostico, VaciarImprimeTodoLoPendiente) {
    diagnostico::establecerLimite(1, 60000);
    for (int i = 0; i < 5; ++i) diagnostico::escribir(QStringLiteral("T: "), QString::number(i));
    EXPECT_EQ(lineas.size(), 1);
    diagnostico::vaciar();
    EXPECT_EQ(lineas.size(), 5);
}

TEST_F(Diagnostico, LanzarSinEsperarTerminaLaTareaYRegistraSuError) {
    bool terminada = false;
    lanzarSinEsperar([](bool* marca) -> QCoro::Task<> {
        QTimer espera;
        espera.start(10);
        co_await espera;
        *marca = true;
    }(&terminada));
    lanzarSinEsperar([]() -> QCoro::Task<> {
        QTimer espera;
        espera.start(10);
        co_await espera;
        throw std::runtime_error("se cayó");
    }(), QStringLiteral("DESCARGA CENTRAL: "));
    EXPECT_FALSE(terminada);
    pruebas::runSync([]() -> QCoro::Task<> {
        QTimer espera;
        espera.start(100);
        co_await espera;
    }());
    EXPECT_TRUE(terminada);
    EXPECT_TRUE(lineas.contains(QStringLiteral("DESCARGA CENTRAL: se cayó")));
}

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
