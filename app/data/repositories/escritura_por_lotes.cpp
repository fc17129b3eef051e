#include "repositories/escritura_por_lotes.h"

#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/errores.h"

#include <QElapsedTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace korvan {

LotesEscritura lotesProtegidos(QPointer<AppDatabase> db, const ModuloApi& modulo,
                               std::function<void(std::size_t, const QSet<QString>&)> escribir) {
    const auto conPendientes = std::make_shared<QSet<QString>>();
    LotesEscritura lotes;
    lotes.alIniciarLote = [db, modulo, conPendientes] {
        *conPendientes = SyncPendientesRepository(*db).registrosConPendientes(modulo.endpoint, modulo.entidad);
    };
    lotes.escribir = [conPendientes, escribir = std::move(escribir)](std::size_t i) { escribir(i, *conPendientes); };
    return lotes;
}

QCoro::Task<> escribirPorLotes(QPointer<QObject> dueno, QPointer<AppDatabase> db, std::size_t cantidad,
                               LotesEscritura lotes) {
    std::size_t siguiente = 0;
    while (siguiente < cantidad) {
        if (!dueno || !db) throw TareaAbandonada();
        const qint64 duracion = ContextoSincronizacion::de(*db).duracionLoteDescarga().count();
        std::exception_ptr fallo;
        QElapsedTimer reloj;
        reloj.start();
        try {
            db->transaccion([&] {
                if (lotes.alIniciarLote) lotes.alIniciarLote();
                do {
                    try {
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
        if (fallo) std::rethrow_exception(fallo);
        if (siguiente < cantidad) {
            auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turno);
        }
    }
    // The callbacks are let go before the task ends: what they hold (a download's records, which
    // their owner releases off the GUI thread) must not be freed later with this task's frame.
    lotes = {};
}

std::size_t filasDeConsulta(QPointer<AppDatabase> db, const QString& consulta) {
    if (!db) return 0;
    const std::vector<FilaSql> filas = db->consultar(QStringLiteral("SELECT count(*) AS n FROM (") + consulta + u')');
    return filas.empty() ? 0 : static_cast<std::size_t>(std::max<std::int64_t>(0, filas.front().entero(u"n").value_or(0)));
}

namespace {

// The rows of a slice: the first slice takes a few, the next ones as many as the last slice's
// pace fits in the database's batch time, never more than the table's own figure.
constexpr std::int64_t kFilasPrimerTramo = 500;
constexpr std::int64_t kFilasMinimasPorTramo = 50;

std::int64_t filasSiguienteTramo(std::int64_t filas, qint64 nanosegundos, qint64 objetivoMs, int maximo) {
    const double porMs = static_cast<double>(filas) * 1e6 / static_cast<double>(std::max<qint64>(nanosegundos, 1));
    const auto estimadas = static_cast<std::int64_t>(porMs * static_cast<double>(objetivoMs));
    return std::clamp<std::int64_t>(estimadas, std::min<std::int64_t>(kFilasMinimasPorTramo, maximo), maximo);
}

}  // namespace

namespace {

// The slicing both readers share: `leerTramo(desde, filas)` reads at most `filas` rows after
// rowid `desde` and returns how many it read and the last one's rowid.
using LectorDeTramo = std::function<std::pair<std::int64_t, std::int64_t>(std::int64_t desde, std::int64_t filas)>;

QCoro::Task<> porTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, int filasPorTramo, LectorDeTramo leerTramo) {
    std::int64_t ultimo = std::numeric_limits<std::int64_t>::min();
    std::int64_t filasDelTramo = std::min<std::int64_t>(kFilasPrimerTramo, filasPorTramo);
    while (true) {
        if (!dueno || !db) throw TareaAbandonada();
        QElapsedTimer reloj;
        reloj.start();
        const auto [leidas, ultimaLeida] = leerTramo(ultimo, filasDelTramo);
        if (leidas < filasDelTramo) co_return;
        ultimo = ultimaLeida;
        // A slice holds the loop about as long as a batch of writes does, whatever the rows cost
        // on this machine.
        filasDelTramo = filasSiguienteTramo(filasDelTramo, reloj.nsecsElapsed(),
                                            ContextoSincronizacion::de(*db).duracionLoteDescarga().count(), filasPorTramo);
        auto turno = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turno);
    }
}

}  // namespace

QCoro::Task<> leerPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString consulta,
                            std::function<void(const FilaSql&)> leer, int filasPorTramo) {
    // The select's own columns with the rowid of each row beside them.
    const QString kSelect = QStringLiteral("SELECT ");
    if (!consulta.startsWith(kSelect)) throw ErrorArgumento(QStringLiteral("Consulta de lectura por tramos no válida."));
    const QString tramo = kSelect + QStringLiteral("rowid AS rowid_tramo, ") + consulta.mid(kSelect.size()) +
                          QStringLiteral(" WHERE rowid > ? ORDER BY rowid LIMIT ?");
    return porTramos(dueno, db, filasPorTramo, [db, tramo, leer = std::move(leer)](std::int64_t desde, std::int64_t filas) {
        const std::vector<FilaSql> leidas = db->consultar(tramo, {desde, filas});
        for (const FilaSql& fila : leidas) leer(fila);
        const std::int64_t ultima = leidas.empty() ? desde : leidas.back().entero(u"rowid_tramo").value_or(desde);
        return std::pair{static_cast<std::int64_t>(leidas.size()), ultima};
    });
}

QCoro::Task<> recorrerTablaPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db, const DescripcionTabla& tabla,
                                     std::function<void(const SentenciaSqlite&)> leer, int filasPorTramo) {
    const QString tramo = QStringLiteral("SELECT rowid, ") + columnasEnOrden(tabla) + QStringLiteral(" FROM ") +
                          identificadorCitado(tabla.nombre) + QStringLiteral(" WHERE rowid > ? ORDER BY rowid LIMIT ?");
    return porTramos(dueno, db, filasPorTramo, [db, tramo, leer = std::move(leer)](std::int64_t desde, std::int64_t filas) {
        std::int64_t ultima = desde;
        const std::int64_t leidas = db->recorrer(tramo, {desde, filas}, [&](const SentenciaSqlite& fila) {
            ultima = std::get<std::int64_t>(fila.valor(0));
            leer(fila);
        });
        return std::pair{leidas, ultima};
    });
}

}  // namespace korvan
