// The life cycle of a visit: the steps a technician and the schedulers record on the selected
// service (follow-up events, state changes, rescheduling) and their notifications.

#include "providers/servicio_tecnico_provider.h"

#include "providers/user_provider.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// `plantilla` is taken by value, so `replace` edits a copy and swaps every occurrence of the
// marker, not just the first.
QString conConsecutivo(QString plantilla, const QString& consecutivo) {
    return plantilla.replace(QStringLiteral("{consecutivo}"), consecutivo);
}

// States are passed as pointers so the static state strings are not copied into the list. Each one
// is compared by value, and an empty list gives false.
bool esUnoDe(const QString& estado, std::initializer_list<const QString*> estados) {
    for (const QString* e : estados) {
        if (estado == *e) return true;
    }
    return false;
}

}  // namespace

// An event step: the event, the state it needs (none: any), and the notification's title and
// messages ("{consecutivo}" stands for the service's consecutive; the technician's message empty
// when it is the roles' one).
struct ServicioTecnicoProvider::PasoDeEvento {
    // A reference to a static event string. Each step is built as a temporary inside the call to
    // `_pasoDeEvento` and does not outlive it.
    const QString& evento;
    // Null accepts any state; otherwise a mismatch makes the step a silent no-op.
    const QString* estadoRequerido;
    const char* titulo;
    const char* mensajeRoles;
    // Null reuses the roles' message for the technician.
    const char* mensajeTecnico;
};

bool ServicioTecnicoProvider::esServicioPropio(const ServicioTecnicoModel& servicio) const {
    if (!_usuarios || !_usuarios->usuarioActual()) return false;
    const UserModel& usuario = *_usuarios->usuarioActual();
    // Every role other than supervisor passes. A supervisor's id and the service's technician id
    // must match after trimming, so " 42 " matches "42", while two empty ids never match.
    if (usuario.rol != UserRole::supervisorServicios) return true;
    const QString propio = usuario.id.trimmed();
    const QString tecnico = servicio.tecnicoId.trimmed();
    return !propio.isEmpty() && !tecnico.isEmpty() && propio == tecnico;
}

void ServicioTecnicoProvider::exigirServicioPropio(const ServicioTecnicoModel& servicio) const {
    if (!esServicioPropio(servicio)) {
        throw ErrorEstado(QStringLiteral("El Supervisor solo puede intervenir técnicamente los servicios que tiene asignados."));
    }
}

// Checks ownership again, so a direct call can't skip it. A service without an id records its
// event under an empty service id.
void ServicioTecnicoProvider::_registrarEventoOperativo(const QString& evento) {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    _seguimientos.guardarSeguimiento(evento, _seleccionado->id.value_or(QString()));
}

void ServicioTecnicoProvider::_pasoDeEvento(const PasoDeEvento& paso) {
    if (!_seleccionado) return;
    // Ownership is checked before the state. A supervisor acting on someone else's service gets
    // ErrorEstado even when the state would not match, while an owner in the wrong state gets a
    // silent return with no event and no notice.
    exigirServicioPropio(*_seleccionado);
    if (paso.estadoRequerido && _seleccionado->estado != *paso.estadoRequerido) return;
    _registrarEventoOperativo(paso.evento);
    // The selected service is copied after the event is recorded, and notices are built from that
    // copy.
    const ServicioTecnicoModel servicio = *_seleccionado;
    const QString titulo = QString::fromUtf8(paso.titulo);
    const QString mensajeRoles = conConsecutivo(QString::fromUtf8(paso.mensajeRoles), servicio.consecutivo);
    _crearNotificacion(servicio, titulo, mensajeRoles);
    // The roles get their message; the technician gets `mensajeTecnico` when it is set, else the
    // same text as the roles.
    _crearNotificacionTecnico(servicio, titulo,
                              paso.mensajeTecnico ? conConsecutivo(QString::fromUtf8(paso.mensajeTecnico), servicio.consecutivo)
                                                  : mensajeRoles);
    _notificar();
}

// Records the event only; the state stays "Programado", so `iniciarEjecucionServicio` can still
// follow.
void ServicioTecnicoProvider::iniciarServicio() {
    _pasoDeEvento({EventoOperativo::enDesplazamiento, &EstadoServicioTecnico::programado, "Servicio en desplazamiento",
                   "El servicio {consecutivo} ha iniciado el desplazamiento.",
                   "El servicio {consecutivo} está en desplazamiento."});
}

