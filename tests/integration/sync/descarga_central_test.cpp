// The central download against the API stand-in: which steps run in which order (full and
// incremental, with and without a user), what reaches the tables, the records kept because they
// still have queued operations (also when they were queued between two batches), the stop at a
// change of user, failures recorded per step, and one run at a time.

#include "../clientes/base_clientes.h"

#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "providers/usuario_documento_provider.h"
#include "providers/vehiculo_provider.h"
#include "providers/vehiculo_vencimiento_service.h"
#include "repositories/vehiculo_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/equipo_repository.h"
#include "services/api/api_client.h"
#include "services/usuario_documento_service.h"
#include "sync/descarga_central_service.h"
#include "sync/sync_manager.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The notification and personal-document steps record into `llamadas` instead of reaching the
// server.
class NotificacionesAnotadas : public NotificacionProvider {
public:
    // The failure flag is held by reference, so the fixture can turn it on or off after
    // construction and between runs.
    NotificacionesAnotadas(AppDatabase& db, QStringList& llamadas, const bool& fallarCarga)
        : NotificacionProvider(db), _llamadas(llamadas), _fallarCarga(fallarCarga) {}
    // The call is recorded before the throw, so a failing load still appears in llamadas; the
    // thrown Fallo reaches the run's errors as "Exception: tabla bloqueada".
    void cargarNotificaciones() override {
        _llamadas << QStringLiteral("carga local notificaciones");
        if (_fallarCarga) throw Fallo(QStringLiteral("tabla bloqueada"));
    }
    // With the tecnico session the entry reads "notificaciones de usuario-tecnico"; without a user
    // it ends in "nadie".
    QCoro::Task<> sincronizarDesdeApi(std::optional<UserModel> usuario) override {
        _llamadas << QStringLiteral("notificaciones de ") + (usuario ? usuario->id : QStringLiteral("nadie"));
        co_return;
    }

private:
    QStringList& _llamadas;
    const bool& _fallarCarga;
};

// Only the download from the API is replaced: it records "documentos" and returns without a
// request.
class DocumentosAnotados : public UsuarioDocumentoProvider {
public:
    DocumentosAnotados(AppDatabase& db, UsuarioDocumentoRepository& repositorio, UsuarioDocumentoService& servicio,
                       QStringList& llamadas)
        : UsuarioDocumentoProvider(db, repositorio, servicio), _llamadas(llamadas) {}
    QCoro::Task<> sincronizarDocumentosDesdeApi() override {
        _llamadas << QStringLiteral("documentos");
        co_return;
    }

private:
    QStringList& _llamadas;
};

class DescargaCentral : public BaseClientes {
protected:
    void SetUp() override {
        BaseClientes::SetUp();
        // Default server answers for every GET the steps make; a later answer for the same path
        // replaces the earlier one, as several tests below rely on.
        responder("GET", "/usuarios.php", {{"status", "ok"}, {"data", {usuarioServidor("t-9")}}});
        responder("GET", "/empresas.php",
                  {{"status", "ok"},
                   {"data",
                    {{{"id", "e1"}, {"nombre", "Básculas del Norte"}, {"nit", "900-1"}},
                     {{"id", "e2"}, {"nombre", "Pesajes Ñandú"}, {"nit", "900-2"}},
                     {{"id", "e3"}, {"nombre", "Metrología Sur"}, {"nit", "900-3"}}}}});
        // Two locations of e1 with different types, so the type column can be checked to arrive in
        // the server's order.
        responder("GET", "/ubicaciones.php",
                  {{"status", "ok"},
                   {"data",
                    {{{"id", "u1"}, {"empresaId", "e1"}, {"tipo", "EMPRESA"}, {"direccion", "Cl 1"}, {"activa", 1}},
                     {{"id", "u2"}, {"empresaId", "e1"}, {"tipo", "SEDE"}, {"direccion", "Cl 2"}, {"activa", 1}}}}});
        responder("GET", "/contactos.php", {{"status", "ok"}, {"data", {{{"id", "c1"}, {"nombre", "Ana"}}}}});
        responder("GET", "/equipos.php", {{"status", "ok"}, {"data", {{{"id", "q1"}, {"nombre", "Balanza"}}}}});
        // Empty lists: these steps run and write nothing.
        responder("GET", "/servicios_tecnicos.php", {{"status", "ok"}, {"data", Json::array()}});
        responder("GET", "/solicitudes_ingresos.php", {{"status", "ok"}, {"data", Json::array()}});
        responder("GET", "/equipos_en_servicio.php", {{"status", "ok"}, {"data", Json::array()}});
        responder("GET", "/trazabilidad_equipo.php", {{"status", "ok"}, {"data", Json::array()}});
        responder("GET", "/vehiculos.php", {{"status", "ok"}, {"data", Json::array()}});
    }

