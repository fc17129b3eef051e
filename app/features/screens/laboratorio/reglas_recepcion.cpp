/*
 * Builds the received copies of laboratory items and the values the reception screens show. The
 * consolidated request state and the state and reception colours come from fixed tables. A
 * reception first takes `copiaVigente` as its base, or `baseRecepcionRepetida` and
 * `baseTecnicosRepetida` when an earlier attempt already stored the item. It then applies
 * `equipoRecibido` or `equipoRecibidoMasivo`. `kPreguntas` maps each inspection question to the
 * item field its answer is written to; `preguntasInspeccion` hands that table to the form, and
 * `equipoRecibido` reads it back by the same index.
 */
#include "screens/laboratorio/reglas_recepcion.h"

#include "providers/equipo_en_servicio_provider.h"
#include "utils/fecha_hora.h"

#include <QSet>

namespace korvan::reglas_recepcion {

namespace {

using E = EquipoEnServicioModel;

// The fallback colour that both colour lookups return for any text they do not recognise.
const QColor kGris(0x9E9E9E);

// The states a request's items are consolidated over, least advanced first.
const std::array<QString, 6> kOrdenConsolidado{QStringLiteral("Ingresado al laboratorio"), QStringLiteral("Recibido"),
                                               QStringLiteral("En diagnóstico"), QStringLiteral("En intervención"),
                                               QStringLiteral("Finalizado"), QStringLiteral("Entregado")};

// Entry i receives `DatosRecepcion::respuestas[i]`, so moving or inserting a row changes which
// item field each form answer is written to.
const std::array<PreguntaInspeccion, 20> kPreguntas{{
    {"Carcasa y estructura", "¿Presenta golpes?", &E::presentaGolpes},
    {"Carcasa y estructura", "¿Presenta fisuras?", &E::presentaFisuras},
    {"Carcasa y estructura", "¿Presenta deformaciones?", &E::presentaDeformaciones},
    {"Carcasa y estructura", "¿Tiene piezas sueltas?", &E::tienePiezasSueltas},
    {"Carcasa y estructura", "¿Presenta corrosión?", &E::presentaCorrosion},
    {"Carcasa y estructura", "¿Presenta defectos en etiquetas?", &E::presentaDefectosEtiquetas},
    {"Carcasa y estructura", "¿Presenta faltantes de tornillería?", &E::presentaFaltantesTornilleria},
    {"Pantalla, controles y componentes", "Pantalla en buen estado", &E::pantallaBuenEstado},
    {"Pantalla, controles y componentes", "Botones completos", &E::botonesCompletos},
    {"Pantalla, controles y componentes", "Perillas completas", &E::perillasCompletas},
    {"Pantalla, controles y componentes", "Conectores en buen estado", &E::conectoresBuenEstado},
    {"Pantalla, controles y componentes", "Cables en buen estado", &E::cablesBuenEstado},
    {"Pantalla, controles y componentes", "Terminal de alimentación en buen estado", &E::terminalAlimentacionBuenEstado},
    {"Prueba funcional inicial", "¿El equipo enciende?", &E::equipoEnciende},
    {"Prueba funcional inicial", "¿Presenta mensajes de error?", &E::presentaMensajesError},
    {"Prueba funcional inicial", "¿El display funciona?", &E::displayFunciona},
    {"Prueba funcional inicial", "¿Los controles responden?", &E::controlesResponden},
    {"Prueba funcional inicial", "¿Los indicadores funcionan?", &E::indicadoresFuncionan},
    {"Prueba funcional inicial", "¿Los conectores responden?", &E::conectoresResponden},
    {"Prueba funcional inicial", "¿Permite prueba funcional?", &E::permitePruebaFuncional},
}};

}  // namespace

bool puedeRecibirEquipo(const std::optional<UserModel>& usuario) {
    if (!usuario) return false;
    switch (usuario->rol) {
        case UserRole::superAdministrador:
        case UserRole::controlInternoCalidad:
        case UserRole::directorServicios:
        case UserRole::ingenieraJunior:
            return true;
        default:
            return false;
    }
}

// Example: {"Recibido", " En diagnóstico"} are not all equal. "Recibido" matches index 1, and the
// trimmed " En diagnóstico" is compared only against index 0, so the result is "Recibido".
QString estadoSolicitudConsolidado(const SolicitudIngresoModel& solicitud, std::span<const QString> estadosEquipos) {
    if (estadosEquipos.empty()) return solicitud.estado;
    // Views, not copies: a request's items are consolidated at every change of the list.
    const QStringView primero = QStringView(estadosEquipos.front()).trimmed();
    bool iguales = true;
    for (const QString& e : estadosEquipos.subspan(1)) {
        if (QStringView(e).trimmed() != primero) {
            iguales = false;
            break;
        }
    }
    // When every state is the same, the first one is returned trimmed with its own case, even if
    // it is not in the table.
    if (iguales) return primero.toString();
    // A value equal to the table size means no table state has been found yet.
    std::size_t menor = kOrdenConsolidado.size();
    for (const QString& e : estadosEquipos) {
        const QStringView clave = QStringView(e).trimmed();
        // The search stops at the best index found so far, because a more advanced match could not
        // lower it.
        for (std::size_t i = 0; i < menor; ++i) {
            if (clave.compare(kOrdenConsolidado[i], Qt::CaseInsensitive) == 0) {
                menor = i;
                break;
            }
        }
    }
    // An item whose state is outside the table never affects the result. The request's own state
    // is returned only when no item matched.
    return menor < kOrdenConsolidado.size() ? kOrdenConsolidado[menor] : solicitud.estado;
}

QColor colorEstado(const QString& estado) {
    const QString e = estado.toLower();
    // The text is lowered but not trimmed, so " Recibido" falls through to grey. The unaccented
    // spellings below are accepted alongside the accented ones.
    if (e == u"ingresado al laboratorio") return QColor(0x2196F3);
    if (e == u"recibido") return QColor(0x4CAF50);
    if (e == u"en diagnóstico" || e == u"en diagnostico") return QColor(0xFF9800);
    if (e == u"en intervención" || e == u"en intervencion") return QColor(0xFF5722);
    if (e == u"finalizado") return QColor(0x009688);
    if (e == u"entregado") return QColor(0x388E3C);
    return kGris;
}

QColor colorRecepcion(const QString& estadoRecepcion) {
    const QString e = estadoRecepcion.toLower();
    if (e == u"pendiente de recepción" || e == u"pendiente de recepcion") return QColor(0xFF9800);
    if (e == u"recibido") return QColor(0x4CAF50);
    if (e == u"rechazado") return QColor(0xF44336);
    return kGris;
}

QString oTexto(const QString& valor, const QString& sinValor) { return valor.isEmpty() ? sinValor : valor; }

QString oTexto(const std::optional<QString>& valor, const QString& sinValor) { return oTexto(valor.value_or(QString()), sinValor); }

bool esMasiva(const SolicitudIngresoModel& solicitud) { return solicitud.tipoSolicitud.toUpper() == u"MASIVA"; }

bool recepcionHabilitada(const QString& estado) { return estado.toLower() != u"recibido"; }

QString condicionInicialMasiva(const QString& estadoRecepcion) {
    const QString e = estadoRecepcion.trimmed();
    // The single reception writes "Con daño" where the mass list says "Daño", so that value is
    // translated. Empty or unknown text starts the row at "Conforme".
    if (e == u"Con daño") return QStringLiteral("Daño");
    return kCondicionesMasiva.contains(e) ? e : kCondicionesMasiva.front();
}

EquipoEnServicioModel equipoRecibidoMasivo(const EquipoEnServicioModel& actual, const FilaMasiva& fila,
                                           const std::optional<QString>& tecnicoId) {
    EquipoEnServicioModel recibido = actual;
    recibido.estado = kEstadoRecibido;
    recibido.estadoRecepcion = fila.condicion;
    const QString observacion = fila.observacion.trimmed();
    // For any other condition, or a blank observation, the stored general observation is left
    // untouched rather than cleared.
    if (fila.condicion == kConObservaciones && !observacion.isEmpty()) recibido.observacionesGenerales = observacion;
    const QString intervalo = fila.intervalo.trimmed();
    if (!intervalo.isEmpty()) recibido.intervaloMedicion = intervalo;
    // An empty id counts as no choice, so the item keeps its stored technician.
    if (tecnicoId && !tecnicoId->isEmpty()) recibido.tecnicoId = tecnicoId;
    return recibido;
}

EquipoEnServicioModel baseRecepcionRepetida(const EquipoEnServicioModel& actual, const EquipoEnServicioModel& antes,
                                            const EquipoEnServicioModel& guardado) {
    EquipoEnServicioModel base = actual;
    // Example: the earlier attempt stored the interval "0-10", which the item did not have before.
    // If `actual` still reads "0-10", it goes back to none. If someone has since set "0-20", that
    // value stays.
    for (std::optional<QString> E::* campo : {&E::observacionesGenerales, &E::intervaloMedicion, &E::tecnicoId}) {
        if (base.*campo == guardado.*campo) base.*campo = antes.*campo;
    }
    return base;
}

std::vector<TecnicoAsignado> tecnicosConElegidos(const std::vector<TecnicoAsignado>& base,
                                                 const std::vector<TecnicoAsignado>& elegidos) {
    // `base` is kept whole, duplicates and order included. A chosen technician with an empty id or
    // an id already present is skipped. Example: base {(a,Ana)} plus chosen {(a,…),(b,Beto),(b,…)}
    // gives {(a,Ana),(b,Beto)}.
    std::vector<TecnicoAsignado> lista = base;
    QSet<QString> ids;
    for (const TecnicoAsignado& t : base) ids.insert(t.first);
    for (const TecnicoAsignado& t : elegidos) {
        if (t.first.isEmpty() || ids.contains(t.first)) continue;
        ids.insert(t.first);
        lista.push_back(t);
    }
    return lista;
}

std::vector<TecnicoAsignado> baseTecnicosRepetida(const std::vector<TecnicoAsignado>& actuales,
                                                  const std::vector<TecnicoAsignado>& antes,
                                                  const std::vector<TecnicoAsignado>& guardados) {
    // The comparison covers the whole list, names and order included, so any change made since the
    // last attempt keeps `actuales`.
    return actuales == guardados ? antes : actuales;
}

NotificacionModel avisoAsignacion(QString id, QString titulo, QString mensaje, QString servicioId, QString tecnicoId) {
    return {.id = std::move(id),
            .titulo = std::move(titulo),
            .mensaje = std::move(mensaje),
            .servicioId = std::move(servicioId),
            .destinatarioRol = QStringLiteral("tecnico"),
            .destinatarioUsuarioId = std::move(tecnicoId),
            .fecha = FechaHora::ahora(),
            .leida = false};
}

NotificacionModel avisoAsignacionEquipo(const EquipoEnServicioModel& recibido, const QString& tecnicoId) {
    const QString id = recibido.id.value_or(QString());
    const QString solicitudId = recibido.solicitudId.value_or(QString());
    // The microsecond clock makes every call produce a new id. An item without a request id uses
    // its own id as the service.
    return avisoAsignacion(QStringLiteral("asignacion-") + id + u'-' + QString::number(reloj::microsegundosActuales()),
                           QStringLiteral("Equipo asignado"),
                           QStringLiteral("Se le ha asignado el equipo ") + recibido.consecutivo + QStringLiteral(" para atención."),
                           solicitudId.isEmpty() ? id : solicitudId, tecnicoId);
}

NotificacionModel avisoAsignacionSolicitud(const SolicitudIngresoModel& solicitud, int equipos, const QString& tecnicoId) {
    // The id depends only on the request and the technician, so repeating the same mass reception
    // gives the same id each time.
    return avisoAsignacion(QStringLiteral("asignacion-") + solicitud.id + u'-' + tecnicoId, QStringLiteral("Equipos asignados"),
                           QStringLiteral("Se le han asignado los ") + QString::number(equipos) +
                               QStringLiteral(" equipos de la solicitud ") + solicitud.consecutivo + QStringLiteral(" para atención."),
                           solicitud.id, tecnicoId);
}

const std::array<PreguntaInspeccion, 20>& preguntasInspeccion() { return kPreguntas; }

QStringList accesoriosGuardados(std::span<const AccesorioRecibido> filas) {
    QStringList textos;
    for (const AccesorioRecibido& a : filas) {
        const QString nombre = a.nombre.trimmed();
        // Only rows with a non-blank name are kept. The condition is appended as it stands,
        // without trimming.
        if (!nombre.isEmpty()) textos << nombre + QStringLiteral(" \u2014 ") + a.condicion;
    }
    return textos;
}

EquipoEnServicioModel equipoRecibido(const EquipoEnServicioModel& actual, const DatosRecepcion& datos) {
    EquipoEnServicioModel recibido = actual;
    recibido.estado = kEstadoRecibido;
    // Only a technician that was given replaces the stored one; the photo below follows the same
    // rule.
    if (datos.tecnicoId) recibido.tecnicoId = datos.tecnicoId;
    recibido.estadoRecepcion = datos.condicion;
    if (datos.fotoBase64) recibido.fotoEquipo = datos.fotoBase64;
    // Unlike the optional fields, the four observation texts always overwrite the stored ones, so
    // a blank entry clears them.
    recibido.observacionesGenerales = datos.observacionesGenerales.trimmed();
    recibido.observacionesCarcasa = datos.observacionesCarcasa.trimmed();
    recibido.observacionesComponentes = datos.observacionesComponentes.trimmed();
    recibido.observacionesFuncionalidad = datos.observacionesFuncionalidad.trimmed();
    // `respuestas` and `kPreguntas` share their indices. An unanswered question keeps the item's
    // stored answer.
    for (std::size_t i = 0; i < kPreguntas.size(); ++i) {
        if (datos.respuestas[i]) recibido.*(kPreguntas[i].campo) = datos.respuestas[i];
    }
    // The stored accessory list is replaced entirely, even by an empty one.
    recibido.accesorios = accesoriosGuardados(datos.accesorios);
    return recibido;
}

EquipoEnServicioModel copiaVigente(const EquipoEnServicioProvider* equipos, const EquipoEnServicioModel& abierto) {
    // A null provider, an item without an id, or an id the provider no longer finds all fall back
    // to the opened copy. A found item is moved out of the optional.
    if (equipos && abierto.id) {
        if (std::optional<EquipoEnServicioModel> actual = equipos->obtenerPorId(*abierto.id)) return std::move(*actual);
    }
    return abierto;
}

}  // namespace korvan::reglas_recepcion
