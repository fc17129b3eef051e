/*
 * Computes the laboratory screens' decisions from the items, users, permissions, certificates and
 * logistics processes passed in, returning flags, texts, lists or release data without touching
 * widgets or services. botonesPara combines the role's permissions with the item's state and
 * liberable to decide the row's buttons. The per-item screen first builds its technician list with
 * tecnicosMostrados, then passes that list to puedeRegistrar, opcionesTecnico and
 * tecnicoPorDefecto. derivarListaTrabajo splits the permitted items into mass groups and single
 * cards as pointers into the caller's vector. The mass helpers then select, validate and report
 * over those rows.
 */
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"

#include <QStringList>

#include <algorithm>

namespace korvan::reglas_trabajo_lab {

namespace {
// Origin type stamped on every release that datosLiberacion builds.
const QString kOrigenEquipoLab = QStringLiteral("equipo_en_servicio");
}  // namespace

// The match is exact, so "finalizado" or a trailing space is not releasable. Both the singular and
// plural "ready" forms are accepted.
bool liberable(const QString& estado) {
    return estado == QStringLiteral("Finalizado") || estado == QStringLiteral("Listo para entrega") ||
           estado == QStringLiteral("Listos para entrega");
}

// For "En diagnóstico" the text reads: El equipo está "En diagnóstico": finalice la intervención
// antes de enviarlo a Logística.
QString mensajeSinFinalizar(const QString& estado) {
    return QStringLiteral("El equipo está \"") + estado + QStringLiteral("\": finalice la intervención antes de enviarlo a Logística.");
}

// Only the first certificate is used, so the caller's order decides which one is referenced.
std::optional<QString> referenciaCertificado(const std::vector<CertificadoEmitidoModel>& certificados) {
    if (certificados.empty()) return std::nullopt;
    const CertificadoEmitidoModel& primero = certificados.front();
    if (std::optional<QString> c = primero.consecutivo(); c && !c->isEmpty()) return c;
    return primero.numeroCertificado();
}

BotonesEquipo botonesPara(const std::optional<UserModel>& usuario, const AppPermissions& permisos,
                          const EquipoEnServicioModel& equipo, const std::optional<ProcesoLogisticaModel>& abierto,
                          const std::vector<CertificadoEmitidoModel>& certificados) {
    BotonesEquipo b;
    // With nobody signed in, rol stays none and every role-gated flag below is false.
    const std::optional<UserRole> rol = usuario ? std::optional(usuario->rol) : std::nullopt;
    b.certificado = rol && (permisos.puedeEmitirCertificados(*rol) || permisos.puedeVerCertificados(*rol));
    b.certificados = static_cast<int>(certificados.size());
    // The truck needs no open process, a role allowed to send, and a state other than "Enviado" or
    // "Entregado". It does not need a releasable state; liberable only darkens it.
    b.camion = !abierto && rol && permisos.puedeEnviarALogistica(*rol) && equipo.estado != QStringLiteral("Enviado") &&
               equipo.estado != QStringLiteral("Entregado");
    b.camionOscuro = liberable(equipo.estado);
    if (abierto) b.marca = QStringLiteral("En Logística: ") + ProcesoLogisticaModel::etiquetaEstado(abierto->estado());
    // A present but empty serial disables the life sheet, like a missing one.
    b.hojaVida = !equipo.serial.value_or(QString()).isEmpty();
    b.referenciaCertificado = referenciaCertificado(certificados);
    return b;
}

DatosLiberacion datosLiberacion(const EquipoEnServicioModel& equipo, const std::optional<QString>& referencia,
                                const QString& usuarioId, const QString& observaciones) {
    QStringList descripcion;
    // Collects the type, brand and model that are present, in that order, including present empty
    // texts; "Balanza", none, "X1" gives "Balanza X1".
    for (const std::optional<QString>* parte : {&equipo.tipoEquipo, &equipo.marca, &equipo.modelo}) {
        if (*parte) descripcion << **parte;
    }
    DatosLiberacion d;
    d.tipoProceso = QStringLiteral("intervenido");
    d.origenTipo = kOrigenEquipoLab;
    d.origenId = equipo.id.value_or(QString());
    d.serial = equipo.serial.value_or(QString());
    d.empresaNombre = equipo.cliente.value_or(QString());
    d.empresaId = equipo.empresaId;
    d.equipoDescripcion = descripcion.join(u' ');
    d.usuarioId = usuarioId;
    d.certificadoRef = referencia;
    d.informeRef = equipo.consecutivo;
    d.observaciones = observaciones.trimmed();
    d.servicioId = equipo.solicitudId;
    return d;
}

LineasLiberacion lineasLiberacion(const EquipoEnServicioModel& equipo, const std::optional<QString>& referencia) {
    const QString serial = equipo.serial.value_or(QString());
    // Consecutive "ES-123", type "Balanza" and no serial give "ES-123 · Balanza · Serial —".
    // Without a reference, the last line reads "Certificado: sin certificado KORVAN".
    return {equipo.consecutivo + QStringLiteral(" · ") + equipo.tipoEquipo.value_or(QString()) + QStringLiteral(" · Serial ") +
                (serial.isEmpty() ? QStringLiteral("—") : serial),
            QStringLiteral("Informe: ") + equipo.consecutivo,
            QStringLiteral("Certificado: ") + referencia.value_or(QStringLiteral("sin certificado KORVAN"))};
}

std::vector<Tecnico> tecnicosMostrados(const EquipoEnServicioModel& equipo, const std::vector<TecnicoAsignado>& tecnicos,
                                       const std::vector<UserModel>& directorio) {
    std::vector<Tecnico> r;
    // One extra slot for the item's own technician, who may be prepended.
    r.reserve(tecnicos.size() + 1);
    const QString propio = equipo.tecnicoId.value_or(QString());
    // Holds only when the item names a technician not already in the document's list; an empty
    // tecnicoId never adds a row.
    const bool falta = !propio.isEmpty() && std::none_of(tecnicos.begin(), tecnicos.end(), [&](const TecnicoAsignado& t) {
        return t.tecnicoId == propio;
    });
    if (falta) {
        const auto u = std::find_if(directorio.begin(), directorio.end(), [&](const UserModel& x) { return x.id == propio; });
        // A technician unknown to the directory is shown by his id.
        r.emplace_back(propio, u == directorio.end() ? propio : u->nombre);
    }
    for (const TecnicoAsignado& t : tecnicos) r.emplace_back(t.tecnicoId, t.nombre);
    return r;
}

bool puedeRegistrar(const std::optional<UserModel>& usuario, const AppPermissions& permisos,
                    const std::vector<Tecnico>& mostrados, const QString& estado) {
    // Delivered or sent items take no new entries for any role. Otherwise lab managers may always
    // register, and others only when listed among the shown technicians.
    if (!usuario || estado == QStringLiteral("Entregado") || estado == QStringLiteral("Enviado")) return false;
    return permisos.puedeGestionarLaboratorio(usuario->rol) ||
           std::any_of(mostrados.begin(), mostrados.end(), [&](const Tecnico& t) { return t.first == usuario->id; });
}

bool puedeAsignar(const std::optional<UserModel>& usuario, const AppPermissions& permisos) {
    return usuario && permisos.puedeAsignarTecnicosLaboratorio(usuario->rol);
}

QString tipoPorDefecto(const std::vector<ActualizacionLaboratorio>& actualizaciones) {
    // No updates give recepcion, a lone recepcion gives diagnostico, and a diagnostico anywhere in
    // the list gives continuidad.
    if (actualizaciones.empty()) return tipo_actualizacion::recepcion;
    const bool diagnosticado = std::any_of(actualizaciones.begin(), actualizaciones.end(), [](const ActualizacionLaboratorio& a) {
        return a.tipo == tipo_actualizacion::diagnostico;
    });
    return diagnosticado ? tipo_actualizacion::continuidad : tipo_actualizacion::diagnostico;
}

std::vector<Tecnico> opcionesTecnico(const UserModel& usuario, const std::vector<Tecnico>& mostrados) {
    // Starting with the user keeps him selectable even when he is not assigned.
    std::vector<Tecnico> r{{usuario.id, usuario.nombre}};
    for (const Tecnico& t : mostrados) {
        // An empty shown name falls back to the id.
        const QString nombre = t.second.isEmpty() ? t.first : t.second;
        const auto hay = std::find_if(r.begin(), r.end(), [&](const Tecnico& x) { return x.first == t.first; });
        // Repeated ids, the user's own included, keep their first position and take the later
        // name.
        if (hay == r.end()) r.emplace_back(t.first, nombre);
        else hay->second = nombre;
    }
    return r;
}

QString tecnicoPorDefecto(const UserModel& usuario, const std::vector<Tecnico>& mostrados) {
    // User u1 with shown [u2, u1] gives u1, with [u2] gives u2, and with no shown technicians
    // gives u1.
    if (std::any_of(mostrados.begin(), mostrados.end(), [&](const Tecnico& t) { return t.first == usuario.id; })) return usuario.id;
    return mostrados.empty() ? usuario.id : mostrados.front().first;
}

std::vector<EquipoEnServicioModel> equiposDeSolicitud(const std::vector<EquipoEnServicioModel>& equipos,
                                                       const EquipoEnServicioModel& actual) {
    std::vector<EquipoEnServicioModel> r;
    const QString solicitud = actual.solicitudId.value_or(QString());
    // A request id that is blank after trimming returns just the current item, even when it is
    // absent from equipos.
    if (solicitud.trimmed().isEmpty()) {
        r.push_back(actual);
        return r;
    }
    for (const EquipoEnServicioModel& e : equipos) {
        // The comparison is exact on the untrimmed id; the current item is included only if it is
        // among equipos.
        if (e.solicitudId && *e.solicitudId == solicitud) r.push_back(e);
    }
    return r;
}

namespace {
// Trims first, so "Recibido " still counts as a work state.
bool esEstadoDeTrabajo(const QString& estado) {
    const QString e = estado.trimmed();
    return e == QStringLiteral("Recibido") || e == QStringLiteral("En diagnóstico") || e == QStringLiteral("En intervención");
}
}  // namespace

bool enEstadoDeTrabajo(const EquipoEnServicioModel& equipo) { return esEstadoDeTrabajo(equipo.estado); }

ListaTrabajo derivarListaTrabajo(const std::vector<EquipoEnServicioModel>& equipos, const std::optional<UserModel>& usuario) {
    // Technicians and service supervisors see only items assigned to them; any other role, or
    // nobody signed in, sees all.
    const bool soloPropios = usuario && (usuario->rol == UserRole::tecnico || usuario->rol == UserRole::supervisorServicios);
    std::vector<const EquipoEnServicioModel*> permitidos;
    permitidos.reserve(equipos.size());
    // Every loaded item counts towards a request's size, permitted or not.
    QHash<QString, int> cuantosPorSolicitud;
    cuantosPorSolicitud.reserve(static_cast<qsizetype>(equipos.size() / 4 + 1));
    for (const EquipoEnServicioModel& e : equipos) {
        if (e.solicitudId) ++cuantosPorSolicitud[*e.solicitudId];
        if (!soloPropios || (e.tecnicoId && *e.tecnicoId == usuario->id)) permitidos.push_back(&e);
    }
    // Newest admission first. stable_sort keeps load order among equal dates, which fixes the
    // order of groups and cards below.
    std::stable_sort(permitidos.begin(), permitidos.end(), [](const EquipoEnServicioModel* a, const EquipoEnServicioModel* b) {
        return b->fechaIngreso < a->fechaIngreso;
    });

    ListaTrabajo r;
    QHash<QString, int> grupoDe;  // trimmed request id -> place in `grupos`
    std::vector<GrupoMasivo> grupos;
    for (const EquipoEnServicioModel* e : permitidos) {
        // Counts every permitted item in a work state, whether it ends in a mass group or a card.
        if (enEstadoDeTrabajo(*e)) ++r.visibles;
        const QString solicitud = e->solicitudId.value_or(QString()).trimmed();
        // Items without a request never form a group.
        if (solicitud.isEmpty()) continue;
        auto it = grupoDe.find(solicitud);
        if (it == grupoDe.end()) {
            // Groups are numbered by first appearance in the sorted list, so the group holding the
            // newest item comes first.
            it = grupoDe.insert(solicitud, static_cast<int>(grupos.size()));
            grupos.push_back({solicitud, {}});
        }
        grupos[static_cast<std::size_t>(*it)].equipos.push_back(e);
    }
    QSet<const EquipoEnServicioModel*> enMasivos;
    for (GrupoMasivo& g : grupos) {
        // The threshold counts all loaded items of the request. With 6 loaded and 2 permitted, the
        // group of 2 still becomes mass; with 4 loaded it is dropped and its items may become
        // cards.
        if (cuantosPorSolicitud.value(g.solicitudId) < 5) continue;
        for (const EquipoEnServicioModel* e : g.equipos) enMasivos.insert(e);
        r.masivos.push_back(std::move(g));
    }
    // An item of a mass group is left out of the cards by its id, as a copy under the same id
    // would be.
    QSet<QString> idsMasivos;
    for (const EquipoEnServicioModel* e : enMasivos) {
        if (e->id) idsMasivos.insert(*e->id);
    }
    for (const EquipoEnServicioModel* e : permitidos) {
        // Cards show only work-state items, while mass groups keep their items in any state.
        if (!enEstadoDeTrabajo(*e)) continue;
        if (enMasivos.contains(e) || (e->id && idsMasivos.contains(*e->id))) continue;
        r.individuales.push_back(e);
    }
    return r;
}

// A row needs a non-empty id to be held in the id-based selection, and it must be in a work state.
bool seleccionable(const EquipoEnServicioModel& equipo) {
    return !equipo.id.value_or(QString()).isEmpty() && enEstadoDeTrabajo(equipo);
}

QSet<QString> idsElegibles(const std::vector<const EquipoEnServicioModel*>& filas) {
    QSet<QString> r;
    for (const EquipoEnServicioModel* e : filas) {
        // seleccionable has already checked that the id is present, so dereferencing it is valid.
        if (seleccionable(*e)) r.insert(*e->id);
    }
    return r;
}

QSet<QString> alternarTodos(const QSet<QString>& seleccion, const QSet<QString>& elegibles) {
    // If every eligible id is already ticked, the selection clears; otherwise it becomes exactly
    // the eligible ids, dropping any other. With no eligible rows the result is empty.
    return seleccion.contains(elegibles) ? QSet<QString>{} : elegibles;
}

std::vector<QString> tiposMasivos() {
    namespace t = tipo_actualizacion;
    return {t::diagnostico, t::intervencion, t::continuidad, t::actualizacion, t::finalizacion};
}

std::optional<QString> validarMasivo(const QString& tipo, const QString& diagnostico, const QString& trabajo,
                                     const QString& observaciones) {
    namespace t = tipo_actualizacion;
    // Among the mass types, only "actualizacion" may be saved without text; for the others one
    // non-blank field out of the three is enough.
    const bool pideTexto = tipo == t::diagnostico || tipo == t::intervencion || tipo == t::continuidad || tipo == t::finalizacion;
    if (pideTexto && diagnostico.trimmed().isEmpty() && trabajo.trimmed().isEmpty() && observaciones.trimmed().isEmpty()) {
        return QStringLiteral("Describa el diagnóstico o el trabajo realizado.");
    }
    return std::nullopt;
}

std::pair<QString, bool> mensajeMasivo(int guardados, int seleccionados, const std::vector<FalloMasivo>& fallos,
                                       const std::optional<QString>& errorInforme) {
    // 3 saved of 4 with one failure on "ES-9" gives "Intervenciones guardadas: 3 de 4.", then "No
    // guardados:" and "• ES-9: <error>" on new lines.
    QString m = QStringLiteral("Intervenciones guardadas: %1 de %2.").arg(guardados).arg(seleccionados);
    if (!fallos.empty()) {
        m += QStringLiteral("\nNo guardados:");
        for (const FalloMasivo& f : fallos) m += QStringLiteral("\n• ") + f.consecutivo + QStringLiteral(": ") + f.error;
    }
    if (errorInforme) {
        m += QStringLiteral("\nLas intervenciones se guardaron, pero no se pudo generar el informe general: ") + *errorInforme;
    }
    // The error flag depends only on per-item failures; a report error is appended but leaves the
    // flag false.
    return {m, !fallos.empty()};
}

}  // namespace korvan::reglas_trabajo_lab
