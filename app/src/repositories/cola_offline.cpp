/*
 * Queues offline operations through the pending-sync repository and formats optional date-times as
 * queue text.
 */
#include "repositories/cola_offline.h"


namespace korvan {

void ColaOffline::encolar(AppDatabase& db, const QString& endpoint, const QString& entidad, TipoOperacion operacion,
                          const Json& payload, const QString& registroId) {
    SyncPendientesRepository(db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = endpoint,
         .entidad = entidad,
         .operacion = operacion,
         .id = entidad + u'_' + registroId + u'_' + textoOperacion(operacion),
         .payload = payload,
         .registroId = registroId});
}

QString ColaOffline::fecha(const std::optional<FechaHora>& valor) {
    if (!valor) return {};
    // Pads to two digits: 7 becomes "07" and 12 stays "12".
    const auto dos = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The year is not padded. A value with month 3, day 7, hour 9, minute 5 and second 0 yields
    // the year followed by "-03-07 09:05:00". A missing value yields the empty string.
    return QString::number(valor->anio()) + u'-' + dos(valor->mes()) + u'-' + dos(valor->dia()) + u' ' +
           dos(valor->hora()) + u':' + dos(valor->minuto()) + u':' + dos(valor->segundo());
}

}  // namespace korvan
