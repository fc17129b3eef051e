#pragma once

#include "models/equipo_en_servicio_model.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "services/equipo_en_servicio_service.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class NotificacionProvider;

// The laboratory items shown on screens, and the only way an item is added or changed with its
// side effects: in one transaction the item row, a traceability entry when its state changes,
// the alerts to the roles that follow the laboratory and its queued operation. Announces every
// change of its list with `cambiado`: once per committed transaction, however many items it
// wrote (a save writing its items in batches redraws the lists once per batch).
//
// The list holds the items without their image texts (`imagenesLeidas` false); a screen that
// needs them reads the item by id from the repository. After a write the list follows the table
// by key, and only once the outermost transaction has committed: a rolled-back add or update
// leaves nothing in memory. Full loads read the table in slices.
class EquipoEnServicioProvider : public QObject {
    Q_OBJECT
public:
    // Loads nothing yet.
    EquipoEnServicioProvider(AppDatabase& db, NotificacionProvider& notificaciones, QObject* padre = nullptr);

    const std::vector<EquipoEnServicioModel>& equipos() const { return _equipos; }
    // The first loaded item with that id; memory only.
    std::optional<EquipoEnServicioModel> obtenerPorId(const QString& id) const;
    // How many loaded items have exactly the state `estado` (case and blanks count).
    int cantidadPorEstado(const QString& estado) const;

    // Reads every item of the table (in slices) into the list and notifies.
    QCoro::Task<> cargarEquipos();
    // A new item with its first traceability entry, its admission alerts and its queued "CREAR"
    // (not queued when an operation of the item is already queued); an id already stored writes
    // nothing. ErrorArgumento "No se puede guardar un equipo sin identificador." for a blank id;
    // ErrorEstado "No fue posible recuperar el equipo guardado: <id>" when the stored item cannot
    // be read back by its trimmed id (everything undone).
    void agregarEquipo(const EquipoEnServicioModel& equipo);
    // The same with the queued creation's payload built beforehand (off the GUI thread) from
    // `equipo` as the table keeps it (EquipoEnServicioService::_toApiMap; dates in whole seconds).
    void agregarEquipo(const EquipoEnServicioModel& equipo, const Json& creacion);
    // What a form that stores items takes over into an item it stored before: copies from
    // `equipo` into `guardado` the fields the form gives, leaving the rest of the stored row.
    using Correccion = void (*)(EquipoEnServicioModel& guardado, const EquipoEnServicioModel& equipo);
    // `agregarEquipo` for a form saved again: an item already stored takes what `corregir`
    // copies from `equipo` and keeps the rest of its row (state, reception, photos). When that
    // changes it, the row is rewritten and its queued operations are replaced by one built from
    // it, in the same transaction: a creation not yet sent stays a creation with the new
    // payload, an item the server already has gets its update. An item that does not change
    // writes nothing.
    void agregarOCorregirEquipo(const EquipoEnServicioModel& equipo, const Json& creacion, Correccion corregir);
    // Whether something an item wrote may be on the server: its row, one of its traceability
    // entries or one of its alerts ("<id>-estado-...") is stored without a queued creation.
    // False for an id that is not stored.
    bool tieneAlgoEnviado(const QString& id);
    // Takes back an item nothing of which has reached the server, as if it had never been
    // added: its row, its traceability entries, its alerts and every queued operation of them, in
    // one transaction (a savepoint inside the caller's). An id that is not stored: nothing.
    // ErrorEstado "El equipo <consecutivo> ya tiene datos enviados al servidor." when
    // `tieneAlgoEnviado` (nothing written). The list lets it go once the transaction commits.
    void retirarEquipoNoEnviado(const QString& id);
    // Stores the item with the resulting state (EstadosLaboratorio::resultante of its previous
    // state, the loaded copy's or else the stored row's), a traceability entry and the change
    // alerts when the state really changed, and its queued "ACTUALIZAR" (replacing an earlier
    // one). Nothing for a record without id.
    void actualizarEquipo(const EquipoEnServicioModel& equipo);
    // Replaces every queued operation of the item by one built from its stored row (a pending
    // create stays a create; an item in flight gets an extra row). Fallo "No se encontró el
    // equipo local con ID: <id>" without such a row.
    void actualizarEquipoLocalEnApi(const QString& id);
    // The central download's step: every server item with an id is stored (keeping the local
    // row of an item with queued operations, and a local photo over a server reference) in
    // batches, then the list is read again.
    QCoro::Task<> sincronizarEquiposDesdeApi();

    // The walk-in reception's draft, through the repository (its rules there).
    void guardarBorradorIngreso(const Json& datos, const QString& id) { _repositorio.guardarBorradorIngreso(datos, id); }
    std::optional<Json> obtenerBorradorIngreso(const QString& id) { return _repositorio.obtenerBorradorIngreso(id); }
    void eliminarBorradorIngreso(const QString& id) { _repositorio.eliminarBorradorIngreso(id); }

    EquipoEnServicioRepository& repositorio() { return _repositorio; }
    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    void _registrarTrazabilidad(const EquipoEnServicioModel& equipo, const QString& estado, const QString& observacion);
    void _crearAlertasCambioEstado(const EquipoEnServicioModel& equipo, const std::optional<QString>& anterior,
                                   const QString& nuevo);
    void _encolar(const QString& id, TipoOperacion operacion, const Json& payload);
    void _agregar(const EquipoEnServicioModel& equipo, const Json* creacion, Correccion corregir);
    void _reemplazarPendientes(const EquipoEnServicioModel& fila);
    // Once the transaction commits, the list takes the item's stored row by its id; the last
    // item of a commit announces them all.
    void _seguirTablaTrasConfirmar(const QString& id);
    void _reflejarEnLista(const QString& id);

    AppDatabase& _db;
    NotificacionProvider& _notificaciones;
    EquipoEnServicioRepository _repositorio;
    TrazabilidadEquipoRepository _trazabilidades;
    EquipoEnServicioService _servicio;
    std::vector<EquipoEnServicioModel> _equipos;
    // Items written while a full load runs: applied again over what the load read.
    int _cargasEnCurso = 0;
    QSet<QString> _escritosDuranteCarga;
    // Writes waiting for their transaction's end, and whether one of those that ended changed
    // the list.
    int _esperandoConfirmacion = 0;
    bool _avisoPendiente = false;
};

}  // namespace korvan
