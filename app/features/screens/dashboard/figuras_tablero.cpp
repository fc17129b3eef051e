/*
 * Counts the dashboard's figures from plain lists of services and picks the greeting for an hour.
 * Each function is a single pass over its input with no shared state.
 */
#include "screens/dashboard/figuras_tablero.h"

#include <QSet>

#include <algorithm>

namespace korvan {

int tecnicosTrabajando(const std::vector<ServicioTablero>& servicios) {
    QSet<QString> tecnicos;
    for (const ServicioTablero& s : servicios) {
        // A set keeps each technician once, so two services "En proceso" by the same id count as
        // 1. Trimming only decides whether the id is blank: ids that differ only in surrounding
        // spaces are stored as they are and count apart.
        if (s.estado == u"En proceso" && !s.tecnicoId.trimmed().isEmpty()) tecnicos.insert(s.tecnicoId);
    }
    return static_cast<int>(tecnicos.size());
}

int serviciosDelDia(const std::vector<ServicioTablero>& servicios, const FechaHora& hoy) {
    return static_cast<int>(std::count_if(servicios.begin(), servicios.end(), [&](const ServicioTablero& s) {
        return s.fecha.anio() == hoy.anio() && s.fecha.mes() == hoy.mes() && s.fecha.dia() == hoy.dia();
    }));
}

int serviciosConInforme(const std::vector<ServicioTablero>& servicios) {
    return static_cast<int>(
        std::count_if(servicios.begin(), servicios.end(), [](const ServicioTablero& s) { return s.requiereInforme; }));
}

int serviciosConCertificado(const std::vector<ServicioTablero>& servicios) {
    return static_cast<int>(
        std::count_if(servicios.begin(), servicios.end(), [](const ServicioTablero& s) { return s.requiereCertificado; }));
}

QString saludoParaHora(int hora) {
    // The hour is not range-checked, so any value below 12, including a negative one, gives the
    // morning greeting.
    if (hora < 12) return QStringLiteral("Buenos días");
    if (hora < 18) return QStringLiteral("Buenas tardes");
    return QStringLiteral("Buenas noches");
}

}  // namespace korvan
