#pragma once

#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>

namespace korvan::diagnostico {

struct Campo {
    QString nombre;  // upper case, e.g. "ENDPOINT"
    QString valor;
};

// One diagnostic line on standard output: `prefijo` (the component's tag with its own
// punctuation, e.g. "COLA: " or "[KORVAN LOGIN] "), the text, then " | NOMBRE: valor" per field.
// Every line passes through the secret masking. Output is throttled: at most a burst of
// characters per second reaches the console and the rest waits, in order; nothing is dropped.
void escribir(const QString& prefijo, const QString& texto, std::initializer_list<Campo> campos = {});

// `prefijo` + `texto` + the exception's text.
void error(const QString& prefijo, const QString& texto, const std::exception& e);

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
