#include "raiz_app.h"

#include "clave_navegador.h"

#include <QWidget>

namespace korvan {

RaizApp::RaizApp(QObject* padre, ObjetosDeArranque objetos) : QObject(padre), _objetos(std::move(objetos)) {}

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
        if (const QWidget* ventana = widget->window()) {
            if (auto* raiz = ventana->findChild<RaizApp*>(QString(), Qt::FindDirectChildrenOnly)) return raiz;
        }
    }
    if (Navegador* navegador = claveNavegador().navegador()) {
        if (const QWidget* ventana = navegador->window()) {
            return ventana->findChild<RaizApp*>(QString(), Qt::FindDirectChildrenOnly);
        }
    }
    return nullptr;
}

}  // namespace korvan
