/*
 * Writes the rows the stock reports read straight into the database, one record per call. The
 * helpers use the movement repository, raw SQL for service reports, and the table companions for
 * companies and write-offs. Columns a test does not care about get fixed values. Nothing is read
 * back, so related rows, such as a write-off and its service, must be given matching ids by the
 * caller.
 */
#pragma once

// Rows the stock reports read, for tests, previews and benchmarks: movements, service reports,
// companies and write-offs, written straight into their tables.

#include "database/app_database.h"
#include "database/tablas/empresas.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "models/movimiento_inventario_model.h"
#include "repositories/movimientos_inventario_repository.h"
#include "utils/fecha_hora.h"

#include <QString>

#include <optional>

namespace korvan::pruebas {

// A repository is built on `db` for this one call, and the movement is stored through its
// insertar.
inline void agregarMovimiento(AppDatabase& db, const MovimientoInventarioModel& m) { MovimientosInventarioRepository(db).insertar(m); }

// A stored service report of `servicioId` for the company `empresaId`.
inline void agregarInformeServicio(AppDatabase& db, const QString& servicioId, const QString& empresaId, const QString& consecutivo,
                                   const std::optional<QString>& ots = std::nullopt) {
    // The report id comes from the service id, e.g. "s1" gives "inf-s1". Location, contact and
    // technician are placeholders, the date is 1 March 2025 local as seconds since the epoch, and
    // an absent `ots` is bound as SQL NULL.
    db.ejecutar(QStringLiteral("INSERT INTO informes_generales (id, servicio_id, empresa_id, ubicacion_id, contacto_id, tecnico_id, "
                               "consecutivo, fecha, ots, tipo_servicio) VALUES (?, ?, ?, 'ub', 'co', 'te', ?, ?, ?, 'Preventivo')"),
                {QStringLiteral("inf-") + servicioId, servicioId, empresaId, consecutivo,
                 FechaHora::local(2025, 3, 1).segundosDesdeEpoca(), ots ? ValorSql(*ots) : ValorSql()});
}

// The tax id comes from the id, e.g. "e1" gives "900e1", so distinct ids give distinct tax ids.
inline void agregarEmpresaReporte(AppDatabase& db, const QString& id, const QString& nombre) {
    db.insertar(db.empresas(), EmpresasCompanion::insert({.id = id,
                                                          .nombre = nombre,
                                                          .nit = QStringLiteral("900") + id,
                                                          .fechaCreacion = FechaHora::local(2024, 1, 1)}));
}

// Unless set, a write-off is one unit, "PENDIENTE", dated 5 March 2025 at 9:00 local.
struct BajaReporte {
    QString id, servicioId, tecnicoId, nombre;
    double cantidad = 1;
    QString estado = QStringLiteral("PENDIENTE");
    FechaHora fecha = FechaHora::local(2025, 3, 5, 9, 0);
};
// Inventory id and code come from the write-off id, e.g. "b1" gives "p-b1" and "C-b1".
inline void agregarBajaReporte(AppDatabase& db, const BajaReporte& b) {
    db.insertar(db.repuestosDadosDeBaja(), RepuestosDadosDeBajaCompanion::insert({.id = b.id,
                                                                                 .servicioId = b.servicioId,
                                                                                 .tecnicoId = b.tecnicoId,
                                                                                 .inventarioId = QStringLiteral("p-") + b.id,
                                                                                 .codigo = QStringLiteral("C-") + b.id,
                                                                                 .nombre = b.nombre,
                                                                                 .unidad = QStringLiteral("und"),
                                                                                 .cantidad = b.cantidad,
                                                                                 .motivo = QStringLiteral("Dañado en servicio"),
                                                                                 .estado = b.estado,
                                                                                 .fecha = b.fecha}));
}

}  // namespace korvan::pruebas
