/*
 * Stores vehicles with their three document blobs and names through the typed binding. Reads
 * either load every column, or replace the blobs with NULL and report through cargados whether
 * each document holds bytes. Local writes are a plain insert that reads the row back and logs it,
 * or an update by id. Server copies are upserted only when no queued change exists for the id, and
 * keep stored documents the copy lacks.
 */
#include "repositories/vehiculo_repository.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/vehiculos.h"
#include "repositories/id_registro.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {

VehiculoModel modeloDeFila(const Vehiculo& f) {
    VehiculoModel v{.id = f.id,
                    .placa = f.placa,
                    .marca = f.marca,
                    .modelo = f.modelo,
                    .tipo = f.tipo,
                    .tecnicoId = f.tecnicoId,
                    .estado = f.estado,
                    .tarjetaPropiedad = f.tarjetaPropiedad,
                    .tarjetaPropiedadNombre = f.tarjetaPropiedadNombre,
                    .soat = f.soat,
                    .soatNombre = f.soatNombre,
                    .tecnomecanica = f.tecnomecanica,
                    .tecnomecanicaNombre = f.tecnomecanicaNombre,
                    .fechaVencimientoSoat = f.fechaVencimientoSoat,
                    .fechaVencimientoTecnomecanica = f.fechaVencimientoTecnomecanica};
    // The light read below overwrites cargados after this call, using flags computed in SQL.
    v.marcarCargados();
    return v;
}

// Every column but `anio` and `observaciones` (left out of the write).
VehiculosCompanion filaDeVehiculo(const VehiculoModel& v, const QString& id) {
    // anio and observaciones are never assigned here, so no write built from this companion sets
    // them.
    VehiculosCompanion c;
    c.id = id;
    c.placa = v.placa;
    c.marca = v.marca;
    c.modelo = v.modelo;
    c.tipo = v.tipo;
    c.tecnicoId = v.tecnicoId;
    c.estado = v.estado;
    c.tarjetaPropiedad = v.tarjetaPropiedad;
    c.tarjetaPropiedadNombre = v.tarjetaPropiedadNombre;
    c.soat = v.soat;
    c.soatNombre = v.soatNombre;
    c.tecnomecanica = v.tecnomecanica;
    c.tecnomecanicaNombre = v.tecnomecanicaNombre;
    c.fechaVencimientoSoat = v.fechaVencimientoSoat;
    c.fechaVencimientoTecnomecanica = v.fechaVencimientoTecnomecanica;
    return c;
}

// An absent date prints as null in the audit line.
QString textoFechaVehiculo(const std::optional<FechaHora>& f) { return f ? f->aIso8601() : QStringLiteral("null"); }

}  // namespace

std::vector<VehiculoModel> VehiculoRepository::obtenerVehiculos() {
    std::vector<VehiculoModel> vehiculos;
    const auto filas = _db.seleccionar(_db.vehiculos(), {.orden = {Orden{QStringLiteral("rowid")}}});
    vehiculos.reserve(filas.size());
    for (const Vehiculo& f : filas) vehiculos.push_back(modeloDeFila(f));
    return vehiculos;
}

std::vector<VehiculoModel> VehiculoRepository::obtenerVehiculosSinDocumentos() {
    // The documents' columns come back empty, with only whether they hold bytes.
    const auto filas = _db.consultar(QStringLiteral(
        "SELECT id, placa, marca, modelo, tipo, tecnico_id, estado, NULL AS tarjeta_propiedad, tarjeta_propiedad_nombre, "
        "NULL AS soat, soat_nombre, NULL AS tecnomecanica, tecnomecanica_nombre, fecha_vencimiento_soat, "
        "fecha_vencimiento_tecnomecanica, NULL AS anio, NULL AS observaciones, "
        "COALESCE(length(tarjeta_propiedad), 0) > 0 AS con_tarjeta, COALESCE(length(soat), 0) > 0 AS con_soat, "
        "COALESCE(length(tecnomecanica), 0) > 0 AS con_tecnomecanica FROM vehiculos ORDER BY rowid"));
    std::vector<VehiculoModel> vehiculos;
    vehiculos.reserve(filas.size());
    for (const FilaSql& fila : filas) {
        // mapearFila maps the aliased row like a full one; the three flag columns are read from
        // the raw row afterwards.
        VehiculoModel v = modeloDeFila(_db.vehiculos().mapearFila(fila));
        v.cargados = {fila.entero(u"con_tarjeta").value_or(0) != 0, fila.entero(u"con_soat").value_or(0) != 0,
                      fila.entero(u"con_tecnomecanica").value_or(0) != 0};
        vehiculos.push_back(std::move(v));
    }
    return vehiculos;
}

