#include "repositories/id_registro.h"

#include "database/app_database.h"
#include "utils/fecha_hora.h"

#include <QVariant>

namespace korvan {

namespace {
// The last id given, kept on the database object itself.
constexpr const char* kUltimoIdRegistro = "korvan_ultimo_id_registro";
}  // namespace

QString nuevoIdRegistro(AppDatabase& db) {
    const qint64 ahora = reloj::microsegundosActuales();
    const qint64 ultimo = db.property(kUltimoIdRegistro).toLongLong();
    const qint64 id = ahora > ultimo ? ahora : ultimo + 1;
    db.setProperty(kUltimoIdRegistro, id);
    return QString::number(id);
}

}  // namespace korvan
