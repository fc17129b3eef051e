/*
 * Maps the client's own failure codes to and from their wire names and builds ApiException, whose
 * code comes either from a server's text or from a CodigoError. The text constructor turns a
 * server code that spells a client name into that CodigoError and keeps any other code as
 * _codigoServidor, so code() gives back either the server's text or the wire name. Both
 * user-message methods pick a text first by the client's own code, then by HTTP status; the direct
 * one replaces only the texts that promise a retry and otherwise falls back to mensajeUsuario.
 */
#include "services/api/api_exception.h"

#include <array>
#include <utility>

namespace korvan {

namespace {

// This one table serves both lookup directions, so a CodigoError missing here has no wire name,
// and a server text matching none of these names stays a server code.
constexpr std::array<std::pair<CodigoError, const char*>, 5> kCodigosCliente = {{
    {CodigoError::sinConexion, "sin_conexion"},
    {CodigoError::tiempoAgotado, "tiempo_agotado"},
    {CodigoError::respuestaNoJson, "respuesta_no_json"},
    {CodigoError::payloadDemasiadoGrande, "payload_demasiado_grande"},
    {CodigoError::sesionInvalida, "sesion_invalida"},
}};

// Example: message "falló" with status 404 gives "ApiException (404): falló"; with no status it
// gives "ApiException: falló".
QString textoApi(const QString& message, const std::optional<int>& statusCode) {
    return (statusCode ? QStringLiteral("ApiException (%1): ").arg(*statusCode) : QStringLiteral("ApiException: ")) +
           message;
}

}  // namespace

// Linear search over the table; any code outside it, such as CodigoError::api, gives nullopt.
std::optional<QString> textoCodigoCliente(CodigoError codigo) {
    for (const auto& [valor, texto] : kCodigosCliente) {
        if (valor == codigo) return QString::fromLatin1(texto);
    }
    return std::nullopt;
}

// Exact, case-sensitive comparison: "Sin_Conexion" matches nothing and stays a server code.
std::optional<CodigoError> codigoClienteDesdeTexto(const QString& texto) {
    for (const auto& [valor, nombre] : kCodigosCliente) {
        if (texto == QLatin1String(nombre)) return valor;
    }
    return std::nullopt;
}

// A code spelling a client name, e.g. "tiempo_agotado", becomes CodigoError::tiempoAgotado; any
// other code, or none, gives CodigoError::api.
ApiException::ApiException(const QString& message, std::optional<int> statusCode, std::optional<QString> body,
                           std::optional<QString> code, std::optional<qint64> retryAfter)
    : ErrorKorvan(code ? codigoClienteDesdeTexto(*code).value_or(CodigoError::api) : CodigoError::api, message,
                  textoApi(message, statusCode)),
      _statusCode(statusCode),
      _body(std::move(body)),
      _retryAfter(retryAfter) {
    // Only an unrecognised server code is stored, so code() for "tiempo_agotado" is rebuilt from
    // the table rather than read from this field.
    if (code && !codigoClienteDesdeTexto(*code)) _codigoServidor = std::move(code);
}

ApiException::ApiException(const QString& message, std::optional<int> statusCode, std::optional<QString> body,
                           CodigoError codigo, std::optional<qint64> retryAfter)
    : ErrorKorvan(codigo, message, textoApi(message, statusCode)),
      _statusCode(statusCode),
      _body(std::move(body)),
      _retryAfter(retryAfter) {}

// The stored server code wins; otherwise the client code's wire name, which is nullopt for
// CodigoError::api with no server text.
std::optional<QString> ApiException::code() const {
    if (_codigoServidor) return _codigoServidor;
    return textoCodigoCliente(codigoError());
}

QString ApiException::mensajeUsuario() const {
    switch (codigoError()) {
    case CodigoError::sinConexion:
    case CodigoError::tiempoAgotado:
        return QStringLiteral("Sin conexión con el servidor. La operación quedó guardada y se enviará al recuperar la señal.");
    case CodigoError::payloadDemasiadoGrande:
        return QStringLiteral("El envío es demasiado grande para el servidor. Los datos se conservan; se reintentará.");
    case CodigoError::respuestaNoJson:
        return QStringLiteral("El servidor respondió con un error temporal. Se reintentará automáticamente.");
    default:
        break;
    }
    // With no status the value is 0, which matches no case below and is under 500, so the error's
    // own message is shown.
    const int estado = _statusCode.value_or(0);
    switch (estado) {
    case 400:
    case 422:
        return QStringLiteral("El servidor rechazó los datos: ") + message();
    case 401:
        return QStringLiteral("La sesión expiró. Inicie sesión nuevamente.");
    case 403:
        return QStringLiteral("No tiene permiso para esta operación.");
    case 404:
        return QStringLiteral("El registro o la ruta no existe en el servidor.");
    case 409:
        return QStringLiteral("Conflicto con la información del servidor: ") + message();
    case 413:
        return QStringLiteral("El envío es demasiado grande para el servidor.");
    case 429:
        return QStringLiteral("Demasiadas solicitudes. Espere un momento e intente de nuevo.");
    default:
        break;
    }
    // Any status of 500 or more not named above, e.g. 503, gets the generic server text.
    if (estado >= 500) return QStringLiteral("Error del servidor. Se reintentará automáticamente.");
    return message();
}

QString ApiException::mensajeUsuarioDirecto() const {
    switch (codigoError()) {
    case CodigoError::sinConexion:
    case CodigoError::tiempoAgotado:
        return QStringLiteral("Sin conexión con el servidor. No se hizo el cambio; inténtelo de nuevo con conexión.");
    case CodigoError::payloadDemasiadoGrande:
        return QStringLiteral("El envío es demasiado grande para el servidor.");
    case CodigoError::respuestaNoJson:
        return QStringLiteral("El servidor respondió con un error temporal. Inténtelo de nuevo más tarde.");
    default:
        break;
    }
    // Checked before falling back because mensajeUsuario's 5xx text promises an automatic retry;
    // lower statuses keep mensajeUsuario's texts, none of which promise one.
    if (_statusCode.value_or(0) >= 500) return QStringLiteral("Error del servidor. Inténtelo de nuevo más tarde.");
    return mensajeUsuario();
}

QString textoParaUsuarioDirecto(std::exception_ptr error) {
    try {
        // Rethrown only to learn the dynamic type; any other exception reaches textoParaUsuario
        // with the same pointer.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.mensajeUsuarioDirecto();
    } catch (...) {
    }
    return textoParaUsuario(error);
}

}  // namespace korvan
