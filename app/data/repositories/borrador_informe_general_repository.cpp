#include "repositories/borrador_informe_general_repository.h"

#include "database/app_database.h"
#include "database/tablas/borradores_informes_generales.h"

namespace korvan {

void BorradorInformeGeneralRepository::guardar(const QString& servicioId, const QByteArray& datosUtf8) {
    // The bytes are bound as they are and read by SQLite as text of the database's encoding
    // (UTF-8), so the column holds TEXT like every other writer's.
    _db.ejecutarCambio(QStringLiteral("INSERT INTO borradores_informes_generales (servicio_id, datos, actualizado_en) "
                                      "VALUES (?, CAST(? AS TEXT), ?) ON CONFLICT(servicio_id) DO UPDATE SET "
                                      "datos = excluded.datos, actualizado_en = excluded.actualizado_en"),
                       {servicioId, datosUtf8.isEmpty() ? QByteArray("") : datosUtf8, FechaHora::ahora().segundosDesdeEpoca()},
                       {&_db.borradoresInformesGenerales()});
}

void BorradorInformeGeneralRepository::eliminar(const QString& servicioId) {
    const BorradoresInformesGeneralesTable& t = _db.borradoresInformesGenerales();
    _db.eliminar(t, t.servicioId().igual(servicioId));
}

std::optional<QString> BorradorInformeGeneralRepository::obtener(const QString& servicioId) {
    const BorradoresInformesGeneralesTable& t = _db.borradoresInformesGenerales();
    const std::optional<BorradoresInformesGenerale> fila = _db.seleccionarUno(t, {.donde = t.servicioId().igual(servicioId)});
    if (!fila) return std::nullopt;
    return fila->datos;
}

}  // namespace korvan
