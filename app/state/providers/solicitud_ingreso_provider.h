#pragma once

#include "models/solicitud_ingreso_model.h"
#include "repositories/solicitud_ingreso_repository.h"
#include "services/solicitud_ingreso_service.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The admission requests shown on screens, in the order the table received them, and the only
// way a request is added: the row and its queued creation in one transaction. Announces every
// change of its list, of `cargando` and of `error` with `cambiado`. Loads nothing at creation.
class SolicitudIngresoProvider : public QObject {
    Q_OBJECT
public:
    explicit SolicitudIngresoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<SolicitudIngresoModel>& solicitudes() const { return _solicitudes; }
    // True while a load or a download runs.
    bool cargando() const { return _cargasEnCurso > 0; }
    // The text of the last failure (masked); cleared when a load, a download or an add starts.
    const std::optional<QString>& error() const { return _error; }
    // The loaded request with that id; memory only (nothing before the first load or add).
    std::optional<SolicitudIngresoModel> obtenerPorId(const QString& id) const;

    // Reloads the list from the table (in slices). A failure keeps the list and sets `error`;
    // nothing is raised.
    QCoro::Task<> cargarSolicitudes();
    // Stores a new request (see SolicitudIngresoRepository::insertar for its consecutive) and
    // queues its creation "sol-crear-<id>" with the stored row's payload, in one transaction
    // (a savepoint inside the caller's): a failure leaves neither. A request already stored
    // keeps its consecutive, state and dates; while its creation is still queued it takes the
    // data of the form that differ (company, site, contact, billing, report, observations, type
    // and count) and its creation is queued again from the stored copy (replacing that row).
    // Once the creation has left the queue nothing is queued, and data that differ are refused
    // (`rechazoAlAgregar`) with nothing written. The stored copy then goes to the end of the
    // list (leaving the place it held). False with `error` set when it fails ("No se puede
    // guardar una solicitud sin identificador." for a blank id).
    bool agregarSolicitudEnApi(const SolicitudIngresoModel& solicitud);
    // The refusal `agregarSolicitudEnApi` would give `solicitud` now, read without writing: for a
    // blank id, and for a request the server already has whose form differs from the stored
    // copy ("La solicitud <consecutivo> ya fue enviada al servidor y no admite cambios; conserva
    // sus datos guardados: ..." naming each kept field, then `textoCantidadGuardada`). None
    // when it would store or correct it.
    std::optional<QString> rechazoAlAgregar(const SolicitudIngresoModel& solicitud);
    // "cantidad de equipos: <cantidad> (<guardados> guardados)", as refusals name what a
    // request keeps.
    static QString textoCantidadGuardada(std::int64_t cantidad, std::int64_t equiposGuardados);
    // The central download's step: the server's list is read whole (an unreadable required date
    // stores nothing), then written in batches: a request with queued operations keeps its row,
    // one without id is left out and logged; then the list is reloaded. A failure is kept in
    // `error` (what was written before it stays); nothing is raised.
    QCoro::Task<> cargarSolicitudesDesdeApi();

    SolicitudIngresoRepository& repositorio() { return _repositorio; }
    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    // Runs `paso` as a load: `cargando` on and `error` cleared (announced), then off, with the
    // failure of `paso` (other than the holder being gone) kept in `error` (announced).
    QCoro::Task<> _comoCarga(QCoro::Task<> (SolicitudIngresoProvider::*paso)(), QString contexto);
    QCoro::Task<> _releer();
    QCoro::Task<> _descargar();
    // How many laboratory items of the request are stored.
    std::int64_t _equiposGuardados(const QString& id);
    void _ponerEnLista(const SolicitudIngresoModel& solicitud);
    void _fallo(const QString& texto, const QString& contexto);

    AppDatabase& _db;
    SolicitudIngresoRepository _repositorio;
    SolicitudIngresoService _servicio;
    std::vector<SolicitudIngresoModel> _solicitudes;
    int _cargasEnCurso = 0;
    std::optional<QString> _error;
};

}  // namespace korvan
