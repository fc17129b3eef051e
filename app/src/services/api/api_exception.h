#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace korvan {

// The error of every failed call to the web API. Besides the server's own codes, `code` may be
// one of the client's: "sin_conexion", "tiempo_agotado", "respuesta_no_json",
// "payload_demasiado_grande" (and "sesion_invalida" for the update upload without a session).
//
// Text form (`what()`, `texto()`): "ApiException: " + message without a status, otherwise
// "ApiException (" + status + "): " + message. Other code strips exactly these prefixes.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> body = std::nullopt, std::optional<QString> code = std::nullopt,
                          std::optional<qint64> retryAfter = std::nullopt);

    const QString& message() const { return _message; }
    const std::optional<int>& statusCode() const { return _statusCode; }
    // The answer text (decoded and trimmed), or the transport error's own text.
    const std::optional<QString>& body() const { return _body; }
    const std::optional<QString>& code() const { return _code; }
    // Whole seconds from the answer header "retry-after".
    const std::optional<qint64>& retryAfter() const { return _retryAfter; }

    // The text a screen shows to users for this error.
    QString mensajeUsuario() const;

    QString texto() const { return QString::fromStdString(_texto); }
    const char* what() const noexcept override { return _texto.c_str(); }

private:
    QString _message;
    std::optional<int> _statusCode;
    std::optional<QString> _body;
    std::optional<QString> _code;
    std::optional<qint64> _retryAfter;
    std::string _texto;
};

}  // namespace korvan
