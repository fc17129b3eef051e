#pragma once

#include "models/evidencia_fotografica_model.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

#include <vector>

namespace korvan {

class AppDatabase;

// The photos of the handled instruments (table evidencias_fotograficas), stored as handed over.
// Changes are queued for "evidencias_fotograficas.php" with the queue's merge rules, the payload
// holding only "id" ("CREAR" or "ELIMINAR": a photo never changes once stored), so a photo made
// and removed before any push leaves nothing queued.
class EvidenciaFotograficaRepository {
public:
    explicit EvidenciaFotograficaRepository(AppDatabase& db) : _db(db) {}

    // The photos of one handled instrument, in table order.
    std::vector<EvidenciaFotograficaModel> obtenerPorEquipoIntervenido(const QString& equipoIntervenidoId);
    std::vector<EvidenciaFotograficaModel> obtenerEvidencias();
    // The ids of one handled instrument's photos, in table order (their bytes are not read).
    std::vector<QString> idsPorEquipoIntervenido(const QString& equipoIntervenidoId);
    // Which of `ids` have a stored photo.
    QSet<QString> existentes(const QSet<QString>& ids);
    // The bytes of one stored photo; none without a row.
    std::optional<QByteArray> bytesDe(const QString& id);
    // Makes the stored set of the instrument equal to `fotos`, in one transaction: stored photos
    // whose id is not among theirs are deleted (and their deletion queued); every photo that no
    // row holds yet is inserted under `equipoIntervenidoId` and `intervencionId` (not its own)
    // with its bytes and date, under its own id (an "ev" id made here when it has none), and
    // queued; a photo whose id a row holds is left as stored. An error leaves everything as it
    // was. A photo keeps its id from the report form on, so a replacement cut off and made again
    // finds what it stored.
    void sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                                         const QString& intervencionId);
    // The two halves of the replacement, for a caller that writes it in several transactions:
    // the stored photos of the instrument not in `conservar` deleted and queued ...
    void eliminarExcepto(const QString& equipoIntervenidoId, const QSet<QString>& conservar);
    // ... and one photo inserted and queued as above unless a row holds its id. The stored id.
    QString agregarSiFalta(const QString& equipoIntervenidoId, const EvidenciaFotograficaModel& foto, const QString& intervencionId);
    // Deletes every photo of the instrument and queues their deletion, in one transaction.
    void eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId);
    // Stores the server's photos one by one (no transaction): a photo without id is skipped; one
    // with a queued operation or being sent right now keeps its local state (logged); any other
    // is inserted or overwrites the stored row. Then the instrument's local photos.
    std::vector<EvidenciaFotograficaModel> guardarDescargadasDesdeApi(const QString& equipoIntervenidoId,
                                                                      const std::vector<EvidenciaFotograficaModel>& fotos);

private:
    AppDatabase& _db;
};

}  // namespace korvan
