/*
 * Maps contact rows to and from ContactoModel through the typed table. Local adds do a plain
 * insert with the given id or a new one. Server copies insert or replace by id and are rejected
 * without one.
 */
#include "repositories/contacto_repository.h"

#include "database/app_database.h"
#include "database/tablas/contactos.h"
#include "repositories/id_registro.h"
#include "utils/errores.h"

namespace korvan {

namespace {
// All eight columns, nulls included.
ContactosCompanion aFila(const ContactoModel& c, const QString& id) {
    // The model's id may be absent, so the key is set after copying the other columns.
    ContactosCompanion fila = ContactosCompanion::desde(c);
    fila.id = id;
    return fila;
}

std::vector<ContactoModel> aDominio(const std::vector<Contacto>& filas) {
    std::vector<ContactoModel> contactos;
    for (const Contacto& f : filas) contactos.push_back(f.como<ContactoModel>());
    return contactos;
}
}  // namespace

std::vector<ContactoModel> ContactoRepository::obtenerContactos() { return aDominio(_db.seleccionar(_db.contactos())); }

std::vector<ContactoModel> ContactoRepository::obtenerPorUbicacion(const QString& ubicacionId) {
    const ContactosTable& t = _db.contactos();
    return aDominio(_db.seleccionar(t, {.donde = t.ubicacionId().igual(ubicacionId)}));
}

std::optional<ContactoModel> ContactoRepository::buscarPorId(const QString& id) {
    const ContactosTable& t = _db.contactos();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<ContactoModel>();
}

ContactoModel ContactoRepository::agregarContacto(const ContactoModel& contacto) {
    // The only check is presence, so an empty id given by the caller is kept as is.
    const QString id = contacto.id ? *contacto.id : nuevoIdRegistro();
    _db.insertar(_db.contactos(), aFila(contacto, id));
    // The returned copy carries the id actually used, which may be a newly made one.
    return contacto.copyWith(id);
}

void ContactoRepository::guardarOActualizarDesdeApi(const ContactoModel& contacto) {
    // Here an empty id is rejected as well, unlike in `agregarContacto`.
    if (!contacto.id || contacto.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede guardar un contacto de API sin ID."));
    }
    // A row with the same id is replaced in full, nulls included.
    _db.insertar(_db.contactos(), aFila(contacto, *contacto.id), ModoInsercion::InsertarOActualizar);
}

}  // namespace korvan
