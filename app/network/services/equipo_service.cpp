/*
 * Reads the server's instrument list through the module client, turning each element into an
 * EquipoModel with desdeApi.
 */
#include "services/equipo_service.h"

namespace korvan {

EquipoModel EquipoService::desdeApi(const Json& m) {
    // texto turns a missing value into an empty string, while opcional keeps it absent.
    const auto texto = [&m](std::string_view clave) { return json::textoFormaDe(m, clave).value_or(QString()); };
    const auto opcional = [&m](std::string_view clave) { return json::textoFormaDe(m, clave); };
    return {.id = opcional("id"),
            .empresaId = texto("empresa_id"),
            .ubicacionId = texto("ubicacion_id"),
            .codigoInterno = texto("codigo_interno"),
            .codigoCliente = opcional("codigo_cliente"),
            .serial = opcional("serial"),
            .serialInterno = opcional("serial_interno"),
            .activoFijo = opcional("activo_fijo"),
            .nombre = texto("nombre"),
            .tipo = texto("tipo"),
            .marca = texto("marca"),
            .modelo = texto("modelo"),
            .fabricante = opcional("fabricante"),
            .rango = opcional("rango"),
            .resolucion = opcional("resolucion"),
            .capacidad = opcional("capacidad"),
            .estado = opcional("estado").value_or(QStringLiteral("Activo")),
            .observaciones = opcional("observaciones")};
}

QCoro::Task<std::vector<EquipoModel>> EquipoService::obtenerTodos() {
    // This message is raised when the answer's "data" is not a list.
    return _modulo.listarComo(QStringLiteral("La API no devolvió una lista de equipos."), &EquipoService::desdeApi);
}

}  // namespace korvan
