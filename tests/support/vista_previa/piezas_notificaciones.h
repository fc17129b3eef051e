/*
 * Builds preview images of the notifications screen. Each function makes its own test frame, signs
 * a user in, and prepares the data: it fills the frame's NotificacionProvider or scripts the API
 * reply. It then pushes a NotificacionesScreen onto the frame's navigator, optionally drives
 * filters, a tab or a dialog, and grabs the window. agregarEjemplos and capturarMarco are the
 * shared helpers. The frame owns the window, so every image is grabbed before its frame goes out
 * of scope.
 */
#pragma once

// Previews of the notifications screen, its client e-mail tab and their dialogs, as the window
// shows them. Included once, by vista_previa.cpp.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "run_sync.h"
#include "screens/notificaciones/correos_cliente.h"
#include "screens/notificaciones/notificaciones_screen.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "services/api/sesion_actual.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>

namespace korvan::vista_previa_notificaciones {

// Adds six notifications addressed to the gerencia role, each using its own id as servicioId, and
// marks the ones flagged leida. Each notification is marked right after it is added, since
// marcarComoLeida is given the id just added.
inline void agregarEjemplos(NotificacionProvider& provider) {
    struct Ejemplo {
        const char* id;
        const char* titulo;
        const char* mensaje;
        FechaHora fecha;
        bool leida;
    };
    const Ejemplo ejemplos[] = {
        {"n1", "Nuevo servicio programado", "Se programó el servicio SRV-2025-0142 en Básculas del Café Ltda. para el 10/03/2025.",
         FechaHora::local(2025, 3, 7, 8, 15), true},
        {"n2", "Equipo ingresado al laboratorio", "La balanza BAL-220 (serial 88412) ingresó con la solicitud LAB-0031.",
         FechaHora::local(2025, 3, 7, 14, 40), false},
        {"n3", "Vencimiento de SOAT", "El SOAT del vehículo ABC123 vence en 3 días.", FechaHora::local(2025, 3, 8, 6, 0), false},
        {"n4", "Servicio finalizado", "El técnico Andrés Gómez finalizó el servicio SRV-2025-0139.",
         FechaHora::local(2025, 3, 8, 17, 5), true},
        {"n5", "Solicitud de reprogramación", "Clínica San Rafael pidió mover el servicio SRV-2025-0145.",
         FechaHora::local(2025, 3, 9, 9, 30), false},
        {"n6", "Repuesto dado de baja", "Se reportó dañada la celda de carga CC-50 del inventario de Óscar Ibáñez.",
         FechaHora::local(2025, 3, 9, 11, 12), false},
    };
    for (const Ejemplo& e : ejemplos) {
        // Ids are plain ASCII and go through fromLatin1, while titles and messages hold accented
        // characters and need fromUtf8 to decode.
        provider.agregarNotificacion({.id = QString::fromLatin1(e.id),
                                      .titulo = QString::fromUtf8(e.titulo),
                                      .mensaje = QString::fromUtf8(e.mensaje),
                                      .servicioId = QString::fromLatin1(e.id),
                                      .destinatarioRol = QStringLiteral("gerencia"),
                                      .fecha = e.fecha});
        if (e.leida) provider.marcarComoLeida(QString::fromLatin1(e.id));
    }
}

// Runs pending events first, so the pushed screen is laid out and painted before the grab.
// Grabbing the whole window rather than the screen keeps anything drawn over it, such as a modal
// layer, in the image.
inline QImage capturarMarco(pruebas::MarcoPrueba& marco) {
    pruebas::procesarEventos(8);
    return marco.ventana().grab().toImage();
}

// The in-app list of a gerencia user (with the e-mail tab) at the window's size.
inline QImage pantalla(QSize tamano) {
    pruebas::MarcoPrueba marco({}, tamano);
    // The user signs in before the screen is built, so the screen is created with a gerencia user
    // already in place.
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    auto& notificaciones = marco.raiz().buscar<NotificacionProvider>();
    agregarEjemplos(notificaciones);
    marco.navegador().apilar(new NotificacionesScreen(notificaciones, marco.raiz().buscar<UserProvider>()));
    return capturarMarco(marco);
}

// One unread and one read notification of each class, side by side (newest first).
inline QImage clases(QSize tamano) {
    pruebas::MarcoPrueba marco({}, tamano);
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    auto& notificaciones = marco.raiz().buscar<NotificacionProvider>();
    // Each row pairs a title for the unread entry (index 0) with one for the read entry (index 1).
    // The inner loop's leida counter both picks the title and decides whether to mark it read.
    const char* pares[][2] = {
        {"Vencimiento de SOAT", "Revisión tecnomecánica por vencer"},
        {"Repuesto dado de baja", "Inventario actualizado"},
        {"Equipo ingresado al laboratorio", "Diagnóstico registrado"},
        {"Solicitud de reprogramación", "Servicio reprogramado"},
        {"Nuevo servicio programado", "Técnico asignado"},
        {"Servicio incompleto", "Mantenimiento incompleto"},
        {"Servicio finalizado", "Servicio completado"},
        {"Llegada del técnico", "Desplazamiento iniciado"},
        {"Recordatorio de reunión", "Bienvenida a la plataforma"},
    };
    int n = 0;
    for (const auto& par : pares) {
        for (int leida = 0; leida < 2; ++leida) {
            // n counts across all pairs, so ids run from c1 to c18 with no repeats. The padded arg
            // makes n = 3 append 03 to the service code. The time steps back 600 seconds per n, so
            // n = 3 lies 30 minutes before the base time. Later entries are therefore older, and a
            // newest-first list keeps the table's order.
            const QString id = QStringLiteral("c%1").arg(++n);
            notificaciones.agregarNotificacion({.id = id,
                                                .titulo = QString::fromUtf8(par[leida]),
                                                .mensaje = QStringLiteral("SRV-2025-01%1 · Básculas del Valle S.A.S.").arg(n, 2, 10, QChar(u'0')),
                                                .servicioId = id,
                                                .destinatarioRol = QStringLiteral("gerencia"),
                                                .fecha = FechaHora::local(2025, 3, 20, 18, 0).sumarSegundos(-600 * n)});
            // The read copy is marked right after it is added, so every pair ends with one unread
            // and one read entry.
            if (leida) notificaciones.marcarComoLeida(id);
        }
    }
    marco.navegador().apilar(new NotificacionesScreen(notificaciones, marco.raiz().buscar<UserProvider>()));
    return capturarMarco(marco);
}

// Filters that leave nothing, for a technician (no tabs).
inline QImage pantallaVacia() {
    // No notifications are added here, and the filters ask for pending items of the Vehículos
    // module.
    pruebas::MarcoPrueba marco({}, {900, 640});
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::tecnico));
    auto* p = new NotificacionesScreen(marco.raiz().buscar<NotificacionProvider>(), marco.raiz().buscar<UserProvider>());
    marco.navegador().apilar(p);
    // Filters are applied after the screen is pushed, through the pointer kept in p.
    p->establecerFiltros({.modulo = QStringLiteral("Vehículos"), .lectura = FiltroLectura::pendientes});
    return capturarMarco(marco);
}

