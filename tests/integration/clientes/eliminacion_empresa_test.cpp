// Deleting a company: the refusals before any server call, the server first, then one local
// transaction that removes everything of the company (and the queued operations of what it
// removes) while another company and other modules' data stay.

#include "base_clientes.h"

#include "database/tablas/borradores_informes_generales.h"
#include "database/tablas/borradores_ingreso_equipos.h"
#include "database/tablas/contactos.h"
#include "database/tablas/equipo_intervenidos.h"
#include "database/tablas/equipos.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/evidencias_fotograficas.h"
#include "database/tablas/horarios_empresas.h"
#include "database/tablas/informes_generales.h"
#include "database/tablas/informes_laboratorio.h"
#include "database/tablas/intervenciones.h"
#include "database/tablas/notificaciones.h"
#include "database/tablas/repuestos_utilizados.h"
#include "database/tablas/seguimientos_servicio.h"
#include "database/tablas/servicios_tecnicos.h"
#include "database/tablas/solicitudes_ingresos.h"
#include "database/tablas/trazabilidades_equipo.h"
#include "database/tablas/ubicaciones.h"
#include "repositories/modulo_documento_repository.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class EliminacionEmpresa : public BaseClientes {
protected:
    // Two companies, A and B, with rows in every table the deletion reaches. Ids ending in "B"
    // or starting with "otro" must survive the deletion of A.
    void SetUp() override {
        // The base setup runs first, so that db, the providers and the scripted API exist before
        // any row is written.
        BaseClientes::SetUp();
        EmpresaRepository repositorio(db);
        repositorio.guardarOActualizarDesdeApi(empresa("A", "NIT-A"));
        repositorio.guardarOActualizarDesdeApi(empresa("B", "NIT-B"));
        // Both companies get the same shape of rows, with ids suffixed by the company letter. For
        // "A" this gives location u1A, contact c1A and hours h1A under it, instrument e1A, visit
        // v1A with its follow-up and notification, intervention i1A with part r1A, request s1A
        // with item l1A and its trace t1A.
        for (const char* e : {"A", "B"}) {
            const QString x = QString::fromLatin1(e);
            fila(db.ubicaciones(), {{"id", "u1" + x}, {"empresa_id", x}});
            fila(db.contactos(), {{"id", "c1" + x}, {"ubicacion_id", "u1" + x}});
            fila(db.horariosEmpresas(), {{"id", "h1" + x}, {"ubicacion_id", "u1" + x}});
            fila(db.equipos(), {{"id", "e1" + x}, {"empresa_id", x}, {"ubicacion_id", "u1" + x}});
            fila(db.serviciosTecnicos(), {{"id", "v1" + x}, {"empresa_id", x}});
            fila(db.seguimientosServicio(), {{"id", "sg1" + x}, {"servicio_id", "v1" + x}});
            fila(db.notificaciones(), {{"id", "n1" + x}, {"servicio_id", "v1" + x}});
            // ig1X belongs to its company only by empresa_id. Its servicio_id names a visit that
            // is never created, so it can only be reached through the company.
            fila(db.informesGenerales(), {{"id", "ig1" + x}, {"empresa_id", x}, {"servicio_id", "otro-v" + x}});
            // The draft has no id of its own; it is keyed and later checked by servicio_id.
            fila(db.borradoresInformesGenerales(), {{"servicio_id", "v1" + x}});
            fila(db.intervenciones(), {{"id", "i1" + x}, {"empresa_id", x}});
            // x1X links to the visit v1X through intervencion_id, not to the intervention i1X, and
            // to the instrument e1X through equipo_id.
            fila(db.equipoIntervenidos(), {{"id", "x1" + x}, {"intervencion_id", "v1" + x}, {"equipo_id", "e1" + x}});
            fila(db.evidenciasFotograficas(), {{"id", "f1" + x}, {"equipo_intervenido_id", "x1" + x}, {"intervencion_id", "v1" + x}});
            // r1X hangs from the intervention i1X, so it goes with the intervention.
            fila(db.repuestosUtilizados(), {{"id", "r1" + x}, {"intervencion_id", "i1" + x}});
            fila(db.solicitudesIngresos(), {{"id", "s1" + x}, {"empresa_id", x}});
            fila(db.equiposEnServicio(), {{"id", "l1" + x}, {"solicitud_id", "s1" + x}});
            fila(db.trazabilidadesEquipo(), {{"id", "t1" + x}, {"equipo_en_servicio_id", "l1" + x}});
            // il1X is reached by empresa_id; its equipo_en_servicio_id points at no created item.
            fila(db.informesLaboratorio(), {{"id", "il1" + x}, {"empresa_id", x}, {"equipo_en_servicio_id", "eq-il1" + x}});
            fila(db.borradoresIngresoEquipos(), {{"id", "bl1" + x}, {"solicitud_id", "s1" + x}});
            // Each company's item gets a "laboratorio" module document under the item's id. The
            // test expects A's to go and B's to stay.
            ModuloDocumentoRepository(db).guardar("laboratorio", "l1" + x, Json{{"id", json::utf8("l1" + x)}});
        }
        // Reached only through one of the lists: a report of another company for A's visit,
        // laboratory reports reached by A's request and by A's item, a handled instrument of
        // another catalogue reached by A's intervention and one by A's visit, photos reached
        // only by the intervention or the visit.
        fila(db.informesGenerales(), {{"id", "ig2A"}, {"empresa_id", "otra"}, {"servicio_id", "v1A"}});
        // il2A belongs to another company and is reached only through A's request s1A.
        fila(db.informesLaboratorio(), {{"id", "il2A"}, {"empresa_id", "otra"}, {"solicitud_id", "s1A"}, {"equipo_en_servicio_id", "eq-il2A"}});
        // il3A belongs to another company and is reached only through A's item l1A.
        fila(db.informesLaboratorio(), {{"id", "il3A"}, {"empresa_id", "otra"}, {"equipo_en_servicio_id", "l1A"}});
        // x2A points at an instrument outside A's catalogue and is reached only through A's
        // intervention.
        fila(db.equipoIntervenidos(), {{"id", "x2A"}, {"intervencion_id", "i1A"}, {"equipo_id", "otro-e"}});
        // x3A is reached only through A's visit, and its equipo_id does not point at A's
        // instrument.
        fila(db.equipoIntervenidos(), {{"id", "x3A"}, {"intervencion_id", "v1A"}, {"equipo_id", "NULL"}});
        fila(db.evidenciasFotograficas(), {{"id", "f2A"}, {"equipo_intervenido_id", "otro-x"}, {"intervencion_id", "i1A"}});
        fila(db.evidenciasFotograficas(), {{"id", "f3A"}, {"equipo_intervenido_id", "otro-x"}, {"intervencion_id", "v1A"}});
        // f4A has an empty intervention id and is reached only through the handled instrument x3A.
        fila(db.evidenciasFotograficas(), {{"id", "f4A"}, {"equipo_intervenido_id", "x3A"}, {"intervencion_id", ""}});
        // Parts used hang from interventions only; those of a visit are consumption history.
        fila(db.repuestosUtilizados(), {{"id", "otro-r-v1A"}, {"intervencion_id", "v1A"}});
        // A notification of a visit that belongs to neither company must survive.
        fila(db.notificaciones(), {{"id", "otro-n"}, {"servicio_id", "otro-v"}});
        ModuloDocumentoRepository documentos(db);
        // These "logistica" and "certificado" documents of A's item are expected to stay. Only the
        // "laboratorio" module document of A's item is removed.
        documentos.guardar("logistica", "l1A", Json{{"id", "l1A"}});
        documentos.guardar("certificado", "c-l1A", Json{{"id", "c-l1A"}});

        // Queued operations of a removed record of A and of B's record, for every endpoint the
        // cascade touches, and of another endpoint that reuses an id of A.
        for (const ColaCascada& c : kColaCascada) {
            // A's queued operation on equipos.php is an update and all the others are creations.
            // Removal of A's queue rows therefore cannot depend on the operation type.
            encolar(c.endpoint, c.entidad, c.deA, c.endpoint == QStringLiteral("equipos.php") ? TipoOperacion::actualizar
                                                                                            : TipoOperacion::crear);
            // No operation is passed, and the expected queue lists these rows as "CREAR".
            encolar(c.endpoint, c.entidad, c.deB);
        }
        // This row reuses A's location id on an endpoint the cascade does not touch. It must stay,
        // so queue rows are matched by endpoint together with id.
        encolar("vehiculos.php", "Vehiculo", "u1A");
    }

    // Endpoint, entity, a record of A the cascade removes, B's record of the same table.
    struct ColaCascada {
        QString endpoint;
        QString entidad;
        QString deA;
        QString deB;
    };
    // The ids of A include rows reached only through the lists set up above: f3A by the visit, x3A
    // by the visit, and ig2A, another company's report of A's visit. l1A appears under two
    // endpoints.
    static inline const ColaCascada kColaCascada[] = {
        {"ubicaciones.php", "Ubicacion", "u1A", "u1B"},
        {"contactos.php", "Contacto", "c1A", "c1B"},
        {"horarios_empresas.php", "HorarioEmpresa", "h1A", "h1B"},
        {"equipos.php", "Equipo", "e1A", "e1B"},
        {"servicios_tecnicos.php", "ServicioTecnico", "v1A", "v1B"},
        {"evidencias_fotograficas.php", "EvidenciaFotografica", "f3A", "f1B"},
        {"equipo_intervenidos.php", "EquipoIntervenido", "x3A", "x1B"},
        {"solicitudes_ingresos.php", "solicitud_ingreso", "s1A", "s1B"},
        {"laboratorio_intervenciones.php", "laboratorio", "l1A", "l1B"},
        {"notificaciones.php", "Notificacion", "n1A", "n1B"},
        {"seguimientos_servicio.php", "SeguimientoServicio", "sg1A", "sg1B"},
        {"repuestos_utilizados.php", "RepuestoUtilizado", "r1A", "r1B"},
        {"informes_generales.php", "InformeGeneral", "ig2A", "ig1B"},
        {"trazabilidad_equipo.php", "TrazabilidadEquipo", "t1A", "t1B"},
        {"equipos_en_servicio.php", "EquipoEnServicio", "l1A", "l1B"},
    };

    // Lists every module document as "modulo:id", sorted, not only laboratory ones, for example
    // "laboratorio:l1B".
    QStringList documentosLaboratorio() {
        QStringList r;
        for (const FilaSql& f : db.consultar("SELECT modulo || ':' || id AS k FROM modulo_documentos ORDER BY 1")) {
            r << *f.texto(u"k");
        }
        return r;
    }

    // A 404 whose body does not start with '{' is scripted as a plain-text page; every other
    // answer is scripted as JSON. Tests can then tell a missing script from the script's own
    // not-found answer.
    void responderBorrado(int estado, std::string cuerpo) {
        api.responder("DELETE", "/empresas.php",
                      estado == 404 && cuerpo.front() != '{' ? RespuestaGuion::texto(estado, cuerpo)
                                                             : RespuestaGuion::json(estado, cuerpo));
    }

    // What the tables hold, to compare before and after.
    QStringList todo() {
        QStringList r;
        for (const TablaBase* t : db.allSchemaEntities()) {
            r << t->nombreTabla() + ": " + idsDe(t->nombreTabla(), t->descripcion().clave).join(',');
        }
        r << documentosLaboratorio() << cola();
        return r;
    }
};

}  // namespace

