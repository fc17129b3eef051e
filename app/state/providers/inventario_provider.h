#pragma once

#include "models/inventario_model.h"
#include "repositories/inventario_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/inventario_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class UserProvider;

// The general stock of spare parts: the loaded list (empty until the first load; nothing loads
// at creation), the writes of a part (each with its queued operation for "inventarios.php" in
// one transaction, then a reload) and the download. Announces every new list with `cambiado`.
class InventarioProvider : public QObject {
    Q_OBJECT
public:
    InventarioProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre = nullptr);

    const std::vector<InventarioModel>& inventario() const { return *_inventario; }
    // The same list as a share that stays as it is: every load makes a new one, so a screen may
    // keep referring to the parts of the list it was given instead of copying them.
    std::shared_ptr<const std::vector<InventarioModel>> instantanea() const { return _inventario; }

    // The two steps of the central download are virtual: tests of the download stand in for them.
    // The list from the table, then `cambiado`; errors reach the caller.
    virtual void cargarInventario();
    // The same, the table read in slices with a turn of the event loop between them: a screen's
    // load, which must not hold the window while it reads a long stock.
    QCoro::Task<> cargarInventarioPorTramos();
    // Downloads the stock: the parts with a queued part operation are read before the request;
    // the answer is read into records before the first write (an unreadable map stops it with
    // nothing written), then written in batches (InventarioRepository::sincronizarDesdeApi) and
    // the list read back in slices.
    virtual QCoro::Task<> sincronizarDesdeApi();

    // The loaded part with that id (only the list is looked at), or none.
    std::optional<InventarioModel> obtenerPorId(const QString& id) const;

    // Each needs a signed-in user who may administer the inventory ("El usuario no tiene
    // permisos para administrar el inventario.").
    // A new part under its effective id with its queued "CREAR" ("stock" included).
    void agregarRepuesto(const InventarioModel& repuesto);
    // The edited fields (never the stock) with the queued "ACTUALIZAR" (its payload without
    // "stock"; merged into a queued creation, that creation keeps the stock it was queued with and
    // its place ahead of the part's stock operations); when the edited stock differs from the
    // loaded one, a stock adjustment by `usuarioId` in the same transaction.
    void actualizarRepuesto(const InventarioModel& repuesto, const QString& usuarioId);
    // Deletes the part with its balances, movements, parts used, write-offs and their queued
    // rows (InventarioRepository::eliminarRepuestoEnTransaccion) and queues "ELIMINAR".
    void eliminarRepuesto(const QString& id);

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    void _validarPermisoAdministracion() const;
    // The payload of the part's queued creation (its oldest "CREAR"; null when unreadable), when
    // one is queued and not being sent.
    std::optional<Json> _creacionEnCola(const QString& id);
    void _encolar(TipoOperacion operacion, const QString& id, Json payload);

    AppDatabase& _db;
    QPointer<UserProvider> _usuarios;
    InventarioRepository _repositorio;
    InventarioService _servicio;
    std::shared_ptr<const std::vector<InventarioModel>> _inventario = std::make_shared<const std::vector<InventarioModel>>();
};

}  // namespace korvan
