#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

class ApiClient;

enum class EstadoActualizacion { alDia, opcional, obligatoria };

// The answer of the version check.
struct ResultadoVersion {
    bool bloquear = false;  // true only for an obligatory update
    EstadoActualizacion estado = EstadoActualizacion::alDia;
    std::optional<QString> versionMinima;
    std::optional<QString> versionActual;  // the newest version, the target of an update
    std::optional<QString> mensaje;
    std::optional<QString> urlDescarga;
    std::optional<QString> sha256;  // 64 lower-case hexadecimal digits

    // The running version is current.
    static ResultadoVersion alDia() { return {}; }
};

// Asks the server which versions are allowed and which is the newest, and compares them with
// the build's own version.
class AppVersionService {
public:
    explicit AppVersionService(ApiClient& api) : _api(api) {}

    // Never fails: any failure counts as current.
    QCoro::Task<ResultadoVersion> verificar();

    // Negative when `a` is older than `b`, 0 when equal, positive when newer. Each version is
    // read as major.minor.patch+build (missing or unreadable numbers count 0; non-digits inside
    // a dotted piece are ignored; pieces beyond the third and text after a second "+" are too).
    static int comparar(const QString& a, const QString& b);

private:
    ApiClient& _api;
};

}  // namespace korvan
