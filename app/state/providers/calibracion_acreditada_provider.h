#pragma once

#include "models/calibracion_acreditada_model.h"
#include "services/api/api_client.h"
#include "services/calibracion_acreditada_service.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class ConsultaVigilada;

class AppDatabase;

// The requests for accredited calibration as screens see them: every stored request (the most
// recently stored first, the list replaced as a whole at each reload), whether a load runs,
// whether the last download failed, and the queued operations with their errors; the one way any
// screen creates a request, moves an instrument or marks its hand-over. Announces every change
// with `cambiado`.
class CalibracionAcreditadaProvider : public QObject {
    Q_OBJECT
public:
    // A push pass that sends what is queued when it is asked for (the push engine's
    // `sincronizarLoEncolado`); empty: writes start none.
    using PasadaPush = std::function<QCoro::Task<>()>;

    // Schedules a local load (no download) to run right after construction.
    explicit CalibracionAcreditadaProvider(AppDatabase& db, PasadaPush pasadaPush = {}, LimitesApi limites = {},
                                           QObject* padre = nullptr);
    ~CalibracionAcreditadaProvider() override;

    // Valid until the next change (`cambiado`).
    const std::vector<CalibracionAcreditadaModel>& solicitudes() const { return _solicitudes; }
    bool cargando() const { return _cargas > 0; }
    bool sinConexion() const { return _sinConexion; }
    std::int64_t pendientes() const { return _pendientes; }
    const QHash<QString, QString>& errores() const { return _errores; }
    // The first loaded request with that id.
    std::optional<CalibracionAcreditadaModel> porId(const QString& id) const;

    // Downloads first when `remoto` (a failure sets `sinConexion` and the load goes on with the
    // local requests; success clears it), then reloads. A download error never reaches the caller.
    QCoro::Task<> cargar(bool remoto = true);

    // The service's writes: a refusal or failure reaches the caller and nothing changes here;
    // otherwise the list is reloaded (it holds the result when these return), `cambiado` is
    // announced, and a push pass that carries the write runs in the background, followed by
    // another reload.
    QCoro::Task<CalibracionAcreditadaModel> crear(DatosSolicitudCalibracion datos);
    QCoro::Task<CalibracionAcreditadaModel> actualizarEquipo(CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo,
                                                             ActualizacionEquipoCalibracion cambio);
    // The hand-over mark (nothing queued): the list is reloaded and `cambiado` announced.
    void marcarEnLogistica(const CalibracionAcreditadaModel& solicitud, const CalibracionEquipoModel& equipo);

    CalibracionAcreditadaService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();

private:
    void _recargarLocal();
    QCoro::Task<CalibracionAcreditadaModel> _ejecutar(std::function<CalibracionAcreditadaModel()> operacion);

    CalibracionAcreditadaService* _servicio;
    PasadaPush _pasadaPush;
    int _cargas = 0;
    bool _sinConexion = false;
    std::int64_t _pendientes = 0;
    QHash<QString, QString> _errores;
    // Keeps `_pendientes` and `_errores` in step with the queue (`seguirColaDe`).
    std::unique_ptr<ConsultaVigilada> _colaVigilada;
    std::vector<CalibracionAcreditadaModel> _solicitudes;
};

}  // namespace korvan
