/*
 * Classifies a notification by searching its lower-cased title and message for keywords from an
 * ordered rule table, and tests a notification against the notifications screen's filters. The
 * classifier walks the rules in table order and returns the first rule whose keyword appears
 * anywhere in the text. If no rule matches, it returns a fixed "General" class. pasaFiltros only
 * classifies when a module or type filter is set, then checks the read state and the date range.
 */
#include "screens/notificaciones/clase_notificacion.h"

#include <array>
#include <initializer_list>

namespace korvan {

namespace {

// A rule holds its keywords, matched as plain substrings, the module and type labels it yields, a
// colour and an icon. A fragment such as "vehícul" therefore matches both singular and plural
// forms.
struct ReglaClase {
    std::initializer_list<const char*> palabras;
    const char* modulo;
    const char* tipo;
    QRgb color;
    Icono icono;
};

// In this order: the first row with a keyword in the text decides.
const std::array<ReglaClase, 8>& reglasClase() {
    // A function-local static, so the table is built on the first call and reused by every later
    // classification.
    static const std::array<ReglaClase, 8> reglas{{
        {{"vencimiento", "soat", "tecnomec", "vehícul"}, "Vehículos", "Vencimiento", 0xC62828, Icono::vehiculo},
        {{"inventario", "repuesto"}, "Inventario", "Inventario", 0xEF6C00, Icono::cajas},
        {{"laboratorio", "diagnóstico", "intervención", "recibido"}, "Laboratorio", "Laboratorio", 0x6A1B9A,
         Icono::laboratorio},
        {{"reprogram"}, "Servicios", "Reprogramación", 0x6A1B9A, Icono::actualizar},
        {{"asignado", "programado"}, "Servicios", "Asignación", 0x1565C0, Icono::personaAsignada},
        {{"incompleto"}, "Servicios", "Novedad", 0xC62828, Icono::reporteProblema},
        {{"finalizado", "completado"}, "Servicios", "Cierre", 0x2E7D32, Icono::tareaHecha},
        {{"llegada", "ingreso", "iniciado", "desplazamiento", "anuncio", "entrega"}, "Servicios", "Estado del servicio",
         0x00838F, Icono::navegacion},
    }};
    return reglas;
}

}  // namespace

ClaseNotificacion clasificarNotificacion(const NotificacionModel& notificacion) {
    // The blank keeps the title's last word and the message's first word apart, so they cannot run
    // together into a keyword. Only the text is lower-cased, so a keyword written with an
    // upper-case letter could never match.
    const QString texto = (notificacion.titulo + u' ' + notificacion.mensaje).toLower();
    for (const ReglaClase& regla : reglasClase()) {
        for (const char* palabra : regla.palabras) {
            // Order decides ties: "reprogramado" also contains "programado", but the "reprogram"
            // row comes first, so it yields Reprogramación and not Asignación.
            if (texto.contains(QString::fromUtf8(palabra))) {
                return {QString::fromUtf8(regla.modulo), QString::fromUtf8(regla.tipo), QColor(regla.color), regla.icono};
            }
        }
    }
    return {QStringLiteral("General"), QStringLiteral("General"), QColor(0x607D8B), Icono::campana};
}

bool pasaFiltros(const NotificacionModel& notificacion, const FiltrosNotificaciones& filtros) {
    // The keyword search runs only when a module or type filter needs it.
    if (!filtros.modulo.isEmpty() || !filtros.tipo.isEmpty()) {
        const ClaseNotificacion clase = clasificarNotificacion(notificacion);
        if (!filtros.modulo.isEmpty() && clase.modulo != filtros.modulo) return false;
        if (!filtros.tipo.isEmpty() && clase.tipo != filtros.tipo) return false;
    }
    if (filtros.lectura == FiltroLectura::pendientes && notificacion.leida) return false;
    if (filtros.lectura == FiltroLectura::leidas && !notificacion.leida) return false;
    // With only one end of the range set, no date filter applies at all.
    if (filtros.desde && filtros.hasta) {
        const FechaHora inicio = FechaHora::local(filtros.desde->year(), filtros.desde->month(), filtros.desde->day());
        // The end's whole day: everything before the following midnight.
        const FechaHora limite =
            FechaHora::local(filtros.hasta->year(), filtros.hasta->month(), filtros.hasta->day()).sumarSegundos(86400);
        // Worked case: desde = hasta = day D gives inicio at D 00:00 and limite at D+1 00:00, so
        // 23:59:59 on D passes and D+1 00:00 fails. Only operator< is used for both checks.
        if (notificacion.fecha < inicio || !(notificacion.fecha < limite)) return false;
    }
    return true;
}

}  // namespace korvan
