/*
 * Reference-counts the records in flight by their claveRegistro key: marcar adds one and returns a
 * guard whose destruction takes that one back, and estaEnCurso reports whether any count remains.
 */
#include "cola/sync_operaciones_en_curso.h"

namespace korvan {

QString claveRegistro(const QString& endpoint, const QString& entidad, const QString& registroId) {
    return endpoint + QStringLiteral("::") + entidad + QStringLiteral("::") + registroId;
}

SyncOperacionesEnCurso::SyncOperacionesEnCurso() : _operaciones(std::make_shared<QHash<QString, int>>()) {}

bool SyncOperacionesEnCurso::estaEnCurso(const QString& endpoint, const QString& entidad, const QString& registroId) const {
    return _operaciones->contains(claveRegistro(endpoint, entidad, registroId));
}

EnvioEnCurso SyncOperacionesEnCurso::marcar(const QString& endpoint, const QString& entidad, const QString& registroId) {
    const QString clave = claveRegistro(endpoint, entidad, registroId);
    ++(*_operaciones)[clave];
    // The guard holds only a weak_ptr, so a guard destroyed after the registry finds nothing to
    // lock and does nothing; a key already gone is also left alone.
    return EnvioEnCurso([operaciones = std::weak_ptr(_operaciones), clave] {
        const auto mapa = operaciones.lock();
        if (!mapa) return;
        const auto it = mapa->find(clave);
        if (it == mapa->end()) return;
        if (*it > 1) {
            --*it;
        } else {
            mapa->erase(it);
        }
    });
}

}  // namespace korvan
