#include "utils/diagnostico.h"

#include "utils/secretos.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

namespace korvan::diagnostico {

namespace {

constexpr qsizetype kCapacidadPorDefecto = 12 * 1024;
constexpr int kVentanaPorDefectoMs = 1000;

using Reloj = std::chrono::steady_clock;

struct Estado {
    std::mutex mutex;
    std::deque<QString> cola;
    std::function<void(const QString&)> salida;
    qsizetype capacidad = kCapacidadPorDefecto;
    int ventanaMs = kVentanaPorDefectoMs;
    std::function<Reloj::time_point()> reloj;
    qsizetype usadoEnVentana = 0;
    Reloj::time_point inicioVentana = Reloj::now();
    bool drenajeProgramado = false;

    Reloj::time_point ahora() const { return reloj ? reloj() : Reloj::now(); }

    ~Estado() {
        // Lines still waiting when the process ends are printed, not lost.
        std::lock_guard bloqueo(mutex);
        while (!cola.empty()) {
            imprimir(cola.front());
            cola.pop_front();
        }
    }

    void imprimir(const QString& linea) {
        if (salida) {
            salida(linea);
            return;
        }
        const QByteArray bytes = linea.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
};

Estado& estado() {
    static Estado e;
    return e;
}

void drenar();

// Called with the mutex held.
void drenarBloqueado(Estado& e, bool forzar) {
    while (!e.cola.empty()) {
        const auto ahora = e.ahora();
        if (ahora - e.inicioVentana >= std::chrono::milliseconds(e.ventanaMs)) {
            e.inicioVentana = ahora;
            e.usadoEnVentana = 0;
        }
        // Without an event loop there is nobody to print later: print at once.
        auto* app = QCoreApplication::instance();
        if (!forzar && app && e.usadoEnVentana >= e.capacidad) {
            if (!e.drenajeProgramado) {
                e.drenajeProgramado = true;
                const auto restante = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::milliseconds(e.ventanaMs) - (ahora - e.inicioVentana));
                QTimer::singleShot(std::max<int>(1, static_cast<int>(restante.count())), app, [] { drenar(); });
            }
            return;
        }
        e.usadoEnVentana += e.cola.front().size() + 1;
        e.imprimir(e.cola.front());
        e.cola.pop_front();
    }
}

void drenar() {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.drenajeProgramado = false;
    drenarBloqueado(e, false);
}

void encolar(QString linea) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.cola.push_back(secretos::enmascarar(linea));
    drenarBloqueado(e, false);
}

}  // namespace

void escribir(const QString& prefijo, const QString& texto, std::initializer_list<Campo> campos) {
    QString linea = prefijo + texto;
    for (const Campo& c : campos) linea += QStringLiteral(" | ") + c.nombre + QStringLiteral(": ") + c.valor;
    encolar(std::move(linea));
}

void error(const QString& prefijo, const QString& texto, const std::exception& e) {
    encolar(prefijo + texto + QString::fromUtf8(e.what()));
}

QString textoDeExcepcion(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
    }
    return QStringLiteral("error desconocido");
}

void vaciar() {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    drenarBloqueado(e, true);
}

void establecerSalida(std::function<void(const QString&)> salida) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.salida = std::move(salida);
}

void establecerLimite(qsizetype caracteresPorVentana, int ventanaMs) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.capacidad = caracteresPorVentana;
    e.ventanaMs = ventanaMs;
    e.usadoEnVentana = 0;
    e.inicioVentana = e.ahora();
}

void establecerReloj(std::function<Reloj::time_point()> reloj) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.reloj = std::move(reloj);
    e.usadoEnVentana = 0;
    e.inicioVentana = e.ahora();
}

void restablecer() {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    drenarBloqueado(e, true);
    e.salida = nullptr;
    e.reloj = nullptr;
    e.capacidad = kCapacidadPorDefecto;
    e.ventanaMs = kVentanaPorDefectoMs;
    e.usadoEnVentana = 0;
    e.inicioVentana = Reloj::now();
}

}  // namespace korvan::diagnostico
