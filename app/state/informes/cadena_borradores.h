#pragma once

#include "informes/borrador_informe.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace korvan {

class AppDatabase;

// The draft writes of one service. Each takes the form's values as they were when it was asked
// for and a number in the order of asking; a write lands only if no later one has landed, so an
// older draft never overwrites a newer one. Queued writes run one after another, their JSON text
// built away from the event loop and stored on it; an immediate write (leaving the foreground,
// quitting, closing the form) is built and stored at once, since the event loop may not turn
// again, and the queued writes asked for before it are dropped. Once closed (the report was
// saved) nothing more is written. It outlives the form that feeds it.
class CadenaBorradores : public QObject, public std::enable_shared_from_this<CadenaBorradores> {
    Q_OBJECT
public:
    CadenaBorradores(AppDatabase& db, QString servicioId);

    void encolar(ValoresInforme valores);
    void escribirAhora(const ValoresInforme& valores);
    // No write after this one, not even one already waiting.
    void cerrar() { _cerrada = true; }
    bool cerrada() const { return _cerrada; }
    bool ocupada() const { return _corriendo; }
    // Until every write asked for so far has run (or been dropped).
    static QCoro::Task<> esperar(std::shared_ptr<CadenaBorradores> cadena);

signals:
    void vaciada();

private:
    static QCoro::Task<> _correr(std::shared_ptr<CadenaBorradores> cadena);

    QPointer<AppDatabase> _db;
    QString _servicioId;
    // Stores the text unless closed or a later write landed; a failure is logged.
    void _escribir(std::uint64_t numero, const QByteArray& texto);

    struct Pendiente {
        std::uint64_t numero;
        ValoresInforme valores;
    };
    std::deque<Pendiente> _pendientes;
    std::uint64_t _pedidos = 0;
    std::uint64_t _ultimaEscrita = 0;
    bool _corriendo = false;
    bool _cerrada = false;
};

}  // namespace korvan
