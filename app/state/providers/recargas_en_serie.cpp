#include "providers/recargas_en_serie.h"

#include "utils/diagnostico.h"
#include "utils/guarda.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace korvan {

QCoro::Task<> RecargasEnSerie::pedir(Lectura leer) {
    const QPointer<RecargasEnSerie> yo(this);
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
        Guarda termina([yo] {
            if (!yo) return;
            yo->_leyendo = false;
            Q_EMIT yo->terminada();
        });
        auto lectura = leer();
        co_await std::move(lectura);
        if (!yo) throw TareaAbandonada();
        yo->_hechas = cubre;
    }
    if (!yo) throw TareaAbandonada();
}

void avisarFalloDeTitular(const QLoggingCategory& categoria, const QString& etiqueta, const QString& que, const QString& id) {
    const QString texto = que + diagnostico::textoDeExcepcion(std::current_exception());
    if (id.isEmpty()) {
        diagnostico::escribir(categoria, etiqueta, texto, {}, diagnostico::Nivel::aviso);
    } else {
        diagnostico::escribir(categoria, etiqueta, texto, {{QStringLiteral("ID"), id}}, diagnostico::Nivel::aviso);
    }
}

}  // namespace korvan