TEST_F(EliminacionEmpresa, SeVaTodoLoDeLaEmpresaYNadaMas) {
    iniciarSesionComo(UserRole::directorServicios);
    // The server accepts the deletion, so the local cascade runs.
    responderBorrado(200, R"({"status":"ok"})");
    // The list is loaded before the spy is attached, so only the signal caused by the deletion is
    // counted.
    empresas.cargarEmpresas();
    QSignalSpy avisosLista(&empresas, &EmpresaProvider::cambiado);

    runSync(empresas.eliminarEmpresa("A"));

    // Exactly one request reaches the endpoint. It is a DELETE carrying the id as a parameter.
    ASSERT_EQ(api.peticionesA("/empresas.php").size(), 1u);
    EXPECT_EQ(api.peticionesA("/empresas.php").front().metodo, "DELETE");
    EXPECT_EQ(api.peticionesA("/empresas.php").front().parametro("id"), "A");
    // For each table these are the ids expected after the deletion, in the order idsDe returns
    // them. A's rows and the rows reached only through A's records are gone. The other company's
    // notification and the visit's part stay.
    const std::map<QString, QStringList> quedan{
        {"empresas", {"B"}},
        {"ubicaciones", {"u1B"}},
        {"contactos", {"c1B"}},
        {"horarios_empresas", {"h1B"}},
        {"equipos", {"e1B"}},
        {"servicios_tecnicos", {"v1B"}},
        {"seguimientos_servicio", {"sg1B"}},
        {"notificaciones", {"n1B", "otro-n"}},
        {"informes_generales", {"ig1B"}},
        {"intervenciones", {"i1B"}},
        {"equipo_intervenidos", {"x1B"}},
        {"evidencias_fotograficas", {"f1B"}},
        {"repuestos_utilizados", {"otro-r-v1A", "r1B"}},
        {"solicitudes_ingresos", {"s1B"}},
        {"equipos_en_servicio", {"l1B"}},
        {"trazabilidades_equipo", {"t1B"}},
        {"informes_laboratorio", {"il1B"}},
        {"borradores_ingreso_equipos", {"bl1B"}},
    };
    for (const auto& [tabla, ids] : quedan) EXPECT_EQ(idsDe(tabla), ids) << tabla.toStdString();
    // This table has no id column, so its rows are compared by servicio_id.
    EXPECT_EQ(idsDe("borradores_informes_generales", "servicio_id"), QStringList{"v1B"});
    EXPECT_EQ(documentosLaboratorio(), (QStringList{"certificado:c-l1A", "laboratorio:l1B", "logistica:l1A"}));
    // Only B's rows and the other endpoint's row stay queued.
    QStringList colaEsperada{"vehiculos.php u1A CREAR"};
    // The expected queue holds each endpoint's B row as a creation plus the unrelated vehicle row.
    // It is sorted to compare with cola().
    for (const ColaCascada& c : kColaCascada) colaEsperada << c.endpoint + u' ' + c.deB + QStringLiteral(" CREAR");
    colaEsperada.sort();
    EXPECT_EQ(cola(), colaEsperada);

    ASSERT_EQ(empresas.empresas().size(), 1u);
    EXPECT_EQ(empresas.empresas().front().id, "B");
    // The list signal is emitted once for the whole deletion.
    EXPECT_EQ(avisosLista.size(), 1);
    const QString log = registro().join('\n');
    EXPECT_TRUE(log.contains("EMPRESA REPOSITORY: eliminación local completada. ID=A"));
    EXPECT_TRUE(log.contains("EMPRESA PROVIDER: empresa eliminada definitivamente. ID=A"));
}

