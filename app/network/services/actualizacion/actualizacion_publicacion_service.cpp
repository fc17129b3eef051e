/*
 * Checks and sends the super administrator's update publications through one ApiClient bound to
 * the session. publicar validates the input in a fixed order and then streams the ArchivoPaquete
 * from disk as a multipart upload. The two registrar methods share _registrar, which posts an
 * empty form to a named endpoint. Every call asks the role function first, and every answer goes
 * through datosConfirmados; its pointer into the answer is copied out before the coroutine
 * returns.
 */
#include "services/actualizacion/actualizacion_publicacion_service.h"

#include "ajustes.h"
#include "services/app_version_service.h"
#include "utils/errores.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvan {

namespace {

// The answer confirms the operation: "status" "ok" and a "data" object; gives that object.
const Json* datosConfirmados(const Json& respuesta) {
    // The result points inside `respuesta`, so it is valid only while that answer lives; callers
    // copy it before returning. Example: "status" "ok" with "data" [] gives nullptr, since the
    // data must be an object.
    const Json* data = json::miembro(respuesta, "data");
    if (json::textoDe(respuesta, "status") != QStringLiteral("ok") || !data || !data->is_object()) return nullptr;
    return data;
}

}  // namespace

// Example: "C:/pkg/app.apk" gives the name "app.apk". A path ending in "/" gives an empty name,
// which publicar refuses at its extension check because the name has no dot.
ArchivoPaquete ArchivoPaquete::desdeRuta(const QString& ruta) { return {QFileInfo(ruta).fileName(), ruta}; }

std::optional<qint64> ArchivoPaquete::tamano() const {
    const QFileInfo info(ruta);
    // Missing paths and folders give nothing. An empty file gives 0, which publicar refuses as
    // under 1 byte.
    if (ruta.isEmpty() || !info.isFile()) return std::nullopt;
    return info.size();
}

std::shared_ptr<QIODevice> ArchivoPaquete::abrir() const {
    // The file is handed out as a shared QIODevice so the upload can keep it open for as long as
    // it streams.
    auto archivo = std::make_shared<QFile>(ruta);
    if (!archivo->open(QIODevice::ReadOnly)) throw ErrorEstado(QStringLiteral("No fue posible leer el archivo seleccionado."));
    return archivo;
}

ActualizacionPublicacionService::ActualizacionPublicacionService(SesionActual& sesion, RolActual rolActual,
                                                                 LimitesApi limites)
    : _api(sesion, limites), _rolActual(std::move(rolActual)) {}

