#pragma once

// The service of the own-equipment register ("inventario_equipos.php"): the list, and the
// create, update and delete of a queued payload.

#include "cola/modulos_api.h"
#include "models/inventario_equipo_model.h"
#include "services/servicio_modulo.h"

#include <QString>

namespace korvan {

struct EquiposPropiosEnServidor {
    using Registro = InventarioEquipoModel;
    static inline const ModuloApi& modulo = modulos::equiposPropios;
    static InventarioEquipoModel leer(const Json& mapa) { return InventarioEquipoModel::fromApiMap(mapa); }
    static inline const QString sinLista = QStringLiteral("La API no devolvió una lista de equipos de inventario.");
    static inline const QString sinId = QStringLiteral("El ID del equipo es obligatorio.");
};

class InventarioEquipoService : public ServicioModulo<EquiposPropiosEnServidor> {
public:
    using ServicioModulo::ServicioModulo;

    // GET: the records of the answer's "data" list (elements that are not objects skipped);
    // ApiException "La API no devolvió una lista de equipos de inventario." when "data" is no list.
    QCoro::Task<std::vector<InventarioEquipoModel>> obtenerDesdeApi() { return obtenerTodos(); }
    // POST / PUT of a queued payload; the decoded answer.
    QCoro::Task<Json> guardarMapaEnApi(Json mapa) { return crear(std::move(mapa)); }
    QCoro::Task<Json> actualizarMapaEnApi(Json mapa) { return actualizar(std::move(mapa)); }
    // DELETE with the trimmed id as query "id"; a blank id fails before any request.
    QCoro::Task<Json> eliminarMapaEnApi(QString id) { return eliminar(std::move(id)); }
    static Json mapaParaApi(const InventarioEquipoModel& equipo) { return equipo.mapaParaApi(); }
};

}  // namespace korvan
