#pragma once

// What the admission screens work with, and the save of a request with its items: everything of
// it that needs no widget, so that the items screen, its tests and the benchmark run the same
// steps.

#include "models/solicitud_ingreso_model.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/laboratorio/reglas_ingreso.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class BorradorIngresoEquipoRepository;
class EquipoEnServicioProvider;
class EquipoProvider;
class RaizApp;
class SolicitudIngresoProvider;

// The holders the admission screens use, all of which outlive every screen (the root object
// holds them).
struct ContextoIngreso {
    ContextoClientes clientes;
    EquipoProvider& catalogo;
    SolicitudIngresoProvider& solicitudes;
    EquipoEnServicioProvider& equipos;
    BorradorIngresoEquipoRepository& borradores;
};

// The ones the root object holds (each created at its first lookup).
ContextoIngreso contextoIngreso(RaizApp& raiz);

namespace ingreso {

// Writes the draft of every entry of the request (item n under "<request id>-n") in one
// transaction: either all of them are written or none.
void guardarBorradores(AppDatabase& db, const QString& solicitudId, const std::vector<reglas_ingreso::EntradaEquipo>& entradas);

// The save of a request with one laboratory item per entry:
//  1. writes every draft (`guardarBorradores`), so that they hold what is being saved;
//  2. holds the push engine (ErrorEstado "El servicio de sincronización no está inicializado."
//     without one) once the pass that is running has ended;
//  3. stores the request with its queued creation (an error with the holder's text, or "No fue
//     posible guardar la solicitud."), takes the stored copy from the holder's list ("No fue
//     posible recuperar la solicitud guardada localmente."), checks that it asks for as many
//     items as there are entries ("La cantidad de equipos generados no coincide con la cantidad
//     solicitada.") and adds the items one by one (an item already stored is left alone);
//  4. deletes the request's drafts and the signed-in user's header draft when it belongs to this
//     request (failures only logged).
// However it ends after the engine was held, the engine is released and then the queue's
// send-now hook, when installed, is called. Gives the number of items.
QCoro::Task<int> guardarSolicitud(ContextoIngreso contexto, SolicitudIngresoModel solicitud,
                                  std::vector<reglas_ingreso::EntradaEquipo> entradas);

// Step 4 of the save alone: the drafts of the saved request and the header draft of
// `usuarioId` (none: no header draft) when its "solicitudId" is this request's. Never fails.
void eliminarBorradoresCompletados(AppDatabase& db, const QString& solicitudId, const std::optional<QString>& usuarioId);

}  // namespace ingreso
}  // namespace korvan
