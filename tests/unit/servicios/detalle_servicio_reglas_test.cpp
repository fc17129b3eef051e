// The rules of the service detail as tables: the data tab's texts, the equipment card's lines,
// the state tab's action area by state, ownership and scheduling right (with the enabling of
// the event chain), the rescheduling motive, the date picker's bounds, the used-part dialog's
// checks and the part search.

#include "screens/inventario/buscar_repuesto_screen.h"
#include "screens/inventario/nuevo_repuesto_dialog.h"
#include "screens/servicios/reglas_detalle_servicio.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;

TEST(DetalleServicioDatos, DuracionesYTextosDeContacto) {
    // Under an hour only minutes are shown. From 60 on it shows hours and the remaining minutes:
    // 125 min gives 2h 5min, and 60 still shows "0min".
    for (const auto& [duracion, texto] : {std::pair{45min, "45 min"}, std::pair{60min, "1h 0min"}, std::pair{125min, "2h 5min"},
                                          std::pair{0min, "0 min"}}) {
        EXPECT_EQ(formatearDuracion(duracion), QString::fromUtf8(texto));
    }
    // 59 min 59 s gives 59, so leftover seconds are dropped, not rounded.
    EXPECT_EQ(formatearDuracion(std::chrono::microseconds(59min) + 59s), QStringLiteral("59 min")) << "minutos enteros";

    const auto contacto = [](const char* nombre, const char* telefono, std::optional<QString> cargo) {
        return ContactoModel{.nombre = QString::fromUtf8(nombre), .cargo = cargo, .telefono = QString::fromUtf8(telefono)};
    };
    struct Caso {
        std::optional<ContactoModel> contacto;
        const char* solicita;
        const char* recibe;
    };
    // Every field is trimmed and blank ones are left out. The requester text has name and phone,
    // and the receiver text adds the role. No contact gives "No registrado", but a contact with
    // all fields blank gives an empty text, and a blank name with a role gives only the role line.
    const Caso casos[] = {
        {std::nullopt, "No registrado", "No registrado"},
        {contacto(" Ana Ruiz ", "", std::nullopt), "Ana Ruiz", "Ana Ruiz"},
        {contacto("Ana Ruiz", " 3001234567 ", QStringLiteral(" Jefe de planta ")), "Ana Ruiz\nTel: 3001234567",
         "Ana Ruiz\nTel: 3001234567\nCargo: Jefe de planta"},
        {contacto(" ", " ", QStringLiteral("Almacenista")), "", "Cargo: Almacenista"},
        {contacto(" ", " ", QStringLiteral(" ")), "", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(textoContactoSolicitante(c.contacto), QString::fromUtf8(c.solicita));
        EXPECT_EQ(textoContactoQuienRecibe(c.contacto), QString::fromUtf8(c.recibe));
    }
}

TEST(DetalleServicioDatos, LaAsignacionNoBuscaQuienRecibeSinSuIdYLaFechaEsLaReprogramada) {
    QStringList contactosBuscados;
    // The lookups are stubs: the company is always found, site and user never, and each contact
    // lookup records the id it was asked for.
    const BuscadoresAsignacion buscar{
        .nombreEmpresa = [](const QString&) -> std::optional<QString> { return QStringLiteral("Básculas Ñandú"); },
        .nombreSede = [](const QString&) -> std::optional<QString> { return std::nullopt; },
        .contacto = [&](const QString& id) -> std::optional<ContactoModel> {
            contactosBuscados << id;
            return ContactoModel{.nombre = QStringLiteral("Ana"), .cargo = QStringLiteral("Jefe")};
        },
        .nombreUsuario = [](const QString&) -> std::optional<QString> { return std::nullopt; }};
    ServicioTecnicoModel s{.id = QStringLiteral("s1"), .empresaId = QStringLiteral("e1"), .contactoId = QStringLiteral("c1"),
                           .tecnicoId = QStringLiteral("t1")};
    DatosAsignacion d = cargarAsignacion(s, buscar);
    // Without quienRecibeId only contactoId is looked up, and the receiver shows the
    // not-registered text.
    EXPECT_EQ(contactosBuscados, QStringList{QStringLiteral("c1")});
    EXPECT_EQ(d.quienRecibe, QStringLiteral("No registrado"));
    EXPECT_EQ(d.empresa, QStringLiteral("Básculas Ñandú"));
    // A missing site uses the feminine "No registrada"; a missing user the masculine form.
    EXPECT_EQ(d.sede, QStringLiteral("No registrada"));
    EXPECT_EQ(d.responsable, QStringLiteral("No registrado"));

    s.quienRecibeId = QStringLiteral("c2");
    d = cargarAsignacion(s, buscar);
    // The second call looks up contactoId again, then quienRecibeId, appending c1 and c2 to the
    // record.
    EXPECT_EQ(contactosBuscados, (QStringList{QStringLiteral("c1"), QStringLiteral("c1"), QStringLiteral("c2")}));
    // The stub contact has no phone, so only the name and role lines appear.
    EXPECT_EQ(d.quienRecibe, QStringLiteral("Ana\nCargo: Jefe"));

    s.fecha = FechaHora::local(2025, 3, 3, 9, 0);
    EXPECT_EQ(fechaLocal(fechaDeReferencia(s)), QStringLiteral("03/03/2025"));
    s.fechaReprogramacion = FechaHora::local(2025, 4, 10, 15, 30);
    // Once fechaReprogramacion is set it replaces fecha as the reference date.
    EXPECT_EQ(fechaLocal(fechaDeReferencia(s)), QStringLiteral("10/04/2025"));
    // 20:30 UTC is expected as 15:30, the local clock five hours behind UTC.
    EXPECT_EQ(fechaHoraLocal(FechaHora::utc(2025, 4, 10, 20, 30)), QStringLiteral("10/04/2025 15:30")) << "reloj local";
}

TEST(DetalleServicioEquipos, ElPerfilCaeAlEquipoIntervenidoSoloCuandoFaltaElCampo) {
    EquipoIntervenidoModel e{.nombre = QStringLiteral("Balanza"), .marca = QStringLiteral("Ohaus"), .modelo = QStringLiteral("PX"),
                             .serial = QStringLiteral("S-1"), .serialInterno = QStringLiteral("SI-1"),
                             .capacidad = QStringLiteral("220 g"), .estadoEquipo = QStringLiteral("Operativo")};
    const auto valores = [](const std::vector<LineaDato>& lineas) {
        QStringList r;
        for (const LineaDato& l : lineas) r << l.valor;
        return r;
    };
    // Without a profile: the fallbacks, "-" elsewhere.
    EXPECT_EQ(valores(lineasPerfilEquipo(e, std::nullopt)),
              (QStringList{"-", "-", "-", "Ohaus", "PX", "-", "S-1", "SI-1", "-", "-", "-", "220 g", "Operativo", "-"}));
    // A profile: its present fields win, a blank one shows "-", an absent optional one falls back.
    EquipoModel perfil{.codigoInterno = QStringLiteral("CI-9"), .codigoCliente = QStringLiteral(" "), .tipo = QStringLiteral("Balanza"),
                       .marca = QString(), .modelo = QStringLiteral("PX-2"), .estado = QStringLiteral("Activo")};
    // The profile's codigoCliente is a present blank, so it shows "-". Its marca is present but
    // empty, so it shows "-" rather than the equipment's Ohaus. Its modelo and estado replace PX
    // and Operativo. Serials and capacity, absent from the profile, still come from the equipment.
    // Without a profile the equipment's name is not used for the third line.
    EXPECT_EQ(valores(lineasPerfilEquipo(e, perfil)),
              (QStringList{"CI-9", "-", "Balanza", "-", "PX-2", "-", "S-1", "SI-1", "-", "-", "-", "220 g", "Activo", "-"}));
    const std::vector<LineaDato> perfilLineas = lineasPerfilEquipo(e, perfil);
    // The fourteen lines run from internal code to the equipment's observations.
    EXPECT_EQ(perfilLineas.front().etiqueta, QStringLiteral("Código interno"));
    EXPECT_EQ(perfilLineas.back().etiqueta, QStringLiteral("Observaciones del equipo"));

    e.requiereCertificado = true;
    e.trabajoRealizado = QStringLiteral("  ");
    const std::vector<LineaDato> intervencion = lineasIntervencion(e);
    // The intervention card has ten lines: a blank work text shows "-", and the certificate flag
    // shows "Sí".
    ASSERT_EQ(intervencion.size(), 10u);
    EXPECT_EQ(intervencion[5], (LineaDato{QStringLiteral("Trabajo realizado"), QStringLiteral("-")}));
    EXPECT_EQ(intervencion[9], (LineaDato{QStringLiteral("Requiere certificado"), QStringLiteral("Sí")}));
}

// What the area shows, as one text per element: "#" a heading, "[x]"/"[ ]" an enabled/disabled
// button, anything else its text.
QStringList resumenArea(const std::vector<ElementoArea>& area) {
    QStringList r;
    for (const ElementoArea& e : area) {
        if (e.tipo == ElementoArea::Tipo::encabezado) {
            r << u'#' + e.texto;
        } else if (e.tipo == ElementoArea::Tipo::boton) {
            r << (e.habilitado ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + e.texto;
        } else {
            // Any other element kind contributes its text with no mark, so it is told apart from
            // headings and buttons only by the missing prefix.
            r << e.texto;
        }
    }
    return r;
}

TEST(DetalleServicioEstado, AreaDeAccionesPorEstadoPropioYAgenda) {
    const QString programadoAjeno =
        QStringLiteral("Puedes consultar este servicio, pero solo puedes realizar intervenciones técnicas en los servicios asignados a ti.");
    // An own Programado or Pendiente service opens the chain with only EN DESPLAZAMIENTO enabled.
    // Equipment hand-over and the reprogramming request are enabled from the start.
    const QStringList programadoPropio{
        "#1. DESPLAZAMIENTO Y LLEGADA", "[x] EN DESPLAZAMIENTO", "[ ] LLEGADA A LA EMPRESA", "[ ] ANUNCIO PARA INGRESAR",
        "[ ] INGRESO AUTORIZADO", "[ ] LLEGADA AL SITIO DEL SERVICIO", "#2. INICIO Y EJECUCIÓN DEL SERVICIO",
        "[x] ENTREGA DE EQUIPOS PARA INTERVENIR", "[ ] INICIO DEL SERVICIO", "[x] SOLICITAR REPROGRAMACIÓN"};
    // In process, every event is open since none is recorded, with no headings for sections 1 and
    // 2. The finishing section follows, and no reprogramming request appears.
    const QStringList enProcesoPropio{
        "[x] EN DESPLAZAMIENTO", "[x] LLEGADA A LA EMPRESA", "[x] ANUNCIO PARA INGRESAR", "[x] INGRESO AUTORIZADO",
        "[x] LLEGADA AL SITIO DEL SERVICIO", "[x] ENTREGA DE EQUIPOS PARA INTERVENIR", "[x] INICIO DEL SERVICIO",
        "#3. FINALIZACIÓN DEL SERVICIO", "[x] COMPLETADO", "[x] INCOMPLETO"};
    const QString enProcesoAjeno = QStringLiteral(
        "Puedes consultar este servicio y gestionar su reprogramación, pero no realizar intervenciones técnicas porque está "
        "asignado a otro técnico.");
    const QString completadoAjeno =
        QStringLiteral("Puedes consultar este servicio, pero solo puedes finalizar intervenciones de servicios asignados a ti.");
    const QString pendienteAprobacion = QStringLiteral("Solicitud de reprogramación pendiente de aprobación.");
    const QString motivo = QStringLiteral("Motivo registrado:\nLluvia");
    const QString reprogramada = QStringLiteral("Nueva fecha y hora:");
    // A reprogrammed service shows its new date and observations whatever the ownership or agenda
    // right.
    const QStringList reprogramado{"#SERVICIO REPROGRAMADO", reprogramada, "10/04/2025 15:30", "Observaciones:\nLluvia"};
    const QStringList noReconocido{"Estado no reconocido."};
    const QStringList finalizado{"Este servicio ya estáfinalizado."};
    struct Caso {
        const char* estado;
        bool propio, agenda;
        QStringList area;
    };
    const QStringList conReprogramar = enProcesoPropio + QStringList{"[x] REPROGRAMAR SERVICIO"};
    // Agenda right adds REPROGRAMAR SERVICIO to an in-process service, owned or not, and turns a
    // reprogramming request into the assign-date view. Without it the request shows as pending,
    // with the motive after a single line break instead of a blank line.
    const Caso casos[] = {
        {"Programado", false, false, {programadoAjeno}},
        {"Programado", false, true, {programadoAjeno}},
        {"Programado", true, false, programadoPropio},
        {"Programado", true, true, programadoPropio},
        {"Pendiente", true, false, programadoPropio},
        {"Pendiente", false, true, {programadoAjeno}},
        {"En proceso", true, false, enProcesoPropio},
        {"En proceso", true, true, conReprogramar},
        {"En proceso", false, false, {enProcesoAjeno}},
        {"En proceso", false, true, {enProcesoAjeno, "[x] REPROGRAMAR SERVICIO"}},
        {"Solicitud de reprogramación", false, true,
         {"#SOLICITUD DE REPROGRAMACIÓN", "Motivo registrado por el técnico:\n\nLluvia", "[x] ASIGNAR NUEVA FECHA Y HORA"}},
        {"Solicitud de reprogramación", true, true,
         {"#SOLICITUD DE REPROGRAMACIÓN", "Motivo registrado por el técnico:\n\nLluvia", "[x] ASIGNAR NUEVA FECHA Y HORA"}},
        {"Solicitud de reprogramación", true, false, {pendienteAprobacion, motivo}},
        {"Solicitud de reprogramación", false, false, {pendienteAprobacion, motivo}},
        {"Completado", true, false, {"[x] FINALIZAR SERVICIO"}},
        {"Incompleto", true, true, {"[x] FINALIZAR SERVICIO"}},
        {"Incompleto", false, true, {completadoAjeno}},
        {"Reprogramado", false, false, reprogramado},
        {"Reprogramado", true, true, reprogramado},
        {"Finalizado", true, true, finalizado},
        {"Cancelado", true, true, noReconocido},
        {"programado", true, true, noReconocido},
        {"En Proceso", true, true, noReconocido},
        {" Programado", true, true, noReconocido},
    };
    // States match exactly: Cancelado, another case or a leading space give "Estado no
    // reconocido.", while Finalizado gives its own fixed text whatever the flags.
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.estado) + (c.propio ? " propio" : " ajeno") + (c.agenda ? " agenda" : ""));
        // Every row gets the same observations and date, so the reprogrammed and request rows have
        // something to show.
        const EntradaArea entrada{.estado = QString::fromUtf8(c.estado), .propio = c.propio, .agenda = c.agenda,
                                  .observaciones = QStringLiteral("Lluvia"),
                                  .fechaReprogramacion = FechaHora::local(2025, 4, 10, 15, 30)};
        EXPECT_EQ(resumenArea(areaDeAcciones(entrada)), c.area);
    }
    // Without observations or a new date.
    const EntradaArea sinNada{.estado = QStringLiteral("Reprogramado"), .observaciones = QStringLiteral("  ")};
    // With no date and only blank observations, a reprogrammed service shows the no-date text and
    // drops the observations line.
    EXPECT_EQ(resumenArea(areaDeAcciones(sinNada)),
              (QStringList{"#SERVICIO REPROGRAMADO", "No se ha registrado una nueva fecha de programación."}));
    const EntradaArea solicitudSinMotivo{.estado = QStringLiteral("Solicitud de reprogramación"), .agenda = true};
    // A request without observations drops the motive line but keeps the button.
    EXPECT_EQ(resumenArea(areaDeAcciones(solicitudSinMotivo)),
              (QStringList{"#SOLICITUD DE REPROGRAMACIÓN", "[x] ASIGNAR NUEVA FECHA Y HORA"}));
}

