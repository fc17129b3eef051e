/*
 * Reruns a read callback whenever the database reports a change to a watched table, folding
 * several change signals into one queued read on the event loop; a failed read goes to the failure
 * handler, or to the diagnostics log when there is none.
 */
#include "database/consulta_vigilada.h"

#include "database/app_database.h"
#include "utils/diagnostico.h"

namespace korvan {

ConsultaVigilada::ConsultaVigilada(AppDatabase& db, QSet<QString> tablas, std::function<void()> leer,
                                   std::function<void(std::exception_ptr)> alFallar)
    : _tablas(std::move(tablas)), _leer(std::move(leer)), _alFallar(std::move(alFallar)) {
    connect(&db, &AppDatabase::tablasCambiadas, this, [this](const QSet<QString>& cambiadas) {
        if (cambiadas.intersects(_tablas)) programar();
    });
    // The first read is queued as well, so it runs only after the constructor has returned.
    programar();
}

void ConsultaVigilada::programar() {
    if (_programada) return;
    _programada = true;
    QMetaObject::invokeMethod(this, &ConsultaVigilada::leerAhora, Qt::QueuedConnection);
}

void ConsultaVigilada::leerAhora() {
    // Cleared before reading, so a change made during the read schedules another one.
    _programada = false;
    try {
        _leer();
    } catch (...) {
        if (_alFallar) {
            _alFallar(std::current_exception());
        } else {
            diagnostico::escribir(diagnostico::categoria::db(), QStringLiteral("BASE LOCAL: "),
                                  QStringLiteral("no se pudo leer una consulta vigilada: ") +
                                      diagnostico::textoDeExcepcion(std::current_exception()));
        }
    }
}

}  // namespace korvan