// Loads the same six samples as pantalla, sets a start and end date through establecerFiltros, and
// only then calls elegirFechas. The range is therefore already in place when elegirFechas runs and
// when the window is grabbed.
inline QImage rangoFechas() {
    pruebas::MarcoPrueba marco({}, {1000, 640});
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    auto& notificaciones = marco.raiz().buscar<NotificacionProvider>();
    agregarEjemplos(notificaciones);
    auto* p = new NotificacionesScreen(notificaciones, marco.raiz().buscar<UserProvider>());
    marco.navegador().apilar(p);
    p->establecerFiltros({.desde = QDate(2025, 3, 3), .hasta = QDate(2025, 3, 8)});
    p->elegirFechas();
    return capturarMarco(marco);
}

// Body answered for GET /notificaciones_correo.php: status ok plus four e-mail records in four
// different estado values. Some records carry attempt counts, a sent time or a last error, so each
// state has a row to show.
inline const char* kCorreosEjemplo = R"({"status":"ok","data":[
  {"id":11,"estado":"revision_requerida","asunto":"Certificado de calibración CAL-2025-0007","destinatario_nombre":"Ana Ruiz",
   "destinatario_correo":"ana.ruiz@laboratoriosnandu.co","tipo_evento":"certificado_emitido","consecutivo":"CAL-2025-0007",
   "creado_en":"2025-03-05 09:07:00","intentos":3,"ultimo_error":"550 5.2.2 Buzón lleno"},
  {"id":12,"estado":"enviado","asunto":"Informe del servicio SRV-2025-0139","destinatario_nombre":"Luis Pérez",
   "destinatario_correo":"compras@basculascafe.co","tipo_evento":"servicio_finalizado","consecutivo":"SRV-2025-0139",
   "creado_en":"2025-03-04 08:00:00","enviado_en":"2025-03-04 08:01:00","intentos":1},
  {"id":13,"estado":"pendiente","asunto":"Ingreso de equipos LAB-0031","destinatario_nombre":"Clínica San Rafael",
   "destinatario_correo":"biomedica@sanrafael.org","tipo_evento":"ingreso_laboratorio","consecutivo":"LAB-0031",
   "creado_en":"2025-03-07 14:41:00","intentos":0},
  {"id":14,"estado":"fallido","asunto":"Entrega de equipo ENT-0012","destinatario_nombre":"Frigoríficos La Unión",
   "destinatario_correo":"calidad@frigounion.co","tipo_evento":"entrega_equipo","consecutivo":"ENT-0012",
   "creado_en":"2025-03-06 16:20:00","intentos":5,"ultimo_error":"Tiempo de conexión agotado con el servidor de correo"}]})";

