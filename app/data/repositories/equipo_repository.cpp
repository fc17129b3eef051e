/*
 * Stores the clients' instruments in table equipos and pairs each local change with a queued
 * operation for the equipos module. guardarEquipo and actualizarEquipo run the row write and
 * ColaOffline::encolar in one transaction, and payload builds the JSON that is queued. Server
 * copies take another path: _idDesdeApi requires an id, and a record with queued operations is
 * skipped. That check is a query per record through SyncPendientesRepository, or a lookup in a set
 * read once per batch. Reads map rows to EquipoModel, either all at once or in slices through
 * leerRegistrosPorTramos.
 */
#include "repositories/equipo_repository.h"

#include "database/app_database.h"
#include "database/tablas/equipos.h"
#include "models/campos_api.h"
#include "repositories/cola_offline.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/errores.h"
#include "utils/ids.h"

namespace korvan {

namespace {
// Every column, nulls included.
EquiposCompanion aFila(const EquipoModel& e, const QString& id) {
    // desde copies every field of the model, with absent optionals as null. The id is then
    // overwritten from the argument, so each caller chooses which id the row gets.
    EquiposCompanion fila = EquiposCompanion::desde(e);
    fila.id = id;
    return fila;
}
}  // namespace

std::vector<EquipoModel> EquipoRepository::obtenerEquipos() {
    std::vector<EquipoModel> equipos;
    for (const Equipo& f : _db.seleccionar(_db.equipos())) equipos.push_back(f.como<EquipoModel>());
    return equipos;
}

QCoro::Task<std::vector<EquipoModel>> EquipoRepository::obtenerEquiposPorTramos(QPointer<QObject> dueno,
                                                                                QPointer<AppDatabase> db) {
    // The lambda dereferences db. porTramos checks db before each slice, and every row of a slice
    // is converted during that same slice.
    return leerRegistrosPorTramos<EquipoModel>(dueno, db, QStringLiteral("SELECT * FROM equipos"),
                                               [db](const FilaSql& fila) { return db->equipos().mapearFila(fila).como<EquipoModel>(); });
}

std::optional<EquipoModel> EquipoRepository::obtenerPorId(const QString& id) {
    const EquiposTable& t = _db.equipos();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<EquipoModel>();
}

std::vector<EquipoModel> EquipoRepository::obtenerPorSerial(const QString& empresaId, const QString& serial,
                                                            const QString& serialInterno) {
    const QString buscado = serial.trimmed();
    const QString interno = serialInterno.trimmed();
    const bool porSerial = !buscado.isEmpty();
    // Example: serial "  " with serialInterno " no APLICA " gives an empty list, because neither
    // yields a usable search. Serial " AB1 " searches by serial alone and ignores serialInterno.
    if (!porSerial && (interno.isEmpty() || interno.compare(QStringLiteral("No aplica"), Qt::CaseInsensitive) == 0)) return {};
    const EquiposTable& t = _db.equipos();
    std::vector<EquipoModel> iguales;
    // The company filter runs in SQL. The serial comparison runs in C++ so it can trim the stored
    // values and ignore case.
    for (const auto& fila : _db.seleccionar(t, {.donde = t.empresaId().igual(empresaId), .orden = {Orden{QStringLiteral("rowid")}}})) {
        EquipoModel e = fila.como<EquipoModel>();
        // A missing stored serial counts as empty. It never matches, because an empty search text
        // already returned above.
        const QString propio = porSerial ? e.serial.value_or(QString()).trimmed() : e.serialInterno.value_or(QString()).trimmed();
        if (propio.compare(porSerial ? buscado : interno, Qt::CaseInsensitive) == 0) iguales.push_back(std::move(e));
    }
    return iguales;
}

Json EquipoRepository::payload(const EquipoModel& e) {
    using campos_api::textoONulo;
    return Json{
        {"id", textoONulo(e.id)},
        {"empresaId", json::utf8(e.empresaId)},
        {"ubicacionId", json::utf8(e.ubicacionId)},
        {"codigoInterno", json::utf8(e.codigoInterno)},
        {"codigoCliente", textoONulo(e.codigoCliente)},
        {"serial", textoONulo(e.serial)},
        {"serialInterno", textoONulo(e.serialInterno)},
        {"activoFijo", textoONulo(e.activoFijo)},
        {"nombre", json::utf8(e.nombre)},
        {"tipo", json::utf8(e.tipo)},
        {"marca", json::utf8(e.marca)},
        {"modelo", json::utf8(e.modelo)},
        {"fabricante", textoONulo(e.fabricante)},
        {"rango", textoONulo(e.rango)},
        {"resolucion", textoONulo(e.resolucion)},
        {"capacidad", textoONulo(e.capacidad)},
        {"estado", json::utf8(e.estado)},
        {"observaciones", textoONulo(e.observaciones)},
    };
}

void EquipoRepository::_encolar(const EquipoModel& equipo, TipoOperacion operacion) {
    // The queue entry is keyed by the instrument's id, or by an empty string when it has none.
    ColaOffline::encolar(_db, modulos::equipos, operacion, payload(equipo), equipo.id.value_or(QString()));
}

EquipoModel EquipoRepository::guardarEquipo(const EquipoModel& equipo) {
    // copyWith gets either the existing id or a fresh "eq" identifier, so guardado carries an id
    // and the dereference below is valid.
    const EquipoModel guardado = equipo.copyWith({.id = equipo.id ? *equipo.id : Ids::nuevo(QStringLiteral("eq"))});
    _db.transaccion([&] {
        // This is a plain insert. If it throws, control leaves the transaction before _encolar
        // runs.
        _db.insertar(_db.equipos(), aFila(guardado, *guardado.id));
        _encolar(guardado, TipoOperacion::crear);
    });
    return guardado;
}

void EquipoRepository::actualizarEquipo(const EquipoModel& equipo) {
    const QString id = equipo.id.value_or(QString());
    EquiposCompanion valores = aFila(equipo, id);
    // The id is emptied so only the other columns are set; the WHERE on id picks the row.
    valores.id = Valor<QString>();
    const EquiposTable& t = _db.equipos();
    _db.transaccion([&] {
        // The count of changed rows is not checked, so ACTUALIZAR is queued even when no row
        // matched.
        _db.actualizar(t, valores, t.id().igual(id));
        _encolar(equipo, TipoOperacion::actualizar);
    });
}

QString EquipoRepository::_idDesdeApi(const EquipoModel& equipo) {
    if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede sincronizar un equipo sin ID."));
    return *equipo.id;
}

void EquipoRepository::guardarOActualizarDesdeApi(const EquipoModel& equipo) {
    const QString id = _idDesdeApi(equipo);
    // A record with any queued operation keeps its local row, so a server copy does not overwrite
    // edits still waiting to be sent.
    if (SyncPendientesRepository(_db).tienePendienteDeRegistro(modulos::equipos, id)) return;
    _db.insertar(_db.equipos(), aFila(equipo, id), ModoInsercion::InsertarOActualizar);
}

bool EquipoRepository::guardarOActualizarDesdeApi(const EquipoModel& equipo, const QSet<QString>& conPendientes) {
    const QString id = _idDesdeApi(equipo);
    // Same rule as the one-record overload, but the check is a set lookup rather than a query per
    // record.
    if (conPendientes.contains(id)) return false;
    _db.insertar(_db.equipos(), aFila(equipo, id), ModoInsercion::InsertarOActualizar);
    return true;
}

}  // namespace korvan