// The refusals are checked in order. The permission check comes before the blank id (the
// technician with "  " gets the permission error). A blank id comes before the lookup. The id is
// not trimmed (" A " is not found). Pending queued operations of the company block its deletion.
TEST_F(EliminacionEmpresa, LasNegativasLleganEnOrdenSinLlamarAlServidor) {
    responderBorrado(200, R"({"status":"ok"})");
    // B gets a queued company operation, which triggers the last refusal.
    encolar("empresas.php", "Empresa", "B");
    const QStringList antes = todo();
    struct Caso {
        std::optional<UserRole> rol;
        QString id;
        QString error;
    };
    const Caso casos[] = {
        {std::nullopt, "A", "Exception: No tiene permisos para eliminar empresas."},
        {UserRole::gerencia, "A", "Exception: No tiene permisos para eliminar empresas."},
        {UserRole::tecnico, "  ", "Exception: No tiene permisos para eliminar empresas."},
        {UserRole::superAdministrador, "  ", "Invalid argument(s): El ID de la empresa es obligatorio."},
        {UserRole::controlInternoCalidad, " A ", "Bad state: No se encontró la empresa local con ID:  A "},
        {UserRole::controlInternoCalidad, "Z", "Bad state: No se encontró la empresa local con ID: Z"},
        {UserRole::directorServicios, "B",
         "Bad state: La empresa tiene operaciones pendientes de sincronización. Sincronícela antes de eliminarla."},
    };
    for (const Caso& caso : casos) {
        // With no role the case keeps whatever session exists. Only the first case has none, so it
        // runs before anyone has logged in.
        if (caso.rol) iniciarSesionComo(*caso.rol);
        EXPECT_EQ(errorDe(empresas.eliminarEmpresa(caso.id)), caso.error) << caso.id.toStdString();
    }
    // No refusal reaches the server, and every table, document and queue row is as before.
    EXPECT_EQ(api.peticionesA("/empresas.php").size(), 0u);
    EXPECT_EQ(todo(), antes);
}

