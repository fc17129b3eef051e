/*
 * Keeps the push engine running from three triggers: a change of network, a repeating timer and
 * each new enqueue. It also runs a periodic download while the network is not known to be down and
 * a user is signed in. Starting runs one push pass first, then subscribes to network changes, arms
 * both timers and installs the enqueue hook; dispose undoes these and sets the closed flag that
 * every step checks. Each step is a static coroutine holding a guarded pointer, so a step that
 * outlives the service stops at its next check. Failures are logged with the "CONECTIVIDAD: "
 * prefix and never escape.
 */
#include "sync/sincronizacion_conectividad_service.h"

#include "repositories/sync_pendientes_repository.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

namespace korvan {

namespace {

const QString kPrefijo = QStringLiteral("CONECTIVIDAD: ");

bool hayUsuarioActivo() { return SyncPendientesRepository::usuarioActivo().has_value(); }

}  // namespace

SincronizacionConectividadService::SincronizacionConectividadService(SyncManager& motor, DescargaPeriodica descargaPeriodica,
                                                                     plataforma::EstadoRed* red,
                                                                     FuenteTemporizadores& temporizadores)
    : _motor(&motor), _descargaPeriodica(std::move(descargaPeriodica)), _red(red), _temporizadores(temporizadores) {}

SincronizacionConectividadService::~SincronizacionConectividadService() { _retirarAvisoEncolado(); }

QCoro::Task<> SincronizacionConectividadService::iniciar() { return _iniciar(QPointer(this)); }

QCoro::Task<> SincronizacionConectividadService::_iniciar(QPointer<SincronizacionConectividadService> s) {
    // Starting twice, or after dispose, does nothing; with no network source the connected state
    // starts as unknown (nullopt).
    if (s->_iniciado || s->_cerrado) co_return;
    s->_iniciado = true;
    s->_establecerConectado(s->_red ? std::optional<bool>(s->_red->hayRed()) : std::nullopt);

    // The first pass is awaited before any trigger is installed, so no timer or hook can start a
    // pass that overlaps it; if the service was closed or destroyed meanwhile, nothing is
    // installed.
    auto primera = _pasoEnvio(s);
    co_await std::move(primera);
    if (!s || s->_cerrado) co_return;

    if (s->_red) {
        s->_suscripcion = connect(s->_red, &plataforma::EstadoRed::cambio, s, [s](bool hayRed) {
            lanzarSinEsperar(_alCambiarRed(s, hayRed), kPrefijo);
        });
    }
    s->_envioPeriodico = s->_temporizadores.crear(true, [s] { lanzarSinEsperar(_pasoEnvio(s), kPrefijo); });
    s->_envioPeriodico->iniciar(kPeriodoEnvio);
    s->_descargaPeriodicaTemporizador = s->_temporizadores.crear(true, [s] { lanzarSinEsperar(_pasoDescarga(s), kPrefijo); });
    s->_descargaPeriodicaTemporizador->iniciar(kPeriodoDescarga);
    s->_instalarAvisoEncolado();
}

QCoro::Task<> SincronizacionConectividadService::dispose() {
    _cerrado = true;
    _envioPeriodico.reset();
    _descargaPeriodicaTemporizador.reset();
    _retirarAvisoEncolado();
    disconnect(_suscripcion);
    co_return;
}

void SincronizacionConectividadService::_instalarAvisoEncolado() {
    const QPointer<SincronizacionConectividadService> s(this);
    // The hook is one static slot of the repository, so installing replaces whatever was there;
    // the guarded pointer makes a call after destruction do nothing.
    SyncPendientesRepository::alEncolar = [s] {
        if (s) lanzarSinEsperar(_pasoEnvio(s), kPrefijo);
    };
    _avisoInstalado = true;
}

void SincronizacionConectividadService::_retirarAvisoEncolado() {
    // Reached from both dispose and the destructor; the flag makes the second call a no-op.
    if (!_avisoInstalado) return;
    _avisoInstalado = false;
    SyncPendientesRepository::alEncolar = {};
}

void SincronizacionConectividadService::_establecerConectado(std::optional<bool> valor) {
    // Emits only on a real change: going from true to true is silent, while going from unknown to
    // true emits.
    if (_conectado == valor) return;
    _conectado = valor;
    Q_EMIT conectadoCambiado(valor);
}

QCoro::Task<> SincronizacionConectividadService::_pasoEnvio(QPointer<SincronizacionConectividadService> s) {
    if (!s || s->_cerrado || !s->_motor) co_return;
    try {
        auto pasada = s->_motor->sincronizarPendientes();
        co_await std::move(pasada);
    } catch (...) {
        diagnostico::escribir(kPrefijo, QStringLiteral("error de sincronización: ") +
                                            diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

QCoro::Task<> SincronizacionConectividadService::_pasoDescarga(QPointer<SincronizacionConectividadService> s) {
    // An unknown state still downloads, because nullopt == false is false; only a known
    // disconnection, a download already running, no signed-in user or no download function skips
    // it.
    if (!s || s->_cerrado || s->_descargaEnCurso || s->_conectado == false || !hayUsuarioActivo() || !s->_descargaPeriodica) {
        co_return;
    }
    s->_descargaEnCurso = true;
    try {
        // A copy: the download runs on even if the service is replaced meanwhile.
        const DescargaPeriodica ejecutar = s->_descargaPeriodica;
        auto descarga = ejecutar();
        co_await std::move(descarga);
    } catch (...) {
        diagnostico::escribir(kPrefijo, QStringLiteral("error en la descarga periódica: ") +
                                            diagnostico::textoDeExcepcion(std::current_exception()));
    }
    // The flag is cleared only if the service still exists after the await.
    if (s) s->_descargaEnCurso = false;
}

QCoro::Task<> SincronizacionConectividadService::_alCambiarRed(QPointer<SincronizacionConectividadService> s, bool hayRed) {
    if (!s) co_return;
    s->_establecerConectado(hayRed);
    // Losing the network only records it; regaining it runs a push pass and then a download, in
    // that order.
    if (!hayRed) co_return;
    auto envio = _pasoEnvio(s);
    co_await std::move(envio);
    auto descarga = _pasoDescarga(s);
    co_await std::move(descarga);
}

}  // namespace korvan