    // The server form of a user is built from a UserModel through aMapaApi, with an update
    // timestamp added; the id also serves as the user name.
    static Json usuarioServidor(const QString& id) {
        UserModel u;
        u.id = id;
        u.nombre = QStringLiteral("Nombre ") + id;
        u.usuario = id;
        u.rol = UserRole::tecnico;
        Json m = u.aMapaApi();
        m["fecha_actualizacion"] = "2025-02-01 10:00:00";
        return m;
    }

    // The holders of the fixture, with the notification and personal-document steps recording
    // into `llamadas`.
    ModulosDescarga modulos() {
        // Each con registers one holder with the run; notificaciones and documentosPerfil name
        // their base type explicitly so the recording subclasses register as the real providers.
        ModulosDescarga m{.contexto = &contexto};
        m.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos).con(&equipos).con(&servicios);
        m.titulares.con(&solicitudesIngreso).con(&equiposServicio).con(&trazabilidad);
        m.titulares.con<NotificacionProvider>(&notificaciones).con<UsuarioDocumentoProvider>(&documentosPerfil);
        m.titulares.con(&vehiculos).con(&vencimientos);
        return m;
    }

    // A missing company gives an empty name, so a failed check prints a value instead of
    // dereferencing an empty optional.
    QString nombreEmpresa(const QString& id) { return empresas.buscarPorId(id).value_or(EmpresaModel{}).nombre; }

    // Members are built in declaration order: llamadas and fallarCargaNotificaciones come before
    // notificaciones, which comes before servicios, equiposServicio and vencimientos;
    // clienteDocumentos and servicioDocumentos come before documentosPerfil.
    EquipoProvider equipos{db};
    QStringList llamadas;
    bool fallarCargaNotificaciones = false;
    NotificacionesAnotadas notificaciones{db, llamadas, fallarCargaNotificaciones};
    ServicioTecnicoProvider servicios{db, notificaciones, usuarios, false};
    UsuarioDocumentoRepository repositorioDocumentos{db};
    std::unique_ptr<ApiClient> clienteDocumentos = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService servicioDocumentos{*clienteDocumentos};
    DocumentosAnotados documentosPerfil{db, repositorioDocumentos, servicioDocumentos, llamadas};
    SolicitudIngresoProvider solicitudesIngreso{db};
    EquipoEnServicioProvider equiposServicio{db, notificaciones};
    TrazabilidadEquipoProvider trazabilidad{db};
    VehiculoProvider vehiculos{db};
    // The expiry service gets pointers to the vehicles and notifications holders it works with.
    VehiculoVencimientoService vencimientos{db, &vehiculos, &notificaciones};
};

}  // namespace