// The buttons enabled after each recorded event.
QStringList botonesHabilitados(const QString& estado, const QSet<QString>& eventos) {
    QStringList r;
    // Only propio and the recorded events are set; every other field keeps its default.
    for (const ElementoArea& e : areaDeAcciones({.estado = estado, .propio = true, .eventosRegistrados = eventos})) {
        if (e.tipo == ElementoArea::Tipo::boton && e.habilitado) r << e.texto;
    }
    return r;
}

TEST(DetalleServicioEstado, LaCadenaDeEventosSeHabilitaTrasCadaEventoRegistrado) {
    const QStringList cadena{"EN DESPLAZAMIENTO", "LLEGADA A LA EMPRESA", "ANUNCIO PARA INGRESAR", "INGRESO AUTORIZADO",
                             "LLEGADA AL SITIO DEL SERVICIO", "INICIO DEL SERVICIO"};
    const QStringList siempre{"ENTREGA DE EQUIPOS PARA INTERVENIR", "SOLICITAR REPROGRAMACIÓN"};
    QSet<QString> eventos;
    // Before each event is recorded, exactly that link and the two always-open buttons are
    // enabled. Sorting both lists makes the check ignore their order.
    for (const QString& siguiente : cadena) {
        SCOPED_TRACE(siguiente.toStdString());
        QStringList esperado{siguiente};
        esperado += siempre;
        QStringList obtenido = botonesHabilitados(QStringLiteral("Programado"), eventos);
        obtenido.sort();
        esperado.sort();
        EXPECT_EQ(obtenido, esperado);
        eventos.insert(siguiente);
    }
    // With the whole chain recorded only the two always-open buttons remain, compared here in area
    // order.
    EXPECT_EQ(botonesHabilitados(QStringLiteral("Programado"), eventos), siempre) << "toda la cadena registrada";
    // The hand-over never closes; out of order, only the next link opens.
    EXPECT_EQ(botonesHabilitados(QStringLiteral("Pendiente"), {QStringLiteral("ANUNCIO PARA INGRESAR"), QStringLiteral("ENTREGA DE EQUIPOS PARA INTERVENIR")}),
              (QStringList{"EN DESPLAZAMIENTO", "INGRESO AUTORIZADO", "ENTREGA DE EQUIPOS PARA INTERVENIR", "SOLICITAR REPROGRAMACIÓN"}));
    // In "En proceso" no chain: each event while it is not recorded.
    EXPECT_EQ(botonesHabilitados(QStringLiteral("En proceso"), {QStringLiteral("EN DESPLAZAMIENTO"), QStringLiteral("INICIO DEL SERVICIO"),
                                                        QStringLiteral("ENTREGA DE EQUIPOS PARA INTERVENIR")}),
              (QStringList{"LLEGADA A LA EMPRESA", "ANUNCIO PARA INGRESAR", "INGRESO AUTORIZADO", "LLEGADA AL SITIO DEL SERVICIO",
                           "ENTREGA DE EQUIPOS PARA INTERVENIR", "COMPLETADO", "INCOMPLETO"}));
}

