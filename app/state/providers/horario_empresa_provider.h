#pragma once

#include "models/horario_empresa_model.h"
#include "repositories/horario_empresa_repository.h"
#include "services/servicios_maestros.h"

#include <QObject>
#include <QString>

namespace korvan {

class AppDatabase;

// Adds opening-hours entries of the locations (each with its queued "CREAR"). It keeps no list:
// opening hours are sent to the server and never read back on this device.
class HorarioEmpresaProvider : public QObject {
    Q_OBJECT
public:
    explicit HorarioEmpresaProvider(AppDatabase& db, QObject* padre = nullptr);

    // Stores the entry with its queued "CREAR" in one transaction (a stored entry without a
    // usable id fails with "El horario guardado no tiene un ID válido." and stores nothing), then
    // announces the location's hours. Call it outside any transaction.
    HorarioEmpresaModel agregarHorario(const HorarioEmpresaModel& horario);
    // The store and queue row of `agregarHorario` without the notice, on the caller's
    // transaction (a savepoint) or one of its own.
    HorarioEmpresaModel agregarHorarioEnTransaccion(const HorarioEmpresaModel& horario);
    // Announces that the location's hours changed.
    void cargarHorariosPorUbicacion(const QString& ubicacionId);

    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();

private:
    AppDatabase& _db;
    HorarioEmpresaRepository _repositorio;
    HorarioEmpresaService _servicio;
};

// A holder with no data and no operations, kept with the others at the root.
class HorarioProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void cambiado();
};

}  // namespace korvan
