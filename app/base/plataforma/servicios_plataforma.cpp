/*
 * Implements the platform registry and two helpers. Each registrar call stores its service and
 * moves the service's name to the end of _orden. Every lookup goes through requerido, which throws
 * ErrorEstado naming the service when nothing is registered. borrarClave deletes a secure-storage
 * key but accepts a failed delete when a follow-up read shows the key is absent.
 */
#include "plataforma/servicios_plataforma.h"

#include <exception>

namespace korvan::plataforma {

QCoro::Task<bool> Impresion::imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, FormatoPapel) {
    return imprimirPdf(std::move(pdf), std::move(nombreTrabajo));
}

QCoro::Task<> borrarClave(std::shared_ptr<AlmacenSeguro> almacen, QString clave) {
    std::exception_ptr fallo;
    try {
        auto borrado = almacen->borrar(clave);
        co_await std::move(borrado);
        co_return;
    } catch (const ErrorAlmacenSeguro&) {
        // The exception is stored rather than handled inside the handler, because co_await cannot
        // appear in a catch block, so the checking read happens after it.
        fallo = std::current_exception();
    }
    std::optional<QString> queda;
    try {
        auto lectura = almacen->leer(clave);
        queda = co_await std::move(lectura);
    } catch (const ErrorAlmacenSeguro&) {
        // A failed read counts as the key still being there (a present, empty value), so the
        // original delete error is rethrown below.
        queda = QString();
    }
    // Only when the read returned nothing is the failed delete treated as done; otherwise the
    // stored ErrorAlmacenSeguro propagates.
    if (queda) std::rethrow_exception(fallo);
}

namespace {
template <typename T>
T& requerido(const std::shared_ptr<T>& servicio, const char* nombre) {
    if (!servicio) throw ErrorEstado(QStringLiteral("servicio de plataforma no registrado: ") + QString::fromUtf8(nombre));
    return *servicio;
}
}  // namespace

void ServiciosPlataforma::_anotar(const QString& nombre) {
    // Removing before appending keeps each name once. Registering impresion a second time moves it
    // to the end instead of adding a duplicate.
    _orden.removeAll(nombre);
    _orden.append(nombre);
}

void ServiciosPlataforma::registrarEstadoRed(std::shared_ptr<EstadoRed> servicio) {
    _estadoRed = std::move(servicio);
    _anotar(QStringLiteral("estado_red"));
}
void ServiciosPlataforma::registrarSelectorArchivos(std::shared_ptr<SelectorArchivos> servicio) {
    _selectorArchivos = std::move(servicio);
    _anotar(QStringLiteral("selector_archivos"));
}
void ServiciosPlataforma::registrarAlmacenSeguro(std::shared_ptr<AlmacenSeguro> servicio) {
    _almacenSeguro = std::move(servicio);
    _anotar(QStringLiteral("almacen_seguro"));
}
void ServiciosPlataforma::registrarImpresion(std::shared_ptr<Impresion> servicio) {
    _impresion = std::move(servicio);
    _anotar(QStringLiteral("impresion"));
}

void ServiciosPlataforma::registrarProcesos(std::shared_ptr<Procesos> servicio) {
    _procesos = std::move(servicio);
    _anotar(QStringLiteral("procesos"));
}

EstadoRed& ServiciosPlataforma::estadoRed() const { return requerido(_estadoRed, "estado de red"); }
SelectorArchivos& ServiciosPlataforma::selectorArchivos() const {
    return requerido(_selectorArchivos, "selector de archivos");
}
AlmacenSeguro& ServiciosPlataforma::almacenSeguro() const { return requerido(_almacenSeguro, "almacén seguro"); }
std::shared_ptr<AlmacenSeguro> ServiciosPlataforma::almacenSeguroCompartido() const {
    // Called only for its throw, so a missing service raises the same ErrorEstado as
    // almacenSeguro() instead of returning a null pointer.
    requerido(_almacenSeguro, "almacén seguro");
    return _almacenSeguro;
}
Impresion& ServiciosPlataforma::impresion() const { return requerido(_impresion, "impresión"); }
Procesos& ServiciosPlataforma::procesos() const { return requerido(_procesos, "procesos"); }
std::shared_ptr<Procesos> ServiciosPlataforma::procesosCompartidos() const {
    requerido(_procesos, "procesos");
    return _procesos;
}

}  // namespace korvan::plataforma
