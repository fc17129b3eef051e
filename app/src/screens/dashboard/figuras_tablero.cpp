/*
 * Computes the dashboard figures from lists of services and notifications. It counts technicians
 * at work, today's services, and those needing a report or a certificate. It also picks the
 * greeting for the hour and decides which notifications a user sees and how many of them are
 * unread. Each function reads only its arguments and returns a fresh value.
 */
#include "screens/dashboard/figuras_tablero.h"

#include <QSet>

#include <algorithm>

namespace korvan {

int tecnicosTrabajando(const std::vector<ServicioTablero>& servicios) {
    // A set, so a technician with several services in progress counts once: two services "En
    // proceso" for technician 7 and one for technician 9 give 2.
    QSet<QString> tecnicos;
    for (const ServicioTablero& s : servicios) {
        if (s.estado == u"En proceso" && !s.tecnicoId.trimmed().isEmpty()) tecnicos.insert(s.tecnicoId);
    }
    return static_cast<int>(tecnicos.size());
}

int serviciosDelDia(const std::vector<ServicioTablero>& servicios, const FechaHora& hoy) {
    return static_cast<int>(std::count_if(servicios.begin(), servicios.end(), [&](const ServicioTablero& s) {
        // Compares year, month and day rather than timestamps, so a service at any hour of today
        // counts.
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

// Hour 11 gives "Buenos días", 12 to 17 give "Buenas tardes", and 18 or more give "Buenas noches";
// negative values fall into the first case.
QString saludoParaHora(int hora) {
    if (hora < 12) return QStringLiteral("Buenos días");
    if (hora < 18) return QStringLiteral("Buenas tardes");
    return QStringLiteral("Buenas noches");
}

std::vector<Notificacione> notificacionesParaUsuario(const std::vector<Notificacione>& notificaciones,
                                                     const std::optional<UserModel>& usuario) {
    std::vector<Notificacione> visibles;
    // Without a user, no notification is visible.
    if (!usuario) return visibles;
    const auto personal = [](const Notificacione& n) {
        return n.destinatarioUsuarioId && !n.destinatarioUsuarioId->isEmpty();
    };
    const UserRole rol = usuario->rol;
    // These three roles see every notification that is not personal, whatever role it was sent to.
    const bool veTodas = rol == UserRole::superAdministrador || rol == UserRole::controlInternoCalidad ||
                         rol == UserRole::gerencia;
    QSet<QString> eventos;
    for (const Notificacione& n : notificaciones) {
        // A personal notification reaches only its addressee, whatever that user's role, and never
        // goes on to the role checks below.
        if (personal(n)) {
            if (*n.destinatarioUsuarioId == usuario->id) visibles.push_back(n);
            continue;
        }
        if (veTodas) {
            // One event sent to several roles at the same minute is shown once.
            const QString evento = n.servicioId + u'|' + n.titulo + u'|' + n.mensaje + u'|' +
                                   QStringLiteral("%1-%2-%3-%4-%5")
                                       .arg(n.fecha.anio())
                                       .arg(n.fecha.mes())
                                       .arg(n.fecha.dia())
                                       .arg(n.fecha.hora())
                                       .arg(n.fecha.minuto());
            // Copies sent to two roles at 10:05 on the same day share the key, so the second is
            // skipped; one with the same texts at 10:06 is kept.
            if (eventos.contains(evento)) continue;
            eventos.insert(evento);
            visibles.push_back(n);
        } else if (rol != UserRole::tecnico && n.destinatarioRol == nombreRol(rol)) {
            visibles.push_back(n);
        }
    }
    return visibles;
}

int noLeidasParaUsuario(const std::vector<Notificacione>& notificaciones, const std::optional<UserModel>& usuario) {
    // Counts over the same filtered list as the screen, so duplicates collapsed there are counted
    // once and the badge matches the list.
    const std::vector<Notificacione> visibles = notificacionesParaUsuario(notificaciones, usuario);
    return static_cast<int>(std::count_if(visibles.begin(), visibles.end(), [](const Notificacione& n) { return !n.leida; }));
}

}  // namespace korvan
