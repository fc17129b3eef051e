#pragma once

#include "models/contacto_model.h"
#include "repositories/contacto_repository.h"
#include "services/servicios_maestros.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The contact persons of the locations. Its list holds the last load only (all contacts, or
// one location's). Announces every reload with `cambiado`.
class ContactoProvider : public QObject {
    Q_OBJECT
public:
    explicit ContactoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<ContactoModel>& contactos() const { return _contactos; }

    void cargarContactos();
    void cargarContactosPorUbicacion(const QString& ubicacionId);
    std::optional<ContactoModel> buscarPorId(const QString& id);
    // Stores a new contact with its queued "CREAR" in one transaction, then loads all contacts.
    // Call it outside any transaction.
    ContactoModel agregarContacto(const ContactoModel& contacto);
    // The store and queue row of `agregarContacto` without the reload, on the caller's
    // transaction (a savepoint) or one of its own.
    ContactoModel agregarContactoEnTransaccion(const ContactoModel& contacto);
    // Downloads the server's contacts: those with a queued operation keep their local row, the
    // others are stored, in batches with a turn of the event loop between them; then loads all
    // contacts. A failure stops it there (earlier records stay) and reaches the caller.
    QCoro::Task<> cargarContactosDesdeApi();
    // The download step of the central download: the download and a line with the count.
    QCoro::Task<> sincronizarContactosDesdeApi();

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    AppDatabase& _db;
    ContactoRepository _repositorio;
    ContactoService _servicio;
    std::vector<ContactoModel> _contactos;
};

}  // namespace korvan
