// The laboratory items' store and state holder: what a write leaves in the table, the queue, the
// traceability log and the notifications, and what the holder's list shows.

#include "base_laboratorio.h"

#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "services/equipo_en_servicio_service.h"

#include <functional>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Every test here reads and writes through a repository on the fixture's database.
class EquiposEnServicio : public BaseLaboratorio {
protected:
    EquipoEnServicioRepository repositorio{db};
};

// The same base64 text as in the push tests, used here as a stored photo value.
const QString kBase64 = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

}  // namespace

TEST_F(EquiposEnServicio, ElAlmacenGuardaYLeeLosCamposComoSeDefinen) {
    // A walk-in item: no request id.
    EquipoEnServicioModel paseo = equipo(QStringLiteral("w1"), QStringLiteral("Recibido"), std::nullopt);
    paseo.accesorios = {QStringLiteral("Cargador"), QStringLiteral("Estuche")};
    paseo.cliente = QStringLiteral("Básculas Andinas");
    paseo.empresaId = QStringLiteral("emp-1");
    paseo.fotoEquipo = kBase64;
    // 999 microseconds past a whole second, to show that the store keeps whole seconds only.
    paseo.fechaIngreso = FechaHora::desdeMicrosegundos(FechaHora::local(2025, 3, 1, 8, 0, 0).microsegundosDesdeEpoca() + 999);
    repositorio.insertar(paseo);

    const std::optional<EquipoEnServicioModel> leido = repositorio.obtenerPorId(QStringLiteral("w1"));
    ASSERT_TRUE(leido);
    // A request id of NULL reads back as an empty QString, not nullopt.
    EXPECT_EQ(leido->solicitudId, QString()) << "un equipo sin solicitud se lee con el texto vacío";
    // Accessories are stored as JSON array text.
    EXPECT_EQ(columnaEquipo("accesorios", QStringLiteral("w1")), QStringLiteral(R"(["Cargador","Estuche"])"));
    EXPECT_EQ(leido->accesorios, paseo.accesorios);
    // cliente and empresaId are not written to the table, so they read back as nullopt.
    EXPECT_EQ(leido->cliente, std::nullopt) << "los campos de memoria no se guardan";
    EXPECT_EQ(leido->empresaId, std::nullopt);
    EXPECT_EQ(leido->fechaIngreso, FechaHora::local(2025, 3, 1, 8, 0, 0)) << "segundos enteros";
    EXPECT_EQ(leido->estadoEntrega, QStringLiteral("Conforme"));
    EXPECT_EQ(leido->fotoEquipo, kBase64);
    // A single-row read loads the image columns and says so through imagenesLeidas.
    EXPECT_TRUE(leido->imagenesLeidas);

    // Lists never bring the images.
    const std::vector<EquipoEnServicioModel> lista = repositorio.obtenerTodos();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_FALSE(lista[0].imagenesLeidas);
    EXPECT_EQ(lista[0].fotoEquipo, std::nullopt);

    // A stored text that is not an array reads as no accessories; a NULL admission date as now.
    db.ejecutar(QStringLiteral("UPDATE equipos_en_servicio SET accesorios = '{\"a\":1}', fecha_ingreso = NULL, "
                               "estado_entrega = NULL WHERE id = 'w1'"));
    // Object text reads as no accessories.
    EXPECT_TRUE(repositorio.obtenerPorId(QStringLiteral("w1"))->accesorios.isEmpty());
    // A NULL admission date reads back equal to FechaHora::ahora(), so the fixture's clock cannot
    // move during the test.
    EXPECT_EQ(repositorio.obtenerPorId(QStringLiteral("w1"))->fechaIngreso, FechaHora::ahora());
    db.ejecutar(QStringLiteral("UPDATE equipos_en_servicio SET accesorios = '[1, \"x\"]' WHERE id = 'w1'"));
    // Array elements that are not strings are turned into text: 1 reads as "1".
    EXPECT_EQ(repositorio.obtenerPorId(QStringLiteral("w1"))->accesorios, (QStringList{"1", "x"}));

    // A record from the list keeps the stored images; a whole record without photo clears it;
    // the state alone touches nothing else.
    EquipoEnServicioModel deLista = repositorio.obtenerTodos().front();
    deLista.observacionesGenerales = QStringLiteral("Golpe leve");
    repositorio.actualizar(deLista);
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("w1")), kBase64);
    EXPECT_EQ(columnaEquipo("observaciones_generales", QStringLiteral("w1")), QStringLiteral("Golpe leve"));
    // cambiarEstado writes the state only, as the two checks after it show.
    repositorio.cambiarEstado(QStringLiteral("w1"), QStringLiteral("En diagnóstico"));
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("w1")), kBase64);
    EXPECT_EQ(columnaEquipo("observaciones_generales", QStringLiteral("w1")), QStringLiteral("Golpe leve"));
    // A record read by id has its images loaded, so a reset photo is written as NULL.
    EquipoEnServicioModel completo = *repositorio.obtenerPorId(QStringLiteral("w1"));
    completo.fotoEquipo.reset();
    repositorio.actualizar(completo);
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("w1")), std::nullopt);

    completo.id = QString();
    // Updating with an empty id throws Fallo instead of touching any row.
    EXPECT_THROW(repositorio.actualizar(completo), Fallo);
}

