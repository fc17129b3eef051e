// The own-equipment register against the API stand-in: its download with its three counts, its
// writes with their queue entries and permission refusals (the list follows only what the
// transaction kept), and its send handler.

#include "base_inventario.h"

#include "database/tablas/inventario_equipos.h"
#include "providers/inventario_equipo_provider.h"
#include "services/api/api_client.h"
#include "services/inventario_equipo_service.h"
#include "services/usuario_documento_service.h"
#include "sync/despacho.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Every request of the own-equipment register goes to this path: the scripted answers in SetUp,
// the GET of each download test and the checks on recorded requests all use it, so they meet at
// the same route.
const char* const kRutaEquipos = "/inventario_equipos.php";

// Builds on BaseInventario, which supplies db, usuarios, sesion, api and the queue and log helpers
// used below, and adds the provider under test plus the services the send handler needs.
class EquiposPropios : public BaseInventario {
protected:
    // The base setup must run first, because the scripted answers and the members below rely on
    // what it prepares.
    void SetUp() override {
        BaseInventario::SetUp();
        // Any write the send handler makes gets status ok here. Each test scripts GET itself,
        // because each needs its own body.
        for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, kRutaEquipos, {{"status", "ok"}});
    }

    // A stored record with every column filled.
    void guardarLleno(const QString& id) {
        // The row goes straight into the table through the companion, not through the provider, so
        // no queue entry is created for it.
        InventarioEquipoModel e = completo(id);
        equipos.cargarEquipos();
        db.insertar(db.inventarioEquipos(), InventarioEquiposCompanion::desde(e));
    }
    // The values are unlike anything the server answers carry, so the download test can tell local
    // columns from downloaded ones. For example, cantidad 4 here against 1 for a server record
    // that leaves cantidad out.
    static InventarioEquipoModel completo(const QString& id) {
        return {.id = id,
                .codigoInterno = QStringLiteral("L-") + id,
                .nombre = QStringLiteral("Local"),
                .categoria = QStringLiteral("Pesaje"),
                .rango = QStringLiteral("0-10 kg"),
                .marca = QStringLiteral("Marca L"),
                .referencia = QStringLiteral("Ref L"),
                .modelo = QStringLiteral("Mod L"),
                .serial = QStringLiteral("S-L"),
                .estado = QStringLiteral("OK"),
                .cantidad = 4,
                .responsableUsuarioId = QStringLiteral("u9"),
                .fechaCalibracion = FechaHora::local(2024, 3, 10),
                .certificadoCalibracion = QStringLiteral("CERT-L"),
                .observaciones = QStringLiteral("Local"),
                .fechaActualizacion = FechaHora::local(2025, 1, 1)};
    }
    // With std::nullopt the provider chooses the id (agregarEquipo returns it). Only five text
    // columns and cantidad are set; every other optional column stays empty, which is why the
    // queued payload carries fechaCalibracion as null.
    static InventarioEquipoModel nuevo(std::optional<QString> id) {
        return {.id = std::move(id),
                .codigoInterno = QStringLiteral("EQ-1"),
                .nombre = QStringLiteral("Balanza"),
                .categoria = QStringLiteral("Pesaje"),
                .estado = QStringLiteral("Disponible"),
                .cantidad = 2,
                .fechaActualizacion = FechaHora::local(2025, 2, 1, 8)};
    }
    // Reads the stored row through a fresh repository rather than the provider's list, so a check
    // sees what the table holds even when the list differs.
    std::optional<InventarioEquipoModel> local(const QString& id) { return InventarioEquipoRepository(db).obtenerPorId(id); }
    // Keeps the provider's order, with no sorting. An element without an id shows as "?", so it
    // fails a comparison visibly instead of vanishing.
    QStringList idsLista() const {
        QStringList ids;
        for (const InventarioEquipoModel& e : equipos.equipos()) ids << e.id.value_or(QStringLiteral("?"));
        return ids;
    }
    // Builds a queue row by hand (id q1) and runs it through despacho::procesar directly. It
    // returns the error text, or an empty string on success. registro becomes registroId, so
    // padded or blank ids can be tried.
    QString enviar(const char* operacion, const Json& payload, const QString& registro) {
        return errorDe(despacho::procesar(servicios, {.id = QStringLiteral("q1"),
                                                      .entidad = modulos::equiposPropios.entidad,
                                                      .registroId = registro,
                                                      .operacion = QString::fromLatin1(operacion),
                                                      .endpoint = modulos::equiposPropios.endpoint,
                                                      .payload = json::texto(payload)}));
    }

    // Members are built in declaration order: documentos takes cliente, and servicios takes
    // documentos, so this order must hold.
    InventarioEquipoProvider equipos{db, usuarios};
    ApiClient cliente{sesion};
    UsuarioDocumentoService documentos{cliente};
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

