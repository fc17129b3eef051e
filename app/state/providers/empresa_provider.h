#pragma once

#include "models/empresa_model.h"
#include "repositories/empresa_repository.h"
#include "services/servicios_maestros.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;
class UserProvider;

// The client companies the screens show: the list of the last load (table order), reloaded
// after each change made through here and after each download. Announces every reload with
// `cambiado`. Companies are created on this device (through the new-client wizard), downloaded
// from the server and deleted for good; they are never edited here.
class EmpresaProvider : public QObject {
    Q_OBJECT
public:
    // With `descargarAlIniciar` it loads the local list at once and then starts the download
    // without waiting for it (a failed download is only logged).
    EmpresaProvider(AppDatabase& db, UserProvider& usuarios, bool descargarAlIniciar = true, QObject* padre = nullptr);
    ~EmpresaProvider() override;

    const std::vector<EmpresaModel>& empresas() const { return _empresas; }

    // Reads every company into the list and announces it.
    void cargarEmpresas();
    // Downloads the server's companies into the local table: companies with a queued operation
    // keep their local row, a company whose NIT belongs to another local company is skipped and
    // counted, a failing company does not stop the others. Then reloads the list. A failing list
    // request changes nothing and reaches the caller. The companies are written in batches (one
    // transaction each, a savepoint per company) and the list is read back in slices, with a turn
    // of the event loop between them (escribirPorLotes, leerPorTramos).
    QCoro::Task<> sincronizarEmpresasDesdeApi();
    // Stores a new company with its queued "CREAR" in one transaction (nothing stays when either
    // fails), then reloads the list; gives the stored company with its id. ErrorArgumento for an
    // empty NIT, ErrorEstado for a NIT already registered. Call it outside any transaction.
    EmpresaModel agregarEmpresa(const EmpresaModel& empresa);
    // The store and the queue row of `agregarEmpresa` without the reload, on the caller's
    // transaction (a savepoint) or one of its own; for callers that save several records at once
    // and reload once they have committed.
    EmpresaModel agregarEmpresaEnTransaccion(const EmpresaModel& empresa);
    std::optional<EmpresaModel> buscarPorId(const QString& id);
    // Deletes the company for good: only a superAdministrador, controlInternoCalidad or
    // directorServicios may; the company must exist locally and have no queued operation of its
    // own. The server deletes first (an answer that says the company does not exist counts as
    // already deleted, `EmpresasEnServidor::diceEmpresaInexistente`); then the local cascade runs and
    // the list is reloaded. A refusal or a failed server call changes nothing. One deletion per
    // company at a time: another while one runs is refused (ErrorEstado) before any request.
    QCoro::Task<> eliminarEmpresa(QString id);
    // Whether the deletion of the company `id` is running now.
    bool eliminando(const QString& id) const { return _eliminando.contains(id); }

    // Closes the service's connection.
    void dispose() { _servicio.dispose(); }

signals:
    void cambiado();
    // A deletion of the company `id` started or ended (see `eliminando`).
    void eliminacionCambiada(const QString& id);

private:
    QCoro::Task<> _inicializar();

    AppDatabase& _db;
    UserProvider& _usuarios;
    EmpresaRepository _repositorio;
    EmpresaService _servicio;
    std::vector<EmpresaModel> _empresas;
    QSet<QString> _eliminando;
};

}  // namespace korvan