// Table of provider operations: each case seeds, acts, then checks the error's ending, the queue
// in order, the traceability and notification row counts, and extra checks of its own.
TEST_F(EquiposEnServicio, LosCasosDelTitularDejanLoQueDebenEnTablaColaTrazabilidadYAlertas) {
    // The test itself: the cases reach the fixture's members through it.
    using Yo = std::remove_reference_t<decltype(*this)>;
    struct Caso {
        const char* nombre;
        std::function<void(Yo&)> antes;
        std::function<void(Yo&)> accion;
        QString error;           // the end of the raised error's text; empty: none
        QStringList cola;        // items and traceability, in queue order
        int trazas;              // traceability entries stored
        int alertas;             // notifications stored
        std::function<void(Yo&)> ademas = {};
    };
    // Builds a seeding step that writes the row straight through the repository, with no queue,
    // trace or alert, then reloads the provider so its list holds it.
    const auto guardado = [](const char* id, const char* estado, std::optional<QString> tecnico = std::nullopt) {
        return [=](Yo& t) {
            EquipoEnServicioModel e = equipo(QString::fromLatin1(id), QString::fromUtf8(estado));
            e.tecnicoId = tecnico;
            t.repositorio.insertar(e);
            runSync(t.proveedor.cargarEquipos());
        };
    };
    const QString e1 = QStringLiteral("e1");
    // The default item from equipo() carries consecutive LAB-1.<id> and service sol-1, which is
    // what the alert message and servicioId checks expect.
    const std::vector<Caso> casos = {
        {"agregar dos veces", {},
         [&](Yo& t) {
             // Adding the same id twice yields one trace, five alerts, one list entry and the
             // first add's state.
             t.proveedor.agregarEquipo(equipo(e1));
             t.proveedor.agregarEquipo(equipo(e1, QStringLiteral("Recibido")));
         },
         {}, {"trazabilidad_equipo.php CREAR", "equipos_en_servicio.php CREAR"}, 1, 5,
         [](Yo& t) {
             EXPECT_EQ(t.columnaEquipo("estado", QStringLiteral("e1")), QStringLiteral("Ingresado al laboratorio"));
             EXPECT_EQ(t.idsEnLista(), std::vector<QString>{QStringLiteral("e1")});
         }},
        {"agregar con una operación ya en cola",
         [](Yo& t) {
             // An ACTUALIZAR already queued for e1 stays first; the add then queues only its trace
             // and no item CREAR.
             t.repo.agregar({.endpoint = QStringLiteral("equipos_en_servicio.php"), .entidad = QStringLiteral("EquipoEnServicio"),
                             .operacion = TipoOperacion::actualizar, .id = QStringLiteral("EquipoEnServicio_e1_ACTUALIZAR"),
                             .payload = Json{{"id", "e1"}}, .registroId = QStringLiteral("e1")});
         },
         [&](Yo& t) { t.proveedor.agregarEquipo(equipo(e1)); },
         {}, {"equipos_en_servicio.php ACTUALIZAR", "trazabilidad_equipo.php CREAR"}, 1, 5},
        {"blancos alrededor del id", {},
         [](Yo& t) { t.proveedor.agregarEquipo(equipo(QStringLiteral(" e1 "))); },
         QStringLiteral("No fue posible recuperar el equipo guardado: e1"), {}, 0, 0,
         [](Yo& t) {
             EXPECT_EQ(t.cuantas("equipos_en_servicio"), 0);
             EXPECT_TRUE(t.notificaciones.notificaciones().empty());
             EXPECT_TRUE(t.proveedor.equipos().empty());
         }},
        {"blanco como id", {},
         [](Yo& t) { t.proveedor.agregarEquipo(equipo(QStringLiteral("  "))); },
         QStringLiteral("No se puede guardar un equipo sin identificador."), {}, 0, 0},
        {"Finalizado con Recibido", guardado("e1", "Finalizado"),
         [&](Yo& t) { t.proveedor.actualizarEquipo(equipo(e1, QStringLiteral("Recibido"))); },
         {}, {"equipos_en_servicio.php ACTUALIZAR"}, 0, 0,
         [](Yo& t) {
             EXPECT_EQ(t.columnaEquipo("estado", QStringLiteral("e1")), QStringLiteral("Finalizado"));
             EXPECT_EQ(t.payloadDe(QStringLiteral("EquipoEnServicio_e1_ACTUALIZAR"))["estado"], "Finalizado");
             EXPECT_EQ(t.proveedor.obtenerPorId(QStringLiteral("e1"))->estado, QStringLiteral("Finalizado"));
         }},
        {"un cambio con cinco alertas de rol y la del técnico", guardado("e1", "Recibido", QStringLiteral("u-7")),
         [&](Yo& t) {
             EquipoEnServicioModel e = equipo(e1, QStringLiteral("En diagnóstico"));
             e.tecnicoId = QStringLiteral("u-7");
             t.proveedor.actualizarEquipo(e);
         },
         {}, {"trazabilidad_equipo.php CREAR", "equipos_en_servicio.php ACTUALIZAR"}, 1, 6,
         [](Yo& t) {
             const std::vector<TrazabilidadEquipoModel> trazas = TrazabilidadEquipoRepository(t.db).obtenerTodos();
             EXPECT_EQ(trazas.front().observacion, QStringLiteral("Cambio de estado de \"Recibido\" a \"En diagnóstico\"."));
             QStringList destinos;
             for (const NotificacionModel& n : t.notificaciones.notificaciones()) {
                 destinos << n.destinatarioRol + u':' + n.destinatarioUsuarioId.value_or(QString());
                 EXPECT_EQ(n.mensaje, QStringLiteral("El equipo LAB-1.e1 cambió de \"Recibido\" a \"En diagnóstico\"."));
                 EXPECT_EQ(n.servicioId, QStringLiteral("sol-1"));
             }
             destinos.sort();
             EXPECT_EQ(destinos, (QStringList{"controlInternoCalidad:", "directorServicios:", "gerencia:",
                                              "ingenieraJunior:", "superAdministrador:", "tecnico:u-7"}));
         }},
        {"dos actualizaciones en una fila", guardado("e1", "Recibido"),
         [&](Yo& t) {
             EquipoEnServicioModel e = equipo(e1, QStringLiteral("Recibido"));
             e.observacionesGenerales = QStringLiteral("primera");
             t.proveedor.actualizarEquipo(e);
             e.observacionesGenerales = QStringLiteral("segunda");
             t.proveedor.actualizarEquipo(e);
         },
         {}, {"equipos_en_servicio.php ACTUALIZAR"}, 0, 0,
         [](Yo& t) {
             EXPECT_EQ(t.payloadDe(QStringLiteral("EquipoEnServicio_e1_ACTUALIZAR"))["observacionesGenerales"], "segunda");
         }},
        {"una copia de la lista, sin imágenes, encola la foto y las firmas guardadas",
         [](Yo& t) {
             EquipoEnServicioModel e = equipo(QStringLiteral("e1"), QStringLiteral("Recibido"));
             e.fotoEquipo = kBase64;
             e.firmaRecibeCliente = kBase64;
             e.firmaRecibeLuxandrivo = QStringLiteral("archivo:firma_lab.png");
             t.repositorio.insertar(e);
             runSync(t.proveedor.cargarEquipos());
         },
         [&](Yo& t) {
             EquipoEnServicioModel deLista = *t.proveedor.obtenerPorId(e1);
             ASSERT_FALSE(deLista.imagenesLeidas);
             deLista.observacionesGenerales = QStringLiteral("Golpe leve");
             t.proveedor.actualizarEquipo(deLista);
         },
         {}, {"equipos_en_servicio.php ACTUALIZAR"}, 0, 0,
         [](Yo& t) {
             const Json payload = t.payloadDe(QStringLiteral("EquipoEnServicio_e1_ACTUALIZAR"));
             EXPECT_EQ(payload["observacionesGenerales"], "Golpe leve");
             EXPECT_EQ(payload["fotoEquipo"], kBase64.toStdString());
             EXPECT_EQ(payload["firmaRecibeCliente"], kBase64.toStdString());
             EXPECT_EQ(payload["firmaRecibeLuxandrivo"], "archivo:firma_lab.png");
             EXPECT_EQ(payload["firmaEntrega"], nullptr);
             EXPECT_EQ(t.columnaEquipo("foto_equipo", QStringLiteral("e1")), kBase64);
         }},
        {"el estado previo de la fila guardada cuando la lista no está cargada",
         [](Yo& t) { t.repositorio.insertar(equipo(QStringLiteral("e1"), QStringLiteral("Entregado"))); },
         [&](Yo& t) { t.proveedor.actualizarEquipo(equipo(e1, QStringLiteral("Recibido"))); },
         {}, {"equipos_en_servicio.php ACTUALIZAR"}, 0, 0,
         [](Yo& t) {
             EXPECT_EQ(t.columnaEquipo("estado", QStringLiteral("e1")), QStringLiteral("Entregado"));
         }},
        {"actualizarEquipoLocalEnApi sobre un CREAR pendiente", {},
         [&](Yo& t) {
             t.proveedor.agregarEquipo(equipo(e1));
             t.repositorio.cambiarEstado(e1, QStringLiteral("Recibido"));
             t.proveedor.actualizarEquipoLocalEnApi(e1);
         },
         {}, {"trazabilidad_equipo.php CREAR", "equipos_en_servicio.php CREAR"}, 1, 5,
         [](Yo& t) {
             EXPECT_EQ(t.payloadDe(QStringLiteral("EquipoEnServicio_e1_CREAR"))["estado"], "Recibido");
         }},
        {"actualizarEquipoLocalEnApi con el equipo en vuelo", {},
         [&](Yo& t) {
             t.proveedor.agregarEquipo(equipo(e1));
             const EnvioEnCurso enVuelo =
                 t.contexto.operacionesEnCurso().marcar(QStringLiteral("equipos_en_servicio.php"),
                                                        QStringLiteral("EquipoEnServicio"), e1);
             t.proveedor.actualizarEquipoLocalEnApi(e1);
         },
         {}, {"trazabilidad_equipo.php CREAR", "equipos_en_servicio.php CREAR", "equipos_en_servicio.php ACTUALIZAR"}, 1, 5},
        {"actualizarEquipoLocalEnApi sin el equipo", {},
         [](Yo& t) { t.proveedor.actualizarEquipoLocalEnApi(QStringLiteral("e9")); },
         QStringLiteral("No se encontró el equipo local con ID: e9"), {}, 0, 0},
    };
    // Each case starts from empty tables, emptied in one transaction, with the notification list
    // and the item list reloaded so nothing leaks between cases.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case on a database of its own.
        db.transaccion([&] {
            for (const char* tabla : {"equipos_en_servicio", "trazabilidades_equipo", "notificaciones", "sync_pendientes"}) {
                db.ejecutar(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabla)));
            }
        });
        notificaciones.cargarNotificaciones();
        runSync(proveedor.cargarEquipos());
        if (c.antes) c.antes(*this);
        QString error;
        try {
            c.accion(*this);
        } catch (const std::exception& e) {
            // Only the error's ending is compared, since its text may start with a prefix added by
            // the raiser.
            error = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(c.error.isEmpty() ? error.isEmpty() : error.endsWith(c.error)) << error.toStdString();
        EXPECT_EQ(colaLaboratorio(), c.cola);
        EXPECT_EQ(cuantas("trazabilidades_equipo"), c.trazas);
        EXPECT_EQ(cuantas("notificaciones"), c.alertas);
        EXPECT_EQ(static_cast<int>(notificaciones.notificaciones().size()), c.alertas) << "la lista sigue a la tabla";
        if (c.ademas) c.ademas(*this);
    }
}

