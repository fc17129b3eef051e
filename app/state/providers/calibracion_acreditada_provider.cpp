/*
 * Keeps the screen-side copy of the accredited-calibration requests in step with the service.
 * Loads (optionally after a download), writes through the service and a watched queue query all
 * update the same fields, and each path ends by emitting `cambiado`. Writes go through
 * `_ejecutar`, which runs the service call synchronously, reloads, then starts the optional push
 * pass, whose completion reloads again. The hand-over mark skips `_ejecutar`, so it starts no push
 * pass.
 */
#include "providers/calibracion_acreditada_provider.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "providers/recargas_en_serie.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QPointer>

namespace korvan {

namespace {

const QString kEtiquetaCalibracion = QStringLiteral("CALIBRACION PROVIDER: ");

void avisarFalloCalibracion(const QString& que) {
    avisarFalloDeTitular(diagnostico::categoria::calibracion(), kEtiquetaCalibracion, que);
}

}  // namespace

CalibracionAcreditadaProvider::CalibracionAcreditadaProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites,
                                                             QObject* padre)
    : QObject(padre), _servicio(new CalibracionAcreditadaService(db, limites, this)), _pasadaPush(std::move(pasadaPush)) {
    cargarTrasCrear(this, kEtiquetaCalibracion);
    // The callback only emits `cambiado`; a queue change does not reload the request list.
    _colaVigilada = seguirColaDe(db, modulos::calibraciones.endpoint, _pendientes, _errores, [this] { Q_EMIT cambiado(); });
}

CalibracionAcreditadaProvider::~CalibracionAcreditadaProvider() = default;

std::optional<CalibracionAcreditadaModel> CalibracionAcreditadaProvider::porId(const QString& id) const {
    // Linear scan of the loaded list, so a request stored after the last reload is not found.
    for (const CalibracionAcreditadaModel& s : _solicitudes) {
        if (s.id() == id) return s;
    }
    return std::nullopt;
}

QCoro::Task<> CalibracionAcreditadaProvider::cargar(bool remoto) {
    // Every access after the await goes through `yo` rather than `this`.
    const Dueno<CalibracionAcreditadaProvider> yo(this);
    // `_cargas` stays raised for the whole coroutine, so overlapping loads keep `cargando` true
    // until the last one ends.
    const Guarda fin = contarCarga(this, &CalibracionAcreditadaProvider::_cargas);
    if (remoto) {
        auto descarga = descargarMarcandoConexion<CalibracionAcreditadaProvider>(
            yo, &CalibracionAcreditadaProvider::_sinConexion,
            [](CalibracionAcreditadaProvider& p) { return p._servicio->sincronizarDesdeApi(); }, &avisarFalloCalibracion,
            QStringLiteral("descarga fallida; se muestran las solicitudes locales: "));
        co_await std::move(descarga);
    }
    // Runs whatever the download did, so a failed download still ends with the stored requests
    // shown.
    yo->_recargarLocal();
}

void CalibracionAcreditadaProvider::_recargarLocal() {
    _solicitudes = _servicio->listarLocal();
    _pendientes = _servicio->pendientes();
    _errores = _servicio->errores();
    Q_EMIT cambiado();
}

QCoro::Task<CalibracionAcreditadaModel> CalibracionAcreditadaProvider::_ejecutar(
    std::function<CalibracionAcreditadaModel()> operacion) {
    // A refusal or failure goes to the caller before anything else happens.
    CalibracionAcreditadaModel resultado = operacion();
    // The reload comes before the push pass starts, so the list already holds the result when the
    // caller resumes.
    _recargarLocal();
    if (_pasadaPush) {
        // Not awaited: the pass runs in the background, and its failures go to
        // `avisarFalloCalibracion` instead of the caller.
        pasadaYRecarga<CalibracionAcreditadaProvider>(
            this, _pasadaPush,
            [](CalibracionAcreditadaProvider& p) -> QCoro::Task<> {
                p._recargarLocal();
                co_return;
            },
            &avisarFalloCalibracion, kEtiquetaCalibracion);
    }
    co_return resultado;
}

QCoro::Task<CalibracionAcreditadaModel> CalibracionAcreditadaProvider::crear(DatosSolicitudCalibracion datos) {
    // `datos` is moved into the lambda so it lives until `_ejecutar` calls it.
    return _ejecutar([this, datos = std::move(datos)] { return _servicio->crear(datos); });
}

QCoro::Task<CalibracionAcreditadaModel> CalibracionAcreditadaProvider::actualizarEquipo(CalibracionAcreditadaModel solicitud,
                                                                                        CalibracionEquipoModel equipo,
                                                                                        ActualizacionEquipoCalibracion cambio) {
    return _ejecutar([this, solicitud = std::move(solicitud), equipo = std::move(equipo), cambio = std::move(cambio)] {
        return _servicio->actualizarEquipo(solicitud, equipo, cambio);
    });
}

void CalibracionAcreditadaProvider::marcarEnLogistica(const CalibracionAcreditadaModel& solicitud,
                                                      const CalibracionEquipoModel& equipo) {
    _servicio->marcarEnLogistica(solicitud, equipo);
    _recargarLocal();
}

}  // namespace korvan