std::optional<VehiculoModel> VehiculoRepository::obtenerPorId(const QString& id) {
    const VehiculosTable& t = _db.vehiculos();
    const std::optional<Vehiculo> fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return modeloDeFila(*fila);
}

VehiculoModel VehiculoRepository::guardarVehiculo(const VehiculoModel& vehiculo) {
    // A missing or empty id gets a new record id.
    const QString id = vehiculo.id && !vehiculo.id->isEmpty() ? *vehiculo.id : nuevoIdRegistro();
    _db.insertar(_db.vehiculos(), filaDeVehiculo(vehiculo, id));
    // The row is read back, so the returned model and the audit line show what the database
    // stored.
    const std::optional<VehiculoModel> guardado = obtenerPorId(id);
    if (!guardado) throw ErrorEstado(QStringLiteral("No se encontró el vehículo recién guardado: ") + id);
    diagnostico::escribir(diagnostico::categoria::vehiculos(), QStringLiteral("📦 AUDITORIA DB VEHICULO: "),
                          QStringLiteral("id=") + id + QStringLiteral(", placa=") + guardado->placa + QStringLiteral(", SOAT=") +
                              textoFechaVehiculo(guardado->fechaVencimientoSoat) + QStringLiteral(", TECNOMECANICA=") +
                              textoFechaVehiculo(guardado->fechaVencimientoTecnomecanica));
    return *guardado;
}

void VehiculoRepository::actualizarVehiculo(const VehiculoModel& vehiculo) {
    if (!vehiculo.id || vehiculo.id->isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede actualizar un vehículo sin ID."));
    const VehiculosTable& t = _db.vehiculos();
    VehiculosCompanion fila = filaDeVehiculo(vehiculo, *vehiculo.id);
    // An unset id keeps the key out of the SET; an id that matches no row changes nothing.
    fila.id = Valor<QString>();
    _db.actualizar(t, fila, t.id().igual(*vehiculo.id));
}

bool VehiculoRepository::guardarOActualizarDesdeApiSiNoHayPendiente(const VehiculoModel& vehiculo) {
    if (!vehiculo.id || vehiculo.id->isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede sincronizar un vehículo sin ID."));
    return _db.transaccion([&] {
        // Any queued row of the endpoint for this id, whatever its entity or operation.
        const auto pendientes = _db.consultar(
            QStringLiteral("SELECT 1 FROM sync_pendientes WHERE endpoint = ? AND registro_id = ? LIMIT 1"),
            {modulos::vehiculos.endpoint, *vehiculo.id});
        // A false result tells the caller the server copy was not written.
        if (!pendientes.empty()) return false;
        _upsertDesdeApi(vehiculo);
        return true;
    });
}

void VehiculoRepository::_upsertDesdeApi(const VehiculoModel& vehiculo) {
    const std::optional<VehiculoModel> local = obtenerPorId(*vehiculo.id);
    VehiculoModel escrito = vehiculo;
    // For each document with no bytes in the server copy, bytes and name are taken from the stored
    // row, or cleared when there is none. A document the server sent bytes for keeps the server's
    // name.
    for (const DocumentoVehiculo d : kDocumentosVehiculo) {
        if (vehiculo.bytesDe(d)) continue;
        escrito.bytesDe(d) = local ? local->bytesDe(d) : std::nullopt;
        escrito.nombreDe(d) = local ? local->nombreDe(d) : std::nullopt;
    }
    _db.insertar(_db.vehiculos(), filaDeVehiculo(escrito, *vehiculo.id), ModoInsercion::InsertarOActualizar);
}

}  // namespace korvan
