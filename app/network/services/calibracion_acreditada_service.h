#pragma once

// Requests for calibration at an external accredited laboratory: creation, the stage moves of
// each instrument (with the data and files each stage requires), the hand-over mark, and the
// refresh of the store from the server. Every change the server must learn is stored locally
// with its queued operation for "calibraciones_acreditadas.php" in one transaction.

#include "certificados/valores_certificado.h"
#include "models/calibracion_acreditada_model.h"
#include "repositories/modulo_documento_repository.h"
#include "services/api/api_client.h"
#include "utils/adjunto.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvan {

class AppDatabase;

// The stages of an instrument's accredited calibration, key and label, in their order.
const QList<QPair<QString, QString>>& etiquetasEtapaCalibracion();

// The stage graph: modality -> current stage -> the next stages, in order.
struct TransicionCalibracion {
    QString modalidad;
    QString etapa;
    QStringList siguientes;
};
const std::vector<TransicionCalibracion>& transicionesCalibracion();

// What a request is created with. The instruments carry the keys "equipo", "marca", "modelo",
// "serial", "magnitud", "detalle_tipo" and "equipo_id", stored as given.
struct DatosSolicitudCalibracion {
    QString empresaId{};
    QString empresaNombre{};
    QString nit{};
    std::optional<QString> ubicacionId{};
    std::optional<QString> sede{};
    QString laboratorio{};
    QString laboratorioInfo{};
    QString observaciones{};
    QString modalidad{};
    std::vector<MapaTextos> equipos{};
    QString usuarioId{};
};

// Files added at a stage, by category, in the order the categories were added.
using AdjuntosPorCategoria = std::vector<std::pair<QString, std::vector<Adjunto>>>;

// A stage move (or, to the same stage, a record of data and files) of one instrument.
struct ActualizacionEquipoCalibracion {
    QString etapa{};
    Json campos = Json::object();  // the values given now, by key
    AdjuntosPorCategoria archivos{};
    std::optional<QString> magnitud{};
    std::optional<QString> detalleTipo{};
};

class CalibracionAcreditadaService : public QObject {
    Q_OBJECT
public:
    explicit CalibracionAcreditadaService(AppDatabase& db, LimitesApi limites = {}, QObject* padre = nullptr);
    ~CalibracionAcreditadaService() override;

    // Every stored request, the most recently stored first.
    std::vector<CalibracionAcreditadaModel> listarLocal();
    std::int64_t pendientes();
    QHash<QString, QString> errores();

    // The server's requests, each stored under its id unless it has none or still has a queued
    // operation; stored requests the server does not list stay. The push engine is held from the
    // request until they are stored. Errors reach the caller.
    QCoro::Task<> sincronizarDesdeApi();

    // The label of a stage key; any other text as it is.
    static QString etiqueta(const QString& etapa);
    // The next stages of `etapa` in `modalidad`; empty for a modality or stage without entry.
    static QStringList siguientes(const QString& modalidad, const QString& etapa);
    // What moving to `etapa` still lacks, with the merged stage data, the instrument and the
    // categories of the files being added; empty when nothing.
    static QStringList requisitosFaltantes(const QString& etapa, const Json& datos, const CalibracionEquipoModel& equipo,
                                           const QSet<QString>& categoriasNuevas);

    // Refusals are ErrorEstado with their fixed texts; nothing is stored or queued then.
    CalibracionAcreditadaModel crear(const DatosSolicitudCalibracion& datos);
    // Works on the stored copy of the request (the caller's when none is stored) and on the
    // instrument of that copy with the same id: a move made from a copy held since before a
    // reload never writes back what that copy held.
    CalibracionAcreditadaModel actualizarEquipo(const CalibracionAcreditadaModel& solicitud, const CalibracionEquipoModel& equipo,
                                                const ActualizacionEquipoCalibracion& cambio);
    // The instrument's stage becomes "entregado_logistica" in the stored copy; nothing is queued
    // (the server learns it through the logistics process).
    CalibracionAcreditadaModel marcarEnLogistica(const CalibracionAcreditadaModel& solicitud, const CalibracionEquipoModel& equipo);

    ModuloDocumentoRepository& documentos() { return _documentos; }

private:
    CalibracionAcreditadaModel _vigente(const CalibracionAcreditadaModel& solicitud);

    AppDatabase& _db;
    ModuloDocumentoRepository _documentos;
    ApiClient _api;
};

}  // namespace korvan
