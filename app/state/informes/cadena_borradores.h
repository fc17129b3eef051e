#pragma once

#include "informes/borrador_informe.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace korvan {

class AppDatabase;

// The draft writes of one service, one after another in the order they were asked for, so that
// an older draft never lands over a newer one. Each write takes the form's values as they were
// when it was asked for; their JSON text is built away from the event loop and stored on it.
// Once closed (the report was saved) every write still waiting is dropped. It outlives the form
// that feeds it: a write asked for on closing still runs.
class CadenaBorradores : public QObject, public std::enable_shared_from_this<CadenaBorradores> {
    Q_OBJECT
public:
    CadenaBorradores(AppDatabase& db, QString servicioId);

    void encolar(ValoresInforme valores);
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
    std::deque<ValoresInforme> _pendientes;
    bool _corriendo = false;
    bool _cerrada = false;
};

}  // namespace korvan
