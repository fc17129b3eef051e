/*
 * Prints the program's diagnostic lines with secrets masked and under a character budget per time
 * window. `escribir` and `error` build a line, and `emitir` either queues it directly (before
 * `instalar`) or logs it through Qt under its category, where `manejador` queues lines whose
 * category name starts with "korvan.". Every queued line goes into one mutex-guarded `Estado`.
 * Each enqueue prints as far as the window's budget allows and, past it, schedules one timer to
 * resume when the window ends. `vaciar`, `restablecer` and the state's destructor print what
 * remains regardless of the budget.
 */
#include "utils/diagnostico.h"

#include "utils/secretos.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace korvan::diagnostico {

namespace categoria {
// The third argument enables information and more severe messages by default; `filtrar` sets the
// same levels once installed.
Q_LOGGING_CATEGORY(sync, "korvan.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(db, "korvan.db", QtInfoMsg)
Q_LOGGING_CATEGORY(api, "korvan.api", QtInfoMsg)
Q_LOGGING_CATEGORY(ui, "korvan.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(tareas, "korvan.tareas", QtInfoMsg)
Q_LOGGING_CATEGORY(archivos, "korvan.archivos", QtInfoMsg)
Q_LOGGING_CATEGORY(clientes, "korvan.clientes", QtInfoMsg)
Q_LOGGING_CATEGORY(usuarios, "korvan.usuarios", QtInfoMsg)
Q_LOGGING_CATEGORY(notificaciones, "korvan.notificaciones", QtInfoMsg)
Q_LOGGING_CATEGORY(actualizacion, "korvan.actualizacion", QtInfoMsg)
Q_LOGGING_CATEGORY(laboratorio, "korvan.laboratorio", QtInfoMsg)
Q_LOGGING_CATEGORY(servicios, "korvan.servicios", QtInfoMsg)
Q_LOGGING_CATEGORY(inventario, "korvan.inventario", QtInfoMsg)
Q_LOGGING_CATEGORY(certificados, "korvan.certificados", QtInfoMsg)
Q_LOGGING_CATEGORY(logistica, "korvan.logistica", QtInfoMsg)
Q_LOGGING_CATEGORY(informes, "korvan.informes", QtInfoMsg)
Q_LOGGING_CATEGORY(consultas, "korvan.consultas", QtInfoMsg)
Q_LOGGING_CATEGORY(agenda, "korvan.agenda", QtInfoMsg)
Q_LOGGING_CATEGORY(calibracion, "korvan.calibracion", QtInfoMsg)
Q_LOGGING_CATEGORY(vehiculos, "korvan.vehiculos", QtInfoMsg)
}  // namespace categoria

namespace {

// Categories whose names begin with these seven characters are the program's; the comparison
// leaves out the terminating null.
constexpr char kPrefijoCategorias[] = "korvan.";

// Default budget: 12288 characters (each line's length plus one for its newline) per 1000 ms
// window.
constexpr qsizetype kCapacidadPorDefecto = 12 * 1024;
constexpr int kVentanaPorDefectoMs = 1000;

using Reloj = std::chrono::steady_clock;

// Shared by every thread, and read and written only under `mutex`.
struct Estado {
    std::mutex mutex;
    std::deque<QString> cola;
    std::function<void(const QString&)> salida;
    qsizetype capacidad = kCapacidadPorDefecto;
    int ventanaMs = kVentanaPorDefectoMs;
    std::function<Reloj::time_point()> reloj;
    qsizetype usadoEnVentana = 0;
    Reloj::time_point inicioVentana = Reloj::now();
    // Set while a timer to call `drenar` is pending, so a long backlog starts only one timer.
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

    // Sends the line to the test sink if one is set; otherwise writes it as UTF-8 with a newline
    // to standard output and flushes after each line.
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
    // Prints lines in order until the queue is empty or the budget stops it; `forzar` ignores the
    // budget. A line goes out while the charged count is below capacity, so one line can
    // overshoot: with 12000 of 12288 charged, a 500-character line prints and the count becomes
    // 12501.
    while (!e.cola.empty()) {
        const auto ahora = e.ahora();
        // A window that has run its full length restarts now, with nothing charged.
        if (ahora - e.inicioVentana >= std::chrono::milliseconds(e.ventanaMs)) {
            e.inicioVentana = ahora;
            e.usadoEnVentana = 0;
        }
        // Without an event loop there is nobody to print later: print at once.
        auto* app = QCoreApplication::instance();
        if (!forzar && app && e.usadoEnVentana >= e.capacidad) {
            if (!e.drenajeProgramado) {
                e.drenajeProgramado = true;
                // This is the time left in the window, e.g. 700 ms when 300 ms of 1000 have
                // passed; the timer waits at least 1 ms if this rounds down to zero.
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
    // Cleared before draining so that, if the budget stops the drain again, a new timer is
    // scheduled.
    e.drenajeProgramado = false;
    drenarBloqueado(e, false);
}

void encolar(QString linea) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    // Lines are masked as they enter the queue, so the queue holds only masked text.
    e.cola.push_back(secretos::enmascarar(linea));
    drenarBloqueado(e, false);
}

bool esDelPrograma(const char* categoria) {
    return categoria && std::strncmp(categoria, kPrefijoCategorias, sizeof kPrefijoCategorias - 1) == 0;
}

QtMsgType tipoDe(Nivel nivel) {
    switch (nivel) {
    case Nivel::depuracion: return QtDebugMsg;
    case Nivel::aviso: return QtWarningMsg;
    case Nivel::error: return QtCriticalMsg;
    case Nivel::informacion: break;
    }
    return QtInfoMsg;
}

// The handler and the category filter that were there before `instalar`; written once at
// installation, read from any thread afterwards.
std::atomic<QtMessageHandler> manejadorAnterior{nullptr};
std::atomic<bool> instalado{false};
QLoggingCategory::CategoryFilter filtroAnterior = nullptr;

// Program lines are queued whatever their type; the type only decided whether the category let
// them through.
void manejador(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensaje) {
    if (esDelPrograma(contexto.category)) {
        encolar(mensaje);
        return;
    }
    // The toolkit's own messages keep their way out, masked.
    if (QtMessageHandler anterior = manejadorAnterior.load()) anterior(tipo, contexto, secretos::enmascarar(mensaje));
}

void filtrar(QLoggingCategory* categoria) {
    // The previous filter runs first, so the fixed levels below override whatever it set for the
    // program's categories.
    if (filtroAnterior) filtroAnterior(categoria);
    if (!esDelPrograma(categoria->categoryName())) return;
    categoria->setEnabled(QtDebugMsg, false);
    for (QtMsgType tipo : {QtInfoMsg, QtWarningMsg, QtCriticalMsg}) categoria->setEnabled(tipo, true);
}

void emitir(const QLoggingCategory& categoria, Nivel nivel, QString linea) {
    const QtMsgType tipo = tipoDe(nivel);
    if (!categoria.isEnabled(tipo)) return;
    // Before `instalar`, a logged line would reach the toolkit's default handler, so it is queued
    // here instead.
    if (!instalado.load()) {
        encolar(std::move(linea));
        return;
    }
    // The logger carries only the category's name, which `manejador` uses to recognise the line;
    // `noquote` keeps the text free of added quotes.
    const QMessageLogger registro(nullptr, 0, nullptr, categoria.categoryName());
    switch (tipo) {
    case QtDebugMsg: registro.debug().noquote() << linea; break;
    case QtWarningMsg: registro.warning().noquote() << linea; break;
    case QtCriticalMsg: registro.critical().noquote() << linea; break;
    default: registro.info().noquote() << linea; break;
    }
}

}  // namespace

void escribir(const QLoggingCategory& categoria, const QString& prefijo, const QString& texto,
              std::initializer_list<Campo> campos, Nivel nivel) {
    QString linea = prefijo + texto;
    for (const Campo& c : campos) linea += QStringLiteral(" | ") + c.nombre + QStringLiteral(": ") + c.valor;
    emitir(categoria, nivel, std::move(linea));
}

void error(const QLoggingCategory& categoria, const QString& prefijo, const QString& texto, const std::exception& e) {
    emitir(categoria, Nivel::error, prefijo + texto + QString::fromUtf8(e.what()));
}

void instalar() {
    // Only the first call installs. The previous filter and handler are kept so the new ones can
    // pass work on to them.
    if (instalado.exchange(true)) return;
    filtroAnterior = QLoggingCategory::installFilter(&filtrar);
    manejadorAnterior.store(qInstallMessageHandler(&manejador));
}

QString textoDeExcepcion(std::exception_ptr e) {
    try {
        // A null pointer is not rethrown, so it falls through to the fixed text, as a non-standard
        // exception does.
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
    // The window restarts now, so the new limit is counted from zero.
    e.usadoEnVentana = 0;
    e.inicioVentana = e.ahora();
}

void establecerReloj(std::function<Reloj::time_point()> reloj) {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    e.reloj = std::move(reloj);
    // The window restarts from the new clock's present, with nothing charged.
    e.usadoEnVentana = 0;
    e.inicioVentana = e.ahora();
}

void restablecer() {
    Estado& e = estado();
    std::lock_guard bloqueo(e.mutex);
    // Waiting lines are printed first, past the budget, through the sink still set; only then is
    // the sink cleared.
    drenarBloqueado(e, true);
    e.salida = nullptr;
    e.reloj = nullptr;
    e.capacidad = kCapacidadPorDefecto;
    e.ventanaMs = kVentanaPorDefectoMs;
    e.usadoEnVentana = 0;
    e.inicioVentana = Reloj::now();
}

}  // namespace korvan::diagnostico
