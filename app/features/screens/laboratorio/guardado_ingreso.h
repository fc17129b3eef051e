#pragma once

// What the admission screens work with, and the save of a request with its items: everything of
// it that needs no widget, so that the items screen, its tests and the benchmark run the same
// steps.

#include "models/solicitud_ingreso_model.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/laboratorio/reglas_ingreso.h"
#include "utils/errores.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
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

// The request `solicitudId` is stored with every one of its items: it was saved, and a new
// request needs another id. What a save of it would add is already there.
class SolicitudYaGuardada : public Fallo {
public:
    SolicitudYaGuardada(const QString& solicitudId, std::int64_t cantidad);
    const QString& solicitudId() const { return _solicitudId; }

private:
    QString _solicitudId;
};

// How far the request `solicitudId` is stored: none while it is not; else the count it was
// stored with, how many of its items "<id>-1" .. "<id>-<count>" are stored and how many item
// drafts of it are left. A save keeps the drafts until its last batch: a lowered count can leave
// every item stored while the save that lowered it has not brought them in line yet.
struct AvanceGuardado {
    std::int64_t cantidad = 0;
    std::int64_t guardados = 0;
    std::int64_t borradores = 0;
    bool completo() const { return guardados >= cantidad && borradores == 0; }
};
std::optional<AvanceGuardado> avanceGuardado(AppDatabase& db, const QString& solicitudId);
// Whether the request is stored with all its items and its save has ended.
bool solicitudGuardada(AppDatabase& db, const QString& solicitudId);

// Writes the draft of every entry of the request (item n under "<request id>-n"): the drafts'
// objects are made on the thread pool, then written in batches, each one transaction, with a
// turn of the event loop between them (`escribirPorLotes`, stopped when `dueno` is gone). The
// first failure is logged ("ERROR AUTOGUARDADO EQUIPO n: ...") and reaches the caller; the
// batches before it stay written (they hold what the form holds).
QCoro::Task<> escribirBorradores(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString solicitudId,
                                 std::vector<reglas_ingreso::EntradaEquipo> entradas);

// The save of a request with one laboratory item per entry:
//  0. refuses a request already stored with all its items and no item draft left
//     (SolicitudYaGuardada, after removing its header draft when left): that save is over, and
//     nothing of this one would be stored;
//     then decides, from what is stored and before anything is written (drafts included),
//     whatever else refuses it: entries other than the request's count ("La cantidad de
//     equipos generados no coincide con la cantidad solicitada."), a request the server has
//     whose form differs (`rechazoAlAgregar`: its kept data, count and stored items named), and
//     an item stored beyond the form's count that cannot be taken back ("La solicitud <C> no
//     puede quedar con n equipos: el equipo <C>.k ya fue recibido en el laboratorio" or "... ya
//     tiene datos enviados al servidor; conserva sus datos guardados: cantidad de equipos: ...");
//  1. writes every draft (`escribirBorradores`), so that they hold what is being saved; a
//     failure stops the save (nothing else is stored yet);
//  2. holds the push engine (ErrorEstado "El servicio de sincronización no está inicializado."
//     without one) once the pass that is running has ended;
//  3. in one transaction stores the request with its queued creation (an error with the
//     holder's text, or "No fue posible guardar la solicitud."; a request stored before whose
//     creation is still queued takes the header's corrections, its type and count included, see
//     `agregarSolicitudEnApi`), takes back the items stored beyond the count with everything
//     adding them wrote (`retirarEquipoNoEnviado`) and deletes the drafts beyond the count; then
//     takes the stored copy from the holder's list ("No fue posible recuperar la solicitud
//     guardada localmente.") and checks its count against the entries;
//  4. builds the items and their queued creations' payloads on the thread pool, then adds them
//     in order in batches (`escribirPorLotes` over the items' holder: each batch one
//     transaction, a turn of the event loop between batches). An item already stored takes
//     what the form now gives it (`agregarOCorregirEquipo` with `corregirEquipo`: its row and
//     queued operation follow the form, nothing when they already do), so a save cut off
//     between batches (or at an item), corrected and repeated stores what the form shows and
//     adds the missing items. The batch that adds the last item also deletes the request's
//     drafts and the signed-in user's header draft when it belongs to this request (a failure
//     there is only logged): the drafts are gone exactly when every item is stored.
// However it ends after the engine was held, the engine is released and then the queue's
// send-now hook, when installed, is called. Gives the number of items once all are stored.
// The screen that started it may close meanwhile: the save goes on with the root's holders.
QCoro::Task<int> guardarSolicitud(ContextoIngreso contexto, SolicitudIngresoModel solicitud,
                                  std::vector<reglas_ingreso::EntradaEquipo> entradas);

// The drafts of the saved request and the header draft of `usuarioId` (none: no header draft)
// when its "solicitudId" is this request's. Never fails: failures are logged.
void eliminarBorradoresCompletados(AppDatabase& db, const QString& solicitudId, const std::optional<QString>& usuarioId);

}  // namespace ingreso
}  // namespace korvan
