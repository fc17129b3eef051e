#pragma once

// The two handlers of the endpoints that need no module service of their own:
//  - the generic one sends the queued map as it is to the photo evidence, service follow-up,
//    equipment catalogue, notification, general report and tools-used endpoints (a photo's
//    create is rebuilt from its local row, with the photo compacted);
//  - the module-document one sends the operations of the logistics, accredited calibration,
//    issued certificate and laboratory intervention modules and keeps the server's document in
//    the module-document store.
// Both build their own API client for each call and fail as the push pass expects: a message
// beginning "CONFLICTO_PERMANENTE: " is never retried until reviewed; anything else is retried.

#include "database/tablas/sync_pendientes.h"
#include "services/api/api_client.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

class AppDatabase;

namespace despacho {

// The module-token family of an endpoint served by the generic handler; none for any other.
std::optional<QString> familiaTokenGenerico(const QString& endpoint);
// The module name (key of its documents) of a document module's endpoint; none for any other.
std::optional<QString> moduloDeDocumentos(const QString& endpoint);

// "CREAR" posts, "ACTUALIZAR" puts the map; "ELIMINAR" deletes with the record id (a record the
// server no longer has counts as deleted). A 400 or 422 answer is a permanent conflict; any
// other failure passes unchanged.
QCoro::Task<> procesarGenerico(QPointer<AppDatabase> db, SyncPendiente pendiente, LimitesApi limites = {});
// Posts the module operation and stores the document the server answers under its id. A 409
// keeps the local document (and the server's copy beside it when it has another id); other 4xx
// answers except 401, 408, 413 and 429 are permanent conflicts.
QCoro::Task<> procesarModulo(QPointer<AppDatabase> db, SyncPendiente pendiente, LimitesApi limites = {});

}  // namespace despacho
}  // namespace korvan