TEST_F(EliminacionEmpresa, ElServidorDecideAntesQueLaBaseLocal) {
    iniciarSesionComo(UserRole::superAdministrador);
    // The snapshot is taken once and reused for every failing case. This only holds because no
    // case before the last one deletes anything.
    const QStringList antes = todo();
    struct Caso {
        int estado;
        std::string cuerpo;
        QString error;  // empty: deleted
    };
    // The cases run in order against the same company. Only the last one deletes A, so the three
    // failures each find the original state.
    const Caso casos[] = {
        {500, R"({"status":"error","message":"Falla interna"})", "ApiException (500): Falla interna"},
        {409, R"({"status":"error","message":"Tiene servicios","code":"EMPRESA_CON_SERVICIOS"})",
         "ApiException (409): Tiene servicios"},
        // A not-found page that is not the script's answer: the script is missing, nothing is known.
        {404, "<html>Not Found</html>", "ApiException (404): La ruta no existe en el servidor (HTTP 404)."},
        // The script answers that it has no such company: it is gone there already.
        {404, R"({"status":"error","message":"Empresa no encontrada"})", ""},
    };
    for (const Caso& caso : casos) {
        responderBorrado(caso.estado, caso.cuerpo);
        EXPECT_EQ(errorDe(empresas.eliminarEmpresa("A")), caso.error) << caso.estado;
        // The unchanged-state check applies only to the failures; the last case is a successful
        // deletion.
        if (!caso.error.isEmpty()) {
            EXPECT_EQ(todo(), antes) << caso.estado;
        }
    }
    // After the script's own not-found answer, A and its location are gone locally while B's stay.
    EXPECT_EQ(idsDe("empresas"), QStringList{"B"});
    EXPECT_EQ(idsDe("ubicaciones"), QStringList{"u1B"});
}

