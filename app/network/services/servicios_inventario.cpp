#include "services/servicios_inventario.h"

#include "services/api/api_exception.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// The record sent when the answer's "status" is exactly "ok"; otherwise ApiException `sinOk`
// with the answer as its body.
template <class T>
T confirmado(const Json& respuesta, T registro, const char* sinOk) {
    if (!estadoOk(respuesta)) throw ApiException(QString::fromUtf8(sinOk), std::nullopt, json::texto(respuesta));
    return registro;
}

// Awaits the send and gives the record when the answer confirms it (`confirmado`).
template <class T>
QCoro::Task<T> enviarConfirmado(QCoro::Task<Json> envio, T registro, const char* sinOk) {
    const Json respuesta = co_await std::move(envio);
    co_return confirmado(respuesta, std::move(registro), sinOk);
}

ParametrosApi conId(const QString& id) { return {{QStringLiteral("id"), id}}; }

void validarBaja(const Json& respuesta, const char* accion) {
    if (!estadoOkEnMinusculas(respuesta)) {
        throw Fallo(QStringLiteral("No se pudo %1 el repuesto dado de baja: ").arg(QString::fromLatin1(accion)) +
                    mensajeORespuesta(respuesta));
    }
}

}  // namespace

// ---- balances ----

QCoro::Task<std::vector<InventarioTecnicoModel>> InventarioTecnicoService::obtenerTodos() {
    auto consulta = _cliente.listarSiHay();
    std::vector<Json> objetos = co_await std::move(consulta);
    auto lectura = ClienteModulo::leerComo(std::move(objetos), &InventarioTecnicoModel::fromApiMap);
    co_return co_await std::move(lectura);
}

QCoro::Task<std::vector<InventarioTecnicoModel>> InventarioTecnicoService::obtenerPorTecnico(QString tecnicoId) {
    if (tecnicoId.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede consultar inventario técnico sin tecnicoId."));
    auto consulta = _cliente.listarSiHay({{QStringLiteral("tecnico_id"), tecnicoId}});
    std::vector<Json> objetos = co_await std::move(consulta);
    auto lectura = ClienteModulo::leerComo(std::move(objetos), &InventarioTecnicoModel::fromApiMap);
    co_return co_await std::move(lectura);
}

QCoro::Task<InventarioTecnicoModel> InventarioTecnicoService::crear(InventarioTecnicoModel saldo) {
    if (!saldo.id || saldo.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede crear una asignación de inventario técnico sin id."));
    }
    auto envio = enviarConfirmado(_cliente.post(saldo.toApiMap()), saldo, "La API no confirmó la creación del inventario técnico.");
    co_return co_await std::move(envio);
}

QCoro::Task<InventarioTecnicoModel> InventarioTecnicoService::actualizar(InventarioTecnicoModel saldo) {
    if (!saldo.id || saldo.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede actualizar una asignación de inventario técnico sin id."));
    }
    auto envio = enviarConfirmado(_cliente.put(saldo.toApiMap()), saldo, "La API no confirmó la actualización del inventario técnico.");
    co_return co_await std::move(envio);
}

QCoro::Task<> InventarioTecnicoService::eliminar(QString id) {
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede eliminar una asignación de inventario técnico sin id."));
    auto envio = _cliente.delete_(conId(id));
    co_await std::move(envio);
}

// ---- movements ----

QCoro::Task<std::vector<MovimientoInventarioModel>> MovimientosInventarioService::obtenerTodos() {
    auto consulta = _cliente.listarSiHay();
    std::vector<Json> objetos = co_await std::move(consulta);
    auto lectura = ClienteModulo::leerComo(std::move(objetos), &MovimientoInventarioModel::fromApiMap);
    co_return co_await std::move(lectura);
}

QCoro::Task<MovimientoInventarioModel> MovimientosInventarioService::crear(MovimientoInventarioModel movimiento) {
    if (movimiento.id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede crear un movimiento de inventario sin id."));
    auto envio = enviarConfirmado(_cliente.post(movimiento.toApiMap()), movimiento, "La API no confirmó la creación del movimiento de inventario.");
    co_return co_await std::move(envio);
}

QCoro::Task<MovimientoInventarioModel> MovimientosInventarioService::actualizar(MovimientoInventarioModel movimiento) {
    if (movimiento.id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede actualizar un movimiento de inventario sin id."));
    auto envio = enviarConfirmado(_cliente.put(movimiento.toApiMap()), movimiento, "La API no confirmó la actualización del movimiento de inventario.");
    co_return co_await std::move(envio);
}

QCoro::Task<> MovimientosInventarioService::eliminar(QString id) {
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede eliminar un movimiento de inventario sin id."));
    auto envio = _cliente.delete_(conId(id));
    co_await std::move(envio);
}

// ---- write-offs ----

QCoro::Task<std::vector<Json>> RepuestoDadoDeBajaService::obtenerPorServicio(QString servicioId) {
    servicioId = servicioId.trimmed();
    if (servicioId.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del servicio no puede estar vacío."));
    auto consulta = _cliente.get({{QStringLiteral("servicioId"), servicioId}});
    Json respuesta = co_await std::move(consulta);
    validarBaja(respuesta, "consultar");
    const Json* datos = json::miembro(respuesta, "data");
    if (!datos || !datos->is_array()) {
        throw Fallo(QStringLiteral("La respuesta del servidor no contiene una lista válida de repuestos dados de baja."));
    }
    std::vector<Json> registros;
    for (Json& elemento : respuesta["data"]) {
        if (!elemento.is_object()) throw Fallo(QStringLiteral("El servidor devolvió un registro de baja con formato inválido."));
        for (const auto& [camel, snake] : {std::pair{"servicioId", "servicio_id"}, std::pair{"tecnicoId", "tecnico_id"},
                                           std::pair{"inventarioId", "inventario_id"}}) {
            if (!elemento.contains(camel) || elemento[camel].is_null()) {
                elemento[camel] = elemento.contains(snake) ? elemento[snake] : Json(nullptr);
            }
        }
        registros.push_back(std::move(elemento));
    }
    co_return registros;
}

QCoro::Task<> RepuestoDadoDeBajaService::crear(Json payload) {
    auto envio = _cliente.post(std::move(payload));
    const Json respuesta = co_await std::move(envio);
    validarBaja(respuesta, "crear");
}

QCoro::Task<> RepuestoDadoDeBajaService::actualizar(Json payload) {
    auto envio = _cliente.put(std::move(payload));
    const Json respuesta = co_await std::move(envio);
    validarBaja(respuesta, "actualizar");
}

QCoro::Task<> RepuestoDadoDeBajaService::eliminar(QString id) {
    auto envio = _cliente.delete_(conId(id));
    const Json respuesta = co_await std::move(envio);
    validarBaja(respuesta, "eliminar");
}

}  // namespace korvan
