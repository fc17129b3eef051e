#pragma once

#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>

namespace korvan::diagnostico {

// The program's logging categories, "korvan.<area>": one per layer of concern and one per
// feature. Their levels are fixed by the program (information and above are printed, debug is
// not); no environment variable changes them.
namespace categoria {
Q_DECLARE_LOGGING_CATEGORY(sync)            // queue, push engine, central download, triggers
Q_DECLARE_LOGGING_CATEGORY(db)              // local database, upgrade, repositories
Q_DECLARE_LOGGING_CATEGORY(api)             // web API client, sign-in, module services
Q_DECLARE_LOGGING_CATEGORY(ui)              // frame, menu, dashboard, shared screen parts
Q_DECLARE_LOGGING_CATEGORY(tareas)          // tasks that ended with an error nobody awaited
Q_DECLARE_LOGGING_CATEGORY(archivos)        // attachments, images, supporting files
Q_DECLARE_LOGGING_CATEGORY(clientes)        // companies, locations, contacts, catalogue
Q_DECLARE_LOGGING_CATEGORY(usuarios)        // users, profile, permissions, devices
Q_DECLARE_LOGGING_CATEGORY(notificaciones)  // in-app notifications and client e-mails
Q_DECLARE_LOGGING_CATEGORY(actualizacion)   // version check, start-up confirmation, updates
Q_DECLARE_LOGGING_CATEGORY(laboratorio)     // laboratory items, their traceability and images
Q_DECLARE_LOGGING_CATEGORY(servicios)       // technical services, their follow-up events
Q_DECLARE_LOGGING_CATEGORY(inventario)      // spare-part stock, balances, movements, write-offs
Q_DECLARE_LOGGING_CATEGORY(certificados)    // issued certificates
Q_DECLARE_LOGGING_CATEGORY(logistica)       // logistics processes: release, reception, dispatch, delivery
Q_DECLARE_LOGGING_CATEGORY(informes)        // service sheets, reports and their PDF files
Q_DECLARE_LOGGING_CATEGORY(consultas)       // online queries: histories, indicators, their cache
Q_DECLARE_LOGGING_CATEGORY(agenda)          // scheduling: the agenda, the day list, the new-service form
Q_DECLARE_LOGGING_CATEGORY(calibracion)     // requests for calibration at an accredited laboratory
Q_DECLARE_LOGGING_CATEGORY(vehiculos)       // company vehicles, their documents and expiry warnings
}  // namespace categoria

enum class Nivel { depuracion, informacion, aviso, error };

struct Campo {
    QString nombre;  // upper case, e.g. "ENDPOINT"
    QString valor;
};

// One diagnostic line of `categoria` at `nivel` on standard output: `prefijo` (the component's
// tag with its own punctuation, e.g. "COLA: " or "[KORVAN LOGIN] "), the text, then
// " | NOMBRE: valor" per field. Nothing when the category does not print that level. The line
// goes through the toolkit's logging under the category, whose message handler is this printer
// (`instalar`): every line passes through the secret masking, and output is throttled (at most
// a burst of characters per second reaches the console, the rest waits in order; nothing is
// dropped).
void escribir(const QLoggingCategory& categoria, const QString& prefijo, const QString& texto,
              std::initializer_list<Campo> campos = {}, Nivel nivel = Nivel::informacion);

// `prefijo` + `texto` + the exception's text, at the error level.
void error(const QLoggingCategory& categoria, const QString& prefijo, const QString& texto, const std::exception& e);

// Makes this printer the toolkit's message handler for the program's categories (messages of
// other categories, the toolkit's own, are masked and passed to the handler that was there) and
// fixes the categories' levels. Entry points call it once; lines written before it are printed
// directly.
void instalar();

// Text of any exception that reaches a catch-all; "error desconocido" for non-standard ones.
QString textoDeExcepcion(std::exception_ptr e);

// Prints every waiting line now (used at exit and by tests).
void vaciar();

// For tests: where the lines go (standard output when empty), the throttle window and the
// monotonic clock the throttle reads (the steady clock when empty).
void establecerSalida(std::function<void(const QString&)> salida);
void establecerLimite(qsizetype caracteresPorVentana, int ventanaMs);
void establecerReloj(std::function<std::chrono::steady_clock::time_point()> reloj);
void restablecer();

}  // namespace korvan::diagnostico
