#pragma once

// The laboratory documents: reading one, the rules an update must pass, registering an update
// (which may move the item's laboratory state), assigning technicians and pulling the server's
// documents. Every change stores the whole new document and queues its operation for
// "laboratorio_intervenciones.php" in one transaction.

#include "models/documento_laboratorio.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/modulo_documento_repository.h"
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

// What a registration is given. Texts arrive trimmed from the screens.
struct RegistroActualizacion {
    QString equipoId{};
    QString estadoActual{};  // the item's state as the caller knows it
    QString tipo{};
    std::optional<QString> diagnostico{};
    std::optional<QString> trabajoRealizado{};
    std::optional<QString> observaciones{};
    FechaHora ocurridoEn{};
    std::optional<QString> tecnicoId{};
    std::optional<QString> tecnicoNombre{};  // none: the registering user's name
    QString usuarioId{};
    QString usuarioNombre{};
    bool enLogistica = false;  // the item has an open logistics process
    std::vector<Adjunto> fotos{};
    // The entry's id when the caller made it (a repeat gives the one of its first attempt, so
    // that an update already stored is found); none: a new one.
    std::optional<QString> entradaId{};
};

// A registration's parts that need no database, made before it is stored: the entry's id, the
// queue id and the queued payload {"accion": "registrar", "op_id", "datos"} as JSON text (UTF-8),
// the photos' Base64 under "evidencias" of its data.
struct ActualizacionPreparada {
    QString entradaId;
    QString operacionId;
    QByteArray payload;
};

class LaboratorioService : public QObject {
    Q_OBJECT
public:
    explicit LaboratorioService(AppDatabase& db, LimitesApi limites = {}, QObject* padre = nullptr);
    ~LaboratorioService() override;

    // The stored document of the item, or the empty one.
    Json documento(const QString& equipoId);
    static std::vector<Json> actualizaciones(const Json& documento) {
        return DocumentoLaboratorio::entradasDe(documento, "actualizaciones");
    }
    static std::vector<Json> tecnicos(const Json& documento) { return DocumentoLaboratorio::entradasDe(documento, "tecnicos"); }

    // The refusal of the first rule the update fails, or none.
    static std::optional<QString> validar(const QString& tipo, const QString& estadoActual,
                                          const std::vector<Json>& actualizaciones, const std::optional<QString>& diagnostico,
                                          bool enLogistica, const std::optional<QString>& observaciones,
                                          const std::optional<QString>& trabajoRealizado);

    // Appends one update and gives the new document. In one transaction, with no wait between
    // the read and the write: the document is read, the update validated (a refusal is
    // ErrorEstado with the rule's text), the document stored with its queued "registrar", and the
    // item's state column set when the update moves it; any failure leaves all three as they were.
    Json registrar(const RegistroActualizacion& registro);
    // The entry's data keys (id, item, type, technician, the three texts, when it took place),
    // those without a value left out.
    static Json datosDe(const RegistroActualizacion& registro, const QString& entradaId);
    // The registration prepared under `entradaId` and `operacionId` with its data `datos`
    // (`datosDe`): the payload written with the photos' Base64. Touches nothing shared: the mass
    // registration runs it on the thread pool.
    static ActualizacionPreparada preparar(QString entradaId, QString operacionId, Json datos, const std::vector<Adjunto>& fotos);
    // What `registrar` stores, with the parts prepared beforehand. When the item's document
    // already holds an entry with the prepared id (an earlier attempt stored this update), nothing
    // is validated or written: the stored document is given and `yaGuardada` is set.
    struct Registrada {
        Json documento;
        bool yaGuardada = false;
    };
    Registrada registrarPreparada(const RegistroActualizacion& registro, const ActualizacionPreparada& preparada);
    // Replaces the assigned technicians (id, name), in order, and queues "asignar_tecnicos" with
    // their ids; an empty list clears them. Gives the new document.
    Json asignarTecnicos(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos);

    // The server's document of the item, stored unless it has no id or the item has a queued
    // operation. The push engine is held from the request until it is stored. Errors reach the
    // caller.
    QCoro::Task<> sincronizarEquipo(QString equipoId);
    // The same for every document of an admission request.
    QCoro::Task<> sincronizarSolicitud(QString solicitudId);

    std::int64_t pendientes();
    QHash<QString, QString> errores();

    static inline const QString kRegistrar = QStringLiteral("registrar");
    static inline const QString kAsignarTecnicos = QStringLiteral("asignar_tecnicos");

private:
    QCoro::Task<> _reemplazarRemotos(ParametrosApi parametros, bool uno);

    AppDatabase& _db;
    ModuloDocumentoRepository _documentos;
    EquipoEnServicioRepository _equipos;
    ApiClient _api;
};

}  // namespace korvan