// An add that fails after its alerts leaves nothing in memory: the retry stores its alerts
// (before, their ghosts dropped them as duplicates for two minutes).
TEST_F(EquiposEnServicio, UnaAltaDeshechaNoDejaAlertasNiEquipoEnMemoriaYSuReintentoLasGuarda) {
    // Counts the provider's change signals, to show that a failed add announces nothing.
    int avisosLista = 0;
    QObject::connect(&proveedor, &EquipoEnServicioProvider::cambiado, [&] { ++avisosLista; });
    // A TEMP trigger lives only on this connection and rejects queue inserts for the item
    // endpoint, so the add fails late, after its alerts were built.
    db.ejecutar(QStringLiteral("CREATE TEMP TRIGGER cola_llena BEFORE INSERT ON sync_pendientes "
                               "WHEN NEW.endpoint = 'equipos_en_servicio.php' BEGIN SELECT RAISE(ABORT, 'cola llena'); END"));
    EXPECT_THROW(proveedor.agregarEquipo(equipo(QStringLiteral("e1"))), ErrorBaseDatos);
    EXPECT_TRUE(notificaciones.notificaciones().empty());
    EXPECT_TRUE(proveedor.equipos().empty());
    EXPECT_EQ(avisosLista, 0);
    // A zero sum shows the rollback covered the alerts, the item and the trace together.
    EXPECT_EQ(cuantas("notificaciones") + cuantas("equipos_en_servicio") + cuantas("trazabilidades_equipo"), 0);

    db.ejecutar(QStringLiteral("DROP TRIGGER cola_llena"));
    proveedor.agregarEquipo(equipo(QStringLiteral("e1")));
    EXPECT_EQ(cuantas("notificaciones"), 5);
    EXPECT_EQ(notificaciones.notificaciones().size(), 5u);
    EXPECT_EQ(idsEnLista(), std::vector<QString>{QStringLiteral("e1")});
    // The successful retry emits exactly one change signal.
    EXPECT_EQ(avisosLista, 1);
    EXPECT_FALSE(proveedor.equipos().front().imagenesLeidas) << "la lista no guarda las imágenes";
}

