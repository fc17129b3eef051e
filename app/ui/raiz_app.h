#pragma once

#include "clave_navegador.h"
#include "navegador.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace korvan {

class AppDatabase;
class AuthService;
class ContextoSincronizacion;
class SesionActual;
class SessionStore;

namespace plataforma {
class ServiciosPlataforma;
}

// The objects the entry point creates before any screen; the root object holds them for the
// life of the process.
struct ObjetosDeArranque {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AuthService> authService;
    std::shared_ptr<SessionStore> sessionStore;
    // Declared after the database: they are destroyed first and detach themselves from it.
    std::shared_ptr<ContextoSincronizacion> sincronizacion;
    // The application's session (token and session-loss handler), attached to the database.
    std::shared_ptr<SesionActual> sesion;
    // The platform services the host registered.
    std::shared_ptr<plataforma::ServiciosPlataforma> plataforma;
};

// The waits of the frame; the defaults are the system's (tests shorten them).
struct EsperasMarco {
    // The start-up screen's pause before the version check.
    std::chrono::milliseconds pausaInicio{2000};
    // How long after their first frame the login and the dashboard confirm a just-installed
    // update.
    std::chrono::milliseconds confirmacionArranque{15000};
};

// What the frame asks of the synchronisation engine after a sign-in and from the side menu.
// `RaizApp::_crearInmediatos` fills them; an empty one (a test's frame) does nothing and the
// menu offers no retry.
struct EnlacesSincronizacion {
    // The central download, complete or incremental; it records its own step failures and raises
    // only what stops it as a whole.
    std::function<QCoro::Task<>(bool completa)> descargaCentral;
    // Starts the connectivity service (its timers and triggers); once per process.
    std::function<QCoro::Task<>()> iniciarConectividad;
    // Asks the push engine for a pass, without waiting for it.
    std::function<void()> sincronizarPendientes;
};

// The root object as screens see it: the objects of the entry point (the database's
// synchronisation context and the session among them), the shared objects that screens look up
// by type (state holders, repositories, services), the synchronisation links, the waits of the
// frame, the navigator key and the application frame. The application's root (`KorvanApp`)
// places the shared objects and builds the frame. Nothing of this is process-wide: every root has
// its own.
//
// A shared object is created by its creation function at its first lookup and then lives as long
// as the root; a creation function may look up only objects placed before it. Objects are released
// in the reverse order of their creation.
class RaizApp : public QObject {
    Q_OBJECT
public:
    // `objetos.sesion` must be the session of `objetos.database` (ErrorArgumento otherwise).
    RaizApp(QObject* padre, ObjetosDeArranque objetos, EsperasMarco esperas = {});
    ~RaizApp() override;

    Navegador* marco() const { return _marco; }
    // The navigator key: how code outside the screens (the session-loss handler, the periodic
    // download) reaches this frame's navigator and the page it shows.
    const ClaveNavegador& claveNavegador() const { return _claveNavegador; }
    const EsperasMarco& esperas() const { return _esperas; }

    // The root whose window shows `widget`. For a widget in no such window (a page still being
    // built, before the navigator shows it) the root of the application's one frame: the only
    // window holding a root; none when there is no such window or more than one.
    static RaizApp* de(const QWidget* widget);
    // The same root; ErrorEstado when there is none.
    static RaizApp& exigir(const QWidget* widget);

    // The shared object placed as `T`, created at its first lookup. A type that is not placed is a
    // programming error (std::logic_error).
    template <class T>
    T& buscar() {
        return *compartido<T>();
    }
    // The same, as a share that a coroutine may keep across its waits.
    template <class T>
    std::shared_ptr<T> compartido();
    // The object placed as the type `tipo`, created at its first lookup; null when nothing is
    // placed as it. For lookups that cannot name the type (the central download's holders).
    void* colocadoComo(std::type_index tipo);
    // Whether the object placed as `T` has been created.
    template <class T>
    bool creado() const {
        const auto it = _entradas.find(std::type_index(typeid(T)));
        return it != _entradas.end() && it->second.instancia;
    }

    AppDatabase& database() const { return *_objetos.database; }
    AuthService& authService() const { return *_objetos.authService; }
    SessionStore& sessionStore() const { return *_objetos.sessionStore; }
    ContextoSincronizacion& contextoSincronizacion() const { return *_objetos.sincronizacion; }
    SesionActual& sesionActual() const { return *_objetos.sesion; }
    plataforma::ServiciosPlataforma& serviciosPlataforma() const { return *_objetos.plataforma; }

    EnlacesSincronizacion& enlacesSincronizacion() { return _sincronizacion; }

protected:
    // Places `T`: `crear` makes it at its first lookup.
    template <class T>
    void colocar(std::function<std::shared_ptr<T>()> crear) {
        _entradas[std::type_index(typeid(T))].crear = [crear = std::move(crear)] {
            return std::static_pointer_cast<void>(crear());
        };
    }
    // Places `T` as an object that exists already.
    template <class T>
    void colocarValor(std::shared_ptr<T> valor) {
        Entrada& entrada = _entradas[std::type_index(typeid(T))];
        entrada.instancia = std::move(valor);
    }
    // The screens go first, then the created objects in reverse order of their creation; the
    // root's own destructor calls it before its members go.
    void liberar();

    QPointer<Navegador> _marco;
    ClaveNavegador _claveNavegador;
    ObjetosDeArranque _objetos;
    const EsperasMarco _esperas;
    EnlacesSincronizacion _sincronizacion;

private:
    struct Entrada {
        std::function<std::shared_ptr<void>()> crear;
        std::shared_ptr<void> instancia;
        bool creando = false;
    };
    // The entry's object, created now when it was not yet (`nombre` names its type in errors).
    const std::shared_ptr<void>& _instancia(Entrada& entrada, const char* nombre);

    std::unordered_map<std::type_index, Entrada> _entradas;
    // Created entries in the order of their creation.
    std::vector<std::shared_ptr<void>> _creados;
};

template <class T>
std::shared_ptr<T> RaizApp::compartido() {
    const auto it = _entradas.find(std::type_index(typeid(T)));
    if (it == _entradas.end()) throw std::logic_error(std::string("Objeto compartido no colocado: ") + typeid(T).name());
    return std::static_pointer_cast<T>(_instancia(it->second, typeid(T).name()));
}

}  // namespace korvan
