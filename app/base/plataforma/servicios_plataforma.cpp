#include "plataforma/servicios_plataforma.h"

namespace korvan::plataforma {

namespace {
struct Registro {
    std::shared_ptr<EstadoRed> estadoRed;
    std::shared_ptr<SelectorArchivos> selectorArchivos;
    std::shared_ptr<AlmacenSeguro> almacenSeguro;
    std::shared_ptr<Impresion> impresion;
    QStringList orden;
};

Registro& registro() {
    static Registro r;
    return r;
}

template <typename T>
T& requerido(const std::shared_ptr<T>& servicio, const char* nombre) {
    if (!servicio) throw ErrorEstado(QStringLiteral("servicio de plataforma no registrado: ") + QString::fromUtf8(nombre));
    return *servicio;
}

void anotar(const QString& nombre) {
    registro().orden.removeAll(nombre);
    registro().orden.append(nombre);
}
}  // namespace

void registrarEstadoRed(std::shared_ptr<EstadoRed> servicio) {
    registro().estadoRed = std::move(servicio);
    anotar(QStringLiteral("estado_red"));
}
void registrarSelectorArchivos(std::shared_ptr<SelectorArchivos> servicio) {
    registro().selectorArchivos = std::move(servicio);
    anotar(QStringLiteral("selector_archivos"));
}
void registrarAlmacenSeguro(std::shared_ptr<AlmacenSeguro> servicio) {
    registro().almacenSeguro = std::move(servicio);
    anotar(QStringLiteral("almacen_seguro"));
}
void registrarImpresion(std::shared_ptr<Impresion> servicio) {
    registro().impresion = std::move(servicio);
    anotar(QStringLiteral("impresion"));
}

EstadoRed& estadoRed() { return requerido(registro().estadoRed, "estado de red"); }
SelectorArchivos& selectorArchivos() { return requerido(registro().selectorArchivos, "selector de archivos"); }
AlmacenSeguro& almacenSeguro() { return requerido(registro().almacenSeguro, "almacén seguro"); }
std::shared_ptr<AlmacenSeguro> almacenSeguroCompartido() {
    requerido(registro().almacenSeguro, "almacén seguro");
    return registro().almacenSeguro;
}
Impresion& impresion() { return requerido(registro().impresion, "impresión"); }

QStringList ordenDeRegistro() { return registro().orden; }

void olvidarTodo() { registro() = Registro{}; }

}  // namespace korvan::plataforma
