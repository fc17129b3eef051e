// Reading the server's notifications, the queued map, the duplicate window, the classification
// by keywords and the screen's filters.

#include "models/notificacion_model.h"
#include "providers/notificacion_provider.h"
#include "screens/notificaciones/clase_notificacion.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

// Builds a notification with a fixed id, message, service and role, so each test varies only the
// title and the date.
NotificacionModel notificacion(const QString& titulo, FechaHora fecha = FechaHora::local(2025, 3, 5, 9, 0)) {
    return {.id = QStringLiteral("n1"),
            .titulo = titulo,
            .mensaje = QStringLiteral("Mensaje"),
            .servicioId = QStringLiteral("s1"),
            .destinatarioRol = QStringLiteral("gerencia"),
            .fecha = fecha};
}

TEST(NotificacionDesdeApi, LeeCadaCampoConSusReglas) {
    const std::int64_t ahora = FechaHora::local(2025, 6, 1, 12, 0).microsegundosDesdeEpoca();
    // Pinning the clock makes a missing or unreadable date fall back to a known instant.
    reloj::fijar([ahora] { return ahora; });
    struct Caso {
        Json elemento;
        bool leida;
        std::optional<QString> usuario;
        FechaHora fecha;
    };
    const Json base{{"id", "n1"}, {"fecha", "2025-03-05 09:07:03"}};
    auto con = [&](Json extra) {
        Json e = base;
        e.update(extra);
        return e;
    };
    const FechaHora marzo = FechaHora::local(2025, 3, 5, 9, 7, 3);
    // leida is true for "1", 1 and true, but false for the text "true". An empty user id reads as
    // absent and a numeric one becomes text. A bad or null date takes the pinned time, and a
    // trailing Z is read as UTC.
    const std::vector<Caso> casos = {
        {con({{"leida", "1"}}), true, std::nullopt, marzo},
        {con({{"leida", 1}}), true, std::nullopt, marzo},
        {con({{"leida", true}}), true, std::nullopt, marzo},
        {con({{"leida", "true"}}), false, std::nullopt, marzo},
        {con({{"leida", 0}}), false, std::nullopt, marzo},
        {base, false, std::nullopt, marzo},
        {con({{"destinatario_usuario_id", ""}}), false, std::nullopt, marzo},
        {con({{"destinatario_usuario_id", 42}}), false, QStringLiteral("42"), marzo},
        {con({{"fecha", "no es fecha"}}), false, std::nullopt, FechaHora::desdeMicrosegundos(ahora)},
        {con({{"fecha", nullptr}}), false, std::nullopt, FechaHora::desdeMicrosegundos(ahora)},
        {con({{"fecha", "2025-03-05T14:07:03Z"}}), false, std::nullopt, FechaHora::utc(2025, 3, 5, 14, 7, 3)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.elemento.dump());
        const auto n = NotificacionModel::desdeApi(c.elemento);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->leida, c.leida);
        EXPECT_EQ(n->destinatarioUsuarioId, c.usuario);
        // mismoInstante compares moments, so a UTC reading matches the expected value whatever the
        // local zone.
        EXPECT_TRUE(n->fecha.mismoInstante(c.fecha));
    }
    const auto completa = NotificacionModel::desdeApi(
        {{"id", 7}, {"titulo", nullptr}, {"mensaje", "m"}, {"servicio_id", 15}, {"destinatario_rol", "tecnico"}});
    ASSERT_TRUE(completa);
    EXPECT_EQ(completa->id, "7");
    EXPECT_EQ(completa->titulo, "");
    EXPECT_EQ(completa->servicioId, "15");
    EXPECT_EQ(completa->destinatarioRol, "tecnico");
    // Input that is not an object, or has no id or an empty id, yields no notification.
    for (const Json& invalido : {Json("n1"), Json{{"titulo", "sin id"}}, Json{{"id", ""}}, Json::array()}) {
        EXPECT_FALSE(NotificacionModel::desdeApi(invalido)) << invalido.dump();
    }
    reloj::restablecer();
}

TEST(NotificacionDesdeApi, ElPayloadLlevaLasClavesDeLaColaYSinUsuarioEsNulo) {
    NotificacionModel n = notificacion(QStringLiteral("Título"), FechaHora::local(2025, 3, 5, 9, 7, 3));
    // The payload writes camelCase keys in queue order, null for a missing user id, and the date
    // as local time with a space and no zone.
    EXPECT_EQ(n.aPayload().dump(),
              R"({"id":"n1","titulo":"Título","mensaje":"Mensaje","servicioId":"s1","destinatarioRol":"gerencia",)"
              R"("destinatarioUsuarioId":null,"fecha":"2025-03-05 09:07:03","leida":false})");
    n.destinatarioUsuarioId = QStringLiteral("u9");
    // comoLeida sets leida to true and keeps the user id.
    EXPECT_EQ(n.comoLeida().aPayload()["destinatarioUsuarioId"], "u9");
    EXPECT_EQ(n.comoLeida().aPayload()["leida"], true);
}

