#pragma once

#include "models/ubicacion_model.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/ubicacion_repository.h"
#include "services/servicios_maestros.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The locations of the client companies. Its list holds the last load only (one company's
// locations, or all of them): whoever loaded last decides what it holds. Announces every
// reload with `cambiado`.
class UbicacionProvider : public QObject {
    Q_OBJECT
public:
    explicit UbicacionProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<UbicacionModel>& ubicaciones() const { return _ubicaciones; }

    // The locations of the company (all of them without one) into the list; announces it.
    void cargarUbicaciones(const std::optional<QString>& empresaId = std::nullopt);
    std::optional<UbicacionModel> buscarPorId(const QString& id);
    // Stores a new location (id: the current microseconds when it has none) with its kind and
    // its queued "CREAR" in one transaction, then reloads the company's locations; gives the
    // stored one as the reloaded list holds it. Call it outside any transaction.
    UbicacionModel agregarUbicacion(const UbicacionModel& ubicacion);
    // The store and queue row of `agregarUbicacion` without the reload, on the caller's
    // transaction (a savepoint) or one of its own.
    UbicacionModel agregarUbicacionEnTransaccion(const UbicacionModel& ubicacion);
    // Rewrites the location with its kind and queues "ACTUALIZAR" (it stays a "CREAR" while the
    // creation is still queued) in one transaction, then reloads the company's locations.
    void actualizarUbicacion(const UbicacionModel& ubicacion);
    // The download step of the locations: each record of the server with an id is stored with
    // its kind in one transaction, except a location that still has queued operations, which
    // keeps its local row; then the list holds all locations. A failure stops it there (what
    // was stored stays) and reaches the caller. Written in batches and read back in slices, with a
    // turn of the event loop between them (escribirPorLotes, leerPorTramos).
    QCoro::Task<> cargarUbicacionesDesdeApi();

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    void _encolar(const UbicacionModel& ubicacion, TipoOperacion operacion);

    AppDatabase& _db;
    UbicacionRepository _repositorio;
    UbicacionService _servicio;
    std::vector<UbicacionModel> _ubicaciones;
};

}  // namespace korvan
