/*
 * Reads and writes technical service records on the server through one module client: the whole
 * list, a lookup by id, and create, update and delete. Every server object becomes the record plus
 * its raw "version" through leerServicioTecnico, which the list, the lookup and the create and
 * update answers share. Create is the only call that recovers from a failure: after a 409 it looks
 * up the same id and counts the create as done when the server's copy is equivalent to the one
 * sent. A missing id is refused before any request.
 */
#include "services/servicio_tecnico_service.h"

#include "services/api/api_exception.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// Used both when the list download's "data" is not a list and when the lookup by id gets such an
// answer.
const QString kSinLista = QStringLiteral("La API no devolvió una lista válida de servicios técnicos.");

// The service object of a create or update answer; ApiException `mensaje` when "data" is not one.
ServicioTecnicoRecibido servicioDeRespuesta(const Json& respuesta, const QString& mensaje) {
    const Json* datos = json::miembro(respuesta, "data");
    // The whole answer's text goes along as the exception body, so the caller can see what
    // actually came back.
    if (!datos || !datos->is_object()) throw ApiException(mensaje, std::nullopt, json::texto(respuesta));
    return leerServicioTecnico(*datos);
}

void exigirId(const ServicioTecnicoModel& servicio, const char* mensaje) {
    // An absent optional id and an empty text both count as missing, and the throw comes before
    // any request is built.
    if (!servicio.id || servicio.id->isEmpty()) throw ErrorArgumento(QString::fromUtf8(mensaje));
}

}  // namespace

ServicioTecnicoRecibido leerServicioTecnico(const Json& objeto) {
    const Json* version = json::miembro(objeto, "version");
    // The version is kept as raw JSON rather than converted, and a missing member becomes JSON
    // null: {"id":"a","version":3} gives 3, {"id":"a"} gives null.
    return {ServicioTecnicoModel::desdeApi(objeto), version ? *version : Json(nullptr)};
}

ServicioTecnicoService::ServicioTecnicoService(SesionActual& sesion, LimitesApi limites)
    : _cliente(sesion, modulos::serviciosTecnicos, limites) {}

QCoro::Task<std::vector<ServicioTecnicoRecibido>> ServicioTecnicoService::obtenerTodos() {
    // The module client parses the list, using this file's reader and the message for an answer
    // without a list.
    auto consulta = _cliente.listarComo(kSinLista, &leerServicioTecnico);
    co_return co_await std::move(consulta);
}

QCoro::Task<std::optional<ServicioTecnicoRecibido>> ServicioTecnicoService::obtenerPorId(QString id) {
    auto consulta = _cliente.get({{QStringLiteral("id"), id}});
    const Json respuesta = co_await std::move(consulta);
    const Json* datos = json::miembro(respuesta, "data");
    // An answer without a list is an error rather than "none"; only a list without objects yields
    // none.
    if (!datos || !datos->is_array()) throw ApiException(kSinLista, std::nullopt, json::texto(respuesta));
    for (const Json& elemento : *datos) {
        // The first object wins and earlier non-objects are skipped, so [1, {"id":"a"}] gives the
        // record "a".
        if (elemento.is_object()) co_return leerServicioTecnico(elemento);
    }
    co_return std::nullopt;
}

QCoro::Task<ServicioTecnicoRecibido> ServicioTecnicoService::crear(ServicioTecnicoModel servicio) {
    exigirId(servicio, "No se puede crear un servicio técnico sin id.");
    // The 409 is stored and handled after the try block because a coroutine cannot co_await inside
    // a catch handler.
    std::optional<ApiException> conflicto;
    try {
        auto envio = _cliente.post(servicio.cuerpoPeticion());
        const Json respuesta = co_await std::move(envio);
        co_return servicioDeRespuesta(respuesta, QStringLiteral("La API no devolvió el servicio técnico creado."));
    } catch (const ApiException& e) {
        // Any other status, and any answer without a status, is rethrown unchanged.
        if (e.statusCode() != 409) throw;
        conflicto = e;
    }
    // The create may have reached the server before and lost its answer: it is done when the
    // server's copy is the service sent. Any failure of that read leaves the 409 as it was.
    std::optional<ServicioTecnicoRecibido> enServidor;
    try {
        auto lectura = obtenerPorId(*servicio.id);
        enServidor = co_await std::move(lectura);
    } catch (...) {
    }
    // On a match the server's copy is returned, with its own version, not the record that was
    // sent.
    if (enServidor && servicio.equivalenteA(enServidor->servicio)) co_return std::move(*enServidor);
    // Rethrows the stored copy of the original 409.
    throw *conflicto;
}

QCoro::Task<ServicioTecnicoRecibido> ServicioTecnicoService::actualizar(ServicioTecnicoModel servicio,
                                                                        std::optional<std::int64_t> versionBase) {
    exigirId(servicio, "No se puede actualizar un servicio técnico sin id.");
    // The base version goes into the body builder; with none, the body carries no base version.
    auto envio = _cliente.put(servicio.cuerpoPeticion(versionBase));
    const Json respuesta = co_await std::move(envio);
    co_return servicioDeRespuesta(respuesta, QStringLiteral("La API no devolvió el servicio técnico actualizado."));
}

QCoro::Task<> ServicioTecnicoService::eliminar(QString id) {
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede eliminar un servicio técnico sin id."));
    auto envio = _cliente.delete_({{QStringLiteral("id"), id}});
    // The answer is awaited only so that a failed request propagates, and its content is
    // discarded.
    co_await std::move(envio);
}

}  // namespace korvan
