#pragma once

// The state holder of the online queries (the instrument's life sheet, the company list and
// history, the key indicators): each runs through `ConsultasService` (server first, then the
// signed-in user's cached copy) wrapped in the loading flag and the error text the screens show.

#include "services/consultas_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class AppDatabase;
class UserProvider;

class ConsultasProvider : public QObject {
    Q_OBJECT
public:
    // Its service has its own client over the database's session; cached copies belong to the
    // user `usuarios` says is signed in.
    ConsultasProvider(AppDatabase& db, UserProvider& usuarios, LimitesApi limites = {}, QObject* padre = nullptr);
    ~ConsultasProvider() override;

    // True while a query runs through this holder. Queries are not serialised: each sets it when
    // it starts, and the first to end clears it.
    bool cargando() const { return _cargando; }
    // The text of the last failed query, none once the next one starts.
    const std::optional<QString>& error() const { return _error; }

    // Each gives its result, or none after a failure (whose text is then in `error`).
    QCoro::Task<std::optional<ResultadoConsulta>> hojaVida(QString serial);
    QCoro::Task<std::optional<ResultadoConsulta>> listadoEmpresas(FiltrosEmpresas filtros);
    QCoro::Task<std::optional<ResultadoConsulta>> indicadores(ParametrosApi parametros);
    QCoro::Task<std::optional<ResultadoConsulta>> historialEmpresa(QString empresaId);

    // The text kept as `error` for a failure: its text form without its first "ApiException" and
    // then without a leading "(<digits>):", or a leading ":" alone, with the blanks around it
    // ("ApiException (404): M" and "ApiException: M" leave "M").
    static QString textoError(std::exception_ptr fallo);

    ConsultasService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();

private:
    using Consulta = std::function<QCoro::Task<ResultadoConsulta>()>;
    QCoro::Task<std::optional<ResultadoConsulta>> _envolver(Consulta consulta);

    // Shared with the queries running, so that one outliving the holder finds its service.
    std::shared_ptr<ConsultasService> _servicio;
    bool _cargando = false;
    std::optional<QString> _error;
};

}  // namespace korvan
