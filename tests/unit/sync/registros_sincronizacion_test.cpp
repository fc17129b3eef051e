// Process-wide registries of the push side: records in flight, the suspension counter, owner
// inference from a payload and the payload date form.

#include "run_sync.h"

#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/suspension_sincronizacion.h"
#include "services/sync_operaciones_en_curso.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::pruebas::runSync;

TEST(SyncOperacionesEnCurso, CuentaLosEnviosDeCadaRegistro) {
    EXPECT_EQ(claveRegistro("servicios_tecnicos.php", "ServicioTecnico", "42"), "servicios_tecnicos.php::ServicioTecnico::42");

    SyncOperacionesEnCurso::finalizar("a.php", "A", "1");  // never marked: nothing happens
    EXPECT_FALSE(SyncOperacionesEnCurso::estaEnCurso("a.php", "A", "1"));

    SyncOperacionesEnCurso::marcar("a.php", "A", "1");
    SyncOperacionesEnCurso::marcar("a.php", "A", "1");
    EXPECT_FALSE(SyncOperacionesEnCurso::estaEnCurso("a.php", "A", "2"));
    EXPECT_FALSE(SyncOperacionesEnCurso::estaEnCurso("b.php", "A", "1"));
    SyncOperacionesEnCurso::finalizar("a.php", "A", "1");
    EXPECT_TRUE(SyncOperacionesEnCurso::estaEnCurso("a.php", "A", "1"));
    SyncOperacionesEnCurso::finalizar("a.php", "A", "1");
    EXPECT_FALSE(SyncOperacionesEnCurso::estaEnCurso("a.php", "A", "1"));
}

TEST(SuspensionSincronizacion, EsUnContadorYEsperaLaPasadaEnCurso) {
    EXPECT_FALSE(SuspensionSincronizacion::estaSuspendida());
    SuspensionSincronizacion::reanudar();  // without a suspension: stays at zero
    EXPECT_EQ(SuspensionSincronizacion::suspensiones(), 0);

    SuspensionSincronizacion::suspender();
    SuspensionSincronizacion::suspender();
    SuspensionSincronizacion::reanudar();
    EXPECT_TRUE(SuspensionSincronizacion::estaSuspendida());
    SuspensionSincronizacion::reanudar();
    EXPECT_FALSE(SuspensionSincronizacion::estaSuspendida());

    // No pass: the wait returns at once.
    runSync(SuspensionSincronizacion::esperarPasada());

    SuspensionSincronizacion::iniciarPasada();
    bool terminada = false;
    // The coroutine lambda is kept in a named local: its captures must outlive the frame.
    const auto esperar = [&]() -> QCoro::Task<> {
        auto s = SuspensionSincronizacion::suspenderYEsperar();
        co_await std::move(s);
        terminada = true;
    };
    auto espera = esperar();
    pruebas::procesarEventos();
    EXPECT_FALSE(terminada);
    EXPECT_EQ(SuspensionSincronizacion::suspensiones(), 1);
    SuspensionSincronizacion::terminarPasada();
    runSync(std::move(espera));
    EXPECT_TRUE(terminada);
    EXPECT_TRUE(SuspensionSincronizacion::estaSuspendida());
    SuspensionSincronizacion::reanudar();
}

TEST(SyncPendientesRepository, InfierePropietarioSoloCuandoElPayloadNombraAUnUsuarioConocido) {
    const QSet<QString> conocidos = {"u1", "u2", "5"};
    struct Caso {
        const char* nombre;
        QString payload;
        std::optional<QString> esperado;
    };
    const std::vector<Caso> casos = {
        {"clave directa", R"({"usuario_id":"u1"})", "u1"},
        {"recortado y en datos", R"({"datos":{"tecnicoId":" u2 "}})", "u2"},
        {"número", R"({"emitido_por":5})", "5"},
        {"el mismo usuario dos veces", R"({"usuario_id":"u1","datos":{"liberado_por":"u1"}})", "u1"},
        {"dos usuarios distintos", R"({"usuario_id":"u1","tecnico_id":"u2"})", std::nullopt},
        {"uno desconocido y uno local", R"({"usuario_id":"u7","solicitado_por_id":"u2"})", "u2"},
        {"ninguna clave conocida", R"({"usuario":"u1","autor":"u2"})", std::nullopt},
        {"vacío", R"({"usuario_id":"  "})", std::nullopt},
        {"datos no es objeto", R"({"datos":"u1"})", std::nullopt},
        {"no es un objeto", R"(["u1"])", std::nullopt},
        {"no es JSON", "usuario_id=u1", std::nullopt},
    };
    for (const Caso& c : casos) {
        SyncPendiente fila;
        fila.payload = c.payload;
        EXPECT_EQ(SyncPendientesRepository::inferirPropietario(fila, conocidos), c.esperado) << c.nombre;
    }
}

TEST(ColaOffline, FechaDelPayloadConLosCamposPropiosDelValor) {
    EXPECT_EQ(ColaOffline::fecha(std::nullopt), "");
    EXPECT_EQ(ColaOffline::fecha(FechaHora::local(2025, 3, 4, 5, 6, 7, 890)), "2025-03-04 05:06:07");
    EXPECT_EQ(ColaOffline::fecha(FechaHora::utc(2025, 12, 31, 23, 59, 59)), "2025-12-31 23:59:59");  // no conversion
    EXPECT_EQ(ColaOffline::fecha(FechaHora::local(987, 1, 2)), "987-01-02 00:00:00");
}
