/*
 * Reads the tools table with plain SQL after making sure the table exists on this database. Rows
 * marked as deleted are left out, and each remaining row becomes one model holding its id,
 * instrument, name and serial.
 */
#include "repositories/herramienta_utilizada_repository.h"

#include "database/app_database.h"
#include "repositories/tabla_bajo_demanda.h"

namespace korvan {

const QString HerramientaUtilizadaRepository::kSentenciaCreacion = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS korvan_herramientas_utilizadas (id TEXT NOT NULL PRIMARY KEY, equipo_id TEXT NOT NULL, "
    "servicio_id TEXT, nombre TEXT NOT NULL, serial TEXT, observacion TEXT, eliminado INTEGER NOT NULL DEFAULT 0, "
    "actualizado_en TEXT)");

std::vector<HerramientaUtilizadaModel> HerramientaUtilizadaRepository::obtenerHerramientas() {
    // Runs before the query, so the SELECT never meets a table that has not been created yet.
    asegurarTablaBajoDemanda(_db, "korvan_herramientas_utilizadas", kSentenciaCreacion);
    std::vector<HerramientaUtilizadaModel> herramientas;
    for (const FilaSql& f : _db.consultar(
             QStringLiteral("SELECT * FROM korvan_herramientas_utilizadas WHERE eliminado = 0 ORDER BY actualizado_en"))) {
        herramientas.push_back({.id = f.texto(u"id"),
                                .equipoId = f.texto(u"equipo_id").value_or(QString()),
                                .nombre = f.texto(u"nombre").value_or(QString()),
                                .serial = f.texto(u"serial")});
    }
    return herramientas;
}

}  // namespace korvan