TEST_F(EliminacionEmpresa, UnNoEncontradoSoloCuentaComoBorradaSiDiceQueLaEmpresaNoExiste) {
    iniciarSesionComo(UserRole::superAdministrador);
    struct Caso {
        std::string cuerpo;
        bool borrada;  // else the error is reported and nothing local goes
    };
    // The accepted answers name the company's absence by code or by message. Generic not-found
    // texts, a route error and a body without status are reported as errors.
    const Caso casos[] = {
        {R"({"status":"error","code":"empresa_no_encontrada","message":"x"})", true},
        {R"({"status":"error","code":"NOT_FOUND"})", true},
        {R"({"status":"error","message":"La empresa no existe"})", true},
        {R"({"status":"error","message":"Registro no encontrado."})", true},
        // Answers of a router or a script that say nothing about the company.
        {R"({"status":"error","message":"Endpoint no disponible"})", false},
        {R"({"status":"error","message":"No encontrado"})", false},
        {R"({"status":"error","code":"ruta_invalida","message":"La ruta no existe"})", false},
        {R"({"data":[]})", false},
    };
    // Each case gets its own company: n is incremented before use, so the ids are Z1, Z2 and so
    // on. A deletion in one case cannot affect the next.
    int n = 0;
    for (const Caso& caso : casos) {
        const QString id = QStringLiteral("Z%1").arg(++n);
        EmpresaRepository(db).guardarOActualizarDesdeApi(empresa(id, "NIT-" + id));
        fila(db.ubicaciones(), {{"id", "u-" + id}, {"empresa_id", id}});
        responderBorrado(404, caso.cuerpo);
        const QString error = errorDe(empresas.eliminarEmpresa(id));
        EXPECT_EQ(error.isEmpty(), caso.borrada) << caso.cuerpo << " " << error.toStdString();
        if (!caso.borrada) {
            // A 404 that is not accepted surfaces as an ApiException carrying the status.
            EXPECT_TRUE(error.startsWith("ApiException (404): ")) << error.toStdString();
        }
        // The company row and its location go together or stay together, depending on the case.
        EXPECT_EQ(idsDe("empresas").contains(id), !caso.borrada) << caso.cuerpo;
        EXPECT_EQ(idsDe("ubicaciones").contains("u-" + id), !caso.borrada) << caso.cuerpo;
    }
}

