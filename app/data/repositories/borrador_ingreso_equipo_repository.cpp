/*
 * Stores and reads the admission-form drafts as JSON text in one table, keyed by id and grouped by
 * request. A write checks that the data is a JSON object, serialises it and stamps the current
 * time. Every read parses the text through `datosLeidos`, so text that is not JSON always raises
 * ErrorFormato; what happens to JSON that is not an object differs per method. Deletions go by id,
 * by group, or by group from an index on. The three id helpers only build text and touch no table.
 */
#include "repositories/borrador_ingreso_equipo_repository.h"

#include "database/app_database.h"
#include "database/tablas/borradores_ingreso_equipos.h"
#include "utils/errores.h"

namespace korvan {

namespace {
// The stored text as JSON; ErrorFormato when it is not JSON.
Json datosLeidos(const QString& texto, const QString& id) {
    // No value means the text did not parse; the error names the draft id so the broken row can be
    // found.
    std::optional<Json> datos = json::parsear(texto);
    if (!datos) throw ErrorFormato(QStringLiteral("El borrador ") + id + QStringLiteral(" no contiene JSON válido."));
    return std::move(*datos);
}
}  // namespace

void BorradorIngresoEquipoRepository::guardar(const Borrador& borrador) {
    // Checked before writing because a stored non-object would make `obtenerPorSolicitud` throw
    // for its whole group and make `obtenerDatos` give none.
    if (!borrador.datos.is_object()) {
        throw ErrorArgumento(QStringLiteral("Los datos del borrador ") + borrador.id + QStringLiteral(" deben ser un objeto JSON."));
    }
    // A row with the same id is replaced in full, so its group and index change too when the
    // caller passes new ones.
    _db.insertar(_db.borradoresIngresoEquipos(),
                 BorradoresIngresoEquiposCompanion::insert({.id = borrador.id,
                                                            .solicitudId = borrador.solicitudId,
                                                            .indice = borrador.indice,
                                                            .datos = json::texto(borrador.datos),
                                                            .actualizadoEn = FechaHora::ahora()}),
                 ModoInsercion::InsertarOActualizar);
}

std::vector<Json> BorradorIngresoEquipoRepository::obtenerPorSolicitud(const QString& solicitudId) {
    const BorradoresIngresoEquiposTable& t = _db.borradoresIngresoEquipos();
    std::vector<Json> borradores;
    // Rows with equal `indice` are ordered among themselves by rowid.
    for (const FilaSql& fila : _db.consultar(QStringLiteral("SELECT * FROM borradores_ingreso_equipos WHERE solicitud_id = ? "
                                                            "ORDER BY indice, rowid"),
                                             {solicitudId})) {
        const BorradoresIngresoEquipo b = t.mapearFila(fila);
        Json datos = datosLeidos(b.datos, b.id);
        // One bad row aborts the whole read: no partial list is returned.
        if (!datos.is_object()) {
            throw ErrorFormato(QStringLiteral("El borrador ") + b.id + QStringLiteral(" no contiene un objeto JSON."));
        }
        // Each entry rebuilds the row as JSON, with the parsed object nested under "datos" rather
        // than its text.
        borradores.push_back(Json{{"id", json::utf8(b.id)},
                                  {"solicitudId", json::utf8(b.solicitudId)},
                                  {"indice", b.indice},
                                  {"datos", std::move(datos)},
                                  {"actualizadoEn", json::utf8(b.actualizadoEn.aLocal().aIso8601())}});
    }
    return borradores;
}

std::optional<Json> BorradorIngresoEquipoRepository::obtenerDatos(const QString& id) {
    const BorradoresIngresoEquiposTable& t = _db.borradoresIngresoEquipos();
    const std::optional<BorradoresIngresoEquipo> fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    Json datos = datosLeidos(fila->datos, id);
    // JSON that is not an object is treated like a missing row here, unlike `obtenerPorSolicitud`,
    // which throws.
    if (!datos.is_object()) return std::nullopt;
    return datos;
}

void BorradorIngresoEquipoRepository::eliminarPorId(const QString& id) {
    const BorradoresIngresoEquiposTable& t = _db.borradoresIngresoEquipos();
    _db.eliminar(t, t.id().igual(id));
}

void BorradorIngresoEquipoRepository::eliminarPorSolicitud(const QString& solicitudId) {
    const BorradoresIngresoEquiposTable& t = _db.borradoresIngresoEquipos();
    _db.eliminar(t, t.solicitudId().igual(solicitudId));
}

void BorradorIngresoEquipoRepository::eliminarDesdeIndice(const QString& solicitudId, std::int64_t indice) {
    const BorradoresIngresoEquiposTable& t = _db.borradoresIngresoEquipos();
    // Example: `indice` 3 deletes indices 3, 4, … of the group, i.e. items 4 and up, keeping items
    // 1 to 3.
    _db.eliminar(t, t.solicitudId().igual(solicitudId) && t.indice().mayorOIgual(indice));
}

QString BorradorIngresoEquipoRepository::idSolicitudInicial(const QString& usuarioId) {
    return QStringLiteral("SOLICITUD_INICIAL_") + usuarioId;
}

QString BorradorIngresoEquipoRepository::idEquipo(const QString& solicitudId, int numero) {
    // Example: request "R7" and number 2 give "R7-2".
    return solicitudId + u'-' + QString::number(numero);
}

QString BorradorIngresoEquipoRepository::idRecepcionIndividual(const std::optional<QString>& usuarioId) {
    // Without a user the id is "RECEPCION_INDIVIDUAL_SIN_USUARIO".
    return QStringLiteral("RECEPCION_INDIVIDUAL_") + usuarioId.value_or(QStringLiteral("SIN_USUARIO"));
}

}  // namespace korvan
