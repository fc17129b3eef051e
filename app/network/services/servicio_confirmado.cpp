/*
 * Sends each create, update or delete through the module client and checks every answer with one
 * shared test, so all three fail in the same way.
 */
#include "services/servicio_confirmado.h"

#include "utils/errores.h"

namespace korvan {

void ServicioConfirmado::_validar(const Json& respuesta, const char* accion) const {
    if (!estadoOkEnMinusculas(respuesta)) {
        // With `registro` "el repuesto utilizado" and a message "X", a failed create reads "No se
        // pudo crear el repuesto utilizado: X".
        throw Fallo(QStringLiteral("No se pudo ") + QString::fromLatin1(accion) + u' ' + _registro + QStringLiteral(": ") +
                    mensajeORespuesta(respuesta));
    }
}

QCoro::Task<> ServicioConfirmado::crear(Json payload) {
    auto envio = _cliente.post(std::move(payload));
    const Json respuesta = co_await std::move(envio);
    _validar(respuesta, "crear");
}

QCoro::Task<> ServicioConfirmado::actualizar(Json payload) {
    auto envio = _cliente.put(std::move(payload));
    const Json respuesta = co_await std::move(envio);
    _validar(respuesta, "actualizar");
}

QCoro::Task<> ServicioConfirmado::eliminar(QString id) {
    auto envio = _cliente.delete_({{QStringLiteral("id"), id}});
    const Json respuesta = co_await std::move(envio);
    _validar(respuesta, "eliminar");
}

}  // namespace korvan