// In an enclosing transaction the list and the alerts change only once it commits.
TEST_F(EquiposEnServicio, DentroDeOtraTransaccionLaListaCambiaSoloAlConfirmar) {
    // Both adds run inside the outer transaction, and neither list moves before it commits.
    db.transaccion([&] {
        proveedor.agregarEquipo(equipo(QStringLiteral("e1")));
        proveedor.agregarEquipo(equipo(QStringLiteral("e2")));
        EXPECT_TRUE(proveedor.equipos().empty());
        EXPECT_TRUE(notificaciones.notificaciones().empty());
    });
    // After the commit both items appear, in the order they were added.
    EXPECT_EQ(idsEnLista(), (std::vector<QString>{QStringLiteral("e1"), QStringLiteral("e2")}));
    EXPECT_EQ(notificaciones.notificaciones().size(), 5u) << "los avisos del segundo equipo de la solicitud se descartan";
}

// A download leaves rows with queued work untouched. A server archivo: reference does not
// overwrite a stored base64 photo but does replace an empty, null or older reference, and a row
// without an id is skipped.
TEST_F(EquiposEnServicio, LaDescargaRespetaLaColaYLaReglaDeLaFoto) {
    // Builds a server row in snake_case; a null foto becomes a JSON null photo.
    const auto fila = [](const char* id, const char* foto) {
        return Json{{"id", id}, {"consecutivo", std::string("LAB-9.") + id}, {"estado", "En diagnóstico"},
                    {"foto_equipo", foto ? Json(foto) : Json(nullptr)}};
    };
    // Stored: a queued item, a base64 photo, an empty photo, a reference, nothing for n1.
    EquipoEnServicioModel enCola = equipo(QStringLiteral("q1"));
    enCola.fotoEquipo = kBase64;
    proveedor.agregarEquipo(enCola);
    for (const auto& [id, foto] : std::vector<std::pair<const char*, std::optional<QString>>>{
             {"b64", kBase64}, {"vacia", QString()}, {"ref", QStringLiteral("archivo:viejo.jpg")}, {"nula", std::nullopt}}) {
        EquipoEnServicioModel e = equipo(QString::fromLatin1(id));
        e.fotoEquipo = foto;
        repositorio.insertar(e);
    }
    // The answer also brings a row without an id, a new item n1 with a base64 photo, and a new
    // item b64b.
    responder("GET", "/equipos_en_servicio.php",
              lista({fila("q1", "archivo:q1.jpg"), fila("b64", "archivo:b.jpg"), fila("vacia", "archivo:v.jpg"),
                     fila("ref", "archivo:nuevo.jpg"), fila("nula", "archivo:n.jpg"), {{"serial", "sin id"}},
                     fila("n1", kBase64.toUtf8().constData()), fila("b64b", "archivo:b2.jpg")}));

    runSync(proveedor.sincronizarEquiposDesdeApi());

    EXPECT_EQ(columnaEquipo("estado", QStringLiteral("q1")), QStringLiteral("Ingresado al laboratorio")) << "en cola: intacto";
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("q1")), kBase64);
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("b64")), kBase64) << "una referencia no reemplaza una foto local";
    EXPECT_EQ(columnaEquipo("estado", QStringLiteral("b64")), QStringLiteral("En diagnóstico")) << "el resto sí se escribe";
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("vacia")), QStringLiteral("archivo:v.jpg"));
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("ref")), QStringLiteral("archivo:nuevo.jpg"));
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("nula")), QStringLiteral("archivo:n.jpg"));
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("n1")), kBase64);
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("b64b")), QStringLiteral("archivo:b2.jpg"));
    // Seven items: q1, b64, vacia, ref, nula, n1 and b64b; the row without an id is not among
    // them.
    EXPECT_EQ(proveedor.equipos().size(), 7u);
    EXPECT_TRUE(registro().contains(QStringLiteral("EQUIPO EN SERVICIO PROVIDER: equipo ignorado porque no tiene ID.")));

    // A server base64 photo always replaces the stored one.
    responder("GET", "/equipos_en_servicio.php", lista({fila("b64", "QUJD")}));
    runSync(proveedor.sincronizarEquiposDesdeApi());
    EXPECT_EQ(columnaEquipo("foto_equipo", QStringLiteral("b64")), QStringLiteral("QUJD"));

    // An answer without a list stores nothing; a failing one stops the step.
    responder("GET", "/equipos_en_servicio.php", {{"status", "ok"}, {"data", {{"id", "x"}}}});
    runSync(proveedor.sincronizarEquiposDesdeApi());
    EXPECT_EQ(cuantas("equipos_en_servicio"), 7);
    responder("GET", "/equipos_en_servicio.php", {{"status", "error"}, {"message", "caído"}}, 500);
    // A 500 answer makes the coroutine end with an error instead of returning quietly.
    EXPECT_FALSE(errorDe(proveedor.sincronizarEquiposDesdeApi()).isEmpty());
}