// The seven data elements split as follows. " e-pend " matches the pending record once trimmed and
// is protected. e-libre and e-nuevo are written (2 updated). The one with no id and the all-blank
// id are ignored (2). The bare numbers 7 and 2.5 count in none of the three.
TEST_F(EquiposPropios, LaDescargaCuentaActualizadosProtegidosEIgnorados) {
    guardarLleno(QStringLiteral("e-pend"));
    guardarLleno(QStringLiteral("e-libre"));
    guardarLleno(QStringLiteral("e-solo-local"));
    // This pending ACTUALIZAR entry for e-pend is what protects its local copy from the server's
    // version.
    encolarCon(modulos::equiposPropios, QStringLiteral("InventarioEquipo_e-pend_ACTUALIZAR"), QStringLiteral("e-pend"),
               Json{{"id", "e-pend"}}, TipoOperacion::actualizar);
    responder("GET", kRutaEquipos,
              {{"status", "ok"},
               {"data",
                {{{"id", " e-pend "}, {"nombre", "Servidor"}},
                 7,
                 {{"id", "e-libre"}, {"nombre", "Servidor"}, {"categoria", "Humedad"}, {"estado", "Disponible"}},
                 {{"nombre", "Sin id"}},
                 {{"id", "   "}, {"nombre", "Id de blancos"}},
                 2.5,
                 {{"id", "e-nuevo"}, {"codigo_interno", "N1"}, {"nombre", "Termohigrómetro"}}}}});
    runSync(equipos.sincronizarDesdeApi());
    // These counts are the ones traced through the seven elements above.
    EXPECT_EQ(equipos.ultimaDescarga(), (ConteoDescargaEquipos{.actualizados = 2, .protegidos = 1, .ignorados = 2}));
    // The protected record is unchanged; the free one is the server's copy in all sixteen
    // columns, the ones the server left empty included.
    EXPECT_EQ(local(QStringLiteral("e-pend")), completo(QStringLiteral("e-pend")));
    // e-libre's server copy sets only nombre, categoria and estado, so every other column shows
    // what the download writes when the server leaves it out.
    const InventarioEquipoModel libre = *local(QStringLiteral("e-libre"));
    EXPECT_EQ(libre.nombre, QStringLiteral("Servidor"));
    EXPECT_EQ(libre.categoria, QStringLiteral("Humedad"));
    EXPECT_EQ(libre.estado, QStringLiteral("Disponible"));
    // The local "L-e-libre" code and cantidad 4 are replaced by an empty code and a quantity of 1.
    EXPECT_EQ(libre.codigoInterno, QString());
    EXPECT_EQ(libre.cantidad, 1);
    // Each optional text column must end up empty, not keep its local value.
    for (const auto* opcional : {&libre.rango, &libre.marca, &libre.referencia, &libre.modelo, &libre.serial,
                                 &libre.responsableUsuarioId, &libre.certificadoCalibracion, &libre.observaciones}) {
        EXPECT_FALSE(*opcional);
    }
    EXPECT_FALSE(libre.fechaCalibracion);
    // A record known only to the server is inserted with its codigo_interno.
    EXPECT_EQ(local(QStringLiteral("e-nuevo"))->codigoInterno, QStringLiteral("N1"));
    // The download never deletes; the list is the table.
    EXPECT_EQ(idsLista(), (QStringList{"e-pend", "e-libre", "e-solo-local", "e-nuevo"}));
    // Total local=4 counts the three stored rows plus e-nuevo; nothing is removed.
    const QString log = registro().join(u'\n');
    EXPECT_EQ(log.count(QStringLiteral("INVENTARIO EQUIPOS: registro API ignorado por ID vacío.")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "INVENTARIO EQUIPOS: actualización API omitida. Se conserva el registro local con cambios pendientes. ID=e-pend")));
    EXPECT_TRUE(log.contains(QStringLiteral("Actualizados=2 | Protegidos=1 | Ignorados=2 | Total local=4")));
    // The download request must carry the register's own token in the X-KORVAN-TOKEN header.
    EXPECT_EQ(api.peticionesA(kRutaEquipos).front().cabecera("X-KORVAN-TOKEN"), token("inventario_equipos"));
}

