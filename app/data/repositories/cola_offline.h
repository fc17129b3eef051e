#pragma once

#include "cola/modulos_api.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The short way to queue an operation of a record: the queue id is entity "_" record id "_"
// operation (the caller's operation, before any merge).
class ColaOffline {
public:
    ColaOffline() = delete;

    // Enqueues with the merge rules. It opens no transaction of its own: inside the caller's
    // transaction it joins it, outside one its statements run one by one.
    static void encolar(AppDatabase& db, const QString& endpoint, const QString& entidad, TipoOperacion operacion,
                        const Json& payload, const QString& registroId);
    // The same under the module's endpoint and entity.
    static void encolar(AppDatabase& db, const ModuloApi& modulo, TipoOperacion operacion, const Json& payload,
                        const QString& registroId) {
        encolar(db, modulo.endpoint, modulo.entidad, operacion, payload, registroId);
    }

    // The payload form of a date-time, "yyyy-MM-dd HH:mm:ss" from the value's own fields (no zone
    // conversion); the empty text for none.
    static QString fecha(const std::optional<FechaHora>& valor);
};

}  // namespace korvan
