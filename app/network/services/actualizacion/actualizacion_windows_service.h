#pragma once

#include "cola/suspension_sincronizacion.h"
#include "services/actualizacion/paquete_actualizacion.h"
#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace korvan {

class FuenteTemporizadores;
namespace plataforma {
class Procesos;
}

namespace detalle {
// Rings once per period of the hand-over's timer, for the coroutine that waits on it.
class TicInstalador : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void tic();
};
}  // namespace detalle

// What a Windows update needs of the application: the session its API client is made on (the
// download itself sends no session), the process layer, the push engine's suspension (held
// before the process ends, so no pass is cut in the middle), the timers of the hand-over, the
// limits and the user's temporary folder.
struct EntornoActualizacion {
    QPointer<SesionActual> sesion;
    std::shared_ptr<plataforma::Procesos> procesos;
    QPointer<SuspensionSincronizacion> envio;
    // The event loop's timers when none.
    std::shared_ptr<FuenteTemporizadores> temporizadores;
    LimitesApi limitesApi;
    LimitesPaquete limites;
    // QDir::tempPath() when empty.
    QString carpetaTemporal;
    // The installer script must show that it runs within `esperaInstalador`, looked for every
    // `intervaloInstalador`.
    std::chrono::milliseconds esperaInstalador{12000};
    std::chrono::milliseconds intervaloInstalador{200};
};

// Turns an announced Windows update into files the installer script can trust and hands them
// over: downloads the package into a private file while hashing it, checks size, SHA-256 and ZIP
// signature, unpacks it into a new owner-only staging folder with its manifest, checks the staged
// files again and starts the installer script, then ends the application.
class ActualizacionWindowsService {
public:
    // Completes only by failing (Fallo with the update's messages; network, time-out and file
    // errors as they come) unless the process layer's `salir` returns (a test's). Nothing is left
    // on disk by a failure: the download file and the staging folder go; the script file stays
    // once it has been written.
    static QCoro::Task<> descargarInstalar(EntornoActualizacion entorno, QString sha256, QString version);

private:
    // Writes the script, checks the staged files against the manifest, starts the script host and
    // waits for the script's ready file: then holds the push engine and ends the process with
    // code 0. Without the ready file in time the script host is ended and Fallo names the script.
    static QCoro::Task<> _iniciarInstaladorAuxiliar(EntornoActualizacion entorno, QString preparacion, QString version,
                                                    Manifiesto manifiesto);
};

// The Android package installer, which this Windows program holds but never uses.
class ActualizacionAndroidService {
public:
    ActualizacionAndroidService();
    ~ActualizacionAndroidService();
    ActualizacionAndroidService(const ActualizacionAndroidService&) = delete;
    ActualizacionAndroidService& operator=(const ActualizacionAndroidService&) = delete;

    bool puedeInstalar() const { return false; }
    // ErrorNoSoportado "La instalación solo está disponible en Android.".
    void instalarApk(const QString& ruta);

private:
    std::unique_ptr<QNetworkAccessManager> _http;
};

}  // namespace korvan
