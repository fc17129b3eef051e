#pragma once

#include "models/documento_laboratorio.h"
#include "services/api/api_client.h"
#include "services/laboratorio_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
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
    // The assignment of `asignarTecnicos` for a save of many items that writes in batches of its
    // own: stored and queued within the caller's transaction; a held copy of the document is
    // replaced only once that transaction commits; nothing is announced and no push starts (a
    // transaction is open). The save ends with `asignacionesTerminadas`.
    void asignarTecnicosEnLote(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos);
    // After `asignarTecnicosEnLote` calls: the count refreshed, `cambiado` once, and one background
    // push that then reloads the held documents those calls replaced.
    void asignacionesTerminadas();

    // Registers several updates (the mass intervention) without holding the event loop: their
    // payloads, with the photos' Base64, are written on the thread pool, then the updates are
    // stored in order in batches, each batch one transaction with a turn of the event loop
    // between two. An update whose entry id (`RegistroActualizacion::entradaId`, made here when
    // none is given) its item's document already holds was stored by an earlier attempt and is
    // not written again. Gives, per update, none when it is stored (now or before) or its
    // refusal or failure; when a batch cannot be committed, its updates and those after it get
    // that error. The work is the holder's: it goes on when the screen that asked for it closes.
    // Then, once: the documents kept, the count refreshed, `cambiado`, one background push.
    QCoro::Task<std::vector<std::exception_ptr>> registrarVarios(std::vector<RegistroActualizacion> registros);

    LaboratorioService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();

private:
    // Awaits a pull: success clears `sinConexion`, a failure sets it and is only logged.
    QCoro::Task<> _traer(QCoro::Task<> pull, QString id);
    void _guardado(const QString& equipoId, Json documento);
    // One push pass, then the local reload of the items; failures are only logged.
    void _sincronizar(std::vector<QString> equipoIds);
    // The items' stored documents, the count and the errors read again; `cambiado` once.
    QCoro::Task<> _recargarLocales(std::vector<QString> equipoIds);

    QPointer<AppDatabase> _db;
    LaboratorioService* _servicio;
    PasadaPush _pasadaPush;

    QHash<QString, DocumentoLaboratorio> _documentos;
    int _cargas = 0;
    bool _sinConexion = false;
    std::int64_t _pendientes = 0;
    QHash<QString, QString> _errores;
    // Held documents replaced by `asignarTecnicosEnLote`, reloaded after the push of
    // `asignacionesTerminadas`.
    std::vector<QString> _asignadosEnLote;
    // Keeps `_pendientes` and `_errores` in step with the queue (`seguirColaDe`).
    std::unique_ptr<ConsultaVigilada> _colaVigilada;
};

}  // namespace korvan
