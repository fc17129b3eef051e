/*
 * Writes a long list of records in time-limited batches, one transaction per batch, yielding to
 * the event loop between batches. `lotesProtegidos` builds the batch hooks so that each batch
 * first reloads the set of records with queued operations, and the writer receives that set for
 * every record.
 */
#include "repositories/escritura_por_lotes.h"

#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "sync/contexto_sincronizacion.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <memory>

namespace korvan {

LotesEscritura lotesProtegidos(QPointer<AppDatabase> db, QString endpoint, QString entidad,
                               std::function<void(std::size_t, const QSet<QString>&)> escribir) {
    // Shared by both hooks: `alIniciarLote` refills it and `escribir` reads it.
    const auto conPendientes = std::make_shared<QSet<QString>>();
    LotesEscritura lotes;
    lotes.alIniciarLote = [db, endpoint = std::move(endpoint), entidad = std::move(entidad), conPendientes] {
        *conPendientes = SyncPendientesRepository(*db).registrosConPendientes(endpoint, entidad);
    };
    lotes.escribir = [conPendientes, escribir = std::move(escribir)](std::size_t i) { escribir(i, *conPendientes); };
    return lotes;
}

QCoro::Task<> escribirPorLotes(QPointer<QObject> dueno, QPointer<AppDatabase> db, std::size_t cantidad,
                               LotesEscritura lotes) {
    std::size_t siguiente = 0;
    // `siguiente` is kept across batches, so each record is written once. A count of zero writes
    // nothing.
    while (siguiente < cantidad) {
        // Checked before every batch. A destroyed owner or database stops the work with
        // `TareaAbandonada`.
        if (!dueno || !db) throw TareaAbandonada();
        // The limit is read again for each batch, so a change in the synchronisation context
        // applies from the next batch.
        const qint64 duracion = ContextoSincronizacion::de(*db).duracionLoteDescarga().count();
        std::exception_ptr fallo;
        QElapsedTimer reloj;
        reloj.start();
        try {
            db->transaccion([&] {
                if (lotes.alIniciarLote) lotes.alIniciarLote();
                do {
                    try {
                        // A failing record is captured and the lambda returns normally.
                        // `alTerminarLote` is then skipped and `siguiente` stays on that record.
                        lotes.escribir(siguiente);
                    } catch (...) {
                        fallo = std::current_exception();
                        return;
                    }
                    ++siguiente;
                } while (siguiente < cantidad && reloj.elapsed() < duracion);
                if (lotes.alTerminarLote) lotes.alTerminarLote();
            });
        } catch (...) {
            // The record's own failure is the one to report, even when the commit failed too.
            if (!fallo) throw;
        }
        // The record's failure is raised only after the transaction call has returned.
        if (fallo) std::rethrow_exception(fallo);
        if (siguiente < cantidad) {
            // A zero-length sleep gives the event loop one turn before the next batch. It is
            // skipped after the last batch.
            auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turno);
        }
    }
}

}  // namespace korvan
