/*
 * Builds the queue id for a record's operation and passes the entry to the pending-sync
 * repository, which applies the merge rules; also formats optional dates for payloads.
 */
#include "repositories/cola_offline.h"


namespace korvan {

void ColaOffline::encolar(AppDatabase& db, const QString& endpoint, const QString& entidad, TipoOperacion operacion,
                          const Json& payload, const QString& registroId) {
    // The id uses the caller's operation text.
    SyncPendientesRepository(db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = endpoint,
         .entidad = entidad,
         .operacion = operacion,
         .id = entidad + u'_' + registroId + u'_' + textoOperacion(operacion),
         .payload = payload,
         .registroId = registroId});
}

QString ColaOffline::fecha(const std::optional<FechaHora>& valor) {
    return valor ? valor->aTextoPlano() : QString();
}

}  // namespace korvan