// The four cases share one fixture and one database, so the tables checked after the loop hold
// what all four runs wrote.
TEST_F(DescargaCentral, LosPasosDependenDelConjuntoYDelUsuarioYLlenanLasTablas) {
    struct Caso {
        const char* nombre;
        bool completa;
        bool conUsuario;
        QStringList pasos;
        QStringList llamadas;
    };
    // Step names shared by the cases: a full run adds "Equipos" and "Documentos de perfil", a
    // signed-in user adds "Notificaciones" first.
    const QStringList maestros{"Usuarios", "Empresas", "Ubicaciones", "Contactos"};
    const QStringList laboratorio{"Solicitudes de ingreso", "Equipos en servicio", "Trazabilidad"};
    const Caso casos[] = {
        // With a user, the notifications are read again after the vehicles' expiry check.
        {"completa con usuario", true, true,
         QStringList{"Notificaciones"} + maestros + QStringList{"Equipos", "Vehículos", "Servicios técnicos"} + laboratorio +
             QStringList{"Documentos de perfil"},
         {"carga local notificaciones", "notificaciones de usuario-tecnico", "carga local notificaciones", "documentos"}},
        {"incremental con usuario", false, true,
         QStringList{"Notificaciones"} + maestros + QStringList{"Vehículos", "Servicios técnicos"} + laboratorio,
         {"carga local notificaciones", "notificaciones de usuario-tecnico", "carga local notificaciones"}},
        {"completa sin usuario", true, false,
         maestros + QStringList{"Equipos", "Vehículos", "Servicios técnicos"} + laboratorio + QStringList{"Documentos de perfil"},
         {"documentos"}},
        {"incremental sin usuario", false, false, maestros + QStringList{"Vehículos", "Servicios técnicos"} + laboratorio, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The session is set per case: a signed-in tecnico, or none after closing the session.
        if (caso.conUsuario) {
            iniciarSesionComo(UserRole::tecnico);
        } else {
            runSync(usuarios.cerrarSesion());
        }
        // Everything recorded by the previous case is cleared, so each comparison sees only this
        // run.
        lineas.clear();
        llamadas.clear();
        api.olvidarPeticiones();
        // A new spy per case: every run publishes its errors map exactly once, even when it is
        // empty.
        QSignalSpy publicados(&contexto, &ContextoSincronizacion::ultimosErroresCambiados);

        runSync(DescargaCentralService::ejecutarCon(modulos(), caso.completa));

        // pasosRegistrados gives the steps in the order they ran.
        EXPECT_EQ(pasosRegistrados(), caso.pasos);
        EXPECT_EQ(llamadas, caso.llamadas);
        // Without a "since" marker in any of these modules, the incremental set differs only
        // in the steps it leaves out: the catalogue is not even asked for.
        EXPECT_EQ(api.peticionesA("/equipos.php").size(), caso.completa ? 1u : 0u);
        // The local notifications load is logged only when a user is signed in.
        EXPECT_EQ(registro().contains("CARGA LOCAL: Notificaciones completado"), caso.conUsuario);
        // The fixture gives no technicians' stock: a step this user would get is named in the log.
        EXPECT_EQ(registro().contains("DESCARGA CENTRAL: Inventario técnico no se ejecuta: falta su módulo."), caso.conUsuario);
        // The empty map is still published, and the running flag is cleared when the run ends.
        EXPECT_EQ(publicados.size(), 1);
        EXPECT_TRUE(contexto.ultimosErrores().isEmpty());
        EXPECT_FALSE(contexto.descargaEnCurso());
    }
    // The users table holds only t-9, the server's one user, after all four runs.
    EXPECT_EQ(idsDe("usuarios"), QStringList{"t-9"});
    EXPECT_EQ(idsDe("empresas"), (QStringList{"e1", "e2", "e3"}));
    EXPECT_EQ(idsDe("ubicaciones"), (QStringList{"u1", "u2"}));
    EXPECT_EQ(idsDe("ubicaciones", "tipo"), (QStringList{"EMPRESA", "SEDE"}));
    EXPECT_EQ(idsDe("contactos"), QStringList{"c1"});
    EXPECT_EQ(idsDe("equipos"), QStringList{"q1"});
    EXPECT_EQ(empresas.empresas().size(), 3u);
    EXPECT_EQ(ubicaciones.ubicaciones().size(), 2u);
}

// e1, u2 and c1 are changed locally before the run; e2 is changed and queued while the companies
// step is between two batches.
TEST_F(DescargaCentral, LoEncoladoNoSeSobrescribeNiSiSeEncolaEntreDosLotes) {
    // One record per batch, so that the user can act between two batches of one step.
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    iniciarSesionComo(UserRole::directorServicios);
    // e1 is added through the holder, so its local version must survive the server's list.
    empresas.agregarEmpresa(empresa("e1", "900-1", "Local encolada"));
    ubicaciones.agregarUbicacion({.id = QStringLiteral("u2"), .empresaId = QStringLiteral("e1"), .direccion = QStringLiteral("Local")});
    contactos.agregarContacto({.id = QStringLiteral("c1"), .nombre = QStringLiteral("Local")});
    // The server now sends e0 (new), and e1 to e3 with the name "Servidor".
    responder("GET", "/empresas.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "e0"}, {"nombre", "Nueva"}, {"nit", "900-0"}},
                 {{"id", "e1"}, {"nombre", "Servidor"}, {"nit", "900-1"}},
                 {{"id", "e2"}, {"nombre", "Servidor"}, {"nit", "900-2"}},
                 {{"id", "e3"}, {"nombre", "Servidor"}, {"nit", "900-3"}}}}});

    // After the first batch of companies: another company is queued (e2, with a local change) and
    // a company with e3's NIT is created here.
    bool hecho = false;
    // The first write to the companies table during a running download triggers the changes once;
    // hecho keeps later batches from repeating them.
    QObject::connect(&db, &AppDatabase::tablasCambiadas, &empresas, [&](const QSet<QString>& tablas) {
        if (hecho || !tablas.contains(QStringLiteral("empresas")) || !contexto.descargaEnCurso()) return;
        hecho = true;
        // The changes are deferred to the next turn of the event loop, so they happen between two
        // batches and not inside the table-change signal.
        QTimer::singleShot(0, &empresas, [&] {
            // e2's row is written as a local change and then queued, before its batch from the
            // server arrives.
            EmpresaRepository(db).guardarOActualizarDesdeApi(empresa("e2", "900-2", "Cambio local"));
            encolar(QStringLiteral("empresas.php"), QStringLiteral("Empresa"), QStringLiteral("e2"), TipoOperacion::actualizar);
            // e9 gets e3's NIT padded with spaces; the checks below expect it to still block e3.
            empresas.agregarEmpresa(empresa("e9", " 900-3 ", "Creada mientras tanto"));
        });
    });

    runSync(DescargaCentralService::ejecutarCon(modulos(), false));

    ASSERT_TRUE(hecho);
    // e0 arrives; e1 and e2 keep their local names; e3 is refused for its NIT; u1 comes from the
    // server while u2 and c1 keep their local values.
    EXPECT_EQ(nombreEmpresa("e0"), "Nueva");
    EXPECT_EQ(nombreEmpresa("e1"), "Local encolada");
    EXPECT_EQ(nombreEmpresa("e2"), "Cambio local");
    EXPECT_FALSE(empresas.buscarPorId("e3").has_value()) << "el NIT ya lo tiene e9";
    EXPECT_EQ(ubicaciones.buscarPorId("u2")->direccion, "Local");
    EXPECT_EQ(ubicaciones.buscarPorId("u1")->direccion, "Cl 1");
    EXPECT_EQ(contactos.buscarPorId("c1")->nombre, "Local");
    const QString log = registro().join('\n');
    // The log names the kept record and the NIT conflict, and neither counts as a run error.
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: se conserva la versión local de e2 porque tiene una operación pendiente."));
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: conflicto de datos al sincronizar ID=e3"));
    EXPECT_TRUE(contexto.ultimosErrores().isEmpty());
}

