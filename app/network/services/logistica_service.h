#pragma once

// The logistics processes: release to logistics, reception, dispatch and delivery, each stored
// locally with its queued operation for "logistica.php" in one transaction, and the refresh of
// the store from the server.

#include "models/proceso_logistica_model.h"
#include "repositories/logistica_repository.h"
#include "services/api/api_client.h"
#include "utils/adjunto.h"
#include "utils/fecha_hora.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

class AppDatabase;

// What a release is given.
struct DatosLiberacion {
    QString tipoProceso{};  // "intervenido", "calibracion_acreditada"
    QString origenTipo{};   // "equipo_en_servicio", "calibracion_equipo"
    QString origenId{};
    QString serial{};
    QString empresaNombre{};
    QString equipoDescripcion{};
    QString usuarioId{};  // the releasing user
    std::optional<QString> empresaId{};
    std::optional<QString> certificadoRef{};
    std::optional<QString> informeRef{};
    std::optional<QString> observaciones{};
    std::optional<QString> servicioId{};
    std::optional<QString> solicitudId{};
};

struct DatosEnvio {
    QString modalidad{};  // "mensajeria_directa", "transportadora"
    FechaHora fecha{};
    QString mensajero{};
    QString transportadora{};
    QString numeroGuia{};
    std::optional<Adjunto> guia{};
    std::vector<Adjunto> evidencias{};
    QString observaciones{};
};

struct DatosFinalizacion {
    FechaHora fecha{};
    QString recibidoPorCliente{};
    QString observaciones{};
    std::vector<Adjunto> evidencias{};
};

class LogisticaService : public QObject {
    Q_OBJECT
public:
    explicit LogisticaService(AppDatabase& db, LimitesApi limites = {}, QObject* padre = nullptr);
    ~LogisticaService() override;

    // Every stored process, the most recently stored first.
    std::vector<ProcesoLogisticaModel> listarLocal() { return _repositorio.listar(); }
    std::int64_t pendientes();
    QHash<QString, QString> errores();

    // The server's processes, each stored under its id unless it has none or still has a queued
    // operation; stored processes the server does not list stay. The push engine is held from the
    // request until they are stored. Errors reach the caller.
    QCoro::Task<> sincronizarDesdeApi();

    // Opens a process in "pendiente_recepcion" and queues "liberar"; the origin's open process,
    // unchanged, when it has one (nothing stored or queued). ErrorEstado when neither reference
    // is given or the serial is blank.
    ProcesoLogisticaModel liberar(const DatosLiberacion& datos);
    // The three steps. Their own checks come first, then the state the stored process is in
    // (the caller's copy when none is stored) must be the step's starting state; a refusal is
    // ErrorEstado and stores nothing.
    ProcesoLogisticaModel recibir(const ProcesoLogisticaModel& proceso, const QString& observaciones,
                                  const QString& personaRecibe);
    ProcesoLogisticaModel enviar(const ProcesoLogisticaModel& proceso, const DatosEnvio& envio);
    ProcesoLogisticaModel finalizar(const ProcesoLogisticaModel& proceso, const DatosFinalizacion& fin);

    // The action that follows a state: the first transition from it; none for "finalizado" and
    // unknown states.
    static std::optional<QString> siguienteAccion(const QString& estado);

    LogisticaRepository& repositorio() { return _repositorio; }

    static inline const QString kLiberar = QStringLiteral("liberar");

private:
    using GruposAdjuntos = std::vector<std::pair<QString, std::vector<Adjunto>>>;
    // The stored copy of the process, or the caller's when none is stored.
    ProcesoLogisticaModel _vigente(const ProcesoLogisticaModel& proceso);
    ProcesoLogisticaModel _avanzar(const ProcesoLogisticaModel& proceso, const QString& accion, Json datos,
                                   const GruposAdjuntos& archivos = {});

    AppDatabase& _db;
    LogisticaRepository _repositorio;
    ApiClient _api;
};

}  // namespace korvan
