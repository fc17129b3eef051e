#pragma once

// The one service of an endpoint family whose records travel as plain payloads: module calls to
// its endpoint with its token (`ClienteModulo`), the list of the answer's "data" read into
// records, one record by id, and the create, update and delete of a ready payload. A family is
// described once by a small struct `D` (see services/servicios_maestros.h):
//   D::modulo       its `ModuloApi`;
//   D::Registro     what one element of the server's answer is read into, by `D::leer(const Json&)`;
// and, for the calls it offers, the texts of their refusals:
//   D::sinLista     ApiException of `obtenerTodos` when "data" is not a list (the answer as body);
//   D::sinRegistro  ApiException of `obtenerPorId` when "data" is not an object (the answer as body);
//   D::sinId        ErrorArgumento of `eliminar` for a blank id, before any request;
//   D::sinToken     (optional) ErrorArgumento of `obtenerTodos` when the module token is blank.
// A call the description does not offer does not compile. The service must outlive its calls.

#include "services/api/api_exception.h"
#include "services/cliente_modulo.h"
#include "utils/errores.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

template <class D>
class ServicioModulo {
public:
    using Registro = typename D::Registro;

    // Over an API client of its own on `sesion`; `limites`: its time limits (tests shorten them).
    explicit ServicioModulo(SesionActual& sesion, LimitesApi limites = {}) : _cliente(sesion, D::modulo, limites) {}

    // GET: the records of the answer's "data" list in its order (elements that are not objects
    // are skipped); a long list is read off the GUI thread.
    QCoro::Task<std::vector<Registro>> obtenerTodos()
        requires requires { D::sinLista; }
    {
        if constexpr (requires { D::sinToken; }) {
            if (_cliente.token().trimmed().isEmpty()) throw ErrorArgumento(D::sinToken);
        }
        auto consulta = _cliente.listarComo(D::sinLista, &D::leer);
        co_return co_await std::move(consulta);
    }
    // GET with the query parameter "id": the record of the answer's "data" object.
    QCoro::Task<Registro> obtenerPorId(QString id)
        requires requires { D::sinRegistro; }
    {
        auto consulta = _cliente.get({{QStringLiteral("id"), id}});
        const Json respuesta = co_await std::move(consulta);
        const Json* datos = json::miembro(respuesta, "data");
        if (!datos || !datos->is_object()) throw ApiException(D::sinRegistro, std::nullopt, json::texto(respuesta));
        co_return D::leer(*datos);
    }
    // POST of a ready payload; the answer.
    QCoro::Task<Json> crear(Json payload) { return _cliente.post(std::move(payload)); }
    // PUT of a ready payload; the answer.
    QCoro::Task<Json> actualizar(Json payload) { return _cliente.put(std::move(payload)); }
    // DELETE with the query parameter "id" (trimmed) and an empty body.
    QCoro::Task<Json> eliminar(QString id)
        requires requires { D::sinId; }
    {
        const QString limpio = id.trimmed();
        if (limpio.isEmpty()) throw ErrorArgumento(D::sinId);
        auto envio = _cliente.delete_({{QStringLiteral("id"), limpio}});
        co_return co_await std::move(envio);
    }

    // The module token, read from the build settings.
    QString token() const { return _cliente.token(); }

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

}  // namespace korvan
