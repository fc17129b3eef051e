#pragma once

#include "models/informe_laboratorio_model.h"
#include "repositories/informe_laboratorio_repository.h"

#include <QObject>
#include <QString>

#include <optional>

namespace korvan {

class AppDatabase;

// The way screens reach the general laboratory reports. It keeps no list, flag or error: its
// change signal only tells listeners that a save or a read happened (or failed).
class InformeLaboratorioProvider : public QObject {
    Q_OBJECT
public:
    explicit InformeLaboratorioProvider(AppDatabase& db, QObject* padre = nullptr);

    // Saves through the repository (see InformeLaboratorioRepository::guardar), then
    // `cargarInformes`. A failure is announced and raised again.
    void guardar(const InformeLaboratorioModel& informe);
    // Announces twice. Nothing reads a list of every report, so none is read: reading them would
    // bring every report's photos into memory for nobody.
    void cargarInformes();
    // The item's report, or none. A failure is announced and raised again.
    std::optional<InformeLaboratorioModel> obtenerPorEquipo(const QString& equipoEnServicioId);

    InformeLaboratorioRepository& repositorio() { return _repositorio; }

signals:
    void cambiado();

private:
    InformeLaboratorioRepository _repositorio;
};

}  // namespace korvan