// q1 is stored as a local change and q2 as a server-style row; q2 is queued only after the first
// batch, and both must keep their local versions.
TEST_F(DescargaCentral, ElCatalogoSeEscribePorLotesConLaColaLeidaEnCadaLote) {
    // One instrument per batch: the event loop runs between two of them.
    contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    EquipoRepository repositorio(db);
    repositorio.guardarEquipo({.id = QStringLiteral("q1"), .nombre = QStringLiteral("Local encolado")});
    repositorio.guardarOActualizarDesdeApi({.id = QStringLiteral("q2"), .nombre = QStringLiteral("Local")});
    // The server order is q3, q2, q1 and one record without an id, so with one record per batch
    // q2's batch comes after the first write.
    responder("GET", "/equipos.php",
              {{"status", "ok"},
               {"data",
                {{{"id", "q3"}, {"nombre", "Servidor"}},
                 {{"id", "q2"}, {"nombre", "Servidor"}},
                 {{"id", "q1"}, {"nombre", "Servidor"}},
                 {{"nombre", "Sin id"}}}}});
    // After the first batch, q2 gets a queued change (its row is already the local one).
    bool hecho = false;
    const QObject mientrasDure;  // ends both connections with the test
    QObject::connect(&db, &AppDatabase::tablasCambiadas, &mientrasDure, [&](const QSet<QString>& tablas) {
        if (hecho || !tablas.contains(QStringLiteral("equipos")) || !contexto.descargaEnCurso()) return;
        hecho = true;
        // The queueing is deferred to the next turn of the event loop, between two batches of the
        // catalogue step.
        QTimer::singleShot(0, &mientrasDure, [&] {
            encolar(QStringLiteral("equipos.php"), QStringLiteral("Equipo"), QStringLiteral("q2"), TipoOperacion::actualizar);
        });
    });
    // The spy checks that the list is announced once for the whole step, not once per batch.
    QSignalSpy avisosLista(&equipos, &EquipoProvider::cambiado);

    runSync(DescargaCentralService::ejecutarCon(modulos(), true));

    ASSERT_TRUE(hecho);
    const auto nombre = [&](const char* id) { return repositorio.obtenerPorId(QString::fromLatin1(id)).value_or(EquipoModel{}).nombre; };
    EXPECT_EQ(nombre("q1"), "Local encolado");
    EXPECT_EQ(nombre("q2"), "Local");
    EXPECT_EQ(nombre("q3"), "Servidor");
    // The record without an id is skipped and logged; three instruments remain.
    EXPECT_EQ(idsDe("equipos"), (QStringList{"q1", "q2", "q3"}));
    ASSERT_EQ(equipos.equipos().size(), 3u);
    EXPECT_EQ(avisosLista.size(), 1);
    const QString log = registro().join('\n');
    EXPECT_TRUE(log.contains("EQUIPO PROVIDER: equipo ignorado porque no tiene ID."));
    EXPECT_TRUE(log.contains("EQUIPO PROVIDER: equipos en la base local: 3"));
    EXPECT_TRUE(contexto.ultimosErrores().isEmpty());
}

