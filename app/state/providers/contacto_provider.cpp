/*
 * Keeps an in-memory list of contacts read from the local repository and adds new contacts
 * together with a queued create operation. It also downloads the server's contacts into the local
 * table. Local loads replace the whole list and announce `cambiado`. The download writes records
 * in batches through `escribirPorLotes`, skipping records without an id or with a pending local
 * operation, and ends with a full local reload.
 */
#include "providers/contacto_provider.h"

#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include "utils/tareas.h"

#include <memory>

namespace korvan {

namespace {
const QString kEtiquetaContactos = QStringLiteral("CONTACTO PROVIDER: ");
}  // namespace

ContactoProvider::ContactoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

void ContactoProvider::cargarContactos() {
    _contactos = _repositorio.obtenerContactos();
    emit cambiado();
}

void ContactoProvider::cargarContactosPorUbicacion(const QString& ubicacionId) {
    _contactos = _repositorio.obtenerPorUbicacion(ubicacionId);
    emit cambiado();
}

std::optional<ContactoModel> ContactoProvider::buscarPorId(const QString& id) { return _repositorio.buscarPorId(id); }

ContactoModel ContactoProvider::agregarContactoEnTransaccion(const ContactoModel& contacto) {
    // The repository write and the queue row share one transaction, so a failure of either keeps
    // neither. The lambda's return value is what the transaction returns.
    return _db.transaccion([&] {
        const ContactoModel guardado = _repositorio.agregarContacto(contacto);
        ColaOffline::encolar(_db, modulos::contactos, TipoOperacion::crear, guardado.mapaParaApi(), *guardado.id);
        return guardado;
    });
}

ContactoModel ContactoProvider::agregarContacto(const ContactoModel& contacto) {
    const ContactoModel guardado = agregarContactoEnTransaccion(contacto);
    // The reload runs only after the transaction above has returned.
    cargarContactos();
    return guardado;
}

QCoro::Task<> ContactoProvider::cargarContactosDesdeApi() {
    const Dueno<ContactoProvider> yo(this);
    auto descarga = _servicio.obtenerTodos();
    // Held in a shared pointer so the per-record callback, which runs in later batches after this
    // frame suspends, reads the same vector without copying it.
    const auto recibidos = std::make_shared<const std::vector<ContactoModel>>(co_await yo(std::move(descarga)));
    // `conPendientes` holds the ids that have queued operations, read at the start of each batch
    // by the hook from `lotesProtegidos`. Local rows for those ids are left as they are, so
    // pending local changes are not overwritten by the server copy.
    auto escribirUno = [yo, recibidos](std::size_t i, const QSet<QString>& conPendientes) {
        const ContactoModel& c = (*recibidos)[i];
        const QString id = c.id.value_or(QString());
        if (id.isEmpty()) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaContactos, QStringLiteral("registro ignorado porque no tiene ID."));
            return;
        }
        if (conPendientes.contains(id)) {
            diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("CONTACTO: "), QStringLiteral("se conserva el registro local ") + id +
                                                                    QStringLiteral(" porque tiene una operación pendiente."));
            return;
        }
        // Only records with an id and no pending operation reach the repository.
        yo->_repositorio.guardarOActualizarDesdeApi(c);
    };
    auto escribir = escribirPorLotes(this, &_db, recibidos->size(),
                                     lotesProtegidos(&_db, modulos::contactos, std::move(escribirUno)));
    co_await yo(std::move(escribir));
    // The reload runs only after every batch has been written; a failure in any batch skips it.
    yo->cargarContactos();
}

QCoro::Task<> ContactoProvider::sincronizarContactosDesdeApi() {
    const Dueno<ContactoProvider> yo(this);
    auto descarga = cargarContactosDesdeApi();
    co_await yo(std::move(descarga));
    // The count is taken from the list as reloaded at the end of `cargarContactosDesdeApi`.
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaContactos, QStringLiteral("contactos en la base local: %1").arg(_contactos.size()));
}

}  // namespace korvan
