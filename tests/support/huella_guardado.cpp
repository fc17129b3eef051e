/*
 * Builds the text lines that describe what a save left for one admission request, made neutral so
 * two equivalent saves compare equal. It walks the request row, each item with its traceability
 * entries, the request's alerts and its drafts. Each is followed by the queued sync operations
 * named after it. It then adds queued operations or entries whose ids start with the request id
 * but belong to nothing listed. Every row goes through filaNeutra and the neutro replacements.
 */
#include "huella_guardado.h"

#include "database/app_database.h"

#include <QRegularExpression>
#include <QSet>

namespace korvan::pruebas {

namespace {

// The row's columns but `omitidas` and the dates, as "name=value".
QString filaNeutra(const FilaSql& fila, const QSet<QString>& omitidas, const std::function<QString(QString)>& neutro) {
    QStringList partes;
    // Parts follow the row's column order, so each SELECT's column list fixes the order within a
    // line.
    for (const QString& nombre : fila.nombres()) {
        // Every column whose name starts with "fecha" is dropped, e.g. fecha and fecha_creacion
        // alike.
        if (omitidas.contains(nombre) || nombre.startsWith(QStringLiteral("fecha"))) continue;
        // A column without a text value is written as NULL before it is neutralised.
        partes << nombre + u'=' + neutro(fila.texto(nombre).value_or(QStringLiteral("NULL")));
    }
    return partes.join(u'|');
}

}  // namespace

QStringList huellaGuardado(AppDatabase& db, const QString& solicitudId) {
    const std::vector<FilaSql> solicitud =
        db.consultar(QStringLiteral("SELECT consecutivo FROM solicitudes_ingresos WHERE id = ?"), {solicitudId});
    // With no stored request the consecutive stays empty, and neutro then skips replacing it.
    const QString consecutivo = solicitud.empty() ? QString() : solicitud.front().texto(u"consecutivo").value_or(QString());
    // Static, so the pattern is built once for all calls; it matches e.g. "2025-03-01T09:00:00" or
    // the same with a blank.
    static const QRegularExpression kFecha(QStringLiteral(R"(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}:\d{2})"));
    // Replacements are plain text, so ids embedded in other values change too, e.g. item "sol-1-2"
    // of request "sol-1" becomes "<S>-2".
    const auto neutro = [&](QString texto) {
        if (!consecutivo.isEmpty()) texto.replace(consecutivo, QStringLiteral("<C>"));
        texto.replace(solicitudId, QStringLiteral("<S>"));
        return texto.replace(kFecha, QStringLiteral("<F>"));
    };
    const auto cola = [&](const QString& registroId) {
        QStringList filas;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT operacion, endpoint, entidad, payload, registro_id FROM "
                                                            "sync_pendientes WHERE registro_id = ? ORDER BY rowid"),
                                             {registroId})) {
            // registro_id is left out because it is the id the caller already placed the line
            // under.
            filas << QStringLiteral("  cola ") + filaNeutra(f, {QStringLiteral("registro_id")}, neutro);
        }
        return filas;
    };
    // Payloads of entries and alerts carry their own clock-made ids: only what they are.
    const auto colaSinPayload = [&](const QString& registroId) {
        QStringList filas;
        for (const FilaSql& f : db.consultar(
                 QStringLiteral("SELECT operacion, endpoint FROM sync_pendientes WHERE registro_id = ? ORDER BY rowid"), {registroId})) {
            filas << QStringLiteral("  cola ") + filaNeutra(f, {}, neutro);
        }
        return filas;
    };

    QStringList huella;
    // Runs once for a stored request and not at all otherwise, so a missing request adds no
    // request line.
    for (const FilaSql& s : db.consultar(QStringLiteral("SELECT * FROM solicitudes_ingresos WHERE id = ?"), {solicitudId})) {
        huella << QStringLiteral("solicitud ") + filaNeutra(s, {}, neutro);
        huella << cola(solicitudId);
    }
    // Every id listed from here on is recorded, so the loose-operations pass below skips their
    // queued entries.
    QSet<QString> conocidos{solicitudId};
    for (const FilaSql& item : db.consultar(
             QStringLiteral("SELECT * FROM equipos_en_servicio WHERE solicitud_id = ? ORDER BY rowid"), {solicitudId})) {
        const QString id = item.texto(u"id").value_or(QString());
        conocidos.insert(id);
        // The joined item line passes through neutro again after each column has been neutralised.
        huella << QStringLiteral("equipo ") + neutro(filaNeutra(item, {}, neutro));
        huella << cola(id);
        for (const FilaSql& t : db.consultar(QStringLiteral("SELECT id, estado, usuario_id, observacion FROM trazabilidades_equipo "
                                                            "WHERE equipo_en_servicio_id = ? ORDER BY rowid"),
                                             {id})) {
            conocidos.insert(t.texto(u"id").value_or(QString()));
            // The entry's id is left out of the line but still used to look up its queued
            // operations.
            huella << QStringLiteral(" trazabilidad ") + filaNeutra(t, {QStringLiteral("id")}, neutro);
            huella << colaSinPayload(t.texto(u"id").value_or(QString()));
        }
    }
    for (const FilaSql& n : db.consultar(QStringLiteral("SELECT id, titulo, mensaje, destinatario_rol, destinatario_usuario_id, "
                                                        "leida FROM notificaciones WHERE servicio_id = ? ORDER BY rowid"),
                                         {solicitudId})) {
        conocidos.insert(n.texto(u"id").value_or(QString()));
        huella << QStringLiteral("alerta ") + filaNeutra(n, {QStringLiteral("id")}, neutro);
        huella << colaSinPayload(n.texto(u"id").value_or(QString()));
    }
    // Ordering by indice, then id, keeps drafts with an equal index in a fixed order.
    for (const FilaSql& b : db.consultar(QStringLiteral("SELECT id, indice, datos FROM borradores_ingreso_equipos WHERE "
                                                        "solicitud_id = ? ORDER BY indice, id"),
                                         {solicitudId})) {
        huella << QStringLiteral("borrador ") + filaNeutra(b, {}, neutro);
    }
    // Named after an item of the request (its id, or an entry's or alert's made from it) but
    // belonging to nothing listed above.
    const QString prefijo = solicitudId + u'-';
    // substr needs the prefix length, e.g. request "sol-1" gives prefix "sol-1-" and length 6.
    const std::vector<ValorSql> porPrefijo{static_cast<std::int64_t>(prefijo.size()), prefijo};
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT registro_id, operacion, endpoint FROM sync_pendientes WHERE "
                                                        "substr(registro_id, 1, ?) = ? ORDER BY rowid"),
                                         porPrefijo)) {
        // Operations of ids already listed were printed with their owner and are not repeated.
        if (conocidos.contains(f.texto(u"registro_id").value_or(QString()))) continue;
        huella << QStringLiteral("cola suelta ") + filaNeutra(f, {QStringLiteral("registro_id")}, neutro);
    }
    // Only entries whose item row is gone: their item id has the prefix but matches no stored
    // item.
    for (const FilaSql& t : db.consultar(QStringLiteral("SELECT equipo_en_servicio_id, estado, observacion FROM trazabilidades_equipo "
                                                        "WHERE substr(equipo_en_servicio_id, 1, ?) = ? AND equipo_en_servicio_id "
                                                        "NOT IN (SELECT id FROM equipos_en_servicio) ORDER BY rowid"),
                                         porPrefijo)) {
        huella << QStringLiteral("trazabilidad suelta ") + filaNeutra(t, {}, neutro);
    }
    return huella;
}

}  // namespace korvan::pruebas
