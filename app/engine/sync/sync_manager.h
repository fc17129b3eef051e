#pragma once

// The push engine: the one component that sends the pending-operation queue to the web API.
//
// A pass reads the queue once, in send order, and takes the rows one by one:
// - a row whose stored error is a permanent conflict is skipped (deferred) until reviewed;
// - a row of no user or of another user than the active one is skipped (isolated);
// - a row whose retry wait is not over is skipped (deferred), unless the pass is forced;
// - a row that an ordering rule of its module holds back is deferred (a reception of a
//   written-off part whose write-off is still queued, a new admission item whose request is
//   still queued);
// - a row whose module has no handler yet stays queued as it is (deferred);
// - any other row is marked in flight and sent through the handler of its module. A sent row
//   is deleted if nobody changed it meanwhile; a failure is recorded on the row (attempt, error,
//   time) or, when a parent record is missing on the server, only defers it.
// The rules, handlers and diagnostics are those of the modules' descriptors
// (sync/modulos_sincronizacion.h); the pass itself names no module.
// A record skipped, deferred or failed is blocked for the rest of the pass, so a later operation
// of the same record is never sent before it.
//
// One pass runs at a time: a request during a pass schedules exactly one more, a request while
// sending is suspended is dropped (and counted in SuspensionSincronizacion::retenidas, as is a
// pass that a suspension stopped). The pass stops before its next operation when sending is
// suspended or the active queue user changes.

#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "services/api/api_client.h"
#include "sync/estado_sincronizacion.h"
#include "cola/suspension_sincronizacion.h"
#include "utils/tareas.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvan {

class ContextoSincronizacion;
class UsuarioDocumentoService;
struct ServiciosEnvio;

class SyncManager : public QObject {
    Q_OBJECT
public:
    // `contexto` is the synchronisation context of `db` (ErrorArgumento otherwise); both and
    // `documentos` must outlive the engine. Installs this engine's suspend-and-wait as the
    // context's hook (the destructor removes it). `limites`: the time limits of the engine's API
    // clients (tests shorten them).
    SyncManager(AppDatabase& db, ContextoSincronizacion& contexto, UsuarioDocumentoService& documentos,
                LimitesApi limites = {});
    ~SyncManager() override;

    // Runs one pass and completes when it ends; completes at once when a pass is running (one
    // more pass then follows it) or sending is suspended (the request is dropped). `forzar`
    // skips only the retry waits. Fails only when the pass ends by a failure outside a send
    // (reading the queue, recording an error).
    QCoro::Task<> sincronizarPendientes(bool forzar = false);
    // A pass that carries what is queued now, and completes when it ends: while a pass is
    // running (it may have read the queue before), its end is awaited first. Completes at once
    // when sending is suspended (the request is dropped, as above).
    QCoro::Task<> sincronizarLoEncolado();
    // Suspends sending and waits for the running pass, if any, to end. Sending resumes when the
    // Suspension is destroyed; that starts no pass by itself.
    QCoro::Task<Suspension> suspenderYEsperar();

    EstadoSincronizacionObservable& estado() { return _estado; }

private:
    struct DatosPasada;
    static QCoro::Task<> _pasada(QPointer<SyncManager> motor, bool forzar);
    ContextoSincronizacion& _contextoVivo() const;
    // Records a failed send on its row and blocks the record for the rest of the pass.
    void _registrarFallo(DatosPasada& pasada, const SyncPendiente& p, std::exception_ptr fallo);
    void _publicarFin(const DatosPasada& pasada, bool finalizada);
    // Ends the pass, publishes its figures and starts the pass asked for meanwhile, if any.
    void _cerrarPasada(const DatosPasada& pasada, bool finalizada, Pasada& guardia);

    AppDatabase& _db;
    QPointer<ContextoSincronizacion> _contexto;
    std::shared_ptr<ServiciosEnvio> _servicios;
    EstadoSincronizacionObservable _estado;
    bool _otraPasadaSolicitada = false;
    bool _rehabilitacionRealizada = false;
};

}  // namespace korvan
