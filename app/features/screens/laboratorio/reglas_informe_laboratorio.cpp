/*
 * Converts the general laboratory report form to stored data and back. selecciones fixes the four
 * option lists and their content keys; lista and leerSeleccion read a stored value back onto the
 * boxes, and textoSeleccionado writes a selection as lines. resolver picks the company, site and
 * contact ids, taking the item's own first and its request's second. comprobarGuardado uses
 * resolver to name the first reason a save is refused, and informeDe uses it again to build the
 * stored report, merging the form into the stored JSON content.
 */
#include "screens/laboratorio/reglas_informe_laboratorio.h"

#include "informes/bloque_equipo.h"

#include <algorithm>

namespace korvan::reglas_informe_lab {

namespace {

// Missing and whitespace-only count alike as blank; resolver and comprobarGuardado both rest on
// this test.
bool enBlancoInf(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

// The text after "Otro:" or "Otros:" (trimmed), or none when the line is no "other" line. The
// word alone counts as an "other" line with no text.
std::optional<QString> restoOtro(const QString& linea) {
    // Only the bare word or the word followed by a colon counts. Example: "Otro:  cable" gives
    // "cable", "Otros" alone gives an empty text, and "Otrosí" gives none.
    for (const QString& palabra : {QStringLiteral("Otros"), QStringLiteral("Otro")}) {
        if (linea == palabra) return QString();
        if (linea.startsWith(palabra + u':')) return linea.mid(palabra.size() + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

// Built once on first call and shared by reference; the position of each entry matches
// IndiceSeleccion, which informeDe uses to index it.
const std::array<Seleccion, 4>& selecciones() {
    static const std::array<Seleccion, 4> lista = {
        Seleccion{QStringLiteral("Magnitud / Variable"),
                  {QStringLiteral("Temperatura"), QStringLiteral("Humedad"), QStringLiteral("Pesaje"), QStringLiteral("Radiocomunicación"),
                   QStringLiteral("Físicoquímico"), QStringLiteral("Microbiológico"), QStringLiteral("N/A")},
                  QStringLiteral("Otro"),
                  QStringLiteral("Especifique la magnitud / variable"),
                  "magnitudes",
                  "otraMagnitud"},
        Seleccion{QStringLiteral("Tipo de servicio"),
                  {QStringLiteral("Diagnostíco"), QStringLiteral("Mantenimiento preventivo"), QStringLiteral("Mantenimiento correctivo"),
                   QStringLiteral("Calibración por Trazabilidad"), QStringLiteral("Garantía")},
                  QStringLiteral("Otro"),
                  QStringLiteral("Especifique el tipo de servicio"),
                  "tiposServicio",
                  "otroTipo"},
        Seleccion{QStringLiteral("Actividades realizadas"),
                  {QStringLiteral("Limpieza general"), QStringLiteral("Verificación electrónica"), QStringLiteral("Verificación mecánica"),
                   QStringLiteral("Verificación Eléctrica"), QStringLiteral("Lubricación de componentes y accesorios"),
                   QStringLiteral("Cambio de Repuestos"), QStringLiteral("Programación de Frecuencia"),
                   QStringLiteral("Ajuste de componentes y accesorios"), QStringLiteral("Ajuste de variable"),
                   QStringLiteral("Calibración de magnitud"), QStringLiteral("Programación de parámetros"), QStringLiteral("Prueba operativa"),
                   QStringLiteral("Garantía")},
                  QStringLiteral("Otro"),
                  QStringLiteral("Especifique la actividad"),
                  "actividades",
                  "otraActividad"},
        Seleccion{QStringLiteral("Recomendaciones"),
                  opciones_informe::recomendaciones(),
                  QStringLiteral("Otros"),
                  QStringLiteral("Recomendación adicional"),
                  "recomendaciones",
                  "otraRecomendacion"},
    };
    return lista;
}

const QStringList& estadosEquipo() {
    static const QStringList estados{QStringLiteral("Operativo"), QStringLiteral("Fuera de servicio"), QStringLiteral("Requiere revisión"),
                                     QStringLiteral("Requiere revisión en laboratorio")};
    return estados;
}

// Accepts both shapes a selection may be stored in. Example: the text "Limpieza general\n\n Prueba
// operativa " gives "Limpieza general" and "Prueba operativa". Array elements are neither trimmed
// nor dropped here; leerSeleccion trims them when matching.
QStringList lista(const Json& valor) {
    QStringList lineas;
    if (valor.is_array()) {
        for (const Json& e : valor) lineas << json::textoForma(e);
    } else if (valor.is_string()) {
        for (const QString& l : json::qs(valor.get_ref<const std::string&>()).split(u'\n')) {
            const QString t = l.trimmed();
            if (!t.isEmpty()) lineas << t;
        }
    }
    return lineas;
}

// A matched option is recorded by its own text, so a stored line with stray spaces still becomes
// the exact option the form compares against. A line that matches nothing keeps its untrimmed
// form.
EstadoSeleccion leerSeleccion(const Seleccion& s, const QStringList& lineas) {
    EstadoSeleccion e;
    bool conTextoOtro = false;
    for (const QString& linea : lineas) {
        const QString recortada = linea.trimmed();
        const auto opcion = std::find_if(s.opciones.begin(), s.opciones.end(),
                                         [&recortada](const QString& o) { return o.trimmed() == recortada; });
        QString entrada = linea;
        if (opcion != s.opciones.end()) {
            entrada = *opcion;
        } else if (const std::optional<QString> resto = restoOtro(recortada)) {
            entrada = s.otro;
            // The first nonblank other text wins: lines "Otro: a" then "Otro: b" tick the box once
            // and leave "a" in the field. A bare "Otro" line earlier gives no text and leaves the
            // field open.
            if (!conTextoOtro && !resto->isEmpty()) {
                e.otroTexto = *resto;
                conTextoOtro = true;
            }
        }
        if (!e.entradas.contains(entrada)) e.entradas << entrada;
    }
    return e;
}

// The other word never appears as a line of its own. It becomes "word: text" at the end, or is
// dropped when the text is blank. Example: entries ["Otro", "Humedad"] with " gas " give
// "Humedad\nOtro: gas", which leerSeleccion reads back to the same ticks and text.
QString textoSeleccionado(const QStringList& entradas, const QString& palabra, const QString& otroTexto) {
    QStringList lineas;
    for (const QString& e : entradas) {
        if (e != palabra) lineas << e;
    }
    if (entradas.contains(palabra) && !otroTexto.trimmed().isEmpty()) lineas << palabra + QStringLiteral(": ") + otroTexto.trimmed();
    return lineas.join(u'\n');
}

// Returns the chosen optional as stored, untrimmed; a blank item id falls through to the
// request's.
std::optional<QString> resolver(const std::optional<QString>& delEquipo, const std::optional<QString>& deSolicitud) {
    if (!enBlancoInf(delEquipo)) return delEquipo;
    if (!enBlancoInf(deSolicitud)) return deSolicitud;
    return std::nullopt;
}

std::optional<QString> comprobarGuardado(const EquipoEnServicioModel& equipo, const std::optional<SolicitudIngresoModel>& solicitud,
                                         int fotos) {
    // The checks return at the first failure, so the message names the earliest missing piece.
    if (enBlancoInf(equipo.id)) return QStringLiteral("El equipo no tiene identificador.");
    if (enBlancoInf(equipo.solicitudId)) return QStringLiteral("No existe solicitud de ingreso asociada.");
    // Reads one request field through a member pointer and gives none when there is no request, so
    // resolver then depends on the item alone.
    const auto deSolicitud = [&solicitud](std::optional<QString> SolicitudIngresoModel::*campo) {
        return solicitud ? (*solicitud).*campo : std::nullopt;
    };
    // The contact is not asked for: an admission request made on this device names none (its form
    // has no contact field), and the report then leaves the contact blank.
    if (!resolver(equipo.empresaId, deSolicitud(&SolicitudIngresoModel::empresaId)) ||
        !resolver(equipo.ubicacionId, deSolicitud(&SolicitudIngresoModel::ubicacionId)) || enBlancoInf(equipo.tecnicoId)) {
        return QStringLiteral("Falta empresa, sede, contacto o técnico responsable.");
    }
    if (fotos < 2) return QStringLiteral("Debe registrar mínimo 2 fotografías de evidencia.");
    return std::nullopt;
}

InformeLaboratorioModel informeDe(const EquipoEnServicioModel& equipo, const std::optional<SolicitudIngresoModel>& solicitud,
                                  const std::optional<InformeLaboratorioModel>& guardado, const Formulario& f, const QString& idNuevo) {
    // Starts from the stored content only when it parses to an object; otherwise it starts from an
    // empty object instead of failing.
    Json contenido = Json::object();
    if (guardado) {
        if (std::optional<Json> previo = json::parsear(guardado->contenido); previo && previo->is_object()) contenido = std::move(*previo);
    }
    const auto& s = selecciones();
    for (int i = 0; i < 4; ++i) {
        contenido[std::string(s[i].clave)] = json::utf8(textoSeleccionado(f.selecciones[i].entradas, s[i].otro, f.selecciones[i].otroTexto));
    }
    // The other key gets the trimmed other text even when the other box is unticked.
    for (int i = 0; i < 4; ++i) contenido[std::string(s[i].claveOtro)] = json::utf8(f.selecciones[i].otroTexto.trimmed());
    contenido["repuestos"] = json::utf8(f.repuestos.trimmed());
    contenido["sello"] = json::utf8(f.sello.trimmed());
    contenido["estadoEquipo"] = json::utf8(f.estadoEquipo);

    const auto deSolicitud = [&solicitud](std::optional<QString> SolicitudIngresoModel::*campo) {
        return solicitud ? (*solicitud).*campo : std::nullopt;
    };
    InformeLaboratorioModel r;
    // When a stored report exists, its id, consecutive and date are kept, so a resave neither
    // renumbers nor redates it.
    r.id = guardado ? guardado->id : idNuevo;
    r.equipoEnServicioId = equipo.id.value_or(QString());
    r.solicitudId = equipo.solicitudId.value_or(QString());
    r.tecnicoId = equipo.tecnicoId.value_or(QString());
    // Ids that neither the item nor the request holds are written as empty strings.
    r.empresaId = resolver(equipo.empresaId, deSolicitud(&SolicitudIngresoModel::empresaId)).value_or(QString());
    r.ubicacionId = resolver(equipo.ubicacionId, deSolicitud(&SolicitudIngresoModel::ubicacionId)).value_or(QString());
    r.contactoId = resolver(equipo.contactoId, deSolicitud(&SolicitudIngresoModel::contactoId)).value_or(QString());
    r.consecutivo = guardado ? guardado->consecutivo : equipo.consecutivo;
    r.fecha = guardado ? guardado->fecha : equipo.fechaIngreso;
    const QString ots = f.ots.trimmed();
    r.ots = ots.isEmpty() ? std::nullopt : std::optional<QString>(ots);
    r.tipoServicio = textoSeleccionado(f.selecciones[kTiposServicio].entradas, s[kTiposServicio].otro, f.selecciones[kTiposServicio].otroTexto);
    r.recomendaciones =
        textoSeleccionado(f.selecciones[kRecomendaciones].entradas, s[kRecomendaciones].otro, f.selecciones[kRecomendaciones].otroTexto);
    r.trabajoRealizado = f.trabajoRealizado.trimmed();
    r.diagnostico = f.diagnostico.trimmed();
    r.observaciones = f.observaciones.trimmed();
    // State and sending data are copied only from a stored report; a first save keeps the model's
    // own values.
    if (guardado) {
        r.estado = guardado->estado;
        r.enviadoCliente = guardado->enviadoCliente;
        r.fechaEnvio = guardado->fechaEnvio;
    }
    // The photos are rebuilt from the form on every save, so a photo removed in the form leaves
    // the stored array.
    Json fotos = Json::array();
    for (const QString& b : f.fotosBase64) fotos.push_back(json::utf8(b));
    r.fotos = json::texto(fotos);
    r.contenido = json::texto(contenido);
    return r;
}

}  // namespace korvan::reglas_informe_lab