// Downloading the same traceability twice stores each entry once. An entry missing its id or its
// item id is skipped, and a local entry keeps its own values.
TEST_F(EquiposEnServicio, LaTrazabilidadDescargadaDosVecesSeGuardaUnaVez) {
    TrazabilidadEquipoProvider trazabilidad(db);
    TrazabilidadEquipoRepository(db).insertar({.id = QStringLiteral("t-local"), .equipoEnServicioId = QStringLiteral("e1"),
                                               .estado = QStringLiteral("Recibido"), .fecha = FechaHora::local(2025, 1, 1)});
    // Of the five entries, the one without an id and the one without an item id are skipped;
    // t-local already exists locally, which leaves t1 and t2 as new rows, three in all.
    const Json entradas = lista({{{"id", "t1"}, {"equipo_en_servicio_id", "e1"}, {"estado", "Recibido"},
                                  {"fecha", "2025-02-01T09:00:00"}, {"usuario_id", 7}},
                                 {{"id", "t-local"}, {"equipo_en_servicio_id", "e1"}, {"estado", "Otro"}},
                                 {{"id", "t2"}, {"equipo_en_servicio_id", "e2"}},
                                 {{"equipo_en_servicio_id", "e3"}, {"estado", "Recibido"}},
                                 {{"id", "t4"}, {"estado", "Recibido"}}});
    responder("GET", "/trazabilidad_equipo.php", entradas);

    runSync(trazabilidad.sincronizarDesdeApi());
    runSync(trazabilidad.sincronizarDesdeApi());

    EXPECT_EQ(cuantas("trazabilidades_equipo"), 3);
    const std::vector<TrazabilidadEquipoModel>& log = trazabilidad.trazabilidades();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].id, QStringLiteral("t2")) << "la más reciente primero: sin fecha, la hora de la descarga";
    EXPECT_EQ(log[0].estado, QString());
    EXPECT_EQ(log[1].id, QStringLiteral("t1"));
    // A numeric user id is stored as text: 7 becomes "7".
    EXPECT_EQ(log[1].usuarioId, QStringLiteral("7"));
    EXPECT_EQ(log[2].estado, QStringLiteral("Recibido")) << "la entrada local se conserva";
    EXPECT_EQ(api.peticionesA("/trazabilidad_equipo.php").front().cabecera("x-korvan-token"), token("equipos_en_servicio"));
}

