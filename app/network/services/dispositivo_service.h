#pragma once

#include "cola/modulos_api.h"
#include "models/dispositivo_autorizado.h"
#include "services/api/api_client.h"
#include "services/modulo_api_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The register of authorised devices ("dispositivos.php", session calls). Online only: nothing
// is stored or queued. It owns its API client and must outlive its calls.
class DispositivoService {
public:
    explicit DispositivoService(SesionActual& sesion, LimitesApi limites = {}) : _api(sesion, limites), _modulo(_api) {}

    // GET; with `incluirRetirados` the query "incluir_retirados" = "1", otherwise none. The
    // objects of the answer's "data" list; an empty list when "data" is not a list.
    QCoro::Task<std::vector<DispositivoAutorizado>> listar(bool incluirRetirados);
    // POST "accion" = "retirar", "datos" = the JSON text of {"id", "motivo"}.
    QCoro::Task<> retirar(QString id, QString motivo);

private:
    ApiClient _api;
    ModuloApiService _modulo;
};

}  // namespace korvan