void ServicioTecnicoProvider::registrarLlegadaEmpresa() {
    _pasoDeEvento({EventoOperativo::llegadaEmpresa, nullptr, "Llegada a la empresa",
                   "El servicio {consecutivo} ha registrado llegada a la empresa.",
                   "Se ha registrado la llegada a la empresa para el servicio {consecutivo}."});
}

void ServicioTecnicoProvider::registrarAnuncioIngreso() {
    _pasoDeEvento({EventoOperativo::anuncioIngreso, nullptr, "Anuncio para ingreso",
                   "El técnico ha anunciado su ingreso para el servicio {consecutivo}.",
                   "Se ha registrado el anuncio para ingreso del servicio {consecutivo}."});
}

void ServicioTecnicoProvider::registrarIngresoAutorizado() {
    _pasoDeEvento({EventoOperativo::ingresoAutorizado, nullptr, "Ingreso autorizado",
                   "El ingreso ha sido autorizado para el servicio {consecutivo}.", nullptr});
}

void ServicioTecnicoProvider::registrarLlegadaSitioEjecucion() {
    _pasoDeEvento({EventoOperativo::llegadaSitio, nullptr, "Llegada al sitio del servicio",
                   "Se ha registrado la llegada al sitio del servicio {consecutivo}.", nullptr});
}

void ServicioTecnicoProvider::registrarEntregaEquipos() {
    _pasoDeEvento({EventoOperativo::entregaEquipos, nullptr, "Entrega de equipos para intervenir",
                   "Se ha registrado la entrega de equipos para el servicio {consecutivo}.", nullptr});
}

void ServicioTecnicoProvider::_cambioDeEstado(const ServicioTecnicoModel& cambiado, const QString& titulo,
                                              const QString& mensajeRoles, const std::optional<QString>& mensajeTecnico) {
    // The write comes first. If `actualizarServicio` throws (no id, no such row), no notification
    // is created and `cambiado` is not emitted from here.
    actualizarServicio(cambiado);
    _crearNotificacion(cambiado, titulo, mensajeRoles);
    if (mensajeTecnico) _crearNotificacionTecnico(cambiado, titulo, *mensajeTecnico);
    _notificar();
}

void ServicioTecnicoProvider::iniciarEjecucionServicio() {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    // Any state other than "Programado" returns quietly, with no event recorded.
    if (_seleccionado->estado != EstadoServicioTecnico::programado) return;
    // The event is recorded before the state change and the start time are written.
    _registrarEventoOperativo(EventoOperativo::inicioServicio);
    const ServicioTecnicoModel cambiado =
        _seleccionado->copyWith({.fechaInicio = FechaHora::ahora(), .estado = EstadoServicioTecnico::enProceso});
    _cambioDeEstado(cambiado, QStringLiteral("Servicio iniciado"),
                    conConsecutivo(QStringLiteral("El servicio {consecutivo} ha iniciado su ejecución."), cambiado.consecutivo),
                    conConsecutivo(QStringLiteral("Se ha iniciado la ejecución del servicio {consecutivo}."), cambiado.consecutivo));
}

void ServicioTecnicoProvider::finalizarServicio() {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    using namespace EstadoServicioTecnico;
    if (!esUnoDe(_seleccionado->estado, {&completado, &incompleto, &reprogramado})) return;
    _registrarEventoOperativo(EventoOperativo::finServicio);
    const ServicioTecnicoModel cambiado = _seleccionado->copyWith({.fechaFinalizacion = FechaHora::ahora(), .estado = finalizado});
    const QString mensaje = conConsecutivo(QStringLiteral("El servicio {consecutivo} ha sido finalizado."), cambiado.consecutivo);
    // Roles and technician receive the same text.
    _cambioDeEstado(cambiado, QStringLiteral("Servicio finalizado"), mensaje, mensaje);
}