// A forced push during the companies step must wait until the step has written, so the server's
// older list cannot overwrite the change just sent.
TEST_F(DescargaCentral, UnaPasadaForzadaDuranteUnPasoEsperaAQueElPasoTermine) {
    iniciarSesionComo(UserRole::directorServicios);
    // The local change to e1 is queued as a create, as the queue check below shows.
    empresas.agregarEmpresa(empresa("e1", "900-1", "Cambio local"));
    responder("POST", "/empresas.php", {{"status", "ok"}});
    // The step's list was read on the server before the push reached it.
    RespuestaGuion retenida =
        RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"e1","nombre":"Antes del envío","nit":"900-1"}]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/empresas.php", retenida);
    auto cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos(*cliente);
    SyncManager motor(db, contexto, documentos);
    // avisosDados processes pending events first, so the notices given before the run are all
    // counted.
    const int avisosAntes = avisosDados();

    QCoro::Task<> descarga = DescargaCentralService::ejecutarCon(modulos(), false);
    ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA("/empresas.php").empty(); }));
    // The forced pass returns without sending: the one request to /empresas.php is still the held
    // GET.
    runSync(motor.sincronizarPendientes(true));
    EXPECT_TRUE(api.peticionesA("/empresas.php").size() == 1u) << "nada se envía mientras el paso no ha escrito";
    api.liberar();
    runSync(std::move(descarga));

    // The list read before the push does not replace the local change, and the operation stays
    // queued.
    EXPECT_EQ(nombreEmpresa("e1"), "Cambio local");
    EXPECT_EQ(cola(), QStringList{"empresas.php e1 CREAR"});
    // The pass held back is asked for again once the download has ended; it sends the change.
    EXPECT_EQ(avisosDados(), avisosAntes + 1);
    // The pass now sends the POST and empties the queue.
    runSync(motor.sincronizarPendientes(true));
    EXPECT_TRUE(cola().isEmpty());
    ASSERT_EQ(api.peticionesA("/empresas.php").size(), 2u);
    EXPECT_EQ(api.peticionesA("/empresas.php").back().metodo, "POST");
    EXPECT_EQ(nombreEmpresa("e1"), "Cambio local");
}

// The server's message carries a password and a bearer token; the published error keeps the text
// but masks both values as "***" and writes the header as "Authorization=".
TEST_F(DescargaCentral, LosErroresPublicadosNoLlevanSecretos) {
    api.responder("GET", "/empresas.php",
                  RespuestaGuion::json(500, R"({"status":"error","message":"rechazado password=hunter2 Authorization: Bearer abc.def"})"));
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    EXPECT_EQ(contexto.ultimosErrores().value("Empresas"), "ApiException (500): rechazado password=*** Authorization=Bearer ***");
}

