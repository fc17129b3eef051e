#pragma once

// What the document holders share: reloads that run one at a time, and the push pass a change
// starts in the background followed by a reload.

#include "utils/tareas.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>

namespace korvan {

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

}  // namespace korvan
