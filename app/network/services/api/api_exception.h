#pragma once

#include "utils/errores.h"

#include <QString>

#include <exception>
#include <optional>

namespace korvan {

// The error of every failed call to the web API. Its code is the server's "code" as it came, or
// one of the client's own failures (CodigoError sinConexion, tiempoAgotado, respuestaNoJson,
// payloadDemasiadoGrande, and sesionInvalida for the update upload without a session); a
// server code that spells one of those counts as that one.
//
// Text form (`what()`, `texto()`): "ApiException: " + message without a status, otherwise
// "ApiException (" + status + "): " + message. Other code strips exactly these prefixes.
class ApiException : public ErrorKorvan {
public:
    // An error with the server's code, if any.
    explicit ApiException(const QString& message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> body = std::nullopt, std::optional<QString> code = std::nullopt,
                          std::optional<qint64> retryAfter = std::nullopt);
    // A failure of the client's own kind.
    ApiException(const QString& message, std::optional<int> statusCode, std::optional<QString> body, CodigoError codigo,
                 std::optional<qint64> retryAfter = std::nullopt);

    const QString& message() const { return mensaje(); }
    const std::optional<int>& statusCode() const { return _statusCode; }
    // The answer text (decoded and trimmed), or the transport error's own text.
    const std::optional<QString>& body() const { return _body; }
    // The code as text: the server's, or the wire name of the client's own ("sin_conexion", ...).
    std::optional<QString> code() const;
    // Whole seconds from the answer header "retry-after".
    const std::optional<qint64>& retryAfter() const { return _retryAfter; }

    // The text a screen shows to users for this error.
    QString mensajeUsuario() const override;
    // The text for a call made directly (not queued): `mensajeUsuario` without its promises of a
    // later send or an automatic retry, since nothing will send the call again.
    QString mensajeUsuarioDirecto() const;

private:
    std::optional<int> _statusCode;
    std::optional<QString> _body;
    std::optional<QString> _codigoServidor;  // a server code that is none of the client's own
    std::optional<qint64> _retryAfter;
};

// `textoParaUsuario` for the failure of a direct (unqueued) call: an API error gives its
// `mensajeUsuarioDirecto`.
QString textoParaUsuarioDirecto(std::exception_ptr error);

// The wire names of the client's own codes ("sin_conexion", "tiempo_agotado",
// "respuesta_no_json", "payload_demasiado_grande", "sesion_invalida"); none for other codes.
std::optional<QString> textoCodigoCliente(CodigoError codigo);
std::optional<CodigoError> codigoClienteDesdeTexto(const QString& texto);

}  // namespace korvan
