#pragma once

// The create, update and delete of a family whose every answer must carry "status" "ok" (in any
// letter case): otherwise Fallo "No se pudo <acción> <registro>: " + the answer's "message" (its
// whole text when it has none). Payloads go as they are; a delete sends "id" in the query and an
// empty body.

#include "services/cliente_modulo.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvan {

class ServicioConfirmado {
public:
    // `registro`: how the refusal names the record ("el repuesto utilizado").
    ServicioConfirmado(SesionActual& sesion, const ModuloApi& modulo, LimitesApi limites, QString registro)
        : _cliente(sesion, modulo, limites), _registro(std::move(registro)) {}

    QCoro::Task<> crear(Json payload);
    QCoro::Task<> actualizar(Json payload);
    QCoro::Task<> eliminar(QString id);

    void dispose() { _cliente.dispose(); }

protected:
    // The refusal above unless the answer's "status" is "ok".
    void _validar(const Json& respuesta, const char* accion) const;

    ClienteModulo _cliente;

private:
    QString _registro;
};

}  // namespace korvan
