/*
 * Counts, in memory, how many sends of each queue record are running, keyed by `claveRegistro`.
 * Each `marcar` must be paired with one `finalizar`. A count rather than a flag keeps a record
 * marked until its last overlapping send ends.
 */
#include "services/sync_operaciones_en_curso.h"

#include <QHash>

namespace korvan {

namespace {
// claveRegistro -> number of sends in progress (at least 1 while present).
QHash<QString, int>& operaciones() {
    static QHash<QString, int> mapa;
    return mapa;
}
}  // namespace

QString claveRegistro(const QString& endpoint, const QString& entidad, const QString& registroId) {
    // Parts are joined as given, with no trimming, so " 42" and "42" are different records.
    return endpoint + QStringLiteral("::") + entidad + QStringLiteral("::") + registroId;
}

bool SyncOperacionesEnCurso::estaEnCurso(const QString& endpoint, const QString& entidad, const QString& registroId) {
    return operaciones().contains(claveRegistro(endpoint, entidad, registroId));
}

void SyncOperacionesEnCurso::marcar(const QString& endpoint, const QString& entidad, const QString& registroId) {
    // `operator[]` creates a missing entry at 0 before the increment, so the first mark gives 1.
    ++operaciones()[claveRegistro(endpoint, entidad, registroId)];
}

void SyncOperacionesEnCurso::finalizar(const QString& endpoint, const QString& entidad, const QString& registroId) {
    auto& mapa = operaciones();
    const auto it = mapa.find(claveRegistro(endpoint, entidad, registroId));
    // A key that was never marked is ignored, so an extra `finalizar` neither creates an entry nor
    // drives a count below 1.
    if (it == mapa.end()) return;
    if (*it > 1) {
        --*it;
    } else {
        mapa.erase(it);
    }
}

}  // namespace korvan