// A full run is held at the companies step while the session is closed; the step in flight
// finishes and the run stops before the next one.
TEST_F(DescargaCentral, UnCambioDeUsuarioEntrePasosDetieneLaDescarga) {
    iniciarSesionComo(UserRole::tecnico);
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"e1","nombre":"N","nit":"1"}]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/empresas.php", retenida);

    QCoro::Task<> descarga = DescargaCentralService::ejecutarCon(modulos(), true);
    ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA("/empresas.php").empty(); }));
    runSync(usuarios.cerrarSesion());
    api.liberar();
    runSync(std::move(descarga));

    // "Empresas" ends; nothing after it runs.
    EXPECT_EQ(pasosRegistrados(), (QStringList{"Notificaciones", "Usuarios", "Empresas"}));
    // The companies step still writes its answer after the user changed during its request.
    EXPECT_EQ(idsDe("empresas"), QStringList{"e1"});
    EXPECT_TRUE(api.peticionesA("/ubicaciones.php").empty());
    EXPECT_FALSE(llamadas.contains("documentos"));
    EXPECT_TRUE(registro().contains("DESCARGA CENTRAL: detenida antes de Ubicaciones: cambió el usuario."));
    EXPECT_FALSE(contexto.descargaEnCurso());
}

// Four steps fail in different ways; only three reach the run's errors, and every step still runs.
TEST_F(DescargaCentral, UnPasoQueFallaQuedaEnLosErroresYLosDemasSiguen) {
    iniciarSesionComo(UserRole::tecnico);
    // The local notifications load throws, under the step name "Carga local notificaciones".
    fallarCargaNotificaciones = true;
    api.responder("GET", "/empresas.php", RespuestaGuion::json(500, R"({"status":"error","message":"caído"})"));
    // The contacts answer has a string where a list is expected, which fails with its own message.
    api.responder("GET", "/contactos.php", RespuestaGuion::json(200, R"({"status":"ok","data":"nada"})"));
    // The admission requests' step keeps its own failure: it never reaches the run's errors.
    api.responder("GET", "/solicitudes_ingresos.php", RespuestaGuion::json(500, R"({"status":"error","message":"caído"})"));
    QSignalSpy publicados(&contexto, &ContextoSincronizacion::ultimosErroresCambiados);

    runSync(DescargaCentralService::ejecutarCon(modulos(), true));

    // Each key is the step name; each value is the exception type, the HTTP status when there is
    // one, and the message.
    const QMap<QString, QString> esperados{
        {"Carga local notificaciones", "Exception: tabla bloqueada"},
        {"Empresas", "ApiException (500): caído"},
        {"Contactos", "ApiException: La API no devolvió una lista de contactos."},
    };
    EXPECT_EQ(contexto.ultimosErrores(), esperados);
    // The one publication carries the same map as its argument.
    ASSERT_EQ(publicados.size(), 1);
    using Errores = QMap<QString, QString>;
    EXPECT_EQ(publicados.front().front().value<Errores>(), esperados);
    // "Notificaciones" still runs after its local load failed, and the steps after each failure
    // all run.
    EXPECT_EQ(pasosRegistrados(), (QStringList{"Notificaciones", "Usuarios", "Empresas", "Ubicaciones", "Contactos", "Equipos",
                                               "Vehículos", "Servicios técnicos", "Solicitudes de ingreso", "Equipos en servicio",
                                               "Trazabilidad", "Documentos de perfil"}));
    // The admission requests holder keeps the failure as its own error.
    EXPECT_EQ(solicitudesIngreso.error(), QStringLiteral("ApiException (500): caído"));
    // Steps that did not fail still wrote their rows.
    EXPECT_EQ(idsDe("ubicaciones"), (QStringList{"u1", "u2"}));
    EXPECT_EQ(idsDe("equipos"), QStringList{"q1"});
    const QString log = registro().join('\n');
    EXPECT_TRUE(log.contains("ERROR CARGA LOCAL NOTIFICACIONES: Exception: tabla bloqueada"));
    // The elapsed time varies between runs, so the log line is matched with a pattern.
    EXPECT_TRUE(log.contains(QRegularExpression("DESCARGA CENTRAL: Empresas falló después de \\d+ ms: ApiException \\(500\\): caído")));

    // The next download replaces the map, also with an empty one.
    fallarCargaNotificaciones = false;
    responder("GET", "/empresas.php", {{"status", "ok"}, {"data", Json::array()}});
    responder("GET", "/contactos.php", {{"status", "ok"}, {"data", Json::array()}});
    // An incremental run with no failures replaces the map with an empty one and publishes it, the
    // second publication.
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    EXPECT_TRUE(contexto.ultimosErrores().isEmpty());
    EXPECT_EQ(publicados.size(), 2);
}

