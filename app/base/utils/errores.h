#pragma once

// The system's failures. Every error the program raises derives from ErrorKorvan, which carries:
//  - its text form (`what()`, `texto()`), fixed per kind because stored queue errors, log lines
//    and the re-enabling of blocked queue rows read it;
//  - its message without the kind's prefix (`mensaje()`);
//  - the text a screen shows (`mensajeUsuario()`, see textoParaUsuario);
//  - a code (`codigoError()`) that the program branches on and users never see.
//
// The plain kinds, with their text forms:
//   Fallo             "Exception: " + message            (a plain failure)
//   ErrorEstado       "Bad state: " + message            (stored data found inconsistent)
//   ErrorArgumento    "Invalid argument(s): " + message  (a missing or invalid input)
//   ErrorNoSoportado  "Unsupported operation: " + message
//   ErrorFormato      "FormatException: " + message      (data that cannot be read as expected)
// The others live beside what raises them: ApiException, AuthException, DeviceIdException,
// plataforma::ErrorAlmacenSeguro, ErrorBaseDatos, ErrorIntegridad, TareaAbandonada.

#include <QString>

#include <exception>
#include <string>

namespace korvan {

enum class CodigoError {
    fallo,
    estado,
    argumento,
    noSoportado,
    formato,
    // The web API answered with an error of its own (status or "status":"error").
    api,
    // The API client's own failures (text only in ApiException::code()).
    sinConexion,             // the server was not reached, or closed the connection before answering
    tiempoAgotado,           // a time limit of the exchange ran out
    respuestaNoJson,         // the answer could not be read as the API's JSON
    payloadDemasiadoGrande,  // the server refused the size of what was sent
    sesionInvalida,          // no session to send with, or the server ended it
    autenticacion,           // a login or restore failed (AuthException)
    dispositivo,             // the device identifier could not be read or kept
    almacenSeguro,           // the system's secure key store failed
    baseDatos,               // SQLite reported an error
    integridad,              // values refused by a table's integrity check
    tareaAbandonada,         // the owner of a running task is gone
};

class ErrorKorvan : public std::exception {
public:
    const char* what() const noexcept override { return _texto.c_str(); }
    QString texto() const { return QString::fromUtf8(what()); }
    // The message without the kind's prefix.
    virtual const QString& mensaje() const { return _mensaje; }
    virtual CodigoError codigoError() const noexcept { return _codigo; }
    // What a screen shows for this error; the message unless the kind says otherwise.
    virtual QString mensajeUsuario() const { return mensaje(); }

protected:
    // For kinds that keep their own message and text form and override the accessors.
    ErrorKorvan() = default;
    // Text form: `prefijo` + `mensaje`.
    ErrorKorvan(const char* prefijo, const QString& mensaje, CodigoError codigo = CodigoError::fallo)
        : _codigo(codigo), _mensaje(mensaje), _texto(std::string(prefijo) + mensaje.toStdString()) {}
    // A text form of the kind's own making.
    ErrorKorvan(CodigoError codigo, const QString& mensaje, const QString& texto)
        : _codigo(codigo), _mensaje(mensaje), _texto(texto.toStdString()) {}

private:
    CodigoError _codigo = CodigoError::fallo;
    QString _mensaje;
    std::string _texto;
};

class Fallo : public ErrorKorvan {
public:
    explicit Fallo(const QString& mensaje) : ErrorKorvan("Exception: ", mensaje, CodigoError::fallo) {}
};

class ErrorEstado : public ErrorKorvan {
public:
    explicit ErrorEstado(const QString& mensaje) : ErrorKorvan("Bad state: ", mensaje, CodigoError::estado) {}
};

class ErrorArgumento : public ErrorKorvan {
public:
    explicit ErrorArgumento(const QString& mensaje) : ErrorKorvan("Invalid argument(s): ", mensaje, CodigoError::argumento) {}
};

class ErrorNoSoportado : public ErrorKorvan {
public:
    explicit ErrorNoSoportado(const QString& mensaje)
        : ErrorKorvan("Unsupported operation: ", mensaje, CodigoError::noSoportado) {}
};

class ErrorFormato : public ErrorKorvan {
public:
    // The kind's name, which its text form carries (stored queue errors are recognised by it).
    static constexpr const char* kNombre = "FormatException";
    explicit ErrorFormato(const QString& mensaje) : ErrorKorvan("FormatException: ", mensaje, CodigoError::formato) {}
};

// The text a screen shows for any caught error: a project error's `mensajeUsuario()`, and a
// general Spanish text for anything else (which is a programming or system fault).
QString textoParaUsuario(std::exception_ptr error);

// `mensajeUsuario()` when the error is of kind E, `otro` for any other error (a screen that
// shows its own words for everything it does not expect).
template <class E>
QString textoParaUsuarioSi(std::exception_ptr error, const QString& otro) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        return e.mensajeUsuario();
    } catch (...) {
    }
    return otro;
}

}  // namespace korvan
