#pragma once

#include "models/proceso_logistica_model.h"
#include "providers/lista_por_filas.h"
#include "repositories/logistica_repository.h"
#include "services/api/api_client.h"
#include "services/logistica_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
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
class RecargasEnSerie;

// The logistics processes as screens see them: every stored process (the most recently stored
// first), whether a load runs, whether the last download failed, and the queued logistics
// operations with their errors; the one way any screen releases, receives, dispatches or closes
// a process. Announces every change with `cambiado`.
//
// The first load reads every stored process; every later reload reads only what was stored since
// the previous read (plus, when the store holds fewer documents than the list, which ids are
// gone), then the queue's count and errors, and rebuilds the lookups of `activoPara` and
// `porTipo`. Reloads run one at a time, and so do loads: one asked for while another runs waits
// for it and then runs.
class LogisticaProvider : public QObject {
    Q_OBJECT
public:
    // A push pass that sends what is queued when it is asked for (the push engine's
    // `sincronizarLoEncolado`); empty: writes start none.
    using PasadaPush = std::function<QCoro::Task<>()>;

    // Schedules a local load (no download) to run right after construction.
    explicit LogisticaProvider(AppDatabase& db, PasadaPush pasadaPush = {}, LimitesApi limites = {},
                               QObject* padre = nullptr);
    ~LogisticaProvider() override;

    // Valid until the next change (`cambiado`).
    const std::vector<ProcesoLogisticaModel>& procesos() const { return _lista.modelos(); }
    bool cargando() const { return _cargas > 0; }
    bool sinConexion() const { return _sinConexion; }
    std::int64_t pendientes() const { return _pendientes; }
    const QHash<QString, QString>& errores() const { return _errores; }

    // Downloads first when `remoto` (a failure sets `sinConexion` and the load goes on with the
    // local processes; success clears it), then reloads. A download error never reaches the
    // caller.
    QCoro::Task<> cargar(bool remoto = true);

    // The service's operations: a refusal or failure reaches the caller and nothing changes
    // here; otherwise the list is reloaded (it holds the result when these return), `cambiado`
    // is announced, and a push pass runs in the background, followed by another reload.
    QCoro::Task<ProcesoLogisticaModel> liberar(DatosLiberacion datos);
    QCoro::Task<ProcesoLogisticaModel> recibir(ProcesoLogisticaModel proceso, QString observaciones, QString personaRecibe);
    QCoro::Task<ProcesoLogisticaModel> enviar(ProcesoLogisticaModel proceso, DatosEnvio envio);
    QCoro::Task<ProcesoLogisticaModel> finalizar(ProcesoLogisticaModel proceso, DatosFinalizacion fin);

    // The open process of a laboratory item (origin kind "equipo_en_servicio"), first in list
    // order; from the loaded list only.
    std::optional<ProcesoLogisticaModel> activoPara(const QString& origenId) const;
    // The processes of that kind, in list order; only those in `estado` when it is not empty.
    std::vector<ProcesoLogisticaModel> porTipo(const QString& tipoProceso, const QString& estado = {}) const;

    LogisticaService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();
    // A load ended (the holder's own waits use it).
    void cargaTerminada();

private:
    QCoro::Task<> _recargarLocal();
    QCoro::Task<ProcesoLogisticaModel> _ejecutar(std::function<ProcesoLogisticaModel()> operacion);
    void _sincronizarEnSegundoPlano();
    void _aplicar(const LecturaProcesos& tramo);
    // Takes out the entries whose ids the store no longer holds.
    void _quitarAusentes();
    void _reconstruirIndices();

    AppDatabase& _db;
    LogisticaService* _servicio;
    PasadaPush _pasadaPush;

    int _cargas = 0;
    bool _cargaEnCurso = false;
    bool _sinConexion = false;
    std::int64_t _pendientes = 0;
    QHash<QString, QString> _errores;
    // Keeps `_pendientes` and `_errores` in step with the queue (`seguirColaDe`).
    std::unique_ptr<ConsultaVigilada> _colaVigilada;

    // The loaded processes, the most recently stored first; the stored ids that are not JSON
    // objects; the highest rowid read.
    ListaPorFilas<ProcesoLogisticaModel> _lista;
    QSet<QString> _noLegibles;
    std::int64_t _ultimaFila = 0;
    // Rebuilt at each reload: origin id -> open laboratory process; kind -> its processes.
    QHash<QString, ProcesoLogisticaModel> _activos;
    QHash<QString, std::vector<ProcesoLogisticaModel>> _porTipo;

    RecargasEnSerie* _recargas;
};

}  // namespace korvan
