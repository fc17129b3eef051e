#pragma once

#include "models/servicio_tecnico_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan {

// A service object of the server as read: the record and its "version" member as it came (null
// when absent). Whoever reads it remembers the version (SyncVersionesRepository::recordar) on
// the GUI thread before writing the copy.
struct ServicioTecnicoRecibido {
    ServicioTecnicoModel servicio;
    Json version;
};
ServicioTecnicoRecibido leerServicioTecnico(const Json& objeto);

// The one client of "servicios_tecnicos.php": the download of every service, and the create,
// update and delete that the push engine sends from the queue (screens never call it: a change
// made on the device reaches the server through the queue). It keeps nothing between calls and
// never retries. It must outlive its calls.
class ServicioTecnicoService {
public:
    explicit ServicioTecnicoService(SesionActual& sesion, LimitesApi limites = {});

    // GET: the services of the answer's "data" list in its order (elements that are not objects
    // are skipped). ApiException "La API no devolvió una lista válida de servicios técnicos."
    // (the answer as body) when "data" is not a list.
    QCoro::Task<std::vector<ServicioTecnicoRecibido>> obtenerTodos();
    // GET with "id": the first service of the list, or none.
    QCoro::Task<std::optional<ServicioTecnicoRecibido>> obtenerPorId(QString id);
    // POST of the request body; the server's copy. A 409 answer is accepted when the server's
    // copy of the id is equivalent to the record (ServicioTecnicoModel::equivalenteA): the
    // create reached the server before and its answer was lost. Otherwise, also when that read
    // fails or finds nothing, the 409 stands. ErrorArgumento without an id, before any request.
    QCoro::Task<ServicioTecnicoRecibido> crear(ServicioTecnicoModel servicio);
    // PUT of the request body with "versionBase" last when a base version is given; the server's
    // copy. ErrorArgumento without an id.
    QCoro::Task<ServicioTecnicoRecibido> actualizar(ServicioTecnicoModel servicio, std::optional<std::int64_t> versionBase);
    // DELETE with "id"; the answer is not read. ErrorArgumento without an id.
    QCoro::Task<> eliminar(QString id);

    // The record a queued request describes (no request is made).
    static ServicioTecnicoModel servicioDesdeMapaParaSync(const Json& mapa) {
        return ServicioTecnicoModel::desdeMapaParaSync(mapa);
    }

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
