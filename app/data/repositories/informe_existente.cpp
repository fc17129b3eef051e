/*
 * The answer is whether the one-row lookup on informes_generales by service finds any row.
 */
#include "repositories/informe_existente.h"

#include "database/app_database.h"

namespace korvan {

bool existeInformeParaServicio(AppDatabase& db, const QString& servicioId) {
    return !db.consultar(QStringLiteral("SELECT 1 FROM informes_generales WHERE servicio_id = ? LIMIT 1"), {servicioId}).empty();
}

}  // namespace korvan
