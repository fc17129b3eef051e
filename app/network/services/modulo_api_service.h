#pragma once

#include "services/api/api_client.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

// The session-authenticated client of the document modules' endpoints: reads with query
// parameters and posts module operations as form fields. It raises whatever the API client
// raises. The client must outlive the service.
class ModuloApiService {
public:
    explicit ModuloApiService(ApiClient& api) : _api(api) {}

    // The answer's "data" object; ApiException "Respuesta sin datos." (with the answer as its
    // body) when "data" is not an object.
    QCoro::Task<Json> obtener(QString endpoint, ParametrosApi parametros);
    // The objects of the answer's "data" list (other elements are skipped); empty when "data"
    // is not a list.
    QCoro::Task<std::vector<Json>> listar(QString endpoint, ParametrosApi parametros = {});
    // The answer's "data" object, or none when it is not an object.
    QCoro::Task<std::optional<Json>> enviarOperacion(QString endpoint, Json payload);

private:
    ApiClient& _api;
};

}  // namespace korvan
