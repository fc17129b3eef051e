/*
 * Reads and writes the tools register table through its typed operations, and also offers a read
 * in slices for long lists. Every write builds its row with filaDeHerramienta: the record's
 * columns plus the id chosen by the method.
 */
#include "repositories/inventario_herramienta_repository.h"

#include "database/app_database.h"
#include "database/tablas/inventario_herramientas.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/id_registro.h"
#include "utils/errores.h"

namespace korvan {

namespace {
InventarioHerramientasCompanion filaDeHerramienta(const InventarioHerramientaModel& h, const QString& id) {
    InventarioHerramientasCompanion fila = InventarioHerramientasCompanion::desde(h);
    fila.id = id;
    return fila;
}
}  // namespace

std::vector<InventarioHerramientaModel> InventarioHerramientaRepository::obtenerTodas() {
    return comoModelos<InventarioHerramientaModel>(_db.seleccionar(_db.inventarioHerramientas()));
}

QCoro::Task<std::vector<InventarioHerramientaModel>> InventarioHerramientaRepository::obtenerTodasPorTramos(
    QPointer<QObject> dueno, QPointer<AppDatabase> db) {
    // The slices come from a plain SELECT. Each raw row is turned into the typed row by the
    // table's mapearFila and then into the model, so the result matches what obtenerTodas gives.
    return leerRegistrosPorTramos<InventarioHerramientaModel>(
        std::move(dueno), db, QStringLiteral("SELECT * FROM inventario_herramientas"),
        [db](const FilaSql& fila) { return db->inventarioHerramientas().mapearFila(fila).como<InventarioHerramientaModel>(); });
}

std::optional<InventarioHerramientaModel> InventarioHerramientaRepository::obtenerPorId(const QString& id) {
    const InventarioHerramientasTable& t = _db.inventarioHerramientas();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<InventarioHerramientaModel>();
}

QString InventarioHerramientaRepository::guardar(const InventarioHerramientaModel& herramienta) {
    // An empty id is treated like a missing one and gets a new id from nuevoIdRegistro.
    const QString id = herramienta.id && !herramienta.id->isEmpty() ? *herramienta.id : nuevoIdRegistro();
    _db.insertar(_db.inventarioHerramientas(), filaDeHerramienta(herramienta, id));
    return id;
}

void InventarioHerramientaRepository::actualizar(const InventarioHerramientaModel& herramienta) {
    if (!herramienta.id) throw Fallo(QStringLiteral("No se puede actualizar una herramienta sin ID."));
    const InventarioHerramientasTable& t = _db.inventarioHerramientas();
    InventarioHerramientasCompanion fila = filaDeHerramienta(herramienta, *herramienta.id);
    // The id is reset so that only the other columns are written; the condition on the tool's id
    // picks the row.
    fila.id = Valor<QString>();
    _db.actualizar(t, fila, t.id().igual(*herramienta.id));
}

void InventarioHerramientaRepository::guardarOActualizarDesdeApi(const InventarioHerramientaModel& herramienta) {
    if (!herramienta.id) throw Fallo(QStringLiteral("Una herramienta recibida desde API debe tener ID."));
    // Insert-or-update keyed on the id, so the same server tool stored twice leaves one row.
    _db.insertar(_db.inventarioHerramientas(), filaDeHerramienta(herramienta, *herramienta.id),
                 ModoInsercion::InsertarOActualizar);
}

}  // namespace korvan
