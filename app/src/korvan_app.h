#pragma once

#include "navegador.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMainWindow;

namespace korvan {

class AppDatabase;
class AuthService;
class ContextoSincronizacion;
class SessionStore;

// The objects the entry point creates before any screen; the root object holds them for the
// life of the process.
struct ObjetosDeArranque {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AuthService> authService;
    std::shared_ptr<SessionStore> sessionStore;
    // Declared after the database: it is destroyed first and detaches itself from it.
    std::shared_ptr<ContextoSincronizacion> sincronizacion;
};

// The root object: holds the objects of the entry point (the database's synchronisation context
// among them) and owns the application frame placed in the host's main window.
class KorvanApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "KORVAN Professional";

    KorvanApp(QMainWindow* ventana, ObjetosDeArranque objetos);

    // Builds the frame (the page stack of the navigator) inside the window, with the theme.
    void construirMarco();
    Navegador* marco() const { return _marco; }

    AppDatabase& database() const { return *_objetos.database; }
    AuthService& authService() const { return *_objetos.authService; }
    SessionStore& sessionStore() const { return *_objetos.sessionStore; }
    ContextoSincronizacion& contextoSincronizacion() const { return *_objetos.sincronizacion; }

private:
    QPointer<QMainWindow> _ventana;
    QPointer<Navegador> _marco;
    ObjetosDeArranque _objetos;
};

}  // namespace korvan
