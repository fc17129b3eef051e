/*
 * Builds the API error and its two texts. The constructor fixes the text form once.
 * `mensajeUsuario` picks the message for users: first by the client-side code, then by HTTP
 * status, and otherwise it falls back to the server's message.
 */
#include "services/api/api_exception.h"

namespace korvan {

ApiException::ApiException(QString message, std::optional<int> statusCode, std::optional<QString> body,
                           std::optional<QString> code, std::optional<qint64> retryAfter)
    : _message(std::move(message)),
      _statusCode(statusCode),
      _body(std::move(body)),
      _code(std::move(code)),
      _retryAfter(retryAfter) {
    // Stored once as a std::string so `what()` can return a pointer valid for the exception's
    // lifetime; status 500 with message "x" gives "ApiException (500): x".
    const QString prefijo = _statusCode ? QStringLiteral("ApiException (%1): ").arg(*_statusCode)
                                        : QStringLiteral("ApiException: ");
    _texto = (prefijo + _message).toStdString();
}

QString ApiException::mensajeUsuario() const {
    // Client codes are checked before the status, so a lost connection or timeout is always
    // reported as queued for later, whatever status it carries.
    const QString codigo = _code.value_or(QString());
    if (codigo == u"sin_conexion" || codigo == u"tiempo_agotado") {
        return QStringLiteral("Sin conexión con el servidor. La operación quedó guardada y se enviará al recuperar la señal.");
    }
    if (codigo == u"payload_demasiado_grande") {
        return QStringLiteral("El envío es demasiado grande para el servidor. Los datos se conservan; se reintentará.");
    }
    if (codigo == u"respuesta_no_json") {
        return QStringLiteral("El servidor respondió con un error temporal. Se reintentará automáticamente.");
    }
    // A missing status becomes 0, which matches no case and stays below 500, so the server's
    // message is returned as is.
    const int estado = _statusCode.value_or(0);
    switch (estado) {
    case 400:
    case 422:
        // For rejected data, and for conflicts below, the server's message is appended so the user
        // sees what was refused.
        return QStringLiteral("El servidor rechazó los datos: ") + _message;
    case 401:
        return QStringLiteral("La sesión expiró. Inicie sesión nuevamente.");
    case 403:
        return QStringLiteral("No tiene permiso para esta operación.");
    case 404:
        return QStringLiteral("El registro o la ruta no existe en el servidor.");
    case 409:
        return QStringLiteral("Conflicto con la información del servidor: ") + _message;
    case 413:
        return QStringLiteral("El envío es demasiado grande para el servidor.");
    case 429:
        return QStringLiteral("Demasiadas solicitudes. Espere un momento e intente de nuevo.");
    default:
        break;
    }
    // Any 5xx not listed above, such as 502, gets the retry notice; other unlisted statuses, such
    // as 418, fall through to the raw message.
    if (estado >= 500) return QStringLiteral("Error del servidor. Se reintentará automáticamente.");
    return _message;
}

}  // namespace korvan
