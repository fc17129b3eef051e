/*
 * Builds a client's instrument. `copyWith` overwrites only the fields set in a `CambiosEquipo`,
 * and `desdeApi` reads a server record that uses snake_case keys only.
 */
#include "models/equipo_model.h"

namespace korvan {

EquipoModel EquipoModel::copyWith(const CambiosEquipo& c) const {
    EquipoModel e = *this;
    // A set field in `c` always wins, even as an empty text. For optional members the optional
    // itself is assigned, so a copy can blank a serial to "" but never make it absent.
    if (c.id) e.id = c.id;
    if (c.nombre) e.nombre = *c.nombre;
    if (c.marca) e.marca = *c.marca;
    if (c.modelo) e.modelo = *c.modelo;
    if (c.serial) e.serial = c.serial;
    if (c.serialInterno) e.serialInterno = c.serialInterno;
    if (c.capacidad) e.capacidad = c.capacidad;
    return e;
}

EquipoModel EquipoModel::desdeApi(const Json& m) {
    // `texto` turns a missing key into an empty required text, while `opcional` leaves it absent.
    const auto texto = [&m](std::string_view clave) { return json::textoFormaDe(m, clave).value_or(QString()); };
    const auto opcional = [&m](std::string_view clave) { return json::textoFormaDe(m, clave); };
    // Only snake_case keys are read, so a map such as {"empresaId": "E1"} leaves `empresaId`
    // empty.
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

}  // namespace korvan
