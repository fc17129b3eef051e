#pragma once

#include "utils/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The admission forms' drafts on this device (table borradores_ingreso_equipos): what a user
// typed, kept until the form is saved. Never queued, sent or downloaded. Three kinds share the
// table, told apart by their group (`solicitudId`):
//  - the header of a new request: id and group "SOLICITUD_INICIAL_<user id>", index -1;
//  - item n (from 1) of a request: id "<request id>-n", group the request id, index n - 1;
//  - the walk-in reception: id "RECEPCION_INDIVIDUAL_<user id or SIN_USUARIO>", group
//    "RECEPCION_INDIVIDUAL", index 0 (kept through the laboratory items' repository).
class BorradorIngresoEquipoRepository {
public:
    explicit BorradorIngresoEquipoRepository(AppDatabase& db) : _db(db) {}

    struct Borrador {
        QString id;
        QString solicitudId;
        std::int64_t indice = 0;
        Json datos;  // the form's fields: a JSON object
    };

    // Writes the draft with the current local time, replacing the one with the same id (all its
    // columns). ErrorArgumento when `datos` is not an object: it could not be read back.
    void guardar(const Borrador& borrador);
    // The drafts of the group by ascending index (then in the order they were first written),
    // each as {"id", "solicitudId", "indice", "datos" (the object), "actualizadoEn" (the local
    // date-time without zone)}. ErrorFormato when any of them holds something that is not a
    // JSON object: the group is not read.
    std::vector<Json> obtenerPorSolicitud(const QString& solicitudId);
    // The object stored under the id; none without such a row or when it is JSON but not an
    // object. ErrorFormato when it is not JSON.
    std::optional<Json> obtenerDatos(const QString& id);
    void eliminarPorId(const QString& id);
    void eliminarPorSolicitud(const QString& solicitudId);
    // Deletes the drafts of the group from index `indice` on (the items of a request beyond a
    // count of `indice`).
    void eliminarDesdeIndice(const QString& solicitudId, std::int64_t indice);

    // The ids and groups of the three kinds.
    static QString idSolicitudInicial(const QString& usuarioId);
    static QString idEquipo(const QString& solicitudId, int numero);
    static QString idRecepcionIndividual(const std::optional<QString>& usuarioId);
    static inline const QString kGrupoRecepcionIndividual = QStringLiteral("RECEPCION_INDIVIDUAL");

private:
    AppDatabase& _db;
};

}  // namespace korvan
