/*
 * Decides when the push engine and the periodic download run, and keeps the connectivity state.
 * `iniciar` awaits a first push, then wires three more triggers: network changes, two repeating
 * timers and the queue's send-now hook. Each trigger starts a static step coroutine without
 * waiting, passing a QPointer that becomes a `Yo` owner handle; the handle wraps every inner
 * await. `_cerrado`, `_descargaEnCurso` and `_conectado` are shared across the steps. The
 * constructor starts nothing, `iniciar` wires everything up, and `dispose` or the destructor takes
 * it down.
 */
#include "sync/sincronizacion_conectividad_service.h"

#include "cola/contexto_sincronizacion.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {
const QString kPrefijoConectividad = QStringLiteral("CONECTIVIDAD: ");
using Yo = Dueno<SincronizacionConectividadService>;
}  // namespace

SincronizacionConectividadService::SincronizacionConectividadService(SyncManager& motor, ContextoSincronizacion& contexto,
                                                                     DescargaPeriodica descargaPeriodica,
                                                                     plataforma::EstadoRed* red,
                                                                     FuenteTemporizadores& temporizadores)
    : _motor(&motor),
      _contexto(&contexto),
      _descargaPeriodica(std::move(descargaPeriodica)),
      _red(red),
      _temporizadores(temporizadores) {}

SincronizacionConectividadService::~SincronizacionConectividadService() { _retirarAvisoEncolado(); }

QCoro::Task<> SincronizacionConectividadService::iniciar() { return _iniciar(Puntero(this)); }

QCoro::Task<> SincronizacionConectividadService::_iniciar(Puntero servicio) {
    const Yo yo(servicio.data());
    if (yo->_iniciado || yo->_cerrado) co_return;
    yo->_iniciado = true;
    // A null `_red` leaves `_conectado` as none rather than false, so `_pasoDescarga` is not
    // blocked by a missing network source.
    yo->_establecerConectado(yo->_red ? std::optional<bool>(yo->_red->hayRed()) : std::nullopt);

    auto primera = _pasoEnvio(servicio);
    co_await yo(std::move(primera));
    // A `dispose` during the first pass stops here, before any listener or timer is installed.
    if (yo->_cerrado) co_return;

    // The lambdas capture a raw pointer. The connection uses `s` as its context object, and the
    // timers are members of `s`, so they go away with it.
    SincronizacionConectividadService* s = &yo.objeto();
    if (s->_red) {
        s->_suscripcion = connect(s->_red, &plataforma::EstadoRed::cambio, s, [s](bool hayRed) {
            lanzarSinEsperar(s, [hayRed](Yo propio) { return _alCambiarRed(Puntero(&propio.objeto()), hayRed); }, kPrefijoConectividad);
        });
    }
    s->_envioPeriodico = s->_temporizadores.crear(true, [s] { s->_lanzarEnvio(); });
    s->_envioPeriodico->iniciar(kPeriodoEnvio);
    s->_descargaPeriodicaTemporizador = s->_temporizadores.crear(true, [s] {
        lanzarSinEsperar(s, [](Yo propio) { return _pasoDescarga(Puntero(&propio.objeto())); }, kPrefijoConectividad);
    });
    s->_descargaPeriodicaTemporizador->iniciar(kPeriodoDescarga);
    s->_instalarAvisoEncolado();
}

QCoro::Task<> SincronizacionConectividadService::dispose() {
    // Set first, so a step already running or launched later returns at its own `_cerrado` check.
    _cerrado = true;
    _envioPeriodico.reset();
    _descargaPeriodicaTemporizador.reset();
    _retirarAvisoEncolado();
    disconnect(_suscripcion);
    co_return;
}

void SincronizacionConectividadService::_lanzarEnvio() {
    lanzarSinEsperar(this, [](Yo yo) { return _pasoEnvio(Puntero(&yo.objeto())); }, kPrefijoConectividad);
}

void SincronizacionConectividadService::_instalarAvisoEncolado() {
    if (!_contexto) return;
    // The hook lives in the context, which may outlive this service, so it holds a QPointer and
    // does nothing once the service is gone.
    _contexto->alEncolar = [s = QPointer(this)] {
        if (s) s->_lanzarEnvio();
    };
    _avisoInstalado = true;
}

void SincronizacionConectividadService::_retirarAvisoEncolado() {
    // The flag means only a hook this service installed is cleared, and clearing it twice does
    // nothing.
    if (!_avisoInstalado) return;
    _avisoInstalado = false;
    if (_contexto) _contexto->alEncolar = {};
}

void SincronizacionConectividadService::_establecerConectado(std::optional<bool> valor) {
    // Emits only on a real change: none to false emits, while false to false does not.
    if (_conectado == valor) return;
    _conectado = valor;
    Q_EMIT conectadoCambiado(valor);
}

QCoro::Task<> SincronizacionConectividadService::_pasoEnvio(Puntero servicio) {
    const Yo yo(servicio.data());
    if (yo->_cerrado || !yo->_motor) co_return;
    try {
        auto pasada = yo->_motor->sincronizarPendientes();
        co_await yo(std::move(pasada));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::sync(), kPrefijoConectividad, QStringLiteral("error de sincronización: ") +
                                            diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

QCoro::Task<> SincronizacionConectividadService::_pasoDescarga(Puntero servicio) {
    const Yo yo(servicio.data());
    const bool hayUsuario = yo->_contexto && yo->_contexto->usuarioActivo();
    // Only a known "no network" blocks the download; an unknown state allows it.
    // `_descargaEnCurso` keeps two downloads from overlapping.
    if (yo->_cerrado || yo->_descargaEnCurso || yo->_conectado == false || !hayUsuario || !yo->_descargaPeriodica) {
        co_return;
    }
    yo->_descargaEnCurso = true;
    try {
        // A copy: the download runs on even if the callback is replaced meanwhile.
        const DescargaPeriodica ejecutar = yo->_descargaPeriodica;
        auto descarga = ejecutar();
        co_await yo(std::move(descarga));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::sync(), kPrefijoConectividad, QStringLiteral("error en la descarga periódica: ") +
                                            diagnostico::textoDeExcepcion(std::current_exception()));
    }
    yo->_descargaEnCurso = false;
}

QCoro::Task<> SincronizacionConectividadService::_alCambiarRed(Puntero servicio, bool hayRed) {
    const Yo yo(servicio.data());
    yo->_establecerConectado(hayRed);
    // Losing the network only updates the state. Regaining it runs a push and then a download, in
    // that order.
    if (!hayRed) co_return;
    auto envio = _pasoEnvio(servicio);
    co_await yo(std::move(envio));
    auto descarga = _pasoDescarga(servicio);
    co_await yo(std::move(descarga));
}

}  // namespace korvan
