#pragma once

#include "models/documento_laboratorio.h"
#include "services/api/api_client.h"
#include "services/laboratorio_service.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvan {

class ConsultaVigilada;

class AppDatabase;

// The laboratory documents as screens see them: the documents loaded or written so far, by item
// id; whether an item load runs; whether the last pull failed; and the queued laboratory
// operations with their errors. Announces every change with `cambiado`. Loads a document only
// when a screen asks for it.
class LaboratorioProvider : public QObject {
    Q_OBJECT
public:
    // A push pass that sends what is queued when it is asked for (the push engine's
    // `sincronizarLoEncolado`); empty: changes start none.
    using PasadaPush = std::function<QCoro::Task<>()>;

    explicit LaboratorioProvider(AppDatabase& db, PasadaPush pasadaPush = {}, LimitesApi limites = {},
                                 QObject* padre = nullptr);
    ~LaboratorioProvider() override;

    const QHash<QString, DocumentoLaboratorio>& documentos() const { return _documentos; }
    bool cargando() const { return _cargas > 0; }
    bool sinConexion() const { return _sinConexion; }
    std::int64_t pendientes() const { return _pendientes; }
    const QHash<QString, QString>& errores() const { return _errores; }

    // The loaded document of the item, or a fresh empty one (not kept).
    DocumentoLaboratorio doc(const QString& equipoId) const;

    // Pulls the item's server document first when `remoto` (a failure only sets `sinConexion`;
    // success clears it), then takes the stored document, the queue count and the errors.
    QCoro::Task<> cargarEquipo(QString equipoId, bool remoto = true);
    // Pulls the request's documents (same rule for `sinConexion`), then takes the stored document
    // of each listed item.
    QCoro::Task<> cargarSolicitud(QString solicitudId, std::vector<QString> equipoIds);

    // Registers the update through the service (a refusal or failure reaches the caller and
    // nothing changes here), keeps the new document, refreshes the count, announces, and starts
    // the background push of the item.
    void registrar(const RegistroActualizacion& registro);
    // The same for the assigned technicians.
    void asignarTecnicos(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos);

    LaboratorioService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();

private:
    // Awaits a pull: success clears `sinConexion`, a failure sets it and is only logged.
    QCoro::Task<> _traer(QCoro::Task<> pull, QString id);
    void _guardado(const QString& equipoId, Json documento);
    // One push pass, then the item's local reload; failures are only logged.
    void _sincronizar(const QString& equipoId);

    LaboratorioService* _servicio;
    PasadaPush _pasadaPush;

    QHash<QString, DocumentoLaboratorio> _documentos;
    int _cargas = 0;
    bool _sinConexion = false;
    std::int64_t _pendientes = 0;
    QHash<QString, QString> _errores;
    // Keeps `_pendientes` and `_errores` in step with the queue (`seguirColaDe`).
    std::unique_ptr<ConsultaVigilada> _colaVigilada;
};

}  // namespace korvan
