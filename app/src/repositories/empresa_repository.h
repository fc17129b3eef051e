#pragma once

#include "models/empresa_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The client companies on this device (table empresas). The table has no unique key on the NIT:
// this repository keeps NITs unique once trimmed and put in lower case, for the companies added
// here and for those received from the server.
class EmpresaRepository {
public:
    explicit EmpresaRepository(AppDatabase& db) : _db(db) {}

    // Every company, in table order.
    std::vector<EmpresaModel> obtenerEmpresas();
    std::optional<EmpresaModel> buscarPorId(const QString& id);
    // Stores a new company and gives it with its id (the current time in microseconds when it
    // has none). ErrorArgumento for an empty NIT, ErrorEstado for a NIT of another company; a
    // stored id makes the insert fail. Joins the caller's transaction.
    EmpresaModel agregarEmpresa(const EmpresaModel& empresa);
    // Inserts a company of the server or rewrites the stored one with its id, after the NIT
    // rule (its own row excluded). ErrorArgumento when it has no id. With
    // `conservarFechaCreacion` (the server sent none) a stored company keeps its creation time.
    void guardarOActualizarDesdeApi(const EmpresaModel& empresa, bool conservarFechaCreacion = false);
    // Deletes the company with everything this device holds about it, in one transaction: its
    // locations with their contacts and opening hours, its catalogue instruments, its visits
    // with their reports, drafts, follow-up events, notifications, handled instruments and
    // photos, its admission requests with their items, traceability, laboratory reports, drafts
    // and laboratory documents, its interventions, and the queued operations of every record
    // removed. ErrorArgumento for a blank id, ErrorEstado when there is no such company or the
    // final deletion does not remove exactly one row. Nothing stays deleted after an error.
    void eliminarEmpresa(const QString& id);

private:
    static QString _normalizarNit(const QString& nit);
    void _validarNitDisponible(const QString& nit, const std::optional<QString>& excluirId);

    AppDatabase& _db;
};

}  // namespace korvan
