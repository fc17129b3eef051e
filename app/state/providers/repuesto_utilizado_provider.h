#pragma once

#include "models/repuesto_utilizado_model.h"
#include "repositories/repuesto_utilizado_repository.h"
#include "services/consumo_repuesto_service.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

// The spare parts used in visits: `repuestos` is every local part after the last
// `cargarRepuestos` (empty at creation; nothing loads then); `cambiado` after each load. Adding
// or deleting one part does not move the technician's stock; the consumption does (when the
// report is saved, and when a handled instrument is removed).
class RepuestoUtilizadoProvider : public QObject {
    Q_OBJECT
public:
    explicit RepuestoUtilizadoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<RepuestoUtilizadoModel>& repuestos() const { return _repuestos; }

    void cargarRepuestos();
    // The service's local parts; `repuestos` is not touched.
    std::vector<RepuestoUtilizadoModel> cargarRepuestosPorIntervencion(const QString& intervencionId) {
        return _repositorio.obtenerPorIntervencion(intervencionId);
    }
    // Each writes through the repository (errors reach the caller, nothing changed), then reloads.
    void agregarRepuesto(const RepuestoUtilizadoModel& repuesto);
    void eliminarRepuesto(const QString& id);
    void sincronizarPorIntervencion(const QString& intervencionId, const std::vector<RepuestoUtilizadoModel>& repuestos);
    // Removes the parts of one handled instrument, in one transaction: the technician's stock is
    // first brought to the service's remaining parts (ConsumoRepuestoService, a savepoint
    // inside it), then the instrument's parts are deleted and their deletion queued. False, with
    // nothing deleted and the stock untouched, when the consumption refuses; then nothing
    // reloads. Database errors reach the caller with nothing changed.
    bool eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId, const QString& intervencionId, const QString& tecnicoId);
    // The consumption of the service's parts (ConsumoRepuestoService); reloads on true.
    bool consumirRepuestosEnServicio(const std::vector<RepuestoUtilizadoModel>& repuestos, const QString& intervencionId,
                                     const QString& tecnicoId);

signals:
    void cambiado();

private:
    AppDatabase& _db;
    RepuestoUtilizadoRepository _repositorio;
    ConsumoRepuestoService _consumo;
    std::vector<RepuestoUtilizadoModel> _repuestos;
};

}  // namespace korvan
