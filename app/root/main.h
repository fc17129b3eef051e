#pragma once

#include "raiz_app.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class QMainWindow;

namespace korvan {

class KorvanApp;

// What the host hands to the application: the main window that receives the application's
// frame, the command-line arguments (which the application does not read) and the platform
// services it registered.
struct Anfitrion {
    QMainWindow* ventana = nullptr;
    QStringList argumentos;
    // Folder of the database file; empty means the user's documents folder (tests give theirs).
    QString carpetaBaseDatos;
    // The platform services, registered by the host in its order; the root object owns them.
    std::shared_ptr<plataforma::ServiciosPlataforma> plataforma;
    // The waits of the frame; the system's unless a test shortens them.
    EsperasMarco esperas;
};

// The application's entry point: creates the database object with its synchronisation context
// and its session, the secure session store, the device-identifier store and the
// authentication service, loads the stored session token into the session, and places the root
// object's frame in the host's window; installs the session-loss handler and the periodic
// download, and queues the start-up confirmation after the first frame. Completes once the frame
// is in place; throws when it cannot (no window, no platform services).
QCoro::Task<KorvanApp*> main(Anfitrion anfitrion);

}  // namespace korvan
