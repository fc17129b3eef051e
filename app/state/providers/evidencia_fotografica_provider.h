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
// `cargarEvidencias` (empty at creation; nothing loads then), each instrument replaced or deleted
// here since then as it is stored now; `cambiado` after every change. Until something loads the
// list, a replacement reads nothing back: nobody holds the photos' bytes in vain.
class EvidenciaFotograficaProvider : public QObject {
    Q_OBJECT
public:
    explicit EvidenciaFotograficaProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<EvidenciaFotograficaModel>& evidencias() const { return _evidencias; }

    // Replaces the instrument's set (EvidenciaFotograficaRepository::sincronizarPorEquipoIntervenido),
    // then reads that instrument's photos back into the list (when it was loaded). Errors reach
    // the caller with nothing changed.
    void sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                                         const QString& intervencionId);
    // The same replacement in batches with a turn of the event loop between them, each its own
    // transaction: first the stored photos that are not in `fotos` go, then the new ones are
    // stored a few at a time. Every photo is stored under its own id, so a replacement cut off
    // and made again finds what it stored. TareaAbandonada when the holder or the database went
    // away on the way.
    QCoro::Task<> sincronizarPorLotes(QString equipoIntervenidoId, std::vector<EvidenciaFotograficaModel> fotos, QString intervencionId);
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
    void _releer(const QString& equipoIntervenidoId);

    AppDatabase& _db;
    EvidenciaFotograficaRepository _repositorio;
    EvidenciaFotograficaService _servicio;
    std::vector<EvidenciaFotograficaModel> _evidencias;
    bool _cargadas = false;
};

}  // namespace korvan