// Here data is an object, not a list. The download fails before writing anything.
TEST_F(EquiposPropios, UnaRespuestaSinListaFallaSinEscribir) {
    guardarLleno(QStringLiteral("e1"));
    responder("GET", kRutaEquipos, {{"status", "ok"}, {"data", {{"id", "e2"}}}});
    // The spy is attached before the call, so any cambiado emitted by the failed download would be
    // counted.
    QSignalSpy avisos(&equipos, &InventarioEquipoProvider::cambiado);
    EXPECT_EQ(errorDe(equipos.sincronizarDesdeApi()),
              QStringLiteral("ApiException: La API no devolvió una lista de equipos de inventario."));
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList{"e1"});
    EXPECT_EQ(avisos.size(), 0);
}

// directorServicios may create and update but not delete; later steps switch to other roles within
// the same database.
TEST_F(EquiposPropios, EscriturasColaYPermisos) {
    sesionDe(UserRole::directorServicios);
    // Created offline, then updated: one "CREAR" with the newest payload.
    const QString id = equipos.agregarEquipo(nuevo(std::nullopt));
    // The queue id joins entity, record id and operation, so a later write to the same record
    // finds this entry.
    EXPECT_EQ(idsCola(), QStringList{QStringLiteral("InventarioEquipo_") + id + QStringLiteral("_CREAR")});
    InventarioEquipoModel cambiado = *local(id);
    cambiado.nombre = QStringLiteral("Balanza 2");
    // Updating a record whose creation is still queued rewrites that CREAR entry instead of adding
    // an ACTUALIZAR.
    equipos.actualizarEquipo(cambiado);
    const Json payload = payloadDe(QStringLiteral("InventarioEquipo_") + id + QStringLiteral("_CREAR"));
    EXPECT_EQ(json::textoODefecto(payload, "nombre"), QStringLiteral("Balanza 2"));
    // 16 keys means every column of the model is sent. The default Json(1) at fechaCalibracion
    // proves the key exists with null rather than being absent.
    EXPECT_EQ(payload.size(), 16u);
    EXPECT_EQ(payload.value("cantidad", Json()), Json(2));
    EXPECT_EQ(payload.value("fechaCalibracion", Json(1)), Json(nullptr));
    EXPECT_EQ(idsLista(), QStringList{id});
    // An administrator who is not superAdministrador may not delete: nothing queued or deleted.
    EXPECT_TRUE(falla([&] { equipos.eliminarEquipo(id); }).contains(QStringLiteral("Solo SuperAdministrador puede eliminar equipos.")));
    // The refused delete left the row and the single queue entry in place.
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList{id});
    EXPECT_EQ(idsCola().size(), 1);
    // An update of a missing row changes and queues nothing, without failing.
    EXPECT_EQ(falla([&] { equipos.actualizarEquipo(nuevo(QStringLiteral("no-existe"))); }), QString());
    // falla returns an empty string when nothing throws, so the previous line shows the missing
    // row was not an error.
    EXPECT_EQ(idsCola().size(), 1);
    // The superAdministrador deletes: a creation never sent leaves nothing anywhere.
    sesionDe(UserRole::superAdministrador);
    // The row and its unsent CREAR both disappear, so no ELIMINAR is queued for a record the
    // server never had.
    equipos.eliminarEquipo(id);
    EXPECT_TRUE(idsCola().isEmpty());
    EXPECT_TRUE(idsDe(QStringLiteral("inventario_equipos")).isEmpty());
    EXPECT_TRUE(equipos.equipos().empty());
    // A stored record: "ELIMINAR" queued and the row gone together.
    guardarLleno(QStringLiteral("e7"));
    // e7 was inserted directly and has no queue entry, so deleting it must queue ELIMINAR.
    equipos.eliminarEquipo(QStringLiteral("e7"));
    EXPECT_EQ(idsCola(), QStringList{"InventarioEquipo_e7_ELIMINAR"});
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList());
    // A role that may only see the inventory is refused create and update inside the transaction.
    sesionDe(UserRole::gerencia);
    // gerencia's refusal leaves the table empty, just as before the call.
    EXPECT_TRUE(falla([&] { equipos.agregarEquipo(nuevo(QStringLiteral("g1"))); })
                    .contains(QStringLiteral("El usuario no tiene permisos para administrar Inventario Equipos.")));
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList());
}

