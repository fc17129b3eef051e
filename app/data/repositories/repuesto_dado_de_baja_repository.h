#pragma once

#include "models/repuesto_dado_de_baja_model.h"
#include "utils/json.h"

#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

// The write-offs on this device (table repuestos_dados_de_baja) and their queued operations for
// "repuestos_dados_de_baja.php". A received write-off is final: saves skip it, imports never
// overwrite it and it cannot be deleted.
class RepuestoDadoDeBajaRepository {
public:
    explicit RepuestoDadoDeBajaRepository(AppDatabase& db) : _db(db) {}

    // The service's write-offs, oldest first.
    std::vector<RepuestoDadoDeBajaModel> obtenerPorServicio(const QString& servicioId);
    // Every write-off, newest first.
    std::vector<RepuestoDadoDeBajaModel> obtenerTodos();
    // The technician's pending write-offs, oldest first.
    std::vector<RepuestoDadoDeBajaModel> obtenerPendientesPorPersona(const QString& tecnicoId);

    // Merges the server's records in one transaction: skipped are a record without id, one with
    // a queued operation, one stored as received, and one whose date or quantity cannot be read,
    // whose quantity is not above 0, or without technician or part. The others are inserted or
    // rewritten whole ("estado" in upper case, "PENDIENTE" when missing; the service is the
    // argument when the record names none). Local rows the server does not list stay.
    void importarDesdeServidor(const std::vector<Json>& registros, const QString& servicioId);

    // Saves a service's edited list in one transaction: each record (an id made when it has
    // none) written "PENDIENTE" and queued ("CREAR" when the service had no row of that id,
    // else "ACTUALIZAR"); a record whose id is stored as received (under any service) is left
    // out. Then every pair of technician and part touched (and those of the service's pending
    // rows) must keep its pending total within the technician's balance. Any failure leaves
    // nothing of the save. Records of the service missing from the list stay as they are.
    void sincronizarPorServicio(const std::vector<RepuestoDadoDeBajaModel>& bajas, const QString& servicioId);

    // Deletes one write-off and queues its deletion, in one transaction (unknown id: nothing;
    // a received one is refused).
    void eliminar(const QString& id);

private:
    AppDatabase& _db;
};

}  // namespace korvan