// A full load reads the table in slices with turns of the event loop between them: an update
// and an add that commit meanwhile, after their rows were read or before, still show once it ends.
TEST_F(EquiposEnServicio, LasEscriturasDuranteUnaCargaPorTramosQuedanEnLaLista) {
    // Seeds kFilasPorTramo + 10 rows, so a full load needs more than one slice.
    db.ejecutar(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO equipos_en_servicio (id, consecutivo, solicitud_id, estado_recepcion, estado) "
        "SELECT 'm' || i, 'LAB-' || i, 'sol-m', 'Conforme', 'Recibido' FROM n")
                    .arg(kFilasPorTramo + 10));
    int avisos = 0;
    QObject::connect(&proveedor, &EquipoEnServicioProvider::cambiado, [&] { ++avisos; });

    // The task reads its first slice and then waits for a turn of the event loop.
    QCoro::Task<> carga = proveedor.cargarEquipos();  // has read its first slice and waits for a turn
    // m1 belongs to the slice already read, so the load itself would show the old state.
    proveedor.actualizarEquipo(equipo(QStringLiteral("m1"), QStringLiteral("En diagnóstico"), QStringLiteral("sol-m")));
    proveedor.agregarEquipo(equipo(QStringLiteral("nuevo")));
    runSync(std::move(carga));

    // The seeded rows plus the new item: kFilasPorTramo + 11.
    EXPECT_EQ(proveedor.equipos().size(), static_cast<std::size_t>(kFilasPorTramo + 11));
    EXPECT_EQ(proveedor.obtenerPorId(QStringLiteral("m1"))->estado, QStringLiteral("En diagnóstico"))
        << "leído antes de cambiar";
    EXPECT_EQ(proveedor.obtenerPorId(QStringLiteral("nuevo"))->estado, QStringLiteral("Ingresado al laboratorio"));
    // Exactly three change signals are counted across the update, the add and the load.
    EXPECT_EQ(avisos, 3);
}
