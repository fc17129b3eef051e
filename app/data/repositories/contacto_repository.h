#pragma once

#include "models/contacto_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The contacts on this device (table contactos), through the typed table operations.
class ContactoRepository {
public:
    explicit ContactoRepository(AppDatabase& db) : _db(db) {}

    // Every contact, in table order.
    std::vector<ContactoModel> obtenerContactos();
    // The contacts of one location, in table order.
    std::vector<ContactoModel> obtenerPorUbicacion(const QString& ubicacionId);
    std::optional<ContactoModel> buscarPorId(const QString& id);
    // Plain insert; the id stays when present, else the current time in microseconds. Gives the
    // stored record.
    ContactoModel agregarContacto(const ContactoModel& contacto);
    // A contact of the server: inserted or rewritten. ErrorArgumento when it has no id.
    void guardarOActualizarDesdeApi(const ContactoModel& contacto);

private:
    AppDatabase& _db;
};

}  // namespace korvan