// The first run is held at its first request; a second call made meanwhile must do nothing.
TEST_F(DescargaCentral, DosLlamadasALaVezEjecutanLosPasosUnaVez) {
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[]})");
    retenida.esperarLiberacion = true;
    api.responder("GET", "/usuarios.php", retenida);

    QCoro::Task<> primera = DescargaCentralService::ejecutarCon(modulos(), true);
    ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA("/usuarios.php").empty(); }));
    EXPECT_TRUE(contexto.descargaEnCurso());
    // The second returns at once, before the first ends, without asking the server anything.
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    EXPECT_TRUE(contexto.descargaEnCurso());
    api.liberar();
    runSync(std::move(primera));

    // One request per path: the second call asked the server nothing.
    EXPECT_EQ(api.peticionesA("/usuarios.php").size(), 1u);
    EXPECT_EQ(api.peticionesA("/empresas.php").size(), 1u);
    // No user is signed in, so only the full run's documents step is recorded, once.
    EXPECT_EQ(llamadas, QStringList{"documentos"});
    EXPECT_FALSE(contexto.descargaEnCurso());

    // What fails outside the steps reaches the caller and leaves no download marked as running.
    ModulosDescarga incompletos{.contexto = &contexto};
    incompletos.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos);  // no instrument catalogue
    EXPECT_EQ(errorDe(DescargaCentralService::ejecutarCon(incompletos)), "Bad state: Faltan los módulos de la descarga central.");
    EXPECT_FALSE(contexto.descargaEnCurso());
    // The failed call made no request; the next run proceeds and makes the second request to
    // /usuarios.php.
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    EXPECT_EQ(api.peticionesA("/usuarios.php").size(), 2u);
}

TEST_F(DescargaCentral, TrasSuPasoDeVehiculosAvisaLosVencimientosUnaSolaVez) {
    iniciarSesionComo(UserRole::directorServicios);
    // The vehicles' step fails: the check still runs, over the local list. Today is 1 March.
    api.responder("GET", "/vehiculos.php", RespuestaGuion::json(500, R"({"status":"error"})"));
    // The SOAT expiry is a few days after the fixture's today, close enough for notices to be
    // made.
    VehiculoRepository(db).guardarVehiculo({.id = QStringLiteral("v1"),
                                            .placa = QStringLiteral("KTR482"),
                                            .tipo = QStringLiteral("Moto"),
                                            .fechaVencimientoSoat = FechaHora::local(2025, 3, 4, 18)});
    // Stored notices for v1's SOAT with this id prefix, and queued notification operations for v1
    // owned by the signed-in user.
    const auto avisosGuardados = [this] {
        return db.consultar(QStringLiteral("SELECT id FROM notificaciones WHERE id LIKE 'vehiculo-v1-SOAT-3-%'")).size();
    };
    const auto avisosEncolados = [this] {
        return db.consultar(QStringLiteral("SELECT id FROM sync_pendientes WHERE endpoint = 'notificaciones.php' AND "
                                           "registro_id LIKE 'vehiculo-v1-%' AND usuario_id = 'usuario-directorServicios'"))
            .size();
    };

    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    // Five notices are stored and five queued under the signed-in user's id, and the vehicles
    // step's failure is still reported.
    EXPECT_EQ(avisosGuardados(), 5u);
    EXPECT_EQ(avisosEncolados(), 5u) << "de quien inició sesión";
    EXPECT_TRUE(contexto.ultimosErrores().contains(QStringLiteral("Vehículos")));
    // The notifications are loaded before the steps and again after the expiry check.
    EXPECT_EQ(llamadas.count(QStringLiteral("carga local notificaciones")), 2) << "las notificaciones se recargan";

    // A second run finds the notices already made and adds none.
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    EXPECT_EQ(avisosGuardados(), 5u);
    EXPECT_EQ(avisosEncolados(), 5u);
}
