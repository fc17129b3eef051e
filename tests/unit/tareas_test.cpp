// Tasks tied to an owner: they stop at their next step once the owner is gone, never touch it
// afterwards, and end silently; other failures are logged.

#include "run_sync.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace korvan;

namespace {

QCoro::Task<> esperarMs(int ms) {
    QTimer temporizador;
    temporizador.setSingleShot(true);
    temporizador.start(ms);
    co_await temporizador;
}

QCoro::Task<int> valorTras(int ms, int valor) {
    auto espera = esperarMs(ms);
    co_await std::move(espera);
    co_return valor;
}

class Tareas : public ::testing::Test {
protected:
    void SetUp() override { diagnostico::establecerSalida([this](const QString& l) { lineas << l; }); }
    void TearDown() override { diagnostico::restablecer(); }
    QStringList lineas;
};

}  // namespace

TEST_F(Tareas, ElDuenoBorradoDuranteUnaEsperaDetieneLaTarea) {
    // Each way a coroutine can meet its owner after an await: through the awaited task, through
    // the owner itself, or by checking.
    enum class Forma { Espera, Acceso, Comprobacion };
    for (const Forma forma : {Forma::Espera, Forma::Acceso, Forma::Comprobacion}) {
        SCOPED_TRACE(static_cast<int>(forma));
        auto* pantalla = new QObject;
        int pasos = 0;
        bool terminada = false;
        lanzarSinEsperar(pantalla, [&, forma](Dueno<QObject> yo) -> QCoro::Task<> {
            ++pasos;
            try {
                if (forma == Forma::Espera) {
                    auto valor = valorTras(30, 7);
                    const int v = co_await yo(std::move(valor));
                    Q_UNUSED(v);
                } else {
                    auto espera = esperarMs(30);
                    co_await std::move(espera);
                    if (forma == Forma::Acceso) yo->setObjectName(QStringLiteral("nunca"));
                    if (forma == Forma::Comprobacion) yo.comprobar();
                }
                ++pasos;
            } catch (...) {
                terminada = true;
                throw;
            }
        });
        EXPECT_EQ(pasos, 1);  // ran up to its first await
        delete pantalla;
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminada; }, 10000));
        EXPECT_EQ(pasos, 1);  // nothing after the await ran
    }
    EXPECT_TRUE(lineas.isEmpty()) << lineas.join('\n').toStdString();  // an abandoned task is no failure
}

TEST_F(Tareas, ConElDuenoVivoLaTareaTerminaYSusFallosSeRegistran) {
    QObject pantalla;
    QString visto;
    // The body's captures stay valid across its suspensions: the task keeps the callable.
    const QString capturado = QStringLiteral("captura");
    lanzarSinEsperar(&pantalla, [capturado, &visto](Dueno<QObject> yo) -> QCoro::Task<> {
        auto valor = valorTras(10, 3);
        const int v = co_await yo(std::move(valor));
        yo->setObjectName(capturado + QString::number(v));
        visto = yo->objectName();
    });
    lanzarSinEsperar(
        &pantalla,
        [](Dueno<QObject> yo) -> QCoro::Task<> {
            auto espera = esperarMs(10);
            co_await yo(std::move(espera));
            throw Fallo(QStringLiteral("se cayó"));
        },
        QStringLiteral("PANTALLA: "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !visto.isEmpty() && !lineas.isEmpty(); }, 10000));
    EXPECT_EQ(visto, "captura3");
    EXPECT_EQ(lineas, QStringList{"PANTALLA: Exception: se cayó"});

    // An owner already gone starts nothing.
    bool empezo = false;
    lanzarSinEsperar(static_cast<QObject*>(nullptr), [&](Dueno<QObject>) -> QCoro::Task<> {
        empezo = true;
        co_return;
    });
    EXPECT_FALSE(empezo);
}
