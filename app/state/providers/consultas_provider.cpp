/*
 * Runs each online query through one wrapper that raises the loading flag, clears the previous
 * error and announces `cambiado`, then awaits the service's task. On failure it stores a trimmed
 * message and logs a warning before announcing again. The service is created once in the
 * constructor and shared into each query's closure. It learns the signed-in user through a
 * callback that reads `UserProvider` at call time. Failures come back as an empty result rather
 * than an exception, except `TareaAbandonada`, which passes through.
 */
#include "providers/consultas_provider.h"

#include "providers/user_provider.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QRegularExpression>

namespace korvan {

ConsultasProvider::ConsultasProvider(AppDatabase& db, UserProvider& usuarios, LimitesApi limites, QObject* padre)
    : QObject(padre),
      _servicio(std::make_shared<ConsultasService>(
          db, SesionActual::de(db),
          [usuarios = QPointer<UserProvider>(&usuarios)]() -> std::optional<QString> {
              // The user is read on each call rather than captured at construction, so a later
              // sign-in or sign-out is seen. The QPointer gives none instead of a dangling
              // reference if the UserProvider is destroyed first.
              if (!usuarios || !usuarios->usuarioActual()) return std::nullopt;
              return usuarios->usuarioActual()->id;
          },
          limites)) {}

ConsultasProvider::~ConsultasProvider() = default;

QString ConsultasProvider::textoError(std::exception_ptr fallo) {
    QString texto = diagnostico::textoDeExcepcion(fallo);
    const qsizetype clase = texto.indexOf(QStringLiteral("ApiException"));
    // Only the first occurrence is cut: "ApiException (404): M" becomes " (404): M", which the
    // pattern below then trims to "M".
    if (clase >= 0) texto.remove(clase, QStringLiteral("ApiException").size());
    // A status in brackets before the colon; without a status only the colon is left.
    static const QRegularExpression estado(QStringLiteral("^\\s*(\\(\\d+\\))?:\\s*"));
    // The pattern is anchored at the start, so at most the one leading match goes. A message with
    // no leading colon is left whole.
    texto.remove(estado);
    return texto;
}

QCoro::Task<std::optional<ResultadoConsulta>> ConsultasProvider::_envolver(Consulta consulta) {
    const Dueno<ConsultasProvider> yo(this);
    // Set before the await, so the screens see the flag and the cleared error while the query
    // runs. A later query's start also wipes an earlier query's error text.
    _cargando = true;
    _error.reset();
    Q_EMIT cambiado();
    std::exception_ptr fallo;
    std::optional<ResultadoConsulta> resultado;
    try {
        // The task is built inside the try, so an exception thrown while starting the query is
        // recorded like one thrown while awaiting it.
        auto tarea = consulta();
        resultado = co_await yo(std::move(tarea));
    } catch (const TareaAbandonada&) {
        // Rethrown untouched so it never becomes an error text. The code after the try, which
        // touches `yo`, is then skipped.
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    yo.comprobar();
    yo->_cargando = false;
    if (fallo) {
        yo->_error = textoError(fallo);
        diagnostico::escribir(diagnostico::categoria::consultas(), QStringLiteral("CONSULTAS: "),
                              QStringLiteral("la consulta falló: ") + *yo->_error, {}, diagnostico::Nivel::aviso);
    }
    Q_EMIT yo->cambiado();
    // Empty after a failure, otherwise the service's result.
    co_return resultado;
}

// Each query runs through `_envolver`, holding its own share of the service.
QCoro::Task<std::optional<ResultadoConsulta>> ConsultasProvider::hojaVida(QString serial) {
    // The closure captures a copy of the shared pointer and the argument by value. The
    // std::function handed to `_envolver` therefore keeps both alive on its own.
    return _envolver([servicio = _servicio, serial] { return servicio->hojaVida(serial); });
}

QCoro::Task<std::optional<ResultadoConsulta>> ConsultasProvider::listadoEmpresas(FiltrosEmpresas filtros) {
    return _envolver([servicio = _servicio, filtros] { return servicio->listadoEmpresas(filtros); });
}

QCoro::Task<std::optional<ResultadoConsulta>> ConsultasProvider::indicadores(ParametrosApi parametros) {
    return _envolver([servicio = _servicio, parametros] { return servicio->indicadores(parametros); });
}

QCoro::Task<std::optional<ResultadoConsulta>> ConsultasProvider::historialEmpresa(QString empresaId) {
    return _envolver([servicio = _servicio, empresaId] { return servicio->historialEmpresa(empresaId); });
}

}  // namespace korvan