// A queue id already taken by another record makes the queue write of the next operation fail.
// That is how these steps force a transaction to roll back.
TEST_F(EquiposPropios, LaListaSigueSoloLoQueLaTransaccionGuardo) {
    sesionDe(UserRole::superAdministrador);
    guardarLleno(QStringLiteral("e1"));
    // The queue write fails after the row was written (its queue id belongs to another record):
    // the whole transaction goes back and the list never shows the record.
    encolarCon(modulos::equiposPropios, QStringLiteral("InventarioEquipo_e2_CREAR"), QStringLiteral("otra"), Json{{"id", "otra"}});
    QSignalSpy avisos(&equipos, &InventarioEquipoProvider::cambiado);
    // The add fails, yet one cambiado is still emitted: the provider reports the outcome even
    // after a rollback.
    EXPECT_FALSE(falla([&] { equipos.agregarEquipo(nuevo(QStringLiteral("e2"))); }).isEmpty());
    EXPECT_EQ(idsLista(), QStringList{"e1"});
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList{"e1"});
    EXPECT_EQ(avisos.size(), 1) << "listeners are told once the transaction has ended";
    // The failure is also logged with the record id.
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("INVENTARIO EQUIPOS: ERROR guardando operación en cola. ID=e2")));
    // The same for a delete whose queue write fails: the row stays and nothing is queued.
    encolarCon(modulos::equiposPropios, QStringLiteral("InventarioEquipo_e1_ELIMINAR"), QStringLiteral("otra2"), Json{{"id", "x"}});
    // The pre-seeded ELIMINAR id for e1 clashes, so the delete of e1 rolls back too.
    EXPECT_FALSE(falla([&] { equipos.eliminarEquipo(QStringLiteral("e1")); }).isEmpty());
    EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), QStringList{"e1"});
    EXPECT_EQ(idsLista(), QStringList{"e1"});
    // Refusals before anything is read.
    EXPECT_TRUE(falla([&] { equipos.eliminarEquipo(QStringLiteral("  ")); }).contains(QStringLiteral("El ID del equipo es obligatorio.")));
    // An unknown id is refused with the id in the message.
    EXPECT_TRUE(falla([&] { equipos.eliminarEquipo(QStringLiteral("zz")); })
                    .contains(QStringLiteral("No se encontró el equipo zz para eliminar.")));
}

// Each call goes through despacho::procesar with a hand-built queue row. Only the three known
// operations with a usable id reach the server.
TEST_F(EquiposPropios, ElManejadorEnviaLasTresOperaciones) {
    // The payload is the model's own API map, the same form the provider would queue.
    const Json payload = nuevo(QStringLiteral("e5")).mapaParaApi();
    EXPECT_EQ(enviar("CREAR", payload, QStringLiteral("e5")), QString());
    EXPECT_EQ(enviar("ACTUALIZAR", payload, QStringLiteral("e5")), QString());
    // The padded " e5 " is trimmed: the DELETE below carries e5 in its query.
    EXPECT_EQ(enviar("ELIMINAR", payload, QStringLiteral(" e5 ")), QString());
    // A blank id fails as an invalid argument before any request, which is why only three requests
    // are recorded.
    EXPECT_EQ(enviar("ELIMINAR", payload, QStringLiteral("   ")), QStringLiteral("Invalid argument(s): El ID del equipo es obligatorio."));
    // An unknown operation is reported with the endpoint name, and nothing is sent.
    EXPECT_EQ(enviar("BORRAR", payload, QStringLiteral("e5")),
              QStringLiteral("Exception: Operación no soportada para inventario_equipos.php: BORRAR"));
    const auto pedidas = api.peticionesA(kRutaEquipos);
    ASSERT_EQ(pedidas.size(), 3u) << "a blank id sends nothing";
    EXPECT_EQ(pedidas[0].metodo, "POST");
    EXPECT_EQ(pedidas[1].metodo, "PUT");
    EXPECT_EQ(pedidas[2].metodo, "DELETE");
    // DELETE sends the id as a query parameter and an empty body; the payload is not used.
    EXPECT_EQ(pedidas[2].consulta.find("id")->second, "e5");
    EXPECT_TRUE(pedidas[2].cuerpo.empty());
}

}  // namespace
