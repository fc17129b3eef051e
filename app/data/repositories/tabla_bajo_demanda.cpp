/*
 * Marks each table on the database object with a dynamic property, korvan_tabla_creada_ plus its
 * name, set only after ejecutar has returned.
 */
#include "repositories/tabla_bajo_demanda.h"

#include "database/app_database.h"

#include <QVariant>

namespace korvan {

void asegurarTablaBajoDemanda(AppDatabase& db, const char* nombre, const QString& sentencia) {
    const QByteArray marca = QByteArrayLiteral("korvan_tabla_creada_") + nombre;
    if (db.property(marca.constData()).toBool()) return;
    db.ejecutar(sentencia);
    db.setProperty(marca.constData(), true);
}

}  // namespace korvan
