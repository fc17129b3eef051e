#pragma once

#include "informes/borrador_informe.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;

// The draft writes of one service. Each takes the form's values as they were when it was asked
// for and a number in the order of asking; a write lands only if no later one has landed, so an
// older draft never overwrites a newer one. The text of a draft names its photos by id; the
// bytes of each photo are kept once, apart from the text, unless the photo is already stored as
// the report's photo. Queued writes run one after another: the text built away from the event
// loop, the photos not kept yet stored one batch at a time with a turn of the event loop between
// batches, then the text, in one transaction that also lets go of the photos the text no longer
// names (so a draft found after the process ended at any moment is whole). An immediate write
// (leaving the foreground, quitting, closing the form) stores all of it at once, since the event
// loop may not turn again, and the queued writes asked for before it are dropped. Once closed
// (the report was saved) nothing more is written. It outlives the form that feeds it.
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
    struct FotoPorGuardar {
        QString id;
        QByteArray bytes;
    };

    static QCoro::Task<> _correr(std::shared_ptr<CadenaBorradores> cadena);
    // The photos of `valores` whose bytes are kept neither with the drafts nor as stored photos.
    std::vector<FotoPorGuardar> _fotosPorGuardar(const ValoresInforme& valores);
    void _guardarFoto(const FotoPorGuardar& foto);
    // Stores the text unless closed or a later write landed, and lets go of the kept photos it
    // does not name, in one transaction (with `fotos` stored first); a failure is logged.
    void _escribir(std::uint64_t numero, const QByteArray& texto, const QSet<QString>& idsFotos,
                   const std::vector<FotoPorGuardar>& fotos = {});

    QPointer<AppDatabase> _db;
    QString _servicioId;

    struct Pendiente {
        std::uint64_t numero;
        ValoresInforme valores;
    };
    std::deque<Pendiente> _pendientes;
    std::uint64_t _pedidos = 0;
    std::uint64_t _ultimaEscrita = 0;
    bool _corriendo = false;
    bool _cerrada = false;
    // What is known to be kept: the photos of the drafts' own table, read once, and the photos
    // found stored as the report's.
    bool _fotosLeidas = false;
    QSet<QString> _enBorrador;
    QSet<QString> _enEvidencias;
};

// The ids of every photo of the form's blocks.
QSet<QString> idsFotosBorrador(const ValoresInforme& valores);

}  // namespace korvan
