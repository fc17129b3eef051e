/*
 * Implements the template shared by the balance and movement services, the two concrete inventory
 * services, and the write-off lookup. The template lists records in two awaited steps, listarSiHay
 * and then ClienteModulo::leerComo with T::fromApiMap. Creates and updates go through one private
 * routine, and a flag selects the HTTP method and the refusal texts. Each concrete class supplies
 * its module and five texts in its constructor. The template is instantiated here only for the two
 * inventory models. The write-off lookup checks the answer, then fills camelCase keys from
 * snake_case ones.
 */
#include "services/servicios_inventario.h"

#include "services/api/api_exception.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// Builds the single "id" query that deletions send.
ParametrosApi conId(const QString& id) { return {{QStringLiteral("id"), id}}; }

bool sinId(const QString& id) { return id.isEmpty(); }
// These overloads let _enviar accept either kind of id T may have; an absent optional and an empty
// text both count as missing.
bool sinId(const std::optional<QString>& id) { return !id || id->isEmpty(); }

}  // namespace

// ---- balances and movements ----

template <class T>
QCoro::Task<std::vector<T>> ServicioRegistrosConfirmados<T>::_listar(ParametrosApi query) {
    auto consulta = _cliente.listarSiHay(std::move(query));
    std::vector<Json> objetos = co_await std::move(consulta);
    auto lectura = ClienteModulo::leerComo(std::move(objetos), &T::fromApiMap);
    co_return co_await std::move(lectura);
}

template <class T>
QCoro::Task<T> ServicioRegistrosConfirmados<T>::_enviar(bool crear, T registro) {
    // The id is checked before any request, and the flag selects which refusal text is used.
    if (sinId(registro.id)) throw ErrorArgumento(QString::fromUtf8(crear ? _textos.crearSinId : _textos.actualizarSinId));
    // Create and update send the same toApiMap body; only the method differs.
    auto envio = crear ? _cliente.post(registro.toApiMap()) : _cliente.put(registro.toApiMap());
    const Json respuesta = co_await std::move(envio);
    // An answer that estadoOk rejects becomes an ApiException with no status code and the answer's
    // text as its body.
    if (!estadoOk(respuesta)) {
        throw ApiException(QString::fromUtf8(crear ? _textos.crearSinConfirmar : _textos.actualizarSinConfirmar), std::nullopt,
                           json::texto(respuesta));
    }
    // The record is returned as sent; nothing in the answer beyond the confirmation is read.
    co_return registro;
}

template <class T>
QCoro::Task<> ServicioRegistrosConfirmados<T>::eliminar(QString id) {
    if (id.isEmpty()) throw ErrorArgumento(QString::fromUtf8(_textos.eliminarSinId));
    auto envio = _cliente.delete_(conId(id));
    co_await std::move(envio);
}

// The template's members are defined in this file, so without these explicit instantiations other
// files using the two services would fail to link.
template class ServicioRegistrosConfirmados<InventarioTecnicoModel>;
template class ServicioRegistrosConfirmados<MovimientoInventarioModel>;

// The designated initializers fill Textos in declaration order, and all five texts are given.
InventarioTecnicoService::InventarioTecnicoService(SesionActual& sesion, LimitesApi limites)
    : ServicioRegistrosConfirmados(sesion, modulos::inventariosTecnicos, limites,
                                   {.crearSinId = "No se puede crear una asignación de inventario técnico sin id.",
                                    .actualizarSinId = "No se puede actualizar una asignación de inventario técnico sin id.",
                                    .eliminarSinId = "No se puede eliminar una asignación de inventario técnico sin id.",
                                    .crearSinConfirmar = "La API no confirmó la creación del inventario técnico.",
                                    .actualizarSinConfirmar = "La API no confirmó la actualización del inventario técnico."}) {}

QCoro::Task<std::vector<InventarioTecnicoModel>> InventarioTecnicoService::obtenerPorTecnico(QString tecnicoId) {
    // Unlike the write-off lookup, the id is not trimmed here, so an id made only of spaces is
    // sent.
    if (tecnicoId.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede consultar inventario técnico sin tecnicoId."));
    // Reuses the template's list path with a "tecnico_id" filter in the query.
    auto lista = _listar({{QStringLiteral("tecnico_id"), tecnicoId}});
    co_return co_await std::move(lista);
}

MovimientosInventarioService::MovimientosInventarioService(SesionActual& sesion, LimitesApi limites)
    : ServicioRegistrosConfirmados(sesion, modulos::movimientosInventario, limites,
                                   {.crearSinId = "No se puede crear un movimiento de inventario sin id.",
                                    .actualizarSinId = "No se puede actualizar un movimiento de inventario sin id.",
                                    .eliminarSinId = "No se puede eliminar un movimiento de inventario sin id.",
                                    .crearSinConfirmar = "La API no confirmó la creación del movimiento de inventario.",
                                    .actualizarSinConfirmar = "La API no confirmó la actualización del movimiento de inventario."}) {}

// ---- write-offs ----

QCoro::Task<std::vector<Json>> RepuestoDadoDeBajaService::obtenerPorServicio(QString servicioId) {
    // Trimming comes first, so "  " is refused and " 12 " is sent as "12".
    servicioId = servicioId.trimmed();
    if (servicioId.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del servicio no puede estar vacío."));
    auto consulta = _cliente.get({{QStringLiteral("servicioId"), servicioId}});
    Json respuesta = co_await std::move(consulta);
    // The base class checks the answer first, with "consultar" as the action named in its failure.
    _validar(respuesta, "consultar");
    const Json* datos = json::miembro(respuesta, "data");
    // A missing or non-list "data" is a Fallo here, not an ApiException.
    if (!datos || !datos->is_array()) {
        throw Fallo(QStringLiteral("La respuesta del servidor no contiene una lista válida de repuestos dados de baja."));
    }
    std::vector<Json> registros;
    // The loop runs over the mutable response rather than the const pointer, so each element can
    // be edited in place and then moved out.
    for (Json& elemento : respuesta["data"]) {
        // One non-object element fails the whole call, where the other lists here skip such
        // elements.
        if (!elemento.is_object()) throw Fallo(QStringLiteral("El servidor devolvió un registro de baja con formato inválido."));
        for (const auto& [camel, snake] : {std::pair{"servicioId", "servicio_id"}, std::pair{"tecnicoId", "tecnico_id"},
                                           std::pair{"inventarioId", "inventario_id"}}) {
            // A non-null camelCase value is kept. Otherwise the snake_case value is copied, or
            // null when that key is absent too: {"servicio_id":"7"} gains "servicioId":"7".
            if (!elemento.contains(camel) || elemento[camel].is_null()) {
                elemento[camel] = elemento.contains(snake) ? elemento[snake] : Json(nullptr);
            }
        }
        // Moving out of the response is possible because the response is not used again.
        registros.push_back(std::move(elemento));
    }
    co_return registros;
}

}  // namespace korvan
