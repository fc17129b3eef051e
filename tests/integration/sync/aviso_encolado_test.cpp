// The send-now notice: one call of the hook a fixed wait after the last enqueue of a burst.
// The wait is shortened for the tests; the gaps between enqueues stay well inside it.

#include "base_cola.h"

#include <QElapsedTimer>
#include <QTest>

using namespace korvan;
using korvan::pruebas::BaseCola;

namespace {

constexpr std::chrono::milliseconds kEspera{1000};

class AvisoEncolado : public BaseCola {
protected:
    void SetUp() override {
        BaseCola::SetUp();
        reloj::restablecer();  // the queue ids below are distinct; real time keeps the test honest
        contexto.establecerEsperaAviso(kEspera);
    }
};

}  // namespace

TEST_F(AvisoEncolado, VariosEncoladosSeguidosDanUnSoloAvisoTrasElUltimo) {
    QElapsedTimer desdeElUltimo;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) QTest::qWait(100);
        repo.agregar(operacion(QStringLiteral("op-%1").arg(i), TipoOperacion::crear, "x", QString::number(i)));
        desdeElUltimo.start();
        EXPECT_EQ(avisos, 0) << "aviso antes de tiempo tras el encolado " << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return avisos == 1; }, 10000));
    // The countdown began again with the fifth enqueue (coarse timers may fire up to 5 % early).
    EXPECT_GE(desdeElUltimo.elapsed(), 900);
    QTest::qWait(2 * kEspera.count());
    EXPECT_EQ(avisos, 1);
}

TEST_F(AvisoEncolado, SinGanchoNoSeProgramaNadaYUnGanchoRetiradoNoSeLlama) {
    contexto.alEncolar = {};
    repo.agregar(operacion("op-1", TipoOperacion::crear, "x"));  // the queue works without the hook
    contexto.alEncolar = [this] { ++avisos; };
    QTest::qWait(static_cast<int>(kEspera.count() * 3 / 2));
    EXPECT_EQ(avisos, 0);

    // A countdown that finds no hook when it ends does nothing.
    contexto.establecerEsperaAviso(std::chrono::milliseconds(50));
    repo.agregar(operacion("op-2", TipoOperacion::crear, "x", "2"));
    contexto.alEncolar = {};
    QTest::qWait(300);
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(filas().size(), 2);
}
