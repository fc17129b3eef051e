/*
 * Implements the one-at-a-time reload queue shared by document holders, plus two helpers. The
 * first is a watched query that mirrors one endpoint's queued operations into a holder's members;
 * the second is a warning logger for failures a holder shows through its state. `pedir` numbers
 * each request and loops until a completed reading covers that number.
 */
#include "providers/recargas_en_serie.h"

#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "repositories/modulo_documento_repository.h"
#include "utils/diagnostico.h"
#include "utils/guarda.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace korvan {

QCoro::Task<> RecargasEnSerie::pedir(Lectura leer) {
    const QPointer<RecargasEnSerie> yo(this);
    // Each request takes a ticket, and `_hechas` holds the highest ticket a finished reading
    // covered. For example, requests 2 and 3 arrive while reading 1 runs: the first to wake reads
    // with cubre = 3, and the other finds 3 ≥ 3 and returns without reading.
    const std::uint64_t pedida = ++_pedidas;
    while (yo && yo->_hechas < pedida) {
        if (yo->_leyendo) {
            auto fin = qCoro(yo.data(), &RecargasEnSerie::terminada);
            co_await std::move(fin);
            continue;
        }
        // This reading covers every reload asked for until now.
        const std::uint64_t cubre = yo->_pedidas;
        yo->_leyendo = true;
        // Clears `_leyendo` and emits `terminada` however the reading ends, including by a throw,
        // so waiters wake up.
        Guarda termina([yo] {
            if (!yo) return;
            yo->_leyendo = false;
            Q_EMIT yo->terminada();
        });
        auto lectura = leer();
        co_await std::move(lectura);
        if (!yo) throw TareaAbandonada();
        // Set only after success; a failed reading leaves `_hechas` as it was, so a waiter loops
        // and reads again.
        yo->_hechas = cubre;
    }
    if (!yo) throw TareaAbandonada();
}

std::unique_ptr<ConsultaVigilada> seguirColaDe(AppDatabase& db, QString endpoint, std::int64_t& pendientes,
                                               QHash<QString, QString>& errores, std::function<void()> alCambiar) {
    auto leer = [&db, endpoint = std::move(endpoint), &pendientes, &errores, alCambiar = std::move(alCambiar)] {
        ModuloDocumentoRepository cola(db);
        const std::int64_t n = cola.contarPendientes(endpoint);
        QHash<QString, QString> e = cola.erroresPendientes(endpoint);
        // Unchanged count and errors skip `alCambiar`, so changes to `sync_pendientes` that do not
        // touch this endpoint cause no callback.
        if (n == pendientes && e == errores) return;
        pendientes = n;
        errores = std::move(e);
        if (alCambiar) alCambiar();
    };
    return std::make_unique<ConsultaVigilada>(db, QSet<QString>{QStringLiteral("sync_pendientes")}, std::move(leer),
                                              std::function<void(std::exception_ptr)>{});
}

void avisarFalloDeTitular(const QLoggingCategory& categoria, const QString& etiqueta, const QString& que, const QString& id) {
    const QString texto = que + diagnostico::textoDeExcepcion(std::current_exception());
    // The ID field is added to the log entry only when an id is given.
    if (id.isEmpty()) {
        diagnostico::escribir(categoria, etiqueta, texto, {}, diagnostico::Nivel::aviso);
    } else {
        diagnostico::escribir(categoria, etiqueta, texto, {{QStringLiteral("ID"), id}}, diagnostico::Nivel::aviso);
    }
}

}  // namespace korvan
