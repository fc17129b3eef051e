#pragma once

// The two services of the tools register: the register's own ("inventario_herramientas.php":
// the list, and the create and update of a queued payload) and the tool assignments'
// ("inventario_herramienta_asignaciones.php": assign, return and transfer, sent only by the push
// engine).

#include "cola/modulos_api.h"
#include "models/inventario_herramienta_model.h"
#include "services/cliente_modulo.h"
#include "services/servicio_modulo.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace korvan {

struct HerramientasEnServidor {
    using Registro = InventarioHerramientaModel;
    static inline const ModuloApi& modulo = modulos::herramientas;
    static InventarioHerramientaModel leer(const Json& mapa) { return InventarioHerramientaModel::fromApiMap(mapa); }
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de herramientas.");
};

class InventarioHerramientaService : public ServicioModulo<HerramientasEnServidor> {
public:
    using ServicioModulo::ServicioModulo;

    // GET: the tools of the answer's "data" list (elements that are not objects skipped);
    // ApiException "La API no devolvió una lista de herramientas." when "data" is no list.
    QCoro::Task<std::vector<InventarioHerramientaModel>> obtenerDesdeApi() { return obtenerTodos(); }
    // POST / PUT of a queued payload; the decoded answer.
    QCoro::Task<Json> guardarMapaEnApi(Json mapa) { return crear(std::move(mapa)); }
    QCoro::Task<Json> actualizarMapaEnApi(Json mapa) { return actualizar(std::move(mapa)); }
    static Json mapaParaApi(const InventarioHerramientaModel& herramienta) { return herramienta.mapaParaApi(); }
};

// Form-encoded requests, keys in the order given; a date not given is the current local time
// (ISO-8601 without a zone), remarks not given go as empty text.
class InventarioHerramientaAsignacionService {
public:
    explicit InventarioHerramientaAsignacionService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::asignacionesHerramienta, limites) {}

    // POST "asignacion_id", "movimiento_id", "herramienta_id", "tecnico_usuario_id", "cantidad",
    // "fecha_asignacion", "observaciones".
    QCoro::Task<Json> asignar(QString asignacionId, QString movimientoId, QString herramientaId, QString tecnicoUsuarioId,
                              std::int64_t cantidad, std::optional<QString> fechaAsignacion, std::optional<QString> observaciones);
    // PUT "operacion" = "DEVOLVER", "movimiento_id", "asignacion_id", "cantidad", "fecha",
    // "observaciones".
    QCoro::Task<Json> devolver(QString asignacionId, QString movimientoId, std::int64_t cantidad, std::optional<QString> fecha,
                               std::optional<QString> observaciones);
    // PUT "operacion" = "TRASLADAR", "movimiento_id", "asignacion_id", "asignacion_destino_id",
    // "tecnico_destino_id", "cantidad", "fecha", "observaciones".
    QCoro::Task<Json> trasladar(QString asignacionId, QString asignacionDestinoId, QString tecnicoDestinoId,
                                QString movimientoId, std::int64_t cantidad, std::optional<QString> fecha,
                                std::optional<QString> observaciones);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