TEST(DetalleServicioEstado, MotivoEnOrdenDeMarcadoYRangoDeLaNuevaFecha) {
    const QString otro = QStringLiteral("Otro");
    const QString emergencias = QStringLiteral("Emergencias"), vias = QStringLiteral("Cierres de vías");
    EXPECT_EQ(componerMotivo({emergencias, vias, otro}, QStringLiteral("  lluvia \n")),
              QStringLiteral("Emergencias, Cierres de vías, Otro: lluvia"));
    EXPECT_EQ(componerMotivo({vias, otro, emergencias}, QStringLiteral("lluvia")),
              QStringLiteral("Cierres de vías, Emergencias, Otro: lluvia"));
    // Without "Otro" the free text is ignored.
    EXPECT_EQ(componerMotivo({vias}, QStringLiteral("ignorado")), vias);
    // No reason at all, or "Otro" with a blank text, gives no motive.
    EXPECT_EQ(componerMotivo({}, QStringLiteral("lluvia")), std::nullopt);
    EXPECT_EQ(componerMotivo({emergencias, otro}, QStringLiteral("  ")), std::nullopt);
    // The fixed list of reasons offered holds eight entries.
    EXPECT_EQ(motivosReprogramacion().size(), 8);

    const QDate hoy(2025, 6, 15);
    ServicioTecnicoModel s{.fecha = FechaHora::local(2025, 6, 1, 8, 0)};
    // A past date opens on today. The fields compare as today, the fixed upper bound 2100-12-31,
    // then today again.
    EXPECT_EQ(rangoNuevaFecha(s, hoy), (RangoNuevaFecha{hoy, QDate(2100, 12, 31), hoy})) << "una fecha pasada abre en hoy";
    s.fecha = FechaHora::local(2025, 7, 2, 8, 0);
    // A future date opens on that date, and a reschedule date takes its place when present.
    EXPECT_EQ(rangoNuevaFecha(s, hoy).inicial, QDate(2025, 7, 2));
    s.fechaReprogramacion = FechaHora::local(2025, 8, 9, 14, 45);
    EXPECT_EQ(rangoNuevaFecha(s, hoy).inicial, QDate(2025, 8, 9));
    // The start time is the reschedule's time; without one it is the given fallback, not the
    // original 08:00.
    EXPECT_EQ(horaInicialNuevaFecha(s, QTime(7, 5)), QTime(14, 45));
    s.fechaReprogramacion.reset();
    EXPECT_EQ(horaInicialNuevaFecha(s, QTime(7, 5)), QTime(7, 5));

    // The count is inserted as given into a fixed confirmation text.
    EXPECT_EQ(textoFinalizarServicio(3),
              QStringLiteral("Se registraron 3 repuesto(s) de uso interno.\n\n¿Está seguro de que desea finalizar este servicio?"));
    EXPECT_EQ(textoConfirmarAprobacion(FechaHora::local(2025, 8, 9, 14, 45), std::nullopt),
              QStringLiteral("Se aprobará la solicitud y el servicio quedará programado para:\n\n09/08/2025 14:45\n\nMotivo original:\nSin observaciones"));
    // nullopt gives "Sin observaciones", while an empty motive stays empty, so the text ends on
    // the line break after "Motivo original:".
    EXPECT_TRUE(textoConfirmarAprobacion(FechaHora::local(2025, 8, 9, 14, 45), QString()).endsWith(u'\n')) << "vacío se queda vacío";
}

