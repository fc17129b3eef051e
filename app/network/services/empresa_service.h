#pragma once

#include "cola/endpoints.h"
#include "models/empresa_model.h"
#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class ApiException;

// A company as the server sent it, and whether its creation time came with it (without one the
// record carries the time it was read).
struct EmpresaRecibida {
    EmpresaModel empresa;
    bool conFechaCreacion = true;
};

// The companies on the server ("empresas.php", module calls with the companies token). The
// push engine sends queued companies through it and the download reads the list. The service
// must outlive its calls.
class EmpresaService {
public:
    static inline const QString kEndpoint = endpoints::empresas;

    // `limites`: the time limits of its own API client (tests shorten them).
    explicit EmpresaService(SesionActual& sesion, LimitesApi limites = {})
        : _modulo(sesion, kEndpoint, QStringLiteral("empresas"), limites) {}

    // GET: the companies of the answer's "data" list, in the server's order (elements that are
    // not objects are skipped). ApiException "La API no devolvió una lista de empresas." (the
    // answer as body) when "data" is no list; ErrorFormato for an unreadable company.
    QCoro::Task<std::vector<EmpresaModel>> obtenerEmpresasDesdeApi();
    // The same list, each company with whether the server sent its creation time.
    QCoro::Task<std::vector<EmpresaRecibida>> obtenerEmpresasRecibidasDesdeApi();
    // POST of a ready payload; the answer.
    QCoro::Task<Json> guardarMapaEnApi(Json payload);
    // PUT of a ready payload; the answer.
    QCoro::Task<Json> actualizarMapaEnApi(Json payload);
    // DELETE with the query parameter "id" (trimmed) and an empty body; ErrorArgumento for an
    // empty id, before any request.
    QCoro::Task<Json> eliminarEmpresaEnApi(QString id);
    // Whether a failed deletion says that the server has no such company, so that it is gone
    // there already: a 404 answered by the script itself (a JSON object) whose code names a
    // missing record ("empresa_no_encontrada", "not_found", ...) or whose message says that the
    // company or record does not exist. Any other 404 (a missing script, a router's page, a
    // JSON that says nothing about the record) is a failure.
    static bool diceEmpresaInexistente(const ApiException& error);

    // The request payload: "id", "nombre", "nit", "codigoCliente", "nombreComercial", "activa"
    // (boolean). The dates are never sent.
    static Json mapaParaApi(const EmpresaModel& empresa);

    void dispose() { _modulo.dispose(); }

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
