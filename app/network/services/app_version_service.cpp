/*
 * Asks the server which app versions are allowed and which is the newest, and compares them with
 * the running build's version. `verificar` makes one public GET with the platform and reads the
 * "data" object. It then decides between an obligatory update (below the minimum), an optional one
 * (below the newest) or current. `comparar` supplies the ordering through `partes`.
 */
#include "services/app_version_service.h"

#include "ajustes.h"
#include "services/api/api_client.h"
#include "services/auth/plataforma_cliente.h"

#include <QRegularExpression>

#include <array>

namespace korvan {

namespace {

// Splits "1.2.3+45" into {1, 2, 3, 45}. The build number comes from after the first "+" and reads
// 0 when it is not a number. Then come up to three dotted pieces with their non-digits removed, so
// "1.2b.3-rc" reads as {1, 2, 3, 0}.
std::array<qint64, 4> partes(const QString& version) {
    const QStringList mas = version.split(u'+');
    std::array<qint64, 4> numeros{0, 0, 0, 0};
    if (mas.size() >= 2) numeros[3] = mas.at(1).toLongLong();
    const QStringList puntos = mas.at(0).split(u'.');
    static const QRegularExpression noDigitos(QStringLiteral("[^0-9]"));
    for (int i = 0; i < 3 && i < puntos.size(); ++i) numeros[i] = QString(puntos.at(i)).remove(noDigitos).toLongLong();
    return numeros;
}

std::optional<QString> recortadoNoVacio(const Json& objeto, const char* clave) {
    auto texto = json::textoFormaDe(objeto, clave);
    if (!texto) return std::nullopt;
    *texto = texto->trimmed();
    if (texto->isEmpty()) return std::nullopt;
    return texto;
}

}  // namespace

int AppVersionService::comparar(const QString& a, const QString& b) {
    const auto x = partes(a);
    const auto y = partes(b);
    // Compares major, minor, patch and build in that order, and the first difference decides; e.g.
    // "1.10.0" against "1.9.9" gives 1 at the minor part.
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

QCoro::Task<ResultadoVersion> AppVersionService::verificar() {
    Json respuesta;
    try {
        auto consulta = _api.getPublico({{QStringLiteral("plataforma"), PlataformaCliente::actual()}});
        respuesta = co_await std::move(consulta);
    } catch (...) {
        // An unreachable or confused server never blocks start-up or login.
        co_return ResultadoVersion::alDia();
    }
    const Json* data = json::miembro(respuesta, "data");
    if (!data || !data->is_object()) co_return ResultadoVersion::alDia();

    ResultadoVersion r;
    r.versionMinima = json::textoFormaDe(*data, "version_minima").value_or(QStringLiteral("0.0.0"));
    // With no minimum the text "0.0.0" is used, and with no newest version the minimum stands in.
    r.versionActual = json::textoFormaDe(*data, "version_actual").value_or(*r.versionMinima);
    r.urlDescarga = recortadoNoVacio(*data, "url_descarga");
    const std::optional<QString> mensaje = recortadoNoVacio(*data, "mensaje");
    static const QRegularExpression hex64(QStringLiteral("^[a-f0-9]{64}$"));
    // The digest is kept only when, lower-cased, it is exactly 64 hexadecimal digits; any other
    // value leaves `sha256` empty.
    if (const auto sha = recortadoNoVacio(*data, "sha256"); sha && hex64.match(sha->toLower()).hasMatch()) {
        r.sha256 = sha->toLower();
    }

    const QString propia = ajustes::versionApp();
    // Being below the minimum blocks, whatever the newest version says.
    if (comparar(propia, *r.versionMinima) < 0) {
        r.bloquear = true;
        r.estado = EstadoActualizacion::obligatoria;
        r.mensaje = mensaje.value_or(QStringLiteral("Esta versión de KORVAN ya no está autorizada. Instale la versión ") +
                                     *r.versionMinima + QStringLiteral(" o superior."));
        co_return r;
    }
    // At or above the newest version the build is current, and everything gathered above is
    // dropped.
    if (comparar(propia, *r.versionActual) >= 0) co_return ResultadoVersion::alDia();
    r.estado = EstadoActualizacion::opcional;
    r.mensaje = mensaje.value_or(QStringLiteral("Hay una nueva versión de KORVAN disponible: ") + *r.versionActual +
                                 QStringLiteral("."));
    co_return r;
}

}  // namespace korvan
