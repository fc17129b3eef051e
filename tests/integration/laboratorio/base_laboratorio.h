/*
 * A test fixture over the push-test base that sets the download batch duration to zero and builds
 * laboratory item models from an id and a state. It also reads back what the tests check: queue
 * rows other than notifications in insertion order, table row counts, single item columns, parsed
 * queued payloads and the provider's list order. The item provider is built over the notification
 * holder, so that member has to stay declared first. Tests fill the database through repositories
 * and providers and then inspect it with these helpers.
 */
#pragma once

// A database with the laboratory's holders over it, the API stand-in, and the helpers the tests
// of the laboratory items share.

#include "../sync/base_envio.h"

#include "database/tablas/equipos_en_servicio.h"
#include "models/equipo_en_servicio_model.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/trazabilidad_equipo_provider.h"

namespace korvan::pruebas {

class BaseLaboratorio : public BaseEnvio {
protected:
    void SetUp() override {
        BaseEnvio::SetUp();
        // Runs after the base setup, so this zero duration replaces whatever the base left for
        // every laboratory test.
        contexto.establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    }

    // The consecutive and serial are derived from the id, so "eq-1" gives "LAB-1.eq-1" and
    // "SN-eq-1". Reception always starts pending, and passing std::nullopt as the request leaves
    // the item without one.
    static EquipoEnServicioModel equipo(const QString& id, const QString& estado = QStringLiteral("Ingresado al laboratorio"),
                                        std::optional<QString> solicitud = QStringLiteral("sol-1")) {
        EquipoEnServicioModel e;
        e.id = id;
        e.solicitudId = std::move(solicitud);
        e.consecutivo = QStringLiteral("LAB-1.") + id;
        e.fechaIngreso = FechaHora::local(2025, 3, 1, 8, 0, 0);
        e.estado = estado;
        e.estadoRecepcion = QStringLiteral("Pendiente de recepción");
        e.serial = QStringLiteral("SN-") + id;
        return e;
    }

    // The queue rows of the items and their traceability, "endpoint OPERACION", in queue order.
    QStringList colaLaboratorio() {
        QStringList r;
        // Ordering by rowid keeps insertion order, and excluding notification rows leaves only the
        // laboratory endpoints.
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT endpoint, operacion FROM sync_pendientes WHERE endpoint <> "
                                                            "'notificaciones.php' ORDER BY rowid"))) {
            r << *f.texto(u"endpoint") + u' ' + *f.texto(u"operacion");
        }
        return r;
    }
    // The table name is spliced into the SQL text, so it must be a literal table name and never
    // user text.
    int cuantas(const char* tabla) {
        return static_cast<int>(*db.consultar(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(tabla)))
                                     .front()
                                     .entero(u"n"));
    }
    std::optional<QString> columnaEquipo(const char* columna, const QString& id) {
        // An id with no row gives std::nullopt instead of throwing.
        const auto f = db.consultar(QStringLiteral("SELECT %1 AS v FROM equipos_en_servicio WHERE id = ?").arg(QLatin1String(columna)), {id});
        return f.empty() ? std::nullopt : f.front().texto(u"v");
    }
    Json payloadDe(const QString& colaId) {
        const auto f = db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE id = ?"), {colaId});
        // An id that is not queued gives a null Json.
        return f.empty() ? Json() : *json::parsear(*f.front().texto(u"payload"));
    }
    std::vector<QString> idsEnLista() {
        std::vector<QString> r;
        // An item without an id adds an empty string, so positions still match the provider's
        // list.
        for (const EquipoEnServicioModel& e : proveedor.equipos()) r.push_back(e.id.value_or(QString()));
        return r;
    }

    // Declared before the provider because the provider is constructed with it, and members
    // initialise in declaration order.
    NotificacionProvider notificaciones{db};
    EquipoEnServicioProvider proveedor{db, notificaciones};
};

}  // namespace korvan::pruebas
