#pragma once

#include "models/evidencia_fotografica_model.h"

#include <QString>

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
    // Makes the stored set of the instrument equal to `fotos`, in one transaction: stored photos
    // whose id is not among theirs are deleted (and their deletion queued); photos without id get
    // an "ev" id and are inserted under `equipoIntervenidoId` and `intervencionId` (not their
    // own) with their bytes and date, and queued; photos with an id are left as stored (an id no
    // row has is ignored). An error leaves everything as it was.
    void sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos,
                                         const QString& intervencionId);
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
