// The synchronisation context of a database and its registries: records in flight, the
// suspension counter and the running pass, all ended by guards; owner inference from a payload
// and the payload date form.

#include "carpeta_temporal.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::pruebas::CarpetaTemporal;
using korvan::pruebas::runSync;

TEST(SyncOperacionesEnCurso, CadaEnvioMarcadoTerminaConSuGuarda) {
    EXPECT_EQ(claveRegistro("servicios_tecnicos.php", "ServicioTecnico", "42"), "servicios_tecnicos.php::ServicioTecnico::42");

    SyncOperacionesEnCurso enCurso;
    std::optional<EnvioEnCurso> primero(enCurso.marcar("a.php", "A", "1"));
    {
        EnvioEnCurso segundo = enCurso.marcar("a.php", "A", "1");
        EXPECT_TRUE(enCurso.estaEnCurso("a.php", "A", "1"));
        EXPECT_FALSE(enCurso.estaEnCurso("a.php", "A", "2"));
        EXPECT_FALSE(enCurso.estaEnCurso("b.php", "A", "1"));
        // Moved, the send is still one: it ends once, when its last holder goes.
        EnvioEnCurso movido = std::move(segundo);
    }
    EXPECT_TRUE(enCurso.estaEnCurso("a.php", "A", "1"));
    primero.reset();
    EXPECT_FALSE(enCurso.estaEnCurso("a.php", "A", "1"));

    // A send that fails still ends: the guard goes with the unwinding.
    EXPECT_THROW(
        {
            const EnvioEnCurso envio = enCurso.marcar("a.php", "A", "3");
            throw Fallo(QStringLiteral("el envío falló"));
        },
        Fallo);
    EXPECT_FALSE(enCurso.estaEnCurso("a.php", "A", "3"));

    // A guard that outlives its registry ends nothing and harms nothing.
    auto otro = std::make_unique<SyncOperacionesEnCurso>();
    EnvioEnCurso huerfano = otro->marcar("a.php", "A", "1");
    otro.reset();
}

TEST(SuspensionSincronizacion, EsUnContadorDeGuardasYEsperaLaPasadaEnCurso) {
    SuspensionSincronizacion suspension;
    EXPECT_FALSE(suspension.estaSuspendida());
    {
        const Suspension una = suspension.suspender();
        std::optional<Suspension> otra(suspension.suspender());
        EXPECT_EQ(suspension.suspensiones(), 2);
        otra.reset();
        EXPECT_TRUE(suspension.estaSuspendida());  // the first one still holds
    }
    EXPECT_FALSE(suspension.estaSuspendida());

    // No pass: the wait returns at once.
    runSync(suspension.esperarPasada());

    std::optional<Pasada> pasada(suspension.iniciarPasada());
    EXPECT_THROW(static_cast<void>(suspension.iniciarPasada()), ErrorEstado);  // one pass at a time
    bool terminada = false;
    // The coroutine lambda is kept in a named local: its captures must outlive the frame.
    const auto esperar = [&]() -> QCoro::Task<Suspension> {
        auto s = suspension.suspenderYEsperar();
        Suspension propia = co_await std::move(s);
        terminada = true;
        co_return propia;
    };
    auto espera = esperar();
    pruebas::procesarEventos();
    EXPECT_FALSE(terminada);
    EXPECT_EQ(suspension.suspensiones(), 1);
    pasada.reset();
    {
        const Suspension obtenida = runSync(std::move(espera));
        EXPECT_TRUE(terminada);
        EXPECT_TRUE(suspension.estaSuspendida());  // until the caller lets go of it
    }
    EXPECT_FALSE(suspension.estaSuspendida());
    EXPECT_FALSE(suspension.pasadaEnCurso());
}

TEST(ContextoSincronizacion, CadaBaseTieneElSuyoYNoComparteEstado) {
    CarpetaTemporal carpetaA, carpetaB;
    AppDatabase a(carpetaA.ruta()), b(carpetaB.ruta());

    // The one the entry point gives a database is the one its repositories reach.
    auto dado = std::make_unique<ContextoSincronizacion>(a);
    EXPECT_EQ(&ContextoSincronizacion::de(a), dado.get());
    EXPECT_THROW(ContextoSincronizacion otro(a), ErrorEstado);
    // A database nobody gave one gets its own.
    ContextoSincronizacion& propio = ContextoSincronizacion::de(b);
    EXPECT_NE(&propio, dado.get());
    EXPECT_EQ(&ContextoSincronizacion::de(b), &propio);

    const EnvioEnCurso envio = dado->operacionesEnCurso().marcar("equipos.php", "Equipo", "1");
    const Suspension suspension = dado->suspension().suspender();
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&a, QStringLiteral("u1")));
    EXPECT_FALSE(propio.operacionesEnCurso().estaEnCurso("equipos.php", "Equipo", "1"));
    EXPECT_FALSE(propio.suspension().estaSuspendida());
    EXPECT_EQ(propio.usuarioActivo(), std::nullopt);
    EXPECT_EQ(dado->usuarioActivo(), "u1");

    // The queue of each database merges by its own registry: a record in flight on one is not on the other.
    ColaOffline::encolar(a, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", 1}}, "1");
    ColaOffline::encolar(b, "equipos.php", "Equipo", TipoOperacion::crear, Json{{"v", 1}}, "1");
    EXPECT_TRUE(a.consultar(QStringLiteral("SELECT id FROM sync_pendientes"))
                    .front()
                    .texto(u"id")
                    ->startsWith(QStringLiteral("Equipo_1_CREAR_PENDIENTE_")));
    EXPECT_EQ(b.consultar(QStringLiteral("SELECT id FROM sync_pendientes")).front().texto(u"id"), "Equipo_1_CREAR");

    // Gone, it lets go of its database, which gets a fresh one if it is still used.
    dado.reset();
    EXPECT_EQ(ContextoSincronizacion::de(a).usuarioActivo(), std::nullopt);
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

TEST(ColaOffline, LasOperacionesSoloSonTextoEnLaTabla) {
    for (const auto& [tipo, texto] : std::vector<std::pair<TipoOperacion, QString>>{
             {TipoOperacion::crear, "CREAR"}, {TipoOperacion::actualizar, "ACTUALIZAR"}, {TipoOperacion::eliminar, "ELIMINAR"}}) {
        EXPECT_EQ(textoOperacion(tipo), texto);
        EXPECT_EQ(operacionDesdeTexto(texto), tipo);
    }
    EXPECT_EQ(operacionDesdeTexto("crear"), std::nullopt);
    EXPECT_EQ(operacionDesdeTexto("OTRA"), std::nullopt);
}
