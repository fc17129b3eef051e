/*
 * Turns the report form's values into the records the final save writes: the report from
 * ValoresInforme, and from each BloqueEquipo a handled instrument plus a new or updated catalogue
 * instrument. Each function builds a fresh record from its arguments with no shared state, so
 * calls may come in any order. The unnamed helpers decide when a text becomes none: textoMapeado
 * for one trimmed text, lineasMapeadas for lines joined by newlines.
 */
#include "informes/mapeo_bloque.h"

namespace korvan::mapeo_bloque {

namespace {

// Trims, then gives none for a blank result, so "  " becomes none and " A1 " becomes "A1".
std::optional<QString> textoMapeado(const QString& texto) {
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio;
}

std::optional<QString> lineasMapeadas(const QStringList& lineas) {
    if (lineas.isEmpty()) return std::nullopt;
    const QString texto = lineas.join(u'\n');
    // A list holding one empty entry joins to the empty text and is caught here; the entries
    // themselves are not trimmed.
    if (texto.isEmpty()) return std::nullopt;
    return texto;
}

// The chosen recommendations but "Otros", then "Otros: " + the free text when "Otros" is chosen
// and the text is not blank.
QStringList lineasRecomendadas(const QStringList& elegidas, const QString& libre) {
    QStringList lineas;
    for (const QString& r : elegidas) {
        if (r != opciones_informe::otros) lineas << r;
    }
    const QString texto = libre.trimmed();
    if (elegidas.contains(opciones_informe::otros) && !texto.isEmpty()) lineas << QStringLiteral("Otros: ") + texto;
    return lineas;
}

}  // namespace

std::optional<QString> listaConOtro(const QStringList& elegidas, const QString& otro) {
    // An empty list gives none, but a list left empty once "Otro" is removed still gives the empty
    // text. Example: {"Presión", "Otro"} with " Flujo " gives "Presión, Otro: Flujo".
    if (elegidas.isEmpty()) return std::nullopt;
    QStringList partes;
    for (const QString& e : elegidas) {
        if (e != opciones_informe::otro) partes << e;
    }
    const QString texto = otro.trimmed();
    if (elegidas.contains(opciones_informe::otro) && !texto.isEmpty()) partes << QStringLiteral("Otro: ") + texto;
    return partes.join(QStringLiteral(", "));
}

std::optional<QString> trabajoRealizado(const BloqueEquipo& bloque) {
    QStringList lineas;
    for (const QString& t : bloque.trabajosSeleccionados) {
        // "Otro" and "Otros" never become lines themselves; below, "Otro" is replaced by
        // otraActividad and "Otros" by the block's trabajo text.
        if (t != opciones_informe::otro && t != opciones_informe::otros) lineas << t;
    }
    const QString otra = bloque.otraActividad.trimmed();
    if (bloque.trabajosSeleccionados.contains(opciones_informe::otro) && !otra.isEmpty()) lineas << QStringLiteral("Otro: ") + otra;
    const QString trabajo = bloque.trabajo.trimmed();
    if (bloque.trabajosSeleccionados.contains(opciones_informe::otros) && !trabajo.isEmpty()) {
        lineas << QStringLiteral("Otros: ") + trabajo;
    }
    return lineasMapeadas(lineas);
}

std::optional<QString> recomendaciones(const BloqueEquipo& bloque) {
    return lineasMapeadas(lineasRecomendadas(bloque.recomendacionesSeleccionadas, bloque.recomendaciones));
}

QString serialInterno(const BloqueEquipo& bloque) {
    // A serial of only spaces counts as none, so the internal serial is kept; any real serial
    // replaces it with noAplica.
    return bloque.serial.trimmed().isEmpty() ? bloque.serialInterno.trimmed() : noAplica;
}

QString estado(const BloqueEquipo& bloque) {
    const QString e = bloque.estado.value_or(QString()).trimmed();
    return e.isEmpty() ? opciones_informe::operativo : e;
}

EquipoIntervenidoModel equipoIntervenido(const BloqueEquipo& bloque, const ServicioTecnicoModel& servicio, const QString& id,
                                         const QString& equipoId) {
    EquipoIntervenidoModel e;
    e.id = id;
    // A service without an id leaves intervencionId as the empty text, not none.
    e.intervencionId = servicio.id.value_or(QString());
    e.fechaIntervencion = servicio.fecha;
    e.tipoIntervencion = servicio.tipoServicio;
    e.tipoServicioRealizado = listaConOtro(bloque.tiposServicio, bloque.otroTipoServicio);
    e.magnitudVariable = listaConOtro(bloque.magnitudes, bloque.otraMagnitud);
    e.equipoId = equipoId;
    e.nombre = bloque.nombre.trimmed();
    e.marca = bloque.marca.trimmed();
    e.modelo = bloque.modelo.trimmed();
    e.ubicacion = bloque.ubicacion.trimmed();
    e.serial = textoMapeado(bloque.serial);
    // These are the same helpers equipoNuevo uses, so one block yields matching internal serial
    // and state on both records.
    e.serialInterno = serialInterno(bloque);
    e.capacidad = textoMapeado(bloque.capacidad);
    e.estadoEquipo = estado(bloque);
    e.trabajoRealizado = trabajoRealizado(bloque);
    e.selloServicio = textoMapeado(bloque.sello);
    e.observaciones = textoMapeado(bloque.observaciones);
    e.recomendaciones = recomendaciones(bloque);
    e.requiereCertificado = bloque.requiereCertificado;
    return e;
}

EquipoModel equipoNuevo(const BloqueEquipo& bloque, const ServicioTecnicoModel& servicio, const QString& id) {
    EquipoModel e;
    e.id = id;
    e.empresaId = servicio.empresaId;
    e.ubicacionId = servicio.ubicacionId;
    // QString::right returns the whole id when it has six characters or fewer, e.g. "a1b2c3d4"
    // gives "EQ-b2c3d4" and "42" gives "EQ-42".
    e.codigoInterno = QStringLiteral("EQ-") + id.right(6);
    e.serial = textoMapeado(bloque.serial);
    e.serialInterno = serialInterno(bloque);
    e.nombre = bloque.nombre.trimmed();
    e.marca = bloque.marca.trimmed();
    e.modelo = bloque.modelo.trimmed();
    e.tipo = QStringLiteral("Equipo");
    e.capacidad = textoMapeado(bloque.capacidad);
    e.estado = estado(bloque);
    e.observaciones = textoMapeado(bloque.observaciones);
    return e;
}

// existente is taken by value and returned changed, so the caller's record is left as it was.
EquipoModel equipoActualizado(const BloqueEquipo& bloque, EquipoModel existente) {
    // Always overwritten, so a block with a serial sets this to noAplica; the existing state and
    // observations are not touched.
    existente.serialInterno = serialInterno(bloque);
    existente.nombre = bloque.nombre.trimmed();
    existente.marca = bloque.marca.trimmed();
    existente.modelo = bloque.modelo.trimmed();
    // A blank serial or capacity in the block keeps the stored value instead of clearing it.
    if (const std::optional<QString> serial = textoMapeado(bloque.serial)) existente.serial = serial;
    if (const std::optional<QString> capacidad = textoMapeado(bloque.capacidad)) existente.capacidad = capacidad;
    return existente;
}

std::optional<QString> recomendacionesInforme(const ValoresInforme& valores) {
    // Unlike recomendaciones, the joined text is trimmed as a whole, so spaces at the start of the
    // first or end of the last chosen entry are dropped.
    return textoMapeado(lineasRecomendadas(valores.recomendacionesSeleccionadas, valores.recomendaciones).join(u'\n'));
}

InformeGeneralModel informe(const ValoresInforme& valores, const ServicioTecnicoModel& servicio, const QString& id) {
    InformeGeneralModel i;
    i.id = id;
    i.servicioId = servicio.id.value_or(QString());
    i.empresaId = servicio.empresaId;
    i.ubicacionId = servicio.ubicacionId;
    i.contactoId = servicio.contactoId;
    i.tecnicoId = servicio.tecnicoId;
    i.consecutivo = servicio.consecutivo;
    i.fecha = servicio.fecha;
    i.ots = servicio.ots;
    i.tipoServicio = servicio.tipoServicio;
    i.trabajoRealizado = valores.trabajo.trimmed();
    i.diagnostico = valores.diagnostico.trimmed();
    i.observaciones = valores.observaciones.trimmed();
    i.recomendaciones = recomendacionesInforme(valores);
    i.estado = QStringLiteral("En Proceso");
    i.enviadoCliente = false;
    i.fechaEnvio = std::nullopt;
    i.fotos.clear();
    return i;
}

}  // namespace korvan::mapeo_bloque