TEST_F(EliminacionEmpresa, UnaSegundaEliminacionMientrasLaPrimeraEsperaNoEnviaOtroDelete) {
    iniciarSesionComo(UserRole::directorServicios);
    // The response is held back until api.liberar(), so the first deletion stays waiting on the
    // server.
    auto retenida = RespuestaGuion::json(200, R"({"status":"ok"})");
    retenida.esperarLiberacion = true;
    api.responder("DELETE", "/empresas.php", retenida);
    QSignalSpy avisos(&empresas, &EmpresaProvider::eliminacionCambiada);

    QCoro::Task<> primera = empresas.eliminarEmpresa("A");
    // The test waits until the DELETE has been sent, so the first deletion is really in flight
    // before the second call.
    ASSERT_TRUE(esperarCondicion([&] { return api.cuantas() > 0; }));
    EXPECT_TRUE(empresas.eliminando("A"));
    EXPECT_FALSE(empresas.eliminando("B"));
    // The second call is refused locally while the first is pending, and it sends no request.
    EXPECT_EQ(errorDe(empresas.eliminarEmpresa("A")), "Bad state: La eliminación de esta empresa ya está en curso.");
    api.liberar();

    EXPECT_EQ(errorDe(std::move(primera)), "");
    EXPECT_EQ(api.peticionesA("/empresas.php").size(), 1u);
    EXPECT_EQ(idsDe("empresas"), QStringList{"B"});
    EXPECT_FALSE(empresas.eliminando("A"));
    // The flag change is signalled once when the deletion starts and once when it ends.
    EXPECT_EQ(avisos.size(), 2);  // started, ended

    // A failed deletion ends too, and may be tried again.
    api.responder("DELETE", "/empresas.php", RespuestaGuion::json(500, R"({"status":"error","message":"Falla"})"));
    // The failed deletion clears its in-progress flag, so the retry below is allowed and succeeds.
    EXPECT_EQ(errorDe(empresas.eliminarEmpresa("B")), "ApiException (500): Falla");
    EXPECT_FALSE(empresas.eliminando("B"));
    api.responder("DELETE", "/empresas.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    EXPECT_EQ(errorDe(empresas.eliminarEmpresa("B")), "");
}

TEST_F(EliminacionEmpresa, UnFalloDeLaCascadaNoDejaNadaBorrado) {
    // The trigger aborts every delete on ubicaciones, so the cascade fails partway through.
    db.ejecutar("CREATE TRIGGER falla BEFORE DELETE ON ubicaciones BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    const QStringList antes = todo();
    EmpresaRepository repositorio(db);
    // The repository is called directly, with no server involved. Because the whole cascade runs
    // in one transaction, the table snapshot is unchanged after the failure.
    EXPECT_THROW(repositorio.eliminarEmpresa("A"), std::exception);
    EXPECT_EQ(todo(), antes);

    // A company without anything else goes with its own row.
    db.ejecutar("DROP TRIGGER falla");
    repositorio.guardarOActualizarDesdeApi(empresa("sola", "NIT-S"));
    // A company with no related rows is deleted through its own row alone, leaving A and B.
    repositorio.eliminarEmpresa("sola");
    EXPECT_EQ(idsDe("empresas"), (QStringList{"A", "B"}));
}
