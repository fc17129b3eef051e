/*
 * Lists and retires authorised devices through ModuloApiService on the devices endpoint.
 */
#include "services/dispositivo_service.h"

namespace korvan {

QCoro::Task<std::vector<DispositivoAutorizado>> DispositivoService::listar(bool incluirRetirados) {
    ParametrosApi parametros;
    if (incluirRetirados) parametros.append({QStringLiteral("incluir_retirados"), QStringLiteral("1")});
    auto consulta = _modulo.listar(modulos::dispositivos.endpoint, parametros);
    const std::vector<Json> objetos = co_await std::move(consulta);
    // Each object, in order, is converted into a DispositivoAutorizado by that type's construction
    // from Json.
    co_return std::vector<DispositivoAutorizado>(objetos.begin(), objetos.end());
}

QCoro::Task<> DispositivoService::retirar(QString id, QString motivo) {
    const Json datos{{"id", json::utf8(id)}, {"motivo", json::utf8(motivo)}};
    // "datos" is sent as a JSON text string, not as a nested object.
    auto envio = _modulo.enviarOperacion(modulos::dispositivos.endpoint,
                                         Json{{"accion", "retirar"}, {"datos", json::utf8(json::texto(datos))}});
    co_await std::move(envio);
}

}  // namespace korvan
