/*
 * Formatting and decision rules behind the service detail: date and duration texts, contact and
 * assignment lines, the equipment profile and intervention rows, and the area of state actions.
 * areaDeAcciones turns a state, the recorded event texts and the ownership and scheduling flags
 * into an ordered list of headers, texts and buttons. textoAccion gives each button its label, and
 * the same text is what a recorded event is matched by. The reprogramming helpers provide the
 * reason catalogue, compose the chosen reasons, bound the date picker and word the confirmations.
 * No function keeps state apart from the static reason list.
 */
#include "screens/servicios/reglas_detalle_servicio.h"

#include "models/seguimiento_servicio_model.h"
#include "utils/formato.h"

#include <array>

namespace korvan {

namespace {

const QString kNoRegistrado = QStringLiteral("No registrado");
const QString kNoRegistrada = QStringLiteral("No registrada");

// Absent, empty or whitespace-only texts all count as blank.
bool textoEnBlanco(const std::optional<QString>& texto) { return !texto || texto->trimmed().isEmpty(); }

// A profile field: the profile's when it has one (blank shows "-"), else the fallback's.
QString conRespaldo(const std::optional<QString>& delPerfil, const std::optional<QString>& respaldo) {
    // The choice depends on presence, not content. Example: a missing profile value with fallback
    // "X" gives "X"; with both missing it gives "-".
    return valorODash(delPerfil ? delPerfil : respaldo);
}

}  // namespace

QString fechaLocal(const FechaHora& valor) { return formatoFecha(valor.aLocal()); }
QString fechaHoraLocal(const FechaHora& valor) { return formatoFecha(valor.aLocal(), true); }

// duration_cast truncates, so 59 seconds give "0 min". Example: 125 minutes give hours 2 and
// remainder 5, shown as "2h 5min"; under an hour the form is "45 min", with a space.
QString formatearDuracion(std::chrono::microseconds duracion) {
    const auto minutos = std::chrono::duration_cast<std::chrono::minutes>(duracion).count();
    const auto horas = minutos / 60;
    const auto resto = minutos - 60 * horas;
    if (horas < 1) return QString::number(resto) + QStringLiteral(" min");
    return QString::number(horas) + QStringLiteral("h ") + QString::number(resto) + QStringLiteral("min");
}

// Name, then a second line "Tel: …" only when the trimmed phone is not empty; a contact with a
// blank name and phone gives an empty text, not "No registrado".
QString textoContactoSolicitante(const std::optional<ContactoModel>& contacto) {
    if (!contacto) return kNoRegistrado;
    QString texto = contacto->nombre.trimmed();
    const QString telefono = contacto->telefono.trimmed();
    if (!telefono.isEmpty()) texto += QStringLiteral("\nTel: ") + telefono;
    return texto;
}

// One line for each non-blank part, in the order name, phone, position, so a contact with all
// three blank gives an empty text.
QString textoContactoQuienRecibe(const std::optional<ContactoModel>& contacto) {
    if (!contacto) return kNoRegistrado;
    QStringList lineas;
    const QString nombre = contacto->nombre.trimmed();
    const QString telefono = contacto->telefono.trimmed();
    const QString cargo = contacto->cargo.value_or(QString()).trimmed();
    if (!nombre.isEmpty()) lineas << nombre;
    if (!telefono.isEmpty()) lineas << QStringLiteral("Tel: ") + telefono;
    if (!cargo.isEmpty()) lineas << QStringLiteral("Cargo: ") + cargo;
    return lineas.join(u'\n');
}

QString lineasEquiposProgramados(const std::vector<Json>& equipos) {
    // A non-object entry, or a missing or null key, gives an empty part, so such an entry shows as
    // " — ". Floating numbers go through json::textoNumero; integers, booleans and nested values
    // appear as their JSON text.
    const auto valor = [](const Json& entrada, const char* clave) -> QString {
        if (!entrada.is_object()) return {};
        const auto it = entrada.find(clave);
        if (it == entrada.end() || it->is_null()) return {};
        if (it->is_string()) return QString::fromStdString(it->get<std::string>());
        if (it->is_number()) return it->is_number_float() ? json::textoNumero(it->get<double>()) : QString::fromStdString(it->dump());
        return QString::fromStdString(it->dump());
    };
    QStringList lineas;
    // One line per entry, in input order: "tipo — cantidad".
    for (const Json& e : equipos) lineas << valor(e, "tipo") + QStringLiteral(" — ") + valor(e, "cantidad");
    return lineas.join(u'\n');
}

FechaHora fechaDeReferencia(const ServicioTecnicoModel& servicio) {
    // A reprogrammed date takes the place of the original one.
    return servicio.fechaReprogramacion.value_or(servicio.fecha);
}

DatosAsignacion cargarAsignacion(const ServicioTecnicoModel& servicio, const BuscadoresAsignacion& buscar) {
    DatosAsignacion datos;
    // Names not found fall back to "No registrada" for company and site and to "No registrado" for
    // the responsible technician.
    datos.empresa = buscar.nombreEmpresa(servicio.empresaId).value_or(kNoRegistrada);
    datos.sede = buscar.nombreSede(servicio.ubicacionId).value_or(kNoRegistrada);
    datos.solicitante = textoContactoSolicitante(buscar.contacto(servicio.contactoId));
    std::optional<ContactoModel> recibe;
    // The receiving contact is looked up only when the service names one; otherwise the text is
    // "No registrado".
    if (servicio.quienRecibeId) recibe = buscar.contacto(*servicio.quienRecibeId);
    datos.quienRecibe = textoContactoQuienRecibe(recibe);
    datos.responsable = buscar.nombreUsuario(servicio.tecnicoId).value_or(kNoRegistrado);
    return datos;
}

QString valorODash(const std::optional<QString>& valor) {
    // Non-blank values are returned as given, untrimmed.
    return textoEnBlanco(valor) ? QStringLiteral("-") : *valor;
}

std::vector<LineaDato> lineasPerfilEquipo(const EquipoIntervenidoModel& e, const std::optional<EquipoModel>& perfil) {
    // Required texts of the catalogue record are always present.
    const auto campo = [&perfil](auto miembro) -> std::optional<QString> {
        if (!perfil) return std::nullopt;
        return std::optional<QString>((*perfil).*miembro);
    };
    const auto opcional = [&perfil](auto miembro) -> std::optional<QString> {
        return perfil ? (*perfil).*miembro : std::nullopt;
    };
    return {
        {QStringLiteral("Código interno"), valorODash(campo(&EquipoModel::codigoInterno))},
        {QStringLiteral("Código cliente"), valorODash(opcional(&EquipoModel::codigoCliente))},
        {QStringLiteral("Tipo"), valorODash(campo(&EquipoModel::tipo))},
        {QStringLiteral("Marca"), conRespaldo(campo(&EquipoModel::marca), e.marca)},
        {QStringLiteral("Modelo"), conRespaldo(campo(&EquipoModel::modelo), e.modelo)},
        {QStringLiteral("Fabricante"), valorODash(opcional(&EquipoModel::fabricante))},
        {QStringLiteral("Serial"), conRespaldo(opcional(&EquipoModel::serial), e.serial)},
        {QStringLiteral("Serial interno"), conRespaldo(opcional(&EquipoModel::serialInterno), e.serialInterno)},
        {QStringLiteral("Activo fijo"), valorODash(opcional(&EquipoModel::activoFijo))},
        {QStringLiteral("Rango"), valorODash(opcional(&EquipoModel::rango))},
        {QStringLiteral("Resolución"), valorODash(opcional(&EquipoModel::resolucion))},
        {QStringLiteral("Capacidad"), conRespaldo(opcional(&EquipoModel::capacidad), e.capacidad)},
        {QStringLiteral("Estado"), conRespaldo(campo(&EquipoModel::estado), e.estadoEquipo)},
        {QStringLiteral("Observaciones del equipo"), valorODash(opcional(&EquipoModel::observaciones))},
    };
}

std::vector<LineaDato> lineasIntervencion(const EquipoIntervenidoModel& e) {
    // Always ten rows in a fixed order; only the certificate flag is turned into "Sí" or "No"
    // rather than a dash.
    return {
        {QStringLiteral("Tipo de intervención"), valorODash(e.tipoIntervencion)},
        {QStringLiteral("Tipo de servicio realizado"), valorODash(e.tipoServicioRealizado)},
        {QStringLiteral("Magnitud / variable"), valorODash(e.magnitudVariable)},
        {QStringLiteral("Ubicación"), valorODash(e.ubicacion)},
        {QStringLiteral("Estado en el servicio"), valorODash(e.estadoEquipo)},
        {QStringLiteral("Trabajo realizado"), valorODash(e.trabajoRealizado)},
        {QStringLiteral("Sello de servicio"), valorODash(e.selloServicio)},
        {QStringLiteral("Observaciones"), valorODash(e.observaciones)},
        {QStringLiteral("Recomendaciones"), valorODash(e.recomendaciones)},
        {QStringLiteral("Requiere certificado"), e.requiereCertificado ? QStringLiteral("Sí") : QStringLiteral("No")},
    };
}

QString textoAccion(AccionEstado accion) {
    switch (accion) {
    // The first seven labels are the EventoOperativo texts, the same strings areaDeAcciones looks
    // up among the recorded events.
    case AccionEstado::enDesplazamiento: return EventoOperativo::enDesplazamiento;
    case AccionEstado::llegadaEmpresa: return EventoOperativo::llegadaEmpresa;
    case AccionEstado::anuncioIngreso: return EventoOperativo::anuncioIngreso;
    case AccionEstado::ingresoAutorizado: return EventoOperativo::ingresoAutorizado;
    case AccionEstado::llegadaSitio: return EventoOperativo::llegadaSitio;
    case AccionEstado::entregaEquipos: return EventoOperativo::entregaEquipos;
    case AccionEstado::inicioServicio: return EventoOperativo::inicioServicio;
    case AccionEstado::solicitarReprogramacion: return QStringLiteral("SOLICITAR REPROGRAMACIÓN");
    case AccionEstado::completado: return QStringLiteral("COMPLETADO");
    case AccionEstado::incompleto: return QStringLiteral("INCOMPLETO");
    case AccionEstado::reprogramar: return QStringLiteral("REPROGRAMAR SERVICIO");
    case AccionEstado::asignarNuevaFecha: return QStringLiteral("ASIGNAR NUEVA FECHA Y HORA");
    case AccionEstado::finalizar: return QStringLiteral("FINALIZAR SERVICIO");
    }
    // Reached only for a value outside the listed enumerators; it gives an empty label.
    return {};
}

std::optional<QString> eventoDeAccion(AccionEstado accion) {
    // Relies on the enumerators' order: every action compared greater than inicioServicio has no
    // event to record.
    if (accion > AccionEstado::inicioServicio) return std::nullopt;
    return textoAccion(accion);
}

std::vector<ElementoArea> areaDeAcciones(const EntradaArea& entrada) {
    using T = ElementoArea::Tipo;
    using A = AccionEstado;
    namespace E = EstadoServicioTecnico;
    // An action counts as done when its exact label is among the recorded events.
    const auto hecho = [&entrada](A accion) { return entrada.eventosRegistrados.contains(textoAccion(accion)); };
    const auto boton = [](A accion, bool habilitado = true) { return ElementoArea{T::boton, textoAccion(accion), accion, habilitado}; };
    const auto texto = [](T tipo, const QString& t) { return ElementoArea{tipo, t}; };
    // Blank observations are treated as none and add no reason text.
    const bool conObservaciones = !textoEnBlanco(entrada.observaciones);
    const QString& estado = entrada.estado;
    std::vector<ElementoArea> area;

    // "Pendiente" gets the same area as programado. Someone who does not own the service sees only
    // the notice.
    if (estado == E::programado || estado == QStringLiteral("Pendiente")) {
        if (!entrada.propio) {
            return {texto(T::texto, QStringLiteral("Puedes consultar este servicio, pero solo puedes realizar intervenciones "
                                                   "técnicas en los servicios asignados a ti."))};
        }
        // The way to the site is a chain: each step once the one before is recorded.
        constexpr std::array cadena{A::enDesplazamiento, A::llegadaEmpresa, A::anuncioIngreso, A::ingresoAutorizado, A::llegadaSitio};
        area.push_back(texto(T::encabezado, QStringLiteral("1. DESPLAZAMIENTO Y LLEGADA")));
        for (std::size_t i = 0; i < cadena.size(); ++i) {
            // Example: with nothing recorded only enDesplazamiento is enabled; once it and
            // llegadaEmpresa are recorded only anuncioIngreso is. Every recorded step stays
            // disabled.
            area.push_back(boton(cadena[i], (i == 0 || hecho(cadena[i - 1])) && !hecho(cadena[i])));
        }
        area.push_back(texto(T::encabezado, QStringLiteral("2. INICIO Y EJECUCIÓN DEL SERVICIO")));
        // Equipment delivery is always enabled and can be pressed again; the start needs the
        // arrival at the site and is enabled only until it is recorded.
        area.push_back(boton(A::entregaEquipos));
        area.push_back(boton(A::inicioServicio, hecho(A::llegadaSitio) && !hecho(A::inicioServicio)));
        area.push_back(boton(A::solicitarReprogramacion));
        return area;
    }
    if (estado == E::enProceso) {
        if (entrada.propio) {
            for (A a : {A::enDesplazamiento, A::llegadaEmpresa, A::anuncioIngreso, A::ingresoAutorizado, A::llegadaSitio,
                        A::entregaEquipos, A::inicioServicio}) {
                // In progress, the owner sees all seven event buttons without the section headers;
                // each stays enabled until recorded, except equipment delivery, which stays
                // enabled.
                area.push_back(boton(a, a == A::entregaEquipos || !hecho(a)));
            }
            area.push_back(texto(T::encabezado, QStringLiteral("3. FINALIZACIÓN DEL SERVICIO")));
            area.push_back(boton(A::completado));
            area.push_back(boton(A::incompleto));
        } else {
            area.push_back(texto(T::texto, QStringLiteral("Puedes consultar este servicio y gestionar su reprogramación, pero no "
                                                          "realizar intervenciones técnicas porque está asignado a otro técnico.")));
        }
        // Scheduling rights add the reprogramming button for the owner and for others alike.
        if (entrada.agenda) area.push_back(boton(A::reprogramar));
        return area;
    }
    if (estado == E::solicitudReprogramacion) {
        // With scheduling rights: the header, the technician's reason as a card when there is one,
        // and the button to assign the new date; otherwise a pending notice and the reason as
        // plain text.
        if (entrada.agenda) {
            area.push_back(texto(T::encabezado, QStringLiteral("SOLICITUD DE REPROGRAMACIÓN")));
            if (conObservaciones) {
                area.push_back(texto(T::tarjeta, QStringLiteral("Motivo registrado por el técnico:\n\n") + *entrada.observaciones));
            }
            area.push_back(boton(A::asignarNuevaFecha));
        } else {
            area.push_back(texto(T::textoNegrita, QStringLiteral("Solicitud de reprogramación pendiente de aprobación.")));
            if (conObservaciones) area.push_back(texto(T::texto, QStringLiteral("Motivo registrado:\n") + *entrada.observaciones));
        }
        return area;
    }
    if (estado == E::completado || estado == E::incompleto) {
        // Only the owner gets the finalize button once the service is completed or incomplete.
        if (entrada.propio) return {boton(A::finalizar)};
        return {texto(T::texto, QStringLiteral("Puedes consultar este servicio, pero solo puedes finalizar intervenciones de "
                                               "servicios asignados a ti."))};
    }
    // A reprogrammed service shows the same texts to everyone: the new local date and time, or a
    // notice when none is set, then any observations.
    if (estado == E::reprogramado) {
        area.push_back(texto(T::encabezado, QStringLiteral("SERVICIO REPROGRAMADO")));
        if (entrada.fechaReprogramacion) {
            area.push_back(texto(T::texto, QStringLiteral("Nueva fecha y hora:")));
            area.push_back(texto(T::fechaVerde, fechaHoraLocal(*entrada.fechaReprogramacion)));
        } else {
            area.push_back(texto(T::texto, QStringLiteral("No se ha registrado una nueva fecha de programación.")));
        }
        if (conObservaciones) area.push_back(texto(T::texto, QStringLiteral("Observaciones:\n") + *entrada.observaciones));
        return area;
    }
    if (estado == E::finalizado) return {texto(T::textoNegritaCentrado, QStringLiteral("Este servicio ya estáfinalizado."))};
    // Any state not matched above, including an empty one, gets the fallback text.
    return {texto(T::textoCentrado, QStringLiteral("Estado no reconocido."))};
}

const QStringList& motivosReprogramacion() {
    // Built once on the first call. "Otro" must stay last, because componerMotivo takes the list's
    // last entry as that option.
    static const QStringList motivos{
        QStringLiteral("El técnico no alcanza a cumplir con la ruta en el horario establecido"),
        QStringLiteral("Surgio un servicio de máxima urgencia para otro cliente"),
        QStringLiteral("Fallas mecánicas del vehículo de desplazamiento"),
        QStringLiteral("El cliente no tiene listos los equipos para el servicio"),
        QStringLiteral("Emergencias"),
        QStringLiteral("Cierres de vías"),
        QStringLiteral("No se encuentra el encargado de entregar los equipos (por parte del cliente)"),
        QStringLiteral("Otro"),
    };
    return motivos;
}

// Example: marked "Emergencias" and "Otro" with other text " lluvia " gives "Emergencias, Otro:
// lluvia". The "Otro" part always goes last whatever its position in the marks; nothing marked, or
// "Otro" with blank text, gives none.
std::optional<QString> componerMotivo(const QStringList& marcadosEnOrden, const QString& textoOtro) {
    if (marcadosEnOrden.isEmpty()) return std::nullopt;
    const QString otro = motivosReprogramacion().last();
    const bool conOtro = marcadosEnOrden.contains(otro);
    if (conOtro && textoOtro.trimmed().isEmpty()) return std::nullopt;
    QStringList partes;
    for (const QString& m : marcadosEnOrden) {
        if (m != otro) partes << m;
    }
    if (conOtro) partes << QStringLiteral("Otro: ") + textoOtro.trimmed();
    return partes.join(QStringLiteral(", "));
}

RangoNuevaFecha rangoNuevaFecha(const ServicioTecnicoModel& servicio, const QDate& hoy) {
    const FechaHora base = fechaDeReferencia(servicio).aLocal();
    const QDate diaBase(base.anio(), base.mes(), base.dia());
    // The picker spans today to 31/12/2100 and opens on the reference day, or on today when that
    // day has already passed: a reference three days ago opens on today.
    return {hoy, QDate(2100, 12, 31), diaBase < hoy ? hoy : diaBase};
}

QTime horaInicialNuevaFecha(const ServicioTecnicoModel& servicio, const QTime& ahora) {
    // The initial time is the reprogrammed date's hour and minute, with seconds dropped, or the
    // current time when there is none; the original date's time is not used.
    if (!servicio.fechaReprogramacion) return ahora;
    const FechaHora f = servicio.fechaReprogramacion->aLocal();
    return QTime(f.hora(), f.minuto());
}

QString textoConfirmarReprogramacion(const FechaHora& nueva, const QString& motivo) {
    return QStringLiteral("El servicio será reprogramado para:\n\n") + fechaHoraLocal(nueva) + QStringLiteral("\n\nMotivo:\n") + motivo;
}

QString textoConfirmarAprobacion(const FechaHora& nueva, const std::optional<QString>& observaciones) {
    // Only absent observations are replaced with "Sin observaciones"; present ones, even blank,
    // are shown as they are.
    return QStringLiteral("Se aprobará la solicitud y el servicio quedará programado para:\n\n") + fechaHoraLocal(nueva) +
           QStringLiteral("\n\nMotivo original:\n") + observaciones.value_or(QStringLiteral("Sin observaciones"));
}

QString textoFinalizarServicio(int repuestos) {
    const QString pregunta = QStringLiteral("\n\n¿Está seguro de que desea finalizar este servicio?");
    // Zero parts gives its own sentence; any other count, including a negative one, is put into
    // the plural-neutral wording.
    if (repuestos == 0) return QStringLiteral("No se registraron repuestos.") + pregunta;
    return QStringLiteral("Se registraron %1 repuesto(s) de uso interno.").arg(repuestos) + pregunta;
}

}  // namespace korvan
