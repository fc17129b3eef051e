/*
 * Stores locations partly through the typed binding and partly through plain SQL. Every read goes
 * through one fixed SELECT mapped by aDominio. Each typed insert, update or upsert is followed, in
 * the same transaction, by a plain UPDATE that writes the tipo column. Records without an id get a
 * new record id; server copies are upserted by id.
 */
#include "repositories/ubicacion_repository.h"

#include "database/app_database.h"
#include "database/tablas/ubicaciones.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/id_registro.h"

#include <memory>
#include "utils/errores.h"

namespace korvan {

namespace {
// One column list is shared by every read, so aDominio always finds tipo; callers append only the
// WHERE, ORDER BY or LIMIT tail.
const QString kSelect = QStringLiteral(
    "SELECT id, empresa_id, nombre, tipo, direccion, ciudad, departamento, telefono, correo, activa FROM ubicaciones");

UbicacionModel aDominio(const FilaSql& f) {
    UbicacionModel u;
    u.id = f.texto(u"id");
    u.empresaId = f.texto(u"empresa_id");
    u.nombre = f.texto(u"nombre");
    // A null tipo reads as TipoUbicacion::empresa, and null address parts read as empty text.
    // Phone and e-mail stay absent.
    u.tipo = f.texto(u"tipo").value_or(TipoUbicacion::empresa);
    u.direccion = f.texto(u"direccion").value_or(QString());
    u.ciudad = f.texto(u"ciudad").value_or(QString());
    u.departamento = f.texto(u"departamento").value_or(QString());
    u.telefono = f.texto(u"telefono");
    u.correo = f.texto(u"correo");
    // activa is true only for a stored 1; null or any other number reads as false.
    u.activa = f.entero(u"activa") == 1;
    return u;
}

// The nine typed columns, nulls included.
UbicacionesCompanion aFila(const UbicacionModel& u, const QString& id) {
    UbicacionesCompanion fila = UbicacionesCompanion::desde(u);
    // The given id overrides whatever desde took from the model, so a record without an id is
    // written under the one chosen by the caller.
    fila.id = id;
    return fila;
}
}  // namespace

std::vector<UbicacionModel> UbicacionRepository::_leer(const QString& condicion, const std::vector<ValorSql>& valores) {
    std::vector<UbicacionModel> ubicaciones;
    for (const FilaSql& fila : _db.consultar(kSelect + condicion, valores)) ubicaciones.push_back(aDominio(fila));
    return ubicaciones;
}

std::vector<UbicacionModel> UbicacionRepository::obtenerUbicaciones(const std::optional<QString>& empresaId) {
    if (!empresaId) return _leer(QStringLiteral(" ORDER BY rowid"), {});
    return _leer(QStringLiteral(" WHERE empresa_id = ? ORDER BY rowid"), {*empresaId});
}

QCoro::Task<std::vector<UbicacionModel>> UbicacionRepository::obtenerTodasPorTramos(QPointer<QObject> dueno,
                                                                                 QPointer<AppDatabase> db) {
    return leerRegistrosPorTramos<UbicacionModel>(std::move(dueno), std::move(db), kSelect,
                                                  [](const FilaSql& fila) { return aDominio(fila); });
}

std::optional<UbicacionModel> UbicacionRepository::buscarPorId(const QString& id) {
    auto encontradas = _leer(QStringLiteral(" WHERE id = ? LIMIT 1"), {id});
    if (encontradas.empty()) return std::nullopt;
    return std::move(encontradas.front());
}

void UbicacionRepository::_escribirTipo(const QString& tipo, const QString& id) {
    _db.ejecutarCambio(QStringLiteral("UPDATE ubicaciones SET tipo = ? WHERE id = ?"), {tipo, id}, {&_db.ubicaciones()});
}

UbicacionModel UbicacionRepository::agregarUbicacion(const UbicacionModel& ubicacion) {
    // The id is fixed before the transaction, so the insert, the tipo UPDATE and the returned
    // record all carry the same one.
    const UbicacionModel guardada = ubicacion.copyWith({.id = ubicacion.id ? *ubicacion.id : nuevoIdRegistro()});
    _db.transaccion([&] {
        _db.insertar(_db.ubicaciones(), aFila(guardada, *guardada.id));
        _escribirTipo(guardada.tipo, *guardada.id);
    });
    return guardada;
}

void UbicacionRepository::actualizarUbicacion(const UbicacionModel& ubicacion) {
    const QString id = ubicacion.id.value_or(QString());
    UbicacionesCompanion valores = aFila(ubicacion, id);
    // An unset id keeps the key column out of the SET; the row is matched by the WHERE on id
    // instead.
    valores.id = Valor<QString>();
    const UbicacionesTable& t = _db.ubicaciones();
    _db.transaccion([&] {
        _db.actualizar(t, valores, t.id().igual(id));
        _escribirTipo(ubicacion.tipo, id);
    });
}

void UbicacionRepository::guardarOActualizarDesdeApi(const UbicacionModel& ubicacion) {
    // This is checked before any transaction opens, so a server record without an id writes
    // nothing.
    if (!ubicacion.id || ubicacion.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede guardar una ubicación de API sin ID."));
    }
    _db.transaccion([&] {
        // InsertarOActualizar rewrites the typed columns of an existing id or inserts a new row;
        // the UPDATE after it then sets tipo on that row.
        _db.insertar(_db.ubicaciones(), aFila(ubicacion, *ubicacion.id), ModoInsercion::InsertarOActualizar);
        _escribirTipo(ubicacion.tipo, *ubicacion.id);
    });
}

}  // namespace korvan
