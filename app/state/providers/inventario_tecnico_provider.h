#pragma once

#include "models/inventario_tecnico_model.h"
#include "repositories/inventario_tecnico_repository.h"
#include "services/inventario_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class UserProvider;

// The technicians' balances the current user may see (all of them with "puedeVerInventariosTecnicos",
// else the user's own; none without "puedeVerInventarioPropio" or a user), and the permission
// gate of the assignment and of the reception of a written-off part. Nothing loads at creation;
// every load replaces the list and emits `cambiado`.
class InventarioTecnicoProvider : public QObject {
    Q_OBJECT
public:
    InventarioTecnicoProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre = nullptr);

    const std::vector<InventarioTecnicoModel>& asignaciones() const { return _asignaciones; }

    void cargarAsignaciones();
    // Downloads the balances within the scope (nothing without a user who may see the own
    // inventory), stores them (InventarioSyncRepository::guardarAsignacionesDesdeApi) and
    // reloads. The push engine is held from before the request until the balances are written
    // (ContextoSincronizacion::retenerParaDescarga), also when a screen starts it. Errors reach
    // the caller; a failed fetch stores nothing.
    virtual QCoro::Task<> sincronizarDesdeApi();

    // One person's balances within the scope ("No tiene permiso para consultar inventarios
    // técnicos." / "Solo puede consultar su propio inventario."); the list stays.
    std::vector<InventarioTecnicoModel> obtenerPorTecnico(const QString& tecnicoId);
    // The balance of the pair, without any permission check.
    std::optional<InventarioTecnicoModel> obtenerPorTecnicoEInventario(const QString& tecnicoId, const QString& inventarioId);

    // Assigns the record's quantity of its part to its technician (InventarioService), then
    // reloads; needs the right to administer the inventory.
    void agregarAsignacion(const InventarioTecnicoModel& asignacion, const std::optional<QString>& usuarioId);
    // Receives the write-off's damaged part (InventarioService), then reloads; same right.
    void registrarRecepcionDaniado(const QString& bajaId, const QString& usuarioId);

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    enum class Alcance { ninguno, propio, todos };
    Alcance _alcance() const;
    void _exigirAdministracion(const char* mensaje) const;

    AppDatabase& _db;
    QPointer<UserProvider> _usuarios;
    InventarioTecnicoRepository _repositorio;
    InventarioService _servicio;
    std::vector<InventarioTecnicoModel> _asignaciones;
};

}  // namespace korvan
