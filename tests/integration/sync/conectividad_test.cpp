// The triggers of sending and of the periodic download, on a clock the test advances by hand and
// a network state it switches: the first pass at start, the 120 s period, the network coming
// back, the 300 s download and its conditions, a second start, and the stop.

#include "base_envio.h"
#include "plataforma_falsa.h"
#include "reloj_manual.h"

#include "sync/sincronizacion_conectividad_service.h"
#include "sync/sync_manager.h"

#include <QAction>

#include <qcoro/qcorosignal.h>

using namespace korvan;
using namespace korvan::pruebas;
using namespace std::chrono_literals;

namespace {

class Conectividad : public BaseEnvio {
protected:
    void SetUp() override {
        BaseEnvio::SetUp();
        QObject::connect(&motor.estado(), &EstadoSincronizacionObservable::cambiado, [this](const EstadoSincronizacion& e) {
            if (e.sincronizando) ++pasadas;
        });
        contexto.establecerTemporizadores(reloj);
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    }
    void TearDown() override {
        contexto.establecerTemporizadores(temporizadoresDelSistema());  // the manual clock goes first
        BaseEnvio::TearDown();
    }

    // The download: counted; held until released when `retener` is set.
    QCoro::Task<> descargar() {
        ++descargas;
        if (retener) {
            auto liberada = qCoro(&liberador, &QAction::triggered);
            co_await std::move(liberada);
        }
    }

    void iniciar() { runSync(servicio.iniciar()); }

    int pasadas = 0;
    int descargas = 0;
    bool retener = false;
    QAction liberador;  // triggered: the held download ends
    RelojManual reloj;
    EstadoRedFalso red;
    SyncManager motor{db, contexto, documentos};
    SincronizacionConectividadService servicio{motor, contexto, [this] { return descargar(); }, &red, reloj};
};

}  // namespace

TEST_F(Conectividad, AlIniciarEnviaUnaVezYLuegoCada120Segundos) {
    EXPECT_EQ(servicio.conectado(), std::nullopt);
    reloj.avanzar(600s);
    EXPECT_EQ(pasadas, 0);  // nothing before the start

    iniciar();
    iniciar();  // a second start does nothing
    EXPECT_EQ(pasadas, 1);
    EXPECT_EQ(servicio.conectado(), true);
    EXPECT_EQ(reloj.activos(), 2);  // one push timer, one download timer

    reloj.avanzar(119s);
    EXPECT_EQ(pasadas, 1);
    reloj.avanzar(1s);
    EXPECT_EQ(pasadas, 2);
    reloj.avanzar(240s);
    EXPECT_EQ(pasadas, 4);
    EXPECT_EQ(descargas, 1);  // at 300 s
}

TEST_F(Conectividad, SinRedAlIniciarIgualPideUnaPasadaYSigueIntentando) {
    red.establecer(false);
    iniciar();
    EXPECT_EQ(servicio.conectado(), false);
    EXPECT_EQ(pasadas, 1);
    reloj.avanzar(300s);
    EXPECT_EQ(pasadas, 3);
    EXPECT_EQ(descargas, 0);  // no download while the network is known to be down
}

TEST_F(Conectividad, LaVueltaDeLaRedEnviaYDespuesDescarga) {
    iniciar();
    red.establecer(false);
    procesarEventos();
    EXPECT_EQ(servicio.conectado(), false);
    EXPECT_EQ(pasadas, 1);  // losing the network only updates the state

    red.establecer(true);
    procesarEventos();
    EXPECT_EQ(servicio.conectado(), true);
    EXPECT_EQ(pasadas, 2);
    EXPECT_EQ(descargas, 1);
}

TEST_F(Conectividad, LaDescargaPeriodicaSoloConUsuarioYRedNoCaidaYUnaALaVez) {
    // Without a network source the connectivity stays undetermined, and the download runs.
    SincronizacionConectividadService sinRed{motor, contexto, [this] { return descargar(); }, nullptr, reloj};
    runSync(sinRed.iniciar());
    EXPECT_EQ(sinRed.conectado(), std::nullopt);
    reloj.avanzar(300s);
    EXPECT_EQ(descargas, 1);
    runSync(sinRed.dispose());

    iniciar();
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, std::nullopt));
    reloj.avanzar(300s);
    EXPECT_EQ(descargas, 1);  // nobody signed in

    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
    retener = true;
    reloj.avanzar(300s);
    EXPECT_EQ(descargas, 2);
    reloj.avanzar(300s);
    EXPECT_EQ(descargas, 2);  // the previous one still runs
    liberador.trigger();
    procesarEventos();
    reloj.avanzar(300s);
    EXPECT_EQ(descargas, 3);
}

TEST_F(Conectividad, UnaRafagaDeEncoladosDaUnaSolaPasadaDosSegundosTrasElUltimo) {
    contexto.establecerEsperaAviso(ContextoSincronizacion::kEsperaAviso);
    iniciar();
    const int antes = pasadas;
    SyncPendientesRepository cola(db);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) reloj.avanzar(1500ms);
        cola.agregar({.endpoint = "otro.php", .entidad = "Otro", .operacion = TipoOperacion::crear,
                      .id = QStringLiteral("q%1").arg(i), .payload = Json::object(), .registroId = QString::number(i)});
    }
    reloj.avanzar(1999ms);
    EXPECT_EQ(pasadas, antes);
    reloj.avanzar(1ms);
    EXPECT_EQ(pasadas, antes + 1);
    reloj.avanzar(10s);
    EXPECT_EQ(pasadas, antes + 1);
}

TEST_F(Conectividad, TrasDetenerNadaDisparaNiSiquieraUnEnvioInmediatoPendiente) {
    contexto.establecerEsperaAviso(ContextoSincronizacion::kEsperaAviso);
    iniciar();
    const int antes = pasadas;
    SyncPendientesRepository(db).agregar({.endpoint = "empresas.php", .entidad = "Empresa", .operacion = TipoOperacion::actualizar,
                                          .id = "q1", .payload = Json::object(), .registroId = "e1"});
    EXPECT_EQ(reloj.activos(), 3);  // the two periods and the send-now countdown
    runSync(servicio.dispose());
    reloj.avanzar(900s);
    red.establecer(false);
    red.establecer(true);
    procesarEventos();
    EXPECT_EQ(pasadas, antes);
    EXPECT_EQ(descargas, 0);
    EXPECT_FALSE(contexto.alEncolar);
    runSync(servicio.iniciar());  // stopped for good
    EXPECT_EQ(pasadas, antes);
}
