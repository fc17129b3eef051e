#pragma once

#include "models/usuario_documento_model.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace korvan {

class AppDatabase;
class UsuarioDocumentoRepository;
class UsuarioDocumentoService;
class TurnoGuardadoDocumento;

// The personal documents' traffic with the server: the download of every user's documents into
// the local table, and the saving of a change made on this device with its queued operation.
// It holds no list; `cambiado` is never emitted. The repository, the service and the database
// must outlive it.
class UsuarioDocumentoProvider : public QObject {
    Q_OBJECT
public:
    // One push pass of the queue (the push engine's); without one a save does not wait for the
    // server.
    using PasadaPush = std::function<QCoro::Task<>()>;

    UsuarioDocumentoProvider(AppDatabase& db, UsuarioDocumentoRepository& repositorio, UsuarioDocumentoService& servicio,
                             PasadaPush pasadaPush = {}, QObject* padre = nullptr);
    ~UsuarioDocumentoProvider() override;

    // Downloads every user's documents and stores each that no queued change protects (by its
    // id, or by its user and type). The whole list is read before anything is stored. Never
    // raises: a failure ends the run with one log line; what was stored before stays. Virtual:
    // tests of the central download stand in for it.
    virtual QCoro::Task<> sincronizarDocumentosDesdeApi();

    // Stores a document changed on this device and queues its operation, in one transaction
    // (`UsuarioDocumentoRepository::guardarYEncolar`; its failure is raised and leaves neither),
    // then waits for one push pass, whose failure is only logged. Saves of one user and type run
    // one after the other. Gives the stored document with its final id.
    QCoro::Task<UsuarioDocumentoModel> guardarDocumentoConSync(UsuarioDocumentoModel documento);

Q_SIGNALS:
    void cambiado();

private:
    AppDatabase& _db;
    UsuarioDocumentoRepository& _repositorio;
    UsuarioDocumentoService& _servicio;
    PasadaPush _pasadaPush;
    // The last save of each user and type ("usuario::TIPO") still running.
    QHash<QString, std::shared_ptr<TurnoGuardadoDocumento>> _turnos;
};

}  // namespace korvan
