#pragma once

#include "utils/guarda.h"

#include <QHash>
#include <QString>

#include <memory>

namespace korvan {

// The key of one record in the pending-operation queue: endpoint "::" entity "::" record id
// ("servicios_tecnicos.php::ServicioTecnico::42"). Sending, blocking and grouping go by it.
QString claveRegistro(const QString& endpoint, const QString& entidad, const QString& registroId);

// One send of a record in progress; the send is over when it is destroyed.
class EnvioEnCurso : public Guarda {
public:
    using Guarda::Guarda;
};

// Records whose queued operation is being sent right now (memory only). The push pass marks a
// record just before it hands the operation to its handler and keeps the EnvioEnCurso until the
// handler has finished, whether it succeeded or not; the queue never merges into a record in
// flight, and modules refuse to delete or overwrite one. A record sent twice at once is in
// flight until both sends are over.
class SyncOperacionesEnCurso {
public:
    SyncOperacionesEnCurso();

    bool estaEnCurso(const QString& endpoint, const QString& entidad, const QString& registroId) const;
    [[nodiscard]] EnvioEnCurso marcar(const QString& endpoint, const QString& entidad, const QString& registroId);

private:
    // claveRegistro -> number of sends in progress (at least 1 while present). Shared with the
    // guards, which may outlive the registry.
    std::shared_ptr<QHash<QString, int>> _operaciones;
};

}  // namespace korvan
