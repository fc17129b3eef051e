#pragma once

// A database in a temporary folder (with its own synchronisation context) with a fixed clock and
// a counting send-now hook that fires on the next turn of the event loop, for the tests of the
// queue and of what writes to it.

#include "carpeta_temporal.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

namespace korvan::pruebas {

class BaseCola : public ::testing::Test {
protected:
    void SetUp() override {
        reloj::fijar([this] { return ahora; });
        contexto.establecerEsperaAviso(std::chrono::milliseconds(0));
        contexto.alEncolar = [this] { ++avisos; };
    }

    void TearDown() override {
        procesarEventos();
        reloj::restablecer();
    }

    // The send-now notices given so far (a 0 ms timer: they arrive with the next events).
    int avisosDados() {
        procesarEventos();
        return avisos;
    }

    // A queue row as the tests compare it: "id OPERACION v" with the payload's "v".
    QStringList filas(const QString& sql = QStringLiteral("SELECT * FROM sync_pendientes ORDER BY rowid"),
                      const std::vector<ValorSql>& valores = {}) {
        QStringList r;
        for (const FilaSql& f : db.consultar(sql, valores)) {
            const SyncPendiente p = db.syncPendientes().mapearFila(f);
            const auto payload = json::parsear(p.payload);
            r << p.id + u' ' + p.operacion + u' ' + (payload ? json::textoODefecto(*payload, "v") : QStringLiteral("?"));
        }
        return r;
    }

    std::optional<QString> columna(const QString& columna, const QString& id) {
        const auto f = db.consultar(QStringLiteral("SELECT %1 AS v FROM sync_pendientes WHERE id = ?").arg(columna), {id});
        return f.empty() ? std::nullopt : f.front().texto(u"v");
    }

    static OperacionCola operacion(const QString& id, TipoOperacion op, const QString& v,
                                   const QString& registroId = QStringLiteral("1")) {
        return {.endpoint = QStringLiteral("equipos.php"),
                .entidad = QStringLiteral("Equipo"),
                .operacion = op,
                .id = id,
                .payload = Json{{"v", json::utf8(v)}},
                .registroId = registroId};
    }

    std::int64_t ahora = FechaHora::local(2025, 3, 1, 8, 0, 0).microsegundosDesdeEpoca();
    int avisos = 0;
    CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    // The database's own context: every test has its own, nothing to clean up.
    ContextoSincronizacion& contexto = ContextoSincronizacion::de(db);
    SyncPendientesRepository repo{db};
};

}  // namespace korvan::pruebas
