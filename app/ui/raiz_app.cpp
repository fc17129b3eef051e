#include "raiz_app.h"

#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "utils/errores.h"

#include <QApplication>
#include <QWidget>

namespace korvan {

namespace {

RaizApp* raizDeVentana(const QWidget* ventana) {
    return ventana ? ventana->findChild<RaizApp*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

RaizApp::RaizApp(QObject* padre, ObjetosDeArranque objetos, EsperasMarco esperas)
    : QObject(padre), _objetos(std::move(objetos)), _esperas(esperas) {
    // One session for the whole application: the one that the holders and the push engine find
    // through the database.
    if (!_objetos.database || !_objetos.sesion || &SesionActual::de(*_objetos.database) != _objetos.sesion.get()) {
        throw ErrorArgumento(QStringLiteral("La sesión de la aplicación no es la de su base de datos."));
    }
}

RaizApp::~RaizApp() { liberar(); }

void RaizApp::liberar() {
    // The screens go first: they use the shared objects until they are destroyed.
    delete _marco.data();
    // Later objects may use earlier ones until they go: release in reverse order of creation.
    for (auto& [tipo, entrada] : _entradas) entrada.instancia.reset();
    while (!_creados.empty()) _creados.pop_back();
}

const std::shared_ptr<void>& RaizApp::_instancia(Entrada& entrada, const char* nombre) {
    if (!entrada.instancia) {
        if (entrada.creando) throw std::logic_error(std::string("Creación circular de ") + nombre);
        entrada.creando = true;
        try {
            entrada.instancia = entrada.crear();
        } catch (...) {
            entrada.creando = false;
            throw;
        }
        entrada.creando = false;
        _creados.push_back(entrada.instancia);
    }
    return entrada.instancia;
}

void* RaizApp::colocadoComo(std::type_index tipo) {
    const auto it = _entradas.find(tipo);
    if (it == _entradas.end()) return nullptr;
    return _instancia(it->second, tipo.name()).get();
}

RaizApp* RaizApp::de(const QWidget* widget) {
    if (widget) {
        if (RaizApp* raiz = raizDeVentana(widget->window())) return raiz;
    }
    RaizApp* unica = nullptr;
    for (const QWidget* ventana : QApplication::topLevelWidgets()) {
        RaizApp* raiz = raizDeVentana(ventana);
        if (!raiz) continue;
        if (unica && unica != raiz) return nullptr;
        unica = raiz;
    }
    return unica;
}

RaizApp& RaizApp::exigir(const QWidget* widget) {
    RaizApp* raiz = de(widget);
    if (!raiz) throw ErrorEstado(QStringLiteral("La pantalla no está en el marco de la aplicación."));
    return *raiz;
}

}  // namespace korvan
