#pragma once

// Publication of update packages by the super administrator: the upload of a new package to
// "publicar_actualizacion.php", and the registration of a package of this very version that is
// already hosted on the server, for Android or for Windows.

#include "models/user_model.h"
#include "services/api/api_client.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace korvan {

// A package file picked for publication: its name (without folder) and where it lies. The size
// is read from the file system when asked, without reading the file; the bytes are read only
// while they are sent.
struct ArchivoPaquete {
    QString nombre;
    QString ruta;

    // The file at `ruta`, named after the last part of the path.
    static ArchivoPaquete desdeRuta(const QString& ruta);

    // The size in bytes; nothing when `ruta` is not a regular file that can be looked at.
    std::optional<qint64> tamano() const;
    // The file opened for reading. ErrorEstado "No fue posible leer el archivo seleccionado."
    // when it cannot be opened.
    std::shared_ptr<QIODevice> abrir() const;
};

class ActualizacionPublicacionService {
public:
    // The largest package accepted: 500 MiB.
    static constexpr qint64 kTamanoMaximo = 524288000;

    // The role of the signed-in user at the moment of a call (nothing when nobody is signed in).
    using RolActual = std::function<std::optional<UserRole>()>;

    // The client works on `sesion`; `rolActual` is asked before every call.
    ActualizacionPublicacionService(SesionActual& sesion, RolActual rolActual, LimitesApi limites = {});

    // Checks, in this order, the role (only superAdministrador; ErrorEstado), the platform
    // ("android" or "windows", trimmed, any case), both versions (`_versionValida`), the minimum
    // not newer than the newest (AppVersionService::comparar), the file's extension for the
    // platform, its trimmed name (not empty, neither "/" nor "\") and its size (known, 1 byte to
    // kTamanoMaximo); each failure of the input is an ErrorArgumento with its Spanish message.
    // Then uploads the form fields "plataforma", "version_actual", "version_minima", "mensaje"
    // (trimmed) and the file, streamed from disk, as "archivo" under its trimmed name. Gives a
    // copy of the answer's "data"; an answer whose "status" is not "ok" or without a "data"
    // object is ErrorEstado "El servidor no confirmó la publicación de la actualización.".
    QCoro::Task<Json> publicar(ArchivoPaquete archivo, QString mensaje, QString plataforma, QString versionActual,
                               QString versionMinima);

    // Registers the Android package of this version already hosted on the server
    // ("registrar_actualizacion_existente.php", an empty form). Gives the answer's "data"; an
    // answer that does not confirm is ErrorEstado with its "message" or "No fue posible
    // registrar la actualización.".
    QCoro::Task<Json> registrarAPKExistente();
    // The same for the Windows package ("registrar_actualizacion_windows_existente.php"; "No fue
    // posible registrar la actualización Windows.").
    QCoro::Task<Json> registrarZIPWindowsExistente();

    // The trimmed text is X.Y.Z or X.Y.Z+build, ASCII digits only.
    static bool _versionValida(const QString& texto);

    // The message of the refusal to anybody but the super administrator.
    static QString textoSoloSuperAdministrador();

private:
    void _exigirSuperAdministrador() const;
    QCoro::Task<Json> _registrar(QString endpoint, QString mensajeFallo);

    ApiClient _api;
    RolActual _rolActual;
};

// The file name under which this build's version is hosted for a platform when the server does
// not say it: "android-1-1-2-8.apk" or "windows-1-1-2-8.zip" ("." and "+" of the version turned
// into "-").
QString nombrePaquetePredeterminado(const QString& plataforma);

}  // namespace korvan
