#pragma once

#include "models/equipo_intervenido_model.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/servicios_visita.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The instruments handled during visits: `equipos` holds the last load only (one service's, or
// all), empty at creation (nothing loads then); `cambiado` after every load. Each change is
// written with its queued operation in one transaction, under "EquipoIntervenido_" + id + "_" +
// operation and without merging: a second update replaces the first queued one, while a
// create, an update and a delete of one record stay three rows for the push engine to order.
class EquipoIntervenidoProvider : public QObject {
    Q_OBJECT
public:
    explicit EquipoIntervenidoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<EquipoIntervenidoModel>& equipos() const { return _equipos; }

    // Stores a new record (an id by the record's rule when it has none) and queues "CREAR", then
    // reloads its service (`cargarPorIntervencion`). A failed write leaves nothing and reloads
    // nothing.
    QCoro::Task<> agregarEquipo(EquipoIntervenidoModel equipo);
    // Without a usable id, as `agregarEquipo`. Otherwise rewrites the row (inserting it when no
    // row has that id) and queues "ACTUALIZAR", then reloads its service.
    QCoro::Task<> actualizarEquipo(EquipoIntervenidoModel equipo);
    // Deletes the row and queues "ELIMINAR" (payload only "id"), then reloads `intervencionId`.
    // Photos and parts used are not touched.
    QCoro::Task<> eliminarEquipo(QString id, QString intervencionId);
    // The service's local records; then the server's, each written unless its record has a
    // queued operation (kept and logged); then the local records again. A failed download is
    // only logged and leaves the first list.
    QCoro::Task<> cargarPorIntervencion(QString intervencionId);
    // Every local record.
    void cargarEquipos();
    // The local record of that service and catalogue instrument; the list is not touched.
    std::optional<EquipoIntervenidoModel> obtenerPorIntervencionYEquipo(const QString& intervencionId, const QString& equipoId) {
        return _repositorio.obtenerPorIntervencionYEquipo(intervencionId, equipoId);
    }

signals:
    void cambiado();

private:
    // Writes and queues in one transaction; the stored record.
    EquipoIntervenidoModel _guardar(const EquipoIntervenidoModel& equipo, TipoOperacion operacion);
    void _encolar(TipoOperacion operacion, const QString& id, Json payload);
    void _publicar(std::vector<EquipoIntervenidoModel> equipos);

    AppDatabase& _db;
    EquipoIntervenidoRepository _repositorio;
    EquipoIntervenidoService _servicio;
    std::vector<EquipoIntervenidoModel> _equipos;
};

}  // namespace korvan
