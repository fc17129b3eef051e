/*
 * Keeps the client companies' locations in memory and writes new or changed ones together with
 * their queued operation. Adds and updates store the row and queue it through ColaOffline in one
 * database transaction, then reload the list for that location's company. The download fetches the
 * server's records and writes them in protected batches, skipping any with pending queue
 * operations. It then replaces the list with every stored location, read in slices.
 */
#include "providers/ubicacion_provider.h"

#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "utils/errores.h"

#include "utils/tareas.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace korvan {

namespace {
const QString kEtiquetaUbicaciones = QStringLiteral("UBICACION PROVIDER: ");
}  // namespace

UbicacionProvider::UbicacionProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

void UbicacionProvider::cargarUbicaciones(const std::optional<QString>& empresaId) {
    _ubicaciones = _repositorio.obtenerUbicaciones(empresaId);
    emit cambiado();
}

std::optional<UbicacionModel> UbicacionProvider::buscarPorId(const QString& id) { return _repositorio.buscarPorId(id); }

// The queue row carries the API map and the location's id, or an empty id when it has none.
void UbicacionProvider::_encolar(const UbicacionModel& ubicacion, TipoOperacion operacion) {
    ColaOffline::encolar(_db, modulos::ubicaciones, operacion, ubicacion.mapaParaApi(), ubicacion.id.value_or(QString()));
}

// The queued payload comes from the repository's returned copy, so it carries what was stored
// (such as an assigned id) rather than the caller's input.
UbicacionModel UbicacionProvider::agregarUbicacionEnTransaccion(const UbicacionModel& ubicacion) {
    return _db.transaccion([&] {
        const UbicacionModel guardada = _repositorio.agregarUbicacion(ubicacion);
        _encolar(guardada, TipoOperacion::crear);
        return guardada;
    });
}

UbicacionModel UbicacionProvider::agregarUbicacion(const UbicacionModel& ubicacion) {
    // The reload uses the stored copy's company, so the list afterwards holds only that company's
    // locations.
    const UbicacionModel guardada = agregarUbicacionEnTransaccion(ubicacion);
    cargarUbicaciones(guardada.empresaId);
    const auto enLista = std::find_if(_ubicaciones.begin(), _ubicaciones.end(),
                                      [&](const UbicacionModel& u) { return u.id == guardada.id; });
    // Falls back to the stored copy when the reloaded list has no entry with its id.
    return enLista == _ubicaciones.end() ? guardada : *enLista;
}

void UbicacionProvider::actualizarUbicacion(const UbicacionModel& ubicacion) {
    // A throw inside the transaction leaves neither the row nor the queue entry, and it skips the
    // reload below.
    _db.transaccion([&] {
        _repositorio.actualizarUbicacion(ubicacion);
        _encolar(ubicacion, TipoOperacion::actualizar);
    });
    cargarUbicaciones(ubicacion.empresaId);
}

QCoro::Task<> UbicacionProvider::cargarUbicacionesDesdeApi() {
    const Dueno<UbicacionProvider> yo(this);
    // Checked before any request is made: a blank token raises to the caller and leaves the list
    // untouched.
    if (_servicio.token().trimmed().isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede sincronizar ubicaciones sin una sesión autenticada."));
    }
    auto descarga = _servicio.obtenerTodos();
    // Shared so each batch call and the final release use the same received list without copying
    // it.
    auto recibidas = std::make_shared<const std::vector<UbicacionModel>>(co_await yo(std::move(descarga)));
    auto escribirUna = [yo, recibidas](std::size_t i, const QSet<QString>& conPendientes) {
        const UbicacionModel& u = (*recibidas)[i];
        const QString id = u.id.value_or(QString());
        if (id.isEmpty()) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaUbicaciones, QStringLiteral("registro ignorado porque no tiene ID."));
            return;
        }
        // Local changes still waiting to be sent win over the server's version.
        if (conPendientes.contains(id)) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaUbicaciones, QStringLiteral("se conserva la versión local de ") + id +
                                                            QStringLiteral(" porque tiene una operación pendiente."));
            return;
        }
        yo->_repositorio.guardarOActualizarDesdeApi(u);
    };
    auto escribir = escribirPorLotes(this, &_db, recibidas->size(),
                                     lotesProtegidos(&_db, modulos::ubicaciones, std::move(escribirUna)));
    co_await yo(std::move(escribir));
    // All of them, read back in slices too; the list they replace, and the records received, are
    // released off the GUI thread.
    auto lectura = UbicacionRepository::obtenerTodasPorTramos(this, &_db);
    std::vector<UbicacionModel> todas = co_await yo(std::move(lectura));
    // Released only after the batches that captured it have finished.
    soltarEnSegundoPlano(std::move(recibidas));
    soltarEnSegundoPlano(std::exchange(yo->_ubicaciones, std::move(todas)));
    Q_EMIT yo->cambiado();
}

}  // namespace korvan