// The e-mail tab of a director, over the API stand-in; with the resolve dialog open when asked.
inline QImage correos(bool conDialogo) {
    // EntornoApi lives outside the inner block and MarcoPrueba inside it, so the frame is
    // destroyed before the environment it talks to. The image is copied out before the block
    // closes.
    pruebas::EntornoApi entorno;
    entorno.api.responder("GET", "/notificaciones_correo.php", pruebas::RespuestaGuion::json(200, kCorreosEjemplo));
    QImage imagen;
    {
        pruebas::MarcoPrueba marco({}, {1100, 720});
        // The session token is stored before sign-in and before any screen exists, so it is
        // already set when the e-mail tab makes its request.
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-vista-previa"));
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios));
        auto* p = new NotificacionesScreen(marco.raiz().buscar<NotificacionProvider>(), marco.raiz().buscar<UserProvider>());
        marco.navegador().apilar(p);
        // Selecting tab index 1 is what the rest of the block works on. The loop then runs one
        // event round at a time until the tab stops loading or 10000 ms pass. p->correos() is
        // checked on every turn because it can be null.
        p->pestanas()->setCurrentIndex(1);
        QElapsedTimer espera;
        espera.start();
        while (p->correos() && p->correos()->cargando() && espera.elapsed() < 10000) pruebas::procesarEventos(1);
        // The dialog is opened only when asked and only when at least one record loaded, and it
        // resolves the first record. The dialog is found as the window's topmost modal layer. If
        // that cast fails, the image is taken without the observation text.
        if (conDialogo && p->correos() && !p->correos()->correos().empty()) {
            p->correos()->resolver(p->correos()->correos().front());
            pruebas::procesarEventos(5);
            if (auto* d = qobject_cast<DialogoResolverCorreo*>(CapaModal::superior(&marco.ventana()))) {
                d->campoObservacion()->setText(QStringLiteral("El cliente confirmó que su buzón ya tiene espacio."));
            }
        }
        imagen = capturarMarco(marco);
    }
    return imagen;
}

}  // namespace korvan::vista_previa_notificaciones
