#pragma once

#include "models/trazabilidad_equipo_model.h"
#include "repositories/trazabilidad_equipo_repository.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The traceability log of the laboratory items held in memory (newest first), announced with
// `cambiado`. Its first load is scheduled at construction; nothing is downloaded then.
class TrazabilidadEquipoProvider : public QObject {
    Q_OBJECT
public:
    explicit TrazabilidadEquipoProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<TrazabilidadEquipoModel>& trazabilidades() const { return _trazabilidades; }

    // The entries of one item, oldest first, read from the table at each call (not the log in
    // memory).
    std::vector<TrazabilidadEquipoModel> obtenerPorEquipo(const QString& equipoId) { return _repositorio.obtenerPorEquipo(equipoId); }

    // Replaces the log with the table's entries, read in slices, and notifies.
    QCoro::Task<> cargarTrazabilidades();
    // The central download's step: every server entry is stored unless its id is (in batches,
    // entries with queued operations left alone), then the log is loaded. Through a client made
    // for this call and closed at its end, also on failure.
    QCoro::Task<> sincronizarDesdeApi();

signals:
    void cambiado();

private:
    AppDatabase& _db;
    TrazabilidadEquipoRepository _repositorio;
    std::vector<TrazabilidadEquipoModel> _trazabilidades;
};

}  // namespace korvan
