#pragma once

#include "models/equipo_model.h"
#include "repositories/equipo_repository.h"
#include "services/servicios_maestros.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The clients' instrument catalogue: every instrument of every company in table order, reloaded
// after each download; a change made through here puts the stored row into the list (appended,
// or in its place) as a reload would, without reading the whole catalogue again. Announces it
// with `cambiado`.
class EquipoProvider : public QObject {
    Q_OBJECT
public:
    // Loads the list at once; it downloads only when the central download asks.
    explicit EquipoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<EquipoModel>& equipos() const { return _equipos; }

    void cargarEquipos();
    // A new instrument with its queued "CREAR", then the list as a reload would leave it.
    EquipoModel agregarEquipo(const EquipoModel& equipo);
    // A changed instrument with its queued "ACTUALIZAR", then the list as a reload would leave
    // it (read whole again when it does not hold the instrument).
    void actualizarEquipo(const EquipoModel& equipo);
    std::optional<EquipoModel> obtenerPorId(const QString& id);
    // Downloads the catalogue: instruments without id are skipped, those with a queued operation
    // keep their local row. The list is read off the GUI thread and written in batches with a turn
    // of the event loop between them (escribirPorLotes; the queued operations are read again at
    // each batch), then read back in slices. The first instrument that cannot be stored ends the
    // download with its error (those stored before it stay, the list is not reloaded).
    QCoro::Task<> sincronizarEquiposDesdeApi();

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    AppDatabase& _db;
    EquipoRepository _repositorio;
    EquipoService _servicio;
    std::vector<EquipoModel> _equipos;
};

}  // namespace korvan
