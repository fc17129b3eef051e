#pragma once

#include "navegador.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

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

// The root object: holds the objects of the entry point (the database's synchronisation context
// among them), places the shared objects that screens
// look up by type (state holders, repositories, services), and owns the application frame placed
// in the host's main window.
//
// A shared object is created by its creation function at its first lookup and then lives as long
// as the root; a creation function may look up only objects placed before it. Objects are released
// in the reverse order of their creation.
// The root object as screens see it: the objects of the entry point (the database's
// synchronisation context among them), the shared objects that screens look up by type (state
// holders, repositories, services), the synchronisation links and the application frame. The
// application's root (`KorvanApp`) places the shared objects and builds the frame.
//
// A shared object is created by its creation function at its first lookup and then lives as long
// as the root; a creation function may look up only objects placed before it. Objects are released
// in the reverse order of their creation.
class RaizApp : public QObject {
    Q_OBJECT
public:
    RaizApp(QObject* padre, ObjetosDeArranque objetos);
    ~RaizApp() override;

    Navegador* marco() const { return _marco; }

    // The root whose window shows `widget`; otherwise the root of the navigator key; none when
    // there is neither.
    static RaizApp* de(const QWidget* widget);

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
    ObjetosDeArranque _objetos;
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