TEST(RepuestoUtilizadoDialogo, RechazosEnOrdenYCantidadIgualAlSaldo) {
    const InventarioModel parte{.id = QStringLiteral("inv-1"), .codigo = QStringLiteral("R-01"), .nombre = QStringLiteral("Celda"),
                                .unidad = QStringLiteral("Unidad"), .stock = 0};
    const ServicioTecnicoModel servicio{.id = QStringLiteral("s1"), .tecnicoId = QStringLiteral("t1")};
    QStringList consultas;
    // The balance stub records each query and knows only technician t1, with 3 units of any part.
    const SaldoTecnico saldo = [&](const QString& tecnico, const QString& inventario) -> std::optional<InventarioTecnicoModel> {
        consultas << tecnico + u'/' + inventario;
        if (tecnico != QStringLiteral("t1")) return std::nullopt;
        return InventarioTecnicoModel{.inventarioId = inventario, .tecnicoId = tecnico, .cantidad = 3};
    };
    using R = EvaluacionRepuesto::Resultado;
    struct Caso {
        std::optional<InventarioModel> parte;
        const char* cantidad;
        std::optional<ServicioTecnicoModel> servicio;
        R resultado;
        const char* mensaje;
    };
    ServicioTecnicoModel sinId = servicio;
    sinId.id = QString();
    ServicioTecnicoModel sinTecnico = servicio;
    sinTecnico.tecnicoId = QStringLiteral("  ");
    ServicioTecnicoModel otroTecnico = servicio;
    otroTecnico.tecnicoId = QStringLiteral("t2");
    // A missing part and a zero, negative, non-numeric, comma-decimal or "inf" amount all give
    // nada with no message. A missing service or service id, a blank technician, a technician
    // without that part, and 3.5 over a balance of 3 are rejected. The balance in that message is
    // written with one decimal and the unit.
    const Caso casos[] = {
        {std::nullopt, "1", servicio, R::nada, ""},
        {parte, "0", servicio, R::nada, ""},
        {parte, "-2", servicio, R::nada, ""},
        {parte, "abc", servicio, R::nada, ""},
        {parte, "2,5", servicio, R::nada, ""},
        {parte, "inf", servicio, R::nada, ""},
        {parte, "1", std::nullopt, R::rechazo, "No se pudo identificar el servicio actual."},
        {parte, "1", sinId, R::rechazo, "No se pudo identificar el servicio actual."},
        {parte, "1", sinTecnico, R::rechazo, "No se pudo identificar el técnico asignado al servicio."},
        {parte, "1", otroTecnico, R::rechazo, "Este repuesto no está asignado al inventario del técnico."},
        {parte, "3.5", servicio, R::rechazo, "Cantidad insuficiente. Disponible para el técnico: 3.0 Unidad."},
        {parte, " 3 ", servicio, R::registro, ""},
        {parte, "0.25", servicio, R::registro, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cantidad);
        // The note "  nota " goes to every row but is not checked in the table.
        const EvaluacionRepuesto e = evaluarRepuestoUtilizado(c.parte, QString::fromUtf8(c.cantidad), QStringLiteral("  nota "),
                                                              c.servicio, QStringLiteral("eq-1"), saldo);
        EXPECT_EQ(e.resultado, c.resultado);
        EXPECT_EQ(e.mensaje, QString::fromUtf8(c.mensaje));
    }
    // Only the last four rows reach the balance query (the other technician, 3.5, " 3 " and 0.25),
    // since every earlier row stops before it.
    EXPECT_EQ(consultas.size(), 4) << "el saldo se consulta solo tras las demás comprobaciones";

    const EvaluacionRepuesto e =
        evaluarRepuestoUtilizado(parte, QStringLiteral("3"), QStringLiteral("  "), servicio, QStringLiteral("eq-1"), saldo);
    ASSERT_EQ(e.resultado, R::registro);
    // The record gets its own id, the service id as intervention, the given equipment and the part
    // id. A blank note becomes an empty text.
    EXPECT_TRUE(e.repuesto.tieneId());
    EXPECT_EQ(e.repuesto.intervencionId, QStringLiteral("s1"));
    EXPECT_EQ(e.repuesto.equipoId, QStringLiteral("eq-1"));
    EXPECT_EQ(e.repuesto.inventarioId, QStringLiteral("inv-1"));
    EXPECT_EQ(e.repuesto.cantidad, 3.0);
    EXPECT_EQ(e.repuesto.observacion, QString());
}

