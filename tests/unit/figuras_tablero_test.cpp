// The dashboard's figures and the notifications a user sees, from the lists they count.

#include "providers/notificacion_provider.h"
#include "screens/dashboard/figuras_tablero.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Builds a dashboard service from a technician id, a state and a date; the default, 09:00 local on
// 2025-03-03, puts every service that gets no date on one day.
ServicioTablero servicio(const char* tecnico, const char* estado, FechaHora fecha = FechaHora::local(2025, 3, 3, 9)) {
    return {QString::fromUtf8(tecnico), QString::fromUtf8(estado), fecha};
}

// Builds a notification whose title, message and service id are fixed, so cases differ only in id,
// recipient role, optional recipient user and time; the default 09:30:05 falls in the same minute
// as the 09:30:40 given below.
NotificacionModel notificacion(const char* id, const char* rol, std::optional<QString> usuario = std::nullopt,
                               FechaHora fecha = FechaHora::local(2025, 3, 3, 9, 30, 5)) {
    NotificacionModel n;
    n.id = QString::fromLatin1(id);
    n.titulo = QStringLiteral("Cambio de estado de equipo");
    n.mensaje = QStringLiteral("El equipo LAB-7 cambió de estado.");
    n.servicioId = QStringLiteral("sol-7");
    n.destinatarioRol = QString::fromLatin1(rol);
    n.destinatarioUsuarioId = std::move(usuario);
    n.fecha = fecha;
    return n;
}

// Builds a user with only a role and an id, which defaults to "u-9".
UserModel usuario(UserRole rol, const char* id = "u-9") {
    UserModel u;
    u.id = QString::fromLatin1(id);
    u.rol = rol;
    return u;
}

}  // namespace

// Counts distinct ids among services in exactly the "En proceso" state: the match is case
// sensitive, an all-blank id is not counted, and ids are not trimmed, so " tecnico-005" counts as
// a second technician.
TEST(FigurasTablero, TecnicosTrabajandoCuentaIdsDistintosEnProceso) {
    EXPECT_EQ(tecnicosTrabajando({servicio("tecnico-001", "En proceso"), servicio("tecnico-001", "En proceso"),
                                  servicio("tecnico-002", "En proceso")}),
              2);
    // Blank ids, other states (also by case) and ids differing by blanks.
    EXPECT_EQ(tecnicosTrabajando({servicio("   ", "En proceso"), servicio("tecnico-003", "en proceso"),
                                  servicio("tecnico-004", "Finalizado")}),
              0);
    EXPECT_EQ(tecnicosTrabajando({servicio("tecnico-005", "En proceso"), servicio(" tecnico-005", "En proceso")}), 2);
}

TEST(FigurasTablero, ServiciosDelDiaPorLaFechaPropiaDeCadaServicio) {
    const FechaHora hoy = FechaHora::local(2025, 3, 3, 10, 15);
    const std::vector<ServicioTablero> servicios{
        servicio("t", "Programado", FechaHora::local(2025, 3, 3, 23, 59)),
        servicio("t", "Programado", FechaHora::local(2025, 3, 3, 0, 0)),
        servicio("t", "Programado", FechaHora::local(2025, 3, 2, 23, 59)),
        servicio("t", "Programado", FechaHora::local(2024, 3, 3, 10)),
    };
    // Only the 00:00 and 23:59 services of 2025-03-03 share hoy's local calendar day; 23:59 the
    // day before and the same date a year earlier do not, and hoy's own time of day plays no part.
    EXPECT_EQ(serviciosDelDia(servicios, hoy), 2);
}

TEST(FigurasTablero, SaludoSegunLaHora) {
    const struct {
        int hora;
        const char* saludo;
    } casos[] = {{0, "Buenos días"}, {11, "Buenos días"}, {12, "Buenas tardes"}, {17, "Buenas tardes"}, {18, "Buenas noches"},
                 {23, "Buenas noches"}};
    // The boundaries are hours 0 to 11 for morning, 12 to 17 for afternoon and 18 to 23 for night.
    for (const auto& c : casos) EXPECT_EQ(saludoParaHora(c.hora), QString::fromUtf8(c.saludo)) << c.hora;
}

TEST(FigurasTablero, CadaRolVeSusNotificaciones) {
    // One event sent to three roles in the same minute, a personal one for u-9 and one for u-8.
    std::vector<NotificacionModel> lista{
        notificacion("a", "gerencia"),
        notificacion("b", "directorServicios", std::nullopt, FechaHora::local(2025, 3, 3, 9, 30, 40)),
        notificacion("c", "tecnico"),
        notificacion("d", "tecnico", QStringLiteral("u-9")),
        notificacion("e", "tecnico", QStringLiteral("u-8")),
    };
    // Marking the personal "d" as read makes the unread counts differ by role.
    lista[3].leida = true;
    const auto ids = [&](const std::optional<UserModel>& quien) {
        QStringList r;
        for (const NotificacionModel& n : notificacionesVisiblesPara(lista, quien)) r << n.id;
        return r;
    };
    // Every user here has id u-9 unless given another, so the personal "d" reaches the manager as
    // well; a technician sees only the personal copy addressed to them and not the role-wide "c",
    // and with no user nothing is visible.
    EXPECT_EQ(ids(usuario(UserRole::gerencia)), (QStringList{"a", "d"}));  // one copy of the event
    EXPECT_EQ(ids(usuario(UserRole::directorServicios)), (QStringList{"b", "d"}));
    EXPECT_EQ(ids(usuario(UserRole::tecnico)), (QStringList{"d"}));
    EXPECT_EQ(ids(usuario(UserRole::tecnico, "u-8")), (QStringList{"e"}));
    EXPECT_TRUE(ids(std::nullopt).isEmpty());
    const auto noLeidas = [&](const std::optional<UserModel>& quien) {
        const auto visibles = notificacionesVisiblesPara(lista, quien);
        return std::count_if(visibles.begin(), visibles.end(), [](const NotificacionModel& n) { return !n.leida; });
    };
    // The manager's one unread item is "a"; technician u-9 sees only "d", which is read.
    EXPECT_EQ(noLeidas(usuario(UserRole::gerencia)), 1);
    EXPECT_EQ(noLeidas(usuario(UserRole::tecnico)), 0);
}
