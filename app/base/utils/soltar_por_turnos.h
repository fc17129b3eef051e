#pragma once

// Large lists released on the event loop a slice per turn instead of all at once.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace korvan {

// Releases a large list of records on the event loop, a slice per turn (about 4 ms each) instead
// of all at once. Released on the thread pool, its hundreds of thousands of small blocks go back
// to the allocator the event loop allocates from, and the loop waits for it meanwhile. Without an
// application (or a short list) the list is released at once.
template <class T>
void soltarPorTurnos(std::vector<T> valores) {
    static constexpr std::size_t kPorTrozo = 2048;
    if (valores.size() <= kPorTrozo || !QCoreApplication::instance()) return;
    auto resto = std::make_shared<std::vector<T>>(std::move(valores));
    auto* turno = new QTimer(QCoreApplication::instance());
    turno->setInterval(0);
    QObject::connect(turno, &QTimer::timeout, turno, [resto, turno] {
        QElapsedTimer reloj;
        reloj.start();
        while (!resto->empty() && reloj.elapsed() < 4) {
            const std::size_t n = std::min(resto->size(), kPorTrozo);
            resto->erase(resto->end() - static_cast<std::ptrdiff_t>(n), resto->end());
        }
        if (!resto->empty()) return;
        turno->stop();
        turno->deleteLater();
    });
    turno->start();
}

}  // namespace korvan