TEST(BuscarRepuesto, SinRecortarEIgnorandoMayusculas) {
    const std::vector<InventarioModel> partes{
        {.id = QStringLiteral("1"), .codigo = QStringLiteral("FIL-01"), .nombre = QStringLiteral("Filtro de aire")},
        {.id = QStringLiteral("2"), .codigo = QStringLiteral("CEL-02"), .nombre = QStringLiteral("Celda de carga")},
        {.id = QStringLiteral("3"), .codigo = QStringLiteral("X-03"), .nombre = QStringLiteral("Perfil")},
    };
    const auto ids = [&](const QString& texto) {
        QStringList r;
        for (const InventarioModel& p : filtrarRepuestos(partes, texto)) r << *p.id;
        return r;
    };
    // An empty text keeps every part, in list order.
    EXPECT_EQ(ids(QString()), (QStringList{"1", "2", "3"}));
    // Case is ignored and both code and name are searched, so "fIl" hits FIL-01 and Perfil.
    EXPECT_EQ(ids(QStringLiteral("fIl")), (QStringList{"1", "3"}));
    EXPECT_EQ(ids(QStringLiteral("cel-")), (QStringList{"2"}));
    // The text is not trimmed, so a trailing space must match too: "perfil " finds nothing, while
    // "de " hits both names containing "de ".
    EXPECT_EQ(ids(QStringLiteral("perfil ")), QStringList{}) << "el blanco final cuenta";
    EXPECT_EQ(ids(QStringLiteral("de ")), (QStringList{"1", "2"}));
    EXPECT_EQ(ids(QStringLiteral("zzz")), QStringList{});
}

}  // namespace
}  // namespace korvan
