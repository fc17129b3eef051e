#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace korvan {

class KorvanApp;

// What the host hands to the application: the main window that receives the application's
// frame, and the command-line arguments (which the application does not read).
struct Anfitrion {
    QMainWindow* ventana = nullptr;
    QStringList argumentos;
    // Folder of the database file; empty means the user's documents folder (tests give theirs).
    QString carpetaBaseDatos;
};

// The application's entry point: creates the database object, the secure session store, the
// device-identifier store and the authentication service, loads the stored session token, and
// places the root object's frame in the host's window. Completes once the frame is in place;
// throws when it cannot.
QCoro::Task<KorvanApp*> main(Anfitrion anfitrion);

}  // namespace korvan
