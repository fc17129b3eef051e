#pragma once

// The system's failure kinds besides the API error. Each carries a Spanish message; `what()`
// gives the text form that screens show after their own words:
//   Fallo             "Exception: " + message            (a plain failure)
//   ErrorEstado       "Bad state: " + message            (stored data found inconsistent)
//   ErrorArgumento    "Invalid argument(s): " + message  (a missing or invalid input)
//   ErrorNoSoportado  "Unsupported operation: " + message
//   ErrorFormato      "FormatException: " + message      (data that cannot be read as expected)

#include <QString>

#include <stdexcept>
#include <string>

namespace korvan {

class ErrorKorvan : public std::exception {
public:
    const char* what() const noexcept override { return _texto.c_str(); }
    // The message without the kind's prefix.
    const QString& mensaje() const { return _mensaje; }
    QString texto() const { return QString::fromStdString(_texto); }

protected:
    ErrorKorvan(const char* prefijo, const QString& mensaje)
        : _mensaje(mensaje), _texto(std::string(prefijo) + mensaje.toStdString()) {}

private:
    QString _mensaje;
    std::string _texto;
};

class Fallo : public ErrorKorvan {
public:
    explicit Fallo(const QString& mensaje) : ErrorKorvan("Exception: ", mensaje) {}
};

class ErrorEstado : public ErrorKorvan {
public:
    explicit ErrorEstado(const QString& mensaje) : ErrorKorvan("Bad state: ", mensaje) {}
};

class ErrorArgumento : public ErrorKorvan {
public:
    explicit ErrorArgumento(const QString& mensaje) : ErrorKorvan("Invalid argument(s): ", mensaje) {}
};

class ErrorNoSoportado : public ErrorKorvan {
public:
    explicit ErrorNoSoportado(const QString& mensaje) : ErrorKorvan("Unsupported operation: ", mensaje) {}
};

class ErrorFormato : public ErrorKorvan {
public:
    // The kind's name, which its text form carries (stored queue errors are recognised by it).
    static constexpr const char* kNombre = "FormatException";
    explicit ErrorFormato(const QString& mensaje) : ErrorKorvan("FormatException: ", mensaje) {}
};

}  // namespace korvan