void ServicioTecnicoProvider::marcarCompletado() {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    // No current state is checked: any selected service the user owns becomes "Completado".
    const ServicioTecnicoModel cambiado = _seleccionado->copyWith({.estado = EstadoServicioTecnico::completado});
    const QString mensaje =
        conConsecutivo(QStringLiteral("El servicio {consecutivo} ha sido marcado como completado."), cambiado.consecutivo);
    _cambioDeEstado(cambiado, QStringLiteral("Servicio completado"), mensaje, mensaje);
}

void ServicioTecnicoProvider::marcarIncompleto(const QString& motivo) {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    // The reason overwrites the observations instead of being appended, unlike in
    // `reprogramarServicio`.
    const ServicioTecnicoModel cambiado =
        _seleccionado->copyWith({.estado = EstadoServicioTecnico::incompleto, .observaciones = motivo});
    const QString mensaje =
        conConsecutivo(QStringLiteral("El servicio {consecutivo} ha quedado incompleto.\nMotivo: "), cambiado.consecutivo) + motivo;
    _cambioDeEstado(cambiado, QStringLiteral("Servicio incompleto"), mensaje, mensaje);
}

void ServicioTecnicoProvider::marcarReprogramado(const QString& motivo) {
    if (!_seleccionado) return;
    exigirServicioPropio(*_seleccionado);
    const ServicioTecnicoModel cambiado =
        _seleccionado->copyWith({.estado = EstadoServicioTecnico::solicitudReprogramacion, .observaciones = motivo});
    _cambioDeEstado(cambiado, QStringLiteral("Solicitud de reprogramación"),
                    conConsecutivo(QStringLiteral("El servicio {consecutivo} solicita reprogramación.\nMotivo: "),
                                   cambiado.consecutivo) +
                        motivo,
                    std::nullopt);
}

void ServicioTecnicoProvider::reprogramarServicio(const QString& motivo, const FechaHora& nuevaFecha, const QString& rol) {
    static const QStringList kRolesQueReprograman = {QStringLiteral("superAdministrador"), QStringLiteral("directorServicios"),
                                                     QStringLiteral("controlInternoCalidad"),
                                                     QStringLiteral("supervisorServicios")};
    // A blank or whitespace-only reason, or a role outside the list, returns with nothing written,
    // logged or notified. No ownership check is made here.
    if (!_seleccionado || motivo.trimmed().isEmpty() || !kRolesQueReprograman.contains(rol)) return;
    const QString anteriores = _seleccionado->observaciones.value_or(QString()).trimmed();
    const QString motivoLinea = QStringLiteral("Motivo de reprogramación: ") + motivo.trimmed();
    // The trimmed reason is added as a new line. For example, "Falta repuesto" plus reason "
    // Cliente ausente " gives "Falta repuesto\nMotivo de reprogramación: Cliente ausente"; with no
    // earlier observations, only the reason line is kept.
    const QString observaciones = anteriores.isEmpty() ? motivoLinea : anteriores + u'\n' + motivoLinea;
    const ServicioTecnicoModel cambiado = _seleccionado->copyWith(
        {.fechaReprogramacion = nuevaFecha, .estado = EstadoServicioTecnico::reprogramado, .observaciones = observaciones});
    // Logged before the write, so the entry appears even if `actualizarServicio` then throws.
    diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("REPROGRAMACIÓN GUARDADA: "), nuevaFecha.aIso8601());
    actualizarServicio(cambiado);
    // Day, month, hour and minute are padded to two digits with zeros (5 becomes "05"); the year
    // is written as is.
    const QString fecha = QStringLiteral("%1/%2/%3 %4:%5")
                              .arg(nuevaFecha.dia(), 2, 10, QChar(u'0'))
                              .arg(nuevaFecha.mes(), 2, 10, QChar(u'0'))
                              .arg(nuevaFecha.anio())
                              .arg(nuevaFecha.hora(), 2, 10, QChar(u'0'))
                              .arg(nuevaFecha.minuto(), 2, 10, QChar(u'0'));
    // Only the assigned technician is notified here, not the roles.
    _crearNotificacionTecnico(cambiado, QStringLiteral("Servicio reprogramado"),
                              conConsecutivo(QStringLiteral("El servicio {consecutivo} fue reprogramado.\nNueva fecha: "),
                                             cambiado.consecutivo) +
                                  fecha + u'.');
    _notificar();
}

}  // namespace korvan
