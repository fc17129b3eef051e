/*
 * Serves technicians' stock assignments within the signed-in user's scope. `_alcance` reduces the
 * user's permissions to none, own or all, and the load, the download and the per-technician read
 * each branch on that value. The download fetches either every balance or only the user's own,
 * writes them while the push engine is held, then reloads. Assigning a part and receiving a
 * written-off part both require inventory administration; each calls the service, then reloads.
 */
#include "providers/inventario_tecnico_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/user_provider.h"
#include "repositories/inventario_sync_repository.h"
#include "services/api/sesion_actual.h"
#include "services/servicios_inventario.h"
#include "utils/errores.h"
#include "utils/tareas.h"

namespace korvan {

InventarioTecnicoProvider::InventarioTecnicoProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre)
    : QObject(padre), _db(db), _usuarios(&usuarios), _repositorio(db), _servicio(db) {}

// The order of checks matters: with no user or no right to see one's own inventory, the scope is
// none even if seeing every technician's would be allowed; otherwise seeing all wins over own.
InventarioTecnicoProvider::Alcance InventarioTecnicoProvider::_alcance() const {
    if (!_usuarios || !_usuarios->usuarioActual() || !_usuarios->puedeVerInventarioPropio()) return Alcance::ninguno;
    return _usuarios->puedeVerInventariosTecnicos() ? Alcance::todos : Alcance::propio;
}

void InventarioTecnicoProvider::cargarAsignaciones() {
    switch (_alcance()) {
    case Alcance::ninguno:
        // With no scope the list is emptied, so a signed-out user sees none of the earlier
        // balances.
        _asignaciones.clear();
        break;
    case Alcance::propio:
        _asignaciones = _repositorio.obtenerPorTecnico(_usuarios->usuarioActual()->id);
        break;
    case Alcance::todos:
        _asignaciones = _repositorio.obtenerAsignaciones();
        break;
    }
    emit cambiado();
}

QCoro::Task<> InventarioTecnicoProvider::sincronizarDesdeApi() {
    const Alcance alcance = _alcance();
    if (alcance == Alcance::ninguno) co_return;
    // Scope and user id are taken before the first suspension, so the request uses the user of the
    // moment of the call.
    const QString propio = alcance == Alcance::propio ? _usuarios->usuarioActual()->id : QString();
    const Dueno<InventarioTecnicoProvider> yo(this);
    {
        // Held from before the request until the balances are written (also within the central
        // download's step, which holds it already): no pass delivers a stock operation between
        // the server's answer and the write of its older balances, whose guard is that
        // operation's queued row.
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        // A client of this call's own, so a download never waits behind another holder's request.
        auto servicio = std::make_shared<InventarioTecnicoService>(SesionActual::de(yo->_db));
        // Scope all asks for every technician's balances; scope own asks only for the current
        // user's.
        auto descarga = alcance == Alcance::todos ? servicio->obtenerTodos() : servicio->obtenerPorTecnico(propio);
        std::vector<InventarioTecnicoModel> saldos = co_await yo(std::move(descarga));
        auto escritura = InventarioSyncRepository::guardarAsignacionesDesdeApi(&yo.objeto(), &yo->_db, std::move(saldos));
        co_await yo(std::move(escritura));
    }
    // The reload works out the scope again, so it follows the user at the moment the writes have
    // ended.
    yo->cargarAsignaciones();
}

std::vector<InventarioTecnicoModel> InventarioTecnicoProvider::obtenerPorTecnico(const QString& tecnicoId) {
    switch (_alcance()) {
    case Alcance::ninguno:
        throw Fallo(QStringLiteral("No tiene permiso para consultar inventarios técnicos."));
    case Alcance::propio:
        // With own scope only one's own id may be read; asking for any other id raises.
        if (tecnicoId != _usuarios->usuarioActual()->id) throw Fallo(QStringLiteral("Solo puede consultar su propio inventario."));
        break;
    case Alcance::todos:
        break;
    }
    return _repositorio.obtenerPorTecnico(tecnicoId);
}

std::optional<InventarioTecnicoModel> InventarioTecnicoProvider::obtenerPorTecnicoEInventario(const QString& tecnicoId,
                                                                                              const QString& inventarioId) {
    return _repositorio.obtenerPorTecnicoEInventario(tecnicoId, inventarioId);
}

void InventarioTecnicoProvider::_exigirAdministracion(const char* mensaje) const {
    if (!_usuarios || !_usuarios->usuarioActual() || !_usuarios->puedeAdministrarInventario()) {
        // The message arrives as UTF-8 bytes and is turned into a QString here.
        throw Fallo(QString::fromUtf8(mensaje));
    }
}

void InventarioTecnicoProvider::agregarAsignacion(const InventarioTecnicoModel& asignacion,
                                                  const std::optional<QString>& usuarioId) {
    _exigirAdministracion("El usuario no tiene permisos para asignar inventario técnico.");
    // The reload runs only when the service call returns; if the call raises, the list stays as it
    // was and the error reaches the caller.
    _servicio.asignarRepuestoATecnico(asignacion.inventarioId, asignacion.tecnicoId, asignacion.cantidad, usuarioId,
                                      asignacion.observaciones);
    cargarAsignaciones();
}

void InventarioTecnicoProvider::registrarRecepcionDaniado(const QString& bajaId, const QString& usuarioId) {
    _exigirAdministracion("El usuario no tiene permisos para recibir repuestos dados de baja.");
    _servicio.registrarRecepcionBaja(bajaId, usuarioId);
    cargarAsignaciones();
}

}  // namespace korvan
