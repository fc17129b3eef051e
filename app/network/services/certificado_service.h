#pragma once

// The persistence rules of issued certificates: their id, the first issue and the edits (each a
// new version, queued for "certificados_emitidos.php" in the same transaction as the stored
// document), the download of the server's documents, and the values and rows a new certificate
// starts with.

#include "certificados/plantillas_certificado.h"
#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "models/empresa_model.h"
#include "models/equipo_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "repositories/certificado_repository.h"
#include "services/api/api_client.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

class CertificadoService : public QObject {
    Q_OBJECT
public:
    // Over the database and an API client of its own on the database's session.
    explicit CertificadoService(AppDatabase& db, LimitesApi limites = {}, QObject* padre = nullptr);
    ~CertificadoService() override;

    // Every stored certificate as a whole document, the most recently stored first.
    std::vector<CertificadoEmitidoModel> listarLocal();
    // Queue rows of "certificados_emitidos.php".
    std::int64_t pendientes();
    // Record id -> last error of the queue rows of "certificados_emitidos.php" that carry one.
    QHash<QString, QString> errores();

    // Downloads the server's documents and stores each whose "id" is not blank, except those
    // with a queued operation (entity "certificado"); documents the server no longer lists stay.
    // The answer is read off the GUI thread and the documents are written in batches, each one
    // transaction with a turn of the event loop between them, so a failure midway leaves whole
    // documents. The push engine is held from the request until the last batch is written. Errors
    // of the request and of the store reach the caller.
    QCoro::Task<> sincronizarDesdeApi();

    // The stored document of that origin and template, or none (also when the document stored
    // under its id names another template or origin).
    std::optional<CertificadoEmitidoModel> obtenerPara(const CertificadoOrigen& origen, const QString& codigo);

    // Issues (first save for the origin and template) or edits the certificate, storing it and
    // queueing "emitir" or "editar" in one transaction; gives the stored document. ErrorEstado
    // "Complete: <faltantes>." before anything is read; ErrorEstado when the id's document names
    // another template or origin, and for an edit without a reason, before anything is written.
    CertificadoEmitidoModel guardar(const TablasTexto& filas, const MapaTextos& general, const std::optional<QString>& motivo,
                                    const CertificadoOrigen& origen, const PlantillaCertificado& plantilla);

    static CertificadoOrigen desdeEquipo(const EquipoModel& equipo, const std::optional<EmpresaModel>& empresa,
                                         const std::optional<UbicacionModel>& ubicacion,
                                         const std::optional<ServicioDelOrigen>& servicio = std::nullopt);
    static CertificadoOrigen desdeEquipoLaboratorio(const EquipoLaboratorioDelOrigen& equipo);
    // The general values a new certificate starts with; the calibration date is always today.
    static MapaTextos valoresIniciales(const PlantillaCertificado& plantilla, const CertificadoOrigen& origen,
                                       const std::optional<QString>& aprobo, const std::optional<UserModel>& usuario);
    // A copy of each table's default rows.
    static TablasTexto filasIniciales(const PlantillaCertificado& plantilla);

    static inline const QString kSinMotivo =
        QStringLiteral("Indique el motivo de la edición (queda en el historial del certificado).");
    static inline const QString kIdDeOtroCertificado =
        QStringLiteral("El identificador coincide con el de otro certificado; no se guardó.");

    CertificadoRepository& repositorio() { return _repositorio; }

private:
    AppDatabase& _db;
    CertificadoRepository _repositorio;
    ApiClient _api;
};

}  // namespace korvan