TEST(NotificacionDuplicada, DosMinutosEnterosSeparanDosEventos) {
    const FechaHora base = FechaHora::local(2025, 3, 5, 9, 0);
    const NotificacionModel a = notificacion(QStringLiteral("Servicio programado"), base);
    struct Caso {
        const char* que;
        std::function<void(NotificacionModel&)> cambio;
        bool duplicada;
    };
    // Two notifications are duplicates when title, service and role match, neither has a user id,
    // and their times are less than 120 seconds apart either way. Exactly 120 seconds is not a
    // duplicate, and the message is not compared.
    const std::vector<Caso> casos = {
        {"mismo instante", [](NotificacionModel&) {}, true},
        {"1:59 después", [&](NotificacionModel& n) { n.fecha = base.sumarSegundos(119); }, true},
        {"1:59 antes", [&](NotificacionModel& n) { n.fecha = base.sumarSegundos(-119); }, true},
        {"2:00 después", [&](NotificacionModel& n) { n.fecha = base.sumarSegundos(120); }, false},
        {"2:00 antes", [&](NotificacionModel& n) { n.fecha = base.sumarSegundos(-120); }, false},
        {"otro título", [](NotificacionModel& n) { n.titulo = QStringLiteral("Otro"); }, false},
        {"otro servicio", [](NotificacionModel& n) { n.servicioId = QStringLiteral("s2"); }, false},
        {"otro rol", [](NotificacionModel& n) { n.destinatarioRol = QStringLiteral("tecnico"); }, false},
        {"con usuario", [](NotificacionModel& n) { n.destinatarioUsuarioId = QStringLiteral("u1"); }, false},
        {"otro mensaje", [](NotificacionModel& n) { n.mensaje = QStringLiteral("otro"); }, true},
    };
    for (const Caso& c : casos) {
        NotificacionModel b = a;
        // A different id on the copy shows that ids are not compared either.
        b.id = QStringLiteral("n2");
        c.cambio(b);
        EXPECT_EQ(esNotificacionDuplicada(a, b), c.duplicada) << c.que;
    }
}

TEST(ClaseNotificacion, LaPrimeraFilaConUnaPalabraDecide) {
    struct Caso {
        const char* titulo;
        const char* mensaje;
        const char* modulo;
        const char* tipo;
        QRgb color;
    };
    // Keywords are matched in title and message without regard to case, as the upper-case message
    // shows, and the first matching row decides. The rescheduling request wins over "servicio
    // programado" in its message, and a damaged spare part in the laboratory goes to Inventario.
    // Text with no keyword falls to General.
    const std::vector<Caso> casos = {
        {"Vencimiento de SOAT", "", "Vehículos", "Vencimiento", 0xC62828},
        {"Aviso", "El VEHÍCULO ABC123", "Vehículos", "Vencimiento", 0xC62828},
        {"Repuesto dañado en el laboratorio", "", "Inventario", "Inventario", 0xEF6C00},
        {"Equipo ingresado al laboratorio", "", "Laboratorio", "Laboratorio", 0x6A1B9A},
        {"Diagnóstico listo", "", "Laboratorio", "Laboratorio", 0x6A1B9A},
        {"Solicitud de reprogramación", "servicio programado", "Servicios", "Reprogramación", 0x6A1B9A},
        {"Nuevo servicio programado", "", "Servicios", "Asignación", 0x1565C0},
        {"Servicio incompleto", "", "Servicios", "Novedad", 0xC62828},
        {"Servicio finalizado", "", "Servicios", "Cierre", 0x2E7D32},
        {"Servicio", "Llegada del técnico", "Servicios", "Estado del servicio", 0x00838F},
        {"Hola", "nada que clasificar", "General", "General", 0x607D8B},
    };
    for (const Caso& c : casos) {
        NotificacionModel n = notificacion(QString::fromUtf8(c.titulo));
        n.mensaje = QString::fromUtf8(c.mensaje);
        const ClaseNotificacion clase = clasificarNotificacion(n);
        EXPECT_EQ(clase.modulo, QString::fromUtf8(c.modulo)) << c.titulo;
        EXPECT_EQ(clase.tipo, QString::fromUtf8(c.tipo)) << c.titulo;
        EXPECT_EQ(clase.color, QColor(c.color)) << c.titulo;
    }
}

TEST(FiltrosNotificaciones, ModuloTipoLecturaYRangoDeFechas) {
    FiltrosNotificaciones rango{.desde = QDate(2025, 3, 3), .hasta = QDate(2025, 3, 5)};
    struct Caso {
        FechaHora fecha;
        bool pasa;
    };
    // The range is inclusive by calendar day: it starts at the first day's midnight and ends
    // before the midnight after the last day.
    const std::vector<Caso> fechas = {
        {FechaHora::local(2025, 3, 2, 23, 59, 59), false},
        {FechaHora::local(2025, 3, 3, 0, 0, 0), true},
        {FechaHora::local(2025, 3, 5, 23, 59, 59), true},
        // The end's day ends before the following midnight.
        {FechaHora::local(2025, 3, 6, 0, 0, 0), false},
        {FechaHora::local(2025, 3, 6, 0, 0, 1), false},
    };
    for (const Caso& c : fechas) {
        EXPECT_EQ(pasaFiltros(notificacion(QStringLiteral("x"), c.fecha), rango), c.pasa) << c.fecha.aIso8601().toStdString();
    }

    NotificacionModel programado = notificacion(QStringLiteral("Nuevo servicio programado"));
    // Module and type are matched against the classification, and a filter field left empty lets
    // everything through.
    EXPECT_TRUE(pasaFiltros(programado, {.modulo = QStringLiteral("Servicios"), .tipo = QStringLiteral("Asignación")}));
    EXPECT_FALSE(pasaFiltros(programado, {.modulo = QStringLiteral("Laboratorio")}));
    EXPECT_FALSE(pasaFiltros(programado, {.tipo = QStringLiteral("Cierre")}));
    // A new notification counts as pending, and only its read form passes the read filter.
    EXPECT_TRUE(pasaFiltros(programado, {.lectura = FiltroLectura::pendientes}));
    EXPECT_FALSE(pasaFiltros(programado, {.lectura = FiltroLectura::leidas}));
    EXPECT_TRUE(pasaFiltros(programado.comoLeida(), {.lectura = FiltroLectura::leidas}));
    EXPECT_FALSE(pasaFiltros(programado.comoLeida(), {.lectura = FiltroLectura::pendientes}));
}

}  // namespace
}  // namespace korvan
