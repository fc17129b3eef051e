#pragma once

// The servers of what a visit produces: the handled instruments, their photos and the parts
// used, each a module client of its family with its own token. They must outlive their calls.

#include "cola/modulos_api.h"
#include "models/equipo_intervenido_model.h"
#include "models/evidencia_fotografica_model.h"
#include "services/cliente_modulo.h"
#include "services/servicio_confirmado.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// "equipo_intervenidos.php". The three map calls are what the push handler sends queued rows
// through; ApiException passes unchanged.
class EquipoIntervenidoService {
public:
    explicit EquipoIntervenidoService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::equiposIntervenidos, limites) {}

    // GET with "intervencionId": the records of the "data" list (none when it is not a list).
    QCoro::Task<std::vector<EquipoIntervenidoModel>> obtenerPorIntervencion(QString intervencionId);
    // POST / PUT of the payload as form fields (an update carries the id as "id"); the answer.
    QCoro::Task<Json> crearMapaEnApi(Json payload) { return _cliente.post(std::move(payload)); }
    QCoro::Task<Json> actualizarMapaEnApi(Json payload) { return _cliente.put(std::move(payload)); }
    // DELETE with the payload's "id" (its text form) in the query and an empty body, the answer
    // ignored: {"status": "ok", "id": id}. Without an id, ErrorArgumento "No se puede eliminar
    // un equipo intervenido sin id." and no request.
    QCoro::Task<Json> eliminarMapaEnApi(Json payload);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

// "evidencias_fotograficas.php" (the sends go through the generic handler).
class EvidenciaFotograficaService {
public:
    explicit EvidenciaFotograficaService(SesionActual& sesion, LimitesApi limites = {})
        : _cliente(sesion, modulos::evidencias, limites) {}

    // GET with "equipoIntervenidoId": the photos of the "data" list (ErrorFormato "La API no
    // devolvió una lista de evidencias." when it is not a list). Elements without "id" or
    // without a non-empty "foto" text are skipped; a "fecha" that is not an ISO-8601 date-time
    // fails the whole call ("Fecha inválida en evidencia <id>."), and so does a "foto" that is
    // not Base64. The instrument is "equipo_intervenido_id", else "equipoIntervenidoId", else the
    // one asked for; the service "intervencion_id", else "intervencionId", else empty.
    QCoro::Task<std::vector<EvidenciaFotograficaModel>> obtenerPorEquipoIntervenidoDesdeApi(QString equipoIntervenidoId);

    void dispose() { _cliente.dispose(); }

private:
    ClienteModulo _cliente;
};

// "repuestos_utilizados.php": create, update and delete confirmed by "status" "ok" (any case),
// otherwise Fallo "No se pudo <acción> el repuesto utilizado: " + the answer's message.
class RepuestoUtilizadoService : public ServicioConfirmado {
public:
    explicit RepuestoUtilizadoService(SesionActual& sesion, LimitesApi limites = {})
        : ServicioConfirmado(sesion, modulos::repuestosUtilizados, limites, QStringLiteral("el repuesto utilizado")) {}
};

}  // namespace korvan
