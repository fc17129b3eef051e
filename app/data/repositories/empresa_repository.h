#pragma once

#include "models/empresa_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The normalised NITs of the stored companies (the NIT rule's view of the table), for writing
// many companies at once: read in one pass, kept current by the writes recorded in it, and read
// again when the database was written otherwise since the last `marcarVisto` (the connection's
// count of changed rows moved).
class NitsEmpresas {
public:
    // Reads the table when it is not known or changed since it was last seen.
    void actualizar(AppDatabase& db);
    // The NIT rule for company `id`: ErrorArgumento for an empty NIT, ErrorEstado when another
    // company has it.
    void validar(const QString& nit, const std::optional<QString>& id) const;
    // Company `id` now has `nit`.
    void registrar(const QString& id, const QString& nit);
    // Every write made so far is known: later ones by others make `actualizar` read again.
    void marcarVisto(AppDatabase& db);

    static QString normalizar(const QString& nit) { return nit.trimmed().toLower(); }

private:
    static std::int64_t _cambiosDe(AppDatabase& db);

    std::optional<std::int64_t> _cambiosVistos;
    QHash<QString, QString> _nitPorId;
    QMultiHash<QString, QString> _idsPorNit;
};

// The client companies on this device (table empresas). The table has no unique key on the NIT:
// this repository keeps NITs unique once trimmed and put in lower case, for the companies added
// here and for those received from the server.
class EmpresaRepository {
public:
    explicit EmpresaRepository(AppDatabase& db) : _db(db) {}

    // Every company, in table order.
    std::vector<EmpresaModel> obtenerEmpresas();
    // The same, read in slices with a turn of the event loop between them (leerPorTramos);
    // `alLeer` sees each company as it is read.
    static QCoro::Task<std::vector<EmpresaModel>> obtenerEmpresasPorTramos(QPointer<QObject> dueno, QPointer<AppDatabase> db,
                                                                           std::function<void(const EmpresaModel&)> alLeer);
    std::optional<EmpresaModel> buscarPorId(const QString& id);
    // Stores a new company and gives it with its id (the current time in microseconds when it
    // has none). ErrorArgumento for an empty NIT, ErrorEstado for a NIT of another company; a
    // stored id makes the insert fail. Joins the caller's transaction.
    EmpresaModel agregarEmpresa(const EmpresaModel& empresa);
    // Inserts a company of the server or rewrites the stored one with its id, after the NIT
    // rule (its own row excluded). ErrorArgumento when it has no id. With
    // `conservarFechaCreacion` (the server sent none) a stored company keeps its creation time.
    void guardarOActualizarDesdeApi(const EmpresaModel& empresa, bool conservarFechaCreacion = false);
    // The same write checked against `nits` (brought up to date by the caller), which records it.
    void guardarOActualizarDesdeApi(const EmpresaModel& empresa, bool conservarFechaCreacion, NitsEmpresas& nits);
    // Deletes the company with everything this device holds about it, in one transaction: its
    // locations with their contacts and opening hours, its catalogue instruments, its visits
    // with their reports, drafts, follow-up events, notifications, handled instruments and
    // photos, its admission requests with their items, traceability, laboratory reports, drafts
    // and laboratory documents, its interventions, and the queued operations of every record
    // removed. ErrorArgumento for a blank id, ErrorEstado when there is no such company or the
    // final deletion does not remove exactly one row. Nothing stays deleted after an error.
    void eliminarEmpresa(const QString& id);

private:
    void _validarNitDisponible(const QString& nit, const std::optional<QString>& excluirId);

    AppDatabase& _db;
};

}  // namespace korvan
