#pragma once

// What the document holders share: reloads that run one at a time, and the push pass a change
// starts in the background followed by a reload.

#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>

namespace korvan {

class AppDatabase;
class ConsultaVigilada;

// Reloads of one holder, one at a time: one asked for while another runs waits for it (signal
// `terminada`) and then runs, unless a reading that started after it was asked for already
// covers it. A failed reading reaches its caller; the next one asked for runs.
class RecargasEnSerie : public QObject {
    Q_OBJECT
public:
    using Lectura = std::function<QCoro::Task<>()>;

    explicit RecargasEnSerie(QObject* padre) : QObject(padre) {}

    QCoro::Task<> pedir(Lectura leer);

Q_SIGNALS:
    void terminada();

private:
    bool _leyendo = false;
    std::uint64_t _pedidas = 0;
    std::uint64_t _hechas = 0;
};

// Starts, tied to `dueno`, one push pass (`pasada`) and then the reload `recargar` gives; a
// failure of either is only handed to `avisar` (with the exception being handled) and the
// reload runs after a failed pass all the same.
template <class T>
void pasadaYRecarga(T* dueno, std::function<QCoro::Task<>()> pasada, std::function<QCoro::Task<>(T&)> recargar,
                    std::function<void(const QString& que)> avisar, QString prefijo) {
    lanzarSinEsperar(dueno, [pasada = std::move(pasada), recargar = std::move(recargar), avisar = std::move(avisar)](
                                Dueno<T> yo) -> QCoro::Task<> {
        try {
            auto envio = pasada();
            co_await yo(std::move(envio));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            // A failed send shows in the holder's count and errors after the reload.
            avisar(QStringLiteral("envío en segundo plano no completado: "));
        }
        try {
            auto recarga = recargar(yo.objeto());
            co_await yo(std::move(recarga));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            avisar(QStringLiteral("recarga tras el envío no completada: "));
        }
    }, std::move(prefijo));
}

// Schedules a local load of the holder (`cargar(false)`) to run as its own task right after
// construction, tied to the holder.
template <class T>
void cargarTrasCrear(T* dueno, QString prefijo) {
    QTimer::singleShot(0, dueno, [dueno, prefijo] {
        lanzarSinEsperar(dueno, [](Dueno<T> yo) -> QCoro::Task<> {
            auto carga = yo->cargar(false);
            co_await yo(std::move(carga));
        }, prefijo);
    });
}

// The download half of a holder's load: runs `descargar` (its service's download) and records in
// the holder's `sinConexion` whether it reached the server. A failure is only handed to `avisar`
// (with `que`), so the load goes on to show the local copy; the owner gone stops the load.
template <class T>
QCoro::Task<> descargarMarcandoConexion(Dueno<T> yo, bool T::*sinConexion, std::function<QCoro::Task<>(T&)> descargar,
                                        std::function<void(const QString& que)> avisar, QString que) {
    try {
        auto descarga = descargar(yo.objeto());
        co_await yo(std::move(descarga));
        yo.objeto().*sinConexion = false;
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        yo.objeto().*sinConexion = true;
        avisar(que);
    }
}

// Counts a running load in the holder's `cargas` and announces `cambiado` now and when the
// guard closes.
template <class T>
Guarda contarCarga(T* dueno, int T::*cargas) {
    ++(dueno->*cargas);
    Q_EMIT dueno->cambiado();
    return Guarda([yo = QPointer<T>(dueno), cargas] {
        if (!yo) return;
        --(yo.data()->*cargas);
        Q_EMIT yo->cambiado();
    });
}

// The queued operations of a holder's endpoint as its screens show them: their number and, per
// record, the error of those that carry one. Read now and again after every change of the queue
// made through the database, so what a screen's banner shows follows the queue whoever sent or
// failed the operations (a later retry of the push engine), without a reload. `alCambiar` runs
// when either changed. The holder keeps the watch; the two values are its own members.
std::unique_ptr<ConsultaVigilada> seguirColaDe(AppDatabase& db, QString endpoint, std::int64_t& pendientes,
                                               QHash<QString, QString>& errores, std::function<void()> alCambiar);

// A failure a holder shows through its state (`sinConexion`, `pendientes`, `errores`): logged as
// a warning with the exception being handled.
void avisarFalloDeTitular(const QLoggingCategory& categoria, const QString& etiqueta, const QString& que,
                          const QString& id = {});

}  // namespace korvan