bool ActualizacionPublicacionService::_versionValida(const QString& texto) {
    // [0-9], not \d: Qt's expressions match every Unicode decimal digit with \d.
    static const QRegularExpression version(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+(?:\\+[0-9]+)?$"));
    // Example: " 1.2.3+45 " matches after trimming; "1.2", "v1.2.3" and "1.2.3-rc" do not.
    return version.match(texto.trimmed()).hasMatch();
}

QString ActualizacionPublicacionService::textoSoloSuperAdministrador() {
    return QStringLiteral("Solo el superadministrador puede publicar actualizaciones.");
}

void ActualizacionPublicacionService::_exigirSuperAdministrador() const {
    // An empty role function counts as nobody signed in. Nothing never equals superAdministrador,
    // so the call is refused.
    const std::optional<UserRole> rol = _rolActual ? _rolActual() : std::nullopt;
    if (rol != UserRole::superAdministrador) throw ErrorEstado(textoSoloSuperAdministrador());
}

QCoro::Task<Json> ActualizacionPublicacionService::publicar(ArchivoPaquete archivo, QString mensaje, QString plataforma,
                                                            QString versionActual, QString versionMinima) {
    _exigirSuperAdministrador();
    // Example: " Windows " becomes "windows". The trimmed, lowercase form is both what is checked
    // and what is sent.
    const QString destino = plataforma.trimmed().toLower();
    if (destino != QStringLiteral("android") && destino != QStringLiteral("windows")) {
        throw ErrorArgumento(QStringLiteral("La plataforma seleccionada no es válida."));
    }
    if (!_versionValida(versionActual) || !_versionValida(versionMinima)) {
        throw ErrorArgumento(QStringLiteral("Las versiones deben tener formato X.Y.Z o X.Y.Z+build."));
    }
    // A positive result means the minimum is newer than the current version; equal versions pass.
    if (AppVersionService::comparar(versionMinima.trimmed(), versionActual.trimmed()) > 0) {
        throw ErrorArgumento(QStringLiteral("La versión mínima no puede ser superior a la versión actual."));
    }
    const QString esperada = destino == QStringLiteral("android") ? QStringLiteral("apk") : QStringLiteral("zip");
    const qsizetype punto = archivo.nombre.lastIndexOf(u'.');
    // Only the text after the last dot counts, lowercased: "app.APK" gives "apk" and "app.apk.zip"
    // gives "zip". A name without a dot gives an empty extension, which never matches.
    const QString extension = punto < 0 ? QString() : archivo.nombre.mid(punto + 1).toLower();
    if (extension != esperada) {
        throw ErrorArgumento(QStringLiteral("Para ") + destino + QStringLiteral(" debe seleccionar un archivo .") + esperada +
                             QStringLiteral("."));
    }
    const QString nombre = archivo.nombre.trimmed();
    if (nombre.isEmpty() || nombre.contains(u'/') || nombre.contains(u'\\')) {
        throw ErrorArgumento(QStringLiteral("El nombre del archivo no es válido."));
    }
    const std::optional<qint64> tamano = archivo.tamano();
    // Both limits are inclusive: 1 byte and exactly kTamanoMaximo pass, while 0 and kTamanoMaximo
    // + 1 fail. The size is read before the file is opened and is sent as the stream's length.
    if (!tamano || *tamano < 1 || *tamano > kTamanoMaximo) {
        throw ErrorArgumento(
            QStringLiteral("No fue posible determinar el tamaño del archivo o supera el límite permitido de 500 MB."));
    }

    const ParametrosApi campos{{QStringLiteral("plataforma"), destino},
                               {QStringLiteral("version_actual"), versionActual.trimmed()},
                               {QStringLiteral("version_minima"), versionMinima.trimmed()},
                               {QStringLiteral("mensaje"), mensaje.trimmed()}};
    // abrir runs here, before the await, so an unreadable file throws ErrorEstado before anything
    // is sent.
    auto subida = _api.postMultipartDesdeStreamSesion(campos, archivo.abrir(), *tamano, nombre);
    const Json respuesta = co_await std::move(subida);
    const Json* data = datosConfirmados(respuesta);
    if (!data) throw ErrorEstado(QStringLiteral("El servidor no confirmó la publicación de la actualización."));
    co_return Json(*data);
}

QCoro::Task<Json> ActualizacionPublicacionService::registrarAPKExistente() {
    return _registrar(QStringLiteral("registrar_actualizacion_existente.php"),
                      QStringLiteral("No fue posible registrar la actualización."));
}

QCoro::Task<Json> ActualizacionPublicacionService::registrarZIPWindowsExistente() {
    return _registrar(QStringLiteral("registrar_actualizacion_windows_existente.php"),
                      QStringLiteral("No fue posible registrar la actualización Windows."));
}

// The parameters are taken by value because a coroutine keeps them in its frame; this keeps the
// temporaries from the two callers alive across the await.
QCoro::Task<Json> ActualizacionPublicacionService::_registrar(QString endpoint, QString mensajeFallo) {
    _exigirSuperAdministrador();
    auto llamada = _api.postSesion(endpoint);
    const Json respuesta = co_await std::move(llamada);
    const Json* data = datosConfirmados(respuesta);
    // The server's "message" is preferred when the answer carries a usable one; otherwise the
    // caller's fixed text is used.
    if (!data) throw ErrorEstado(json::textoFormaDe(respuesta, "message").value_or(mensajeFallo));
    co_return Json(*data);
}

QString nombrePaquetePredeterminado(const QString& plataforma) {
    const bool windows = plataforma.trimmed().toLower() == QStringLiteral("windows");
    QString version = ajustes::versionApp();
    // Example: "2.0.0+3" becomes "2-0-0-3". Any platform other than "windows", in any case or
    // spacing, gives an Android name.
    version.replace(u'.', u'-').replace(u'+', u'-');
    return (windows ? QStringLiteral("windows-") : QStringLiteral("android-")) + version +
           (windows ? QStringLiteral(".zip") : QStringLiteral(".apk"));
}

}  // namespace korvan
