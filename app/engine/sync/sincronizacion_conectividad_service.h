#pragma once

// When the push engine runs and when the periodic download runs: a pass at start, on every
// connectivity change that reports a network, every 120 s and 2 s after the last enqueue (the
// queue's send-now hook); the incremental download every 300 s and after each such change, only
// while a queue user is active. The network state is a hint only: whether the server answers is
// learned by calling it.

#include "plataforma/servicios_plataforma.h"
#include "utils/tareas.h"
#include "utils/temporizadores.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class ContextoSincronizacion;
class SyncManager;

class SincronizacionConectividadService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPeriodoEnvio{120};
    static constexpr std::chrono::seconds kPeriodoDescarga{300};

    // The incremental central download (empty: there is none).
    using DescargaPeriodica = std::function<QCoro::Task<>()>;

    // Starts nothing. `contexto` is the one of the engine's database (its send-now hook and
    // active queue user); `red` may be null (connectivity stays undetermined); `temporizadores`
    // must outlive the service.
    SincronizacionConectividadService(SyncManager& motor, ContextoSincronizacion& contexto,
                                      DescargaPeriodica descargaPeriodica, plataforma::EstadoRed* red,
                                      FuenteTemporizadores& temporizadores = temporizadoresDelSistema());
    ~SincronizacionConectividadService() override;

    // Starts once: reads the connectivity, asks for one pass and waits for it, then listens to
    // connectivity changes, starts the two periodic timers and installs the send-now hook. A
    // second call, or a call after `dispose`, does nothing.
    QCoro::Task<> iniciar();
    // Stops for good: timers, send-now hook and connectivity listening.
    QCoro::Task<> dispose();

    // True or false once read; none until then or when it cannot be read.
    std::optional<bool> conectado() const { return _conectado; }

Q_SIGNALS:
    void conectadoCambiado(std::optional<bool> conectado);

private:
    using Puntero = QPointer<SincronizacionConectividadService>;
    // Static: what crosses their awaits is the service's owner handle, checked after each.
    static QCoro::Task<> _pasoEnvio(Puntero servicio);
    static QCoro::Task<> _pasoDescarga(Puntero servicio);
    static QCoro::Task<> _alCambiarRed(Puntero servicio, bool hayRed);
    static QCoro::Task<> _iniciar(Puntero servicio);
    // Starts the push step without waiting, tied to this service.
    void _lanzarEnvio();
    void _establecerConectado(std::optional<bool> valor);
    void _instalarAvisoEncolado();
    void _retirarAvisoEncolado();

    QPointer<SyncManager> _motor;
    QPointer<ContextoSincronizacion> _contexto;
    DescargaPeriodica _descargaPeriodica;
    QPointer<plataforma::EstadoRed> _red;
    FuenteTemporizadores& _temporizadores;
    std::unique_ptr<Temporizador> _envioPeriodico;
    std::unique_ptr<Temporizador> _descargaPeriodicaTemporizador;
    QMetaObject::Connection _suscripcion;
    std::optional<bool> _conectado;
    bool _iniciado = false;
    bool _cerrado = false;
    bool _descargaEnCurso = false;
    bool _avisoInstalado = false;
};

}  // namespace korvan
