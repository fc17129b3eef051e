#pragma once

#include "models/evidencia_fotografica_model.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "services/servicios_visita.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The photos of the handled instruments: `evidencias` is every local photo after the last
// `cargarEvidencias` (empty at creation; nothing loads then); `cambiado` after every change of it.
class EvidenciaFotograficaProvider : public QObject {
    Q_OBJECT
public:
    explicit EvidenciaFotograficaProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<EvidenciaFotograficaModel>& evidencias() const { return _evidencias; }

    // Replaces the instrument's set (EvidenciaFotograficaRepository::sincronizarPorEquipoIntervenido),
    // then reloads every photo. Errors reach the caller with nothing changed.
    void sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                                         const QString& intervencionId);
    void cargarEvidencias();
    // Deletes the instrument's photos (their deletion queued) and drops them from `evidencias`.
    void eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId);
    // The instrument's local photos with the server's stored in (a photo with a queued operation
    // or being sent keeps its local state); when the download fails for any reason (offline, an
    // API error, one unreadable date or image) it is logged and the local photos read before it
    // are the answer. `evidencias` is not touched.
    QCoro::Task<std::vector<EvidenciaFotograficaModel>> obtenerPorEquipoIntervenido(QString equipoIntervenidoId);

signals:
    void cambiado();

private:
    AppDatabase& _db;
    EvidenciaFotograficaRepository _repositorio;
    EvidenciaFotograficaService _servicio;
    std::vector<EvidenciaFotograficaModel> _evidencias;
};

}  // namespace korvan
