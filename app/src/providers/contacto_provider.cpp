/*
 * Keeps an in-memory list of contacts, refreshed from the local repository after every change and
 * announced through `cambiado`. Local additions are written together with an entry in the offline
 * queue. Downloads from the server go through the repository, except records without an id and
 * records that still have a queued local operation.
 */
#include "providers/contacto_provider.h"

#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/diagnostico.h"

#include "utils/tareas.h"

namespace korvan {

namespace {
const QString kEtiquetaContactos = QStringLiteral("CONTACTO PROVIDER: ");
}  // namespace

ContactoProvider::ContactoProvider(AppDatabase& db, QObject* padre) : QObject(padre), _db(db), _repositorio(db) {}

void ContactoProvider::cargarContactos() {
    _contactos = _repositorio.obtenerContactos();
    emit cambiado();
}

void ContactoProvider::cargarContactosPorUbicacion(const QString& ubicacionId) {
    _contactos = _repositorio.obtenerPorUbicacion(ubicacionId);
    emit cambiado();
}

std::optional<ContactoModel> ContactoProvider::buscarPorId(const QString& id) { return _repositorio.buscarPorId(id); }

// The contact row and its queued create operation are written inside one `transaccion` call. The
// queue key is the stored id, so the repository must return the contact with its id set.
ContactoModel ContactoProvider::agregarContactoEnTransaccion(const ContactoModel& contacto) {
    return _db.transaccion([&] {
        const ContactoModel guardado = _repositorio.agregarContacto(contacto);
        ColaOffline::encolar(_db, ContactoService::kEndpoint, kEntidad, TipoOperacion::crear, guardado.mapaParaApi(), *guardado.id);
        return guardado;
    });
}

ContactoModel ContactoProvider::agregarContacto(const ContactoModel& contacto) {
    const ContactoModel guardado = agregarContactoEnTransaccion(contacto);
    // The list is reloaded with every contact, not only those of one location, whatever was loaded
    // before.
    cargarContactos();
    return guardado;
}

QCoro::Task<> ContactoProvider::cargarContactosDesdeApi() {
    const Dueno<ContactoProvider> yo(this);
    auto descarga = _servicio.obtenerContactosDesdeApi();
    const std::vector<ContactoModel> recibidos = co_await yo(std::move(descarga));
    SyncPendientesRepository cola(_db);
    for (const ContactoModel& c : recibidos) {
        const QString id = c.id.value_or(QString());
        // A server record without an id cannot be matched to a local row, so it is skipped and
        // logged.
        if (id.isEmpty()) {
            diagnostico::escribir(kEtiquetaContactos, QStringLiteral("registro ignorado porque no tiene ID."));
            continue;
        }
        // A record with an operation still queued is left as the local copy, so the download does
        // not overwrite a change not yet sent.
        if (cola.tienePendienteDeRegistro(ContactoService::kEndpoint, kEntidad, id)) {
            diagnostico::escribir(QStringLiteral("CONTACTO: "), QStringLiteral("se conserva el registro local ") + id +
                                                                    QStringLiteral(" porque tiene una operación pendiente."));
            continue;
        }
        _repositorio.guardarOActualizarDesdeApi(c);
    }
    // The list is reloaded and announced once, after all records are processed.
    cargarContactos();
}

QCoro::Task<> ContactoProvider::sincronizarContactosDesdeApi() {
    const Dueno<ContactoProvider> yo(this);
    auto descarga = cargarContactosDesdeApi();
    co_await yo(std::move(descarga));
    // The count is of the reloaded in-memory list, which holds every contact in the local base.
    diagnostico::escribir(kEtiquetaContactos, QStringLiteral("contactos en la base local: %1").arg(_contactos.size()));
}

}  // namespace korvan
