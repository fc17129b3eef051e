#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

class AppDatabase;

// The service report form's drafts on this device (table borradores_informes_generales): one
// JSON text per service, never queued, sent or downloaded.
class BorradorInformeGeneralRepository {
public:
    explicit BorradorInformeGeneralRepository(AppDatabase& db) : _db(db) {}

    // Writes the service's draft (inserted, or replacing the one of the same service) with the
    // current local time. The text is handed over as UTF-8 and stored as text without passing
    // through another encoding: a draft carries every photo and can be large.
    void guardar(const QString& servicioId, const QByteArray& datosUtf8);
    void guardar(const QString& servicioId, const QString& datos) { guardar(servicioId, datos.toUtf8()); }
    void eliminar(const QString& servicioId);
    // The stored text; none without a row.
    std::optional<QString> obtener(const QString& servicioId);

private:
    AppDatabase& _db;
};

}  // namespace korvan
