/*
 * Keeps an in-memory list of the company's vehicles and turns each add, edit or logical delete
 * into a local row write plus a queued sync operation. Each write runs inside one database
 * transaction opened by `_escribir`. That transaction also registers a reload of the list that
 * runs only after the outermost transaction commits, so `cambiado` follows stored data rather than
 * data that might still roll back. `_encolar` builds the queued entry for one record.
 * `sincronizarVehiculosDesdeApi` holds the sync context while it downloads and writes the server's
 * vehicles, then reloads the list.
 */
#include "providers/vehiculo_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "services/vehiculo_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QScopeGuard>

namespace korvan {

namespace {

void registrarVehiculos(const QString& prefijo, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::vehiculos(), prefijo, texto);
}

}  // namespace

void VehiculoProvider::cargarVehiculos() {
    // The result goes into a local first, so a failing read throws before `_vehiculos` changes or
    // `cambiado` is emitted.
    std::vector<VehiculoModel> leidos = _repositorio.obtenerVehiculosSinDocumentos();
    registrarVehiculos(QStringLiteral("🚗 AUDITORÍA: "), QStringLiteral("total leído = ") + QString::number(leidos.size()));
    _vehiculos = std::move(leidos);
    emit cambiado();
}

std::optional<VehiculoModel> VehiculoProvider::obtenerVehiculo(const QString& id) { return _repositorio.obtenerPorId(id); }

std::vector<VehiculoModel> VehiculoProvider::obtenerVehiculosDeTecnico(const QString& tecnicoId) const {
    std::vector<VehiculoModel> propios;
    // The scan uses the loaded list only, so it reflects the last `cargarVehiculos`, not the table
    // now.
    for (const VehiculoModel& v : _vehiculos) {
        if (v.tecnicoId == tecnicoId && v.estado == EstadoVehiculo::activo) propios.push_back(v);
    }
    return propios;
}

template <class F>
void VehiculoProvider::_escribir(F&& escritura) {
    // The post-commit hook is registered before the write runs. When the write throws, the
    // transaction does not commit and the hook sees `confirmada` false, so no reload happens.
    _db.transaccion([&] {
        // The list follows what is kept: read again once the outermost transaction has committed.
        _db.trasTransaccion([yo = QPointer(this)](bool confirmada) {
            // The QPointer drops the reload when the provider was destroyed before the commit.
            if (!confirmada || !yo) return;
            try {
                yo->cargarVehiculos();
            } catch (...) {
                diagnostico::escribir(diagnostico::categoria::vehiculos(), QStringLiteral("VEHICULOS: "),
                                      diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
            }
        });
        escritura();
    });
}

void VehiculoProvider::_encolar(const QString& id, bool crear) {
    const ModuloApi& m = modulos::vehiculos;
    const TipoOperacion operacion = crear ? TipoOperacion::crear : TipoOperacion::actualizar;
    // The record id is `entidad`, '_', the vehicle id, '_' and the operation text. A creation and
    // an update of the same vehicle therefore get distinct queue ids. The payload holds only the
    // id, and the row is read at sending time.
    SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = m.endpoint,
         .entidad = m.entidad,
         .operacion = operacion,
         .id = m.entidad + u'_' + id + u'_' + textoOperacion(operacion),
         .payload = Json{{"id", json::utf8(id)}},
         .registroId = id});
}

QString VehiculoProvider::agregarVehiculo(const VehiculoModel& vehiculo) {
    QString id;
    _escribir([&] {
        // Takes the id from the row as stored, so the caller receives it even when `vehiculo` had
        // none.
        id = *_repositorio.guardarVehiculo(vehiculo).id;
        _encolar(id, true);
    });
    // Reached only after the transaction returned without throwing.
    registrarVehiculos(QStringLiteral("VEHICULO: "), QStringLiteral("guardado local y encolado | ID=") + id);
    return id;
}

void VehiculoProvider::actualizarVehiculo(const VehiculoModel& vehiculo) {
    // Checked outside the transaction, so nothing is opened or queued for a vehicle without an id.
    if (!vehiculo.id || vehiculo.id->isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede actualizar un vehículo sin ID."));
    _escribir([&] {
        _repositorio.actualizarVehiculo(vehiculo);
        _encolar(*vehiculo.id, false);
    });
    registrarVehiculos(QStringLiteral("VEHICULO: "), QStringLiteral("actualización local y encolada | ID=") + *vehiculo.id);
}

void VehiculoProvider::eliminarVehiculo(const QString& id) {
    if (id.trimmed().isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede dar de baja un vehículo sin ID."));
    _escribir([&] {
        std::optional<VehiculoModel> guardado = _repositorio.obtenerPorId(id);
        // Throwing here unwinds out of the transaction, so neither the state change nor the queue
        // entry is kept.
        if (!guardado) throw ErrorEstado(QStringLiteral("No existe el vehículo local con ID: ") + id);
        guardado->estado = EstadoVehiculo::inactivo;
        _repositorio.actualizarVehiculo(*guardado);
        // Through the merge: an unsent creation stays a creation (of the inactive row), a row in
        // flight gets the edit beside it.
        _encolar(id, false);
    });
    registrarVehiculos(QStringLiteral("VEHICULO: "), QStringLiteral("baja lógica local y sincronización encolada | ID=") + id);
}

QCoro::Task<> VehiculoProvider::sincronizarVehiculosDesdeApi() {
    const Dueno<VehiculoProvider> yo(this);
    {
        // Held from before the request until the last write: no pass delivers a vehicle between
        // the server's answer and the write of its older copy.
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        // Every access after this wait goes through `yo`, not `this`.
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        const auto servicio = std::make_shared<VehiculoService>(SesionActual::de(yo->_db));
        // The guard disposes the service on every exit from the block, including a failed download
        // or a failed write.
        const auto cerrar = qScopeGuard([servicio] { servicio->dispose(); });
        auto descarga = servicio->obtenerVehiculosDesdeApi();
        const std::vector<VehiculoModel> recibidos = co_await yo(std::move(descarga));
        for (const VehiculoModel& v : recibidos) {
            if (!v.id || v.id->isEmpty()) {
                registrarVehiculos(QStringLiteral("VEHICULO PROVIDER: "), QStringLiteral("vehículo ignorado porque no tiene ID."));
                continue;
            }
            // Each vehicle is written on its own, so vehicles written before a failure stay
            // written.
            yo->_repositorio.guardarOActualizarDesdeApiSiNoHayPendiente(v);
        }
    }
    // The inner block has ended here, so the hold on the sync context is released before the
    // reload; an exception above skips this line.
    yo->cargarVehiculos();
    registrarVehiculos(QStringLiteral("VEHICULO PROVIDER: "),
                       QStringLiteral("descarga completada. Locales: ") + QString::number(yo->vehiculos().size()));
}

}  // namespace korvan
