#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace korvan {

// What the host hands to the application: the main window that receives the application's
// frame, and the command-line arguments (which the application does not read).
struct Anfitrion {
    QMainWindow* ventana = nullptr;
    QStringList argumentos;
};

// The application's entry point. Completes once the root object has placed its frame in the
// host's window; throws when it cannot.
QCoro::Task<> main(Anfitrion anfitrion);

}  // namespace korvan
