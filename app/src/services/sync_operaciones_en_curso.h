#pragma once

#include <QString>

namespace korvan {

// The key of one record in the pending-operation queue: endpoint "::" entity "::" record id
// ("servicios_tecnicos.php::ServicioTecnico::42"). Sending, blocking and grouping go by it.
QString claveRegistro(const QString& endpoint, const QString& entidad, const QString& registroId);

// Records whose queued operation is being sent right now (process-wide, memory only). The push
// pass marks a record just before it hands the operation to its handler and releases it once the
// handler has finished, whether it succeeded or not; the queue never merges into a record in
// flight, and modules refuse to delete or overwrite one.
class SyncOperacionesEnCurso {
public:
    SyncOperacionesEnCurso() = delete;

    static bool estaEnCurso(const QString& endpoint, const QString& entidad, const QString& registroId);
    // One more send of the record in progress.
    static void marcar(const QString& endpoint, const QString& entidad, const QString& registroId);
    // One send fewer; the record leaves the registry when its last send ends (a record never
    // marked is left alone).
    static void finalizar(const QString& endpoint, const QString& entidad, const QString& registroId);
};

}  // namespace korvan
