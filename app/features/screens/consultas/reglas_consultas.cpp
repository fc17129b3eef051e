/*
 * Reads the server's JSON answers for the history and indicator screens into texts, dates, row
 * lists and printable documents. The small readers (texto, fecha, objeto, filas, cuantas) return
 * an empty or placeholder value when a member is missing or of another type, so the builders above
 * them read answers without their own checks. documentoHojaVida and documentoHistorialEmpresa
 * assemble header pairs and tabular sections through seccionDatos, which uses the same keys for
 * the column titles and the cell lookups. valorIndicador, dinero and periodo serve the indicator
 * screen.
 */
#include "screens/consultas/reglas_consultas.h"

#include "services/calibracion_acreditada_service.h"
#include "utils/formato.h"

#include <cmath>

namespace korvan::reglas_consultas {

namespace {

// A section of a history document: its title, its keys (column titles by `humanizar`) and the
// rows of its list.
SeccionReporte seccionDatos(const Json& datos, const QString& titulo, std::string_view lista, const QStringList& claves) {
    SeccionReporte seccion{.titulo = titulo, .columnas = {}, .filas = {}};
    for (const QString& clave : claves) seccion.columnas << humanizar(clave);
    // Only object elements become rows, because filas skips the rest. A list with a stray number
    // or string therefore prints fewer rows than it has elements.
    for (const FilaConsulta& fila : filas(datos, lista)) {
        QStringList celdas;
        // Cells go through celdaFecha, so the printed dates have no hour even where the history
        // screen shows one.
        for (const QString& clave : claves) celdas << celdaFecha(fila.datos, clave);
        seccion.filas.push_back(std::move(celdas));
    }
    return seccion;
}

SeccionReporte seccionCronologia(const Json& datos) {
    SeccionReporte seccion{.titulo = QStringLiteral("Cronología"),
                           .columnas = {QStringLiteral("Fecha"), QStringLiteral("Proceso"), QStringLiteral("Evento"),
                                        QStringLiteral("Estado"), QStringLiteral("Documento"), QStringLiteral("Detalle")},
                           .filas = {}};
    // The timeline keeps its own fixed columns instead of keys. The date carries the hour here,
    // unlike in the sections built by seccionDatos.
    for (const FilaConsulta& evento : filas(datos, "cronologia")) {
        const Json& e = evento.datos;
        // Only proceso and estado pass through humanizar as labels; evento, documento and detalle
        // are printed as stored.
        seccion.filas.push_back({fecha(e, "fecha", true), humanizar(texto(e, "proceso")),
                                 texto(e, "evento"), humanizar(texto(e, "estado")), texto(e, "documento"), texto(e, "detalle")});
    }
    return seccion;
}

}  // namespace

// A missing member, or one with no text form, becomes the empty string through value_or.
QString texto(const Json& objeto, std::string_view clave) { return json::textoFormaDe(objeto, clave).value_or(QString()); }

QString fecha(const Json& objeto, std::string_view clave, bool conHora) {
    const Json* valor = json::miembro(objeto, clave);
    // A missing member is passed on as a default Json, which leaves the "no date" text to
    // formatoFecha.
    return formatoFecha(valor ? *valor : Json(), conHora);
}

Json objeto(const Json& objeto, std::string_view clave) {
    const Json* valor = json::miembro(objeto, clave);
    // The result is a copy. A member that is an array or a string counts as absent and yields an
    // empty object.
    return valor && valor->is_object() ? *valor : Json::object();
}

std::vector<FilaConsulta> filas(const Json& objeto, std::string_view clave) {
    std::vector<FilaConsulta> resultado;
    const Json* lista = json::miembro(objeto, clave);
    if (!lista || !lista->is_array()) return resultado;
    // `indice` counts every element, objects or not, so it stays the element's position in the
    // original list. For [ {…}, 5, {…} ] the two rows get 0 and 2.
    int indice = 0;
    for (const Json& elemento : *lista) {
        if (elemento.is_object()) resultado.push_back({.indice = indice, .datos = elemento});
        ++indice;
    }
    return resultado;
}

int cuantas(const Json& objeto, std::string_view clave) {
    const Json* lista = json::miembro(objeto, clave);
    if (!lista || !lista->is_array()) return 0;
    int n = 0;
    // This follows the same rule as filas, counting only objects, so it equals filas(...).size()
    // without copying any rows.
    for (const Json& elemento : *lista) n += elemento.is_object() ? 1 : 0;
    return n;
}

QString unirTextos(const Json& objeto, std::string_view clave, const QString& union_) {
    const Json* lista = json::miembro(objeto, clave);
    if (!lista || !lista->is_array()) return {};
    QStringList textos;
    // Unlike filas, this keeps every element and puts non-texts in their text form.
    for (const Json& elemento : *lista) textos << json::textoForma(elemento);
    return textos.join(union_);
}

QString celdaPantallaHojaVida(const Json& fila, const QString& clave) {
    // The choice depends only on the key's name. "fecha_emision" and "actualizado_en" are both
    // formatted as dates with the hour.
    if (clave.startsWith(u"fecha") || clave.endsWith(u"_en")) return fecha(fila, clave.toStdString(), true);
    return texto(fila, clave.toStdString());
}

QString celdaFecha(const Json& fila, const QString& clave) {
    if (clave.startsWith(u"fecha")) return fecha(fila, clave.toStdString());
    return texto(fila, clave.toStdString());
}

QString nombreEquipo(const Json& datos) {
    const Json equipo = objeto(datos, "equipo");
    // Missing parts come through as empty strings, and trimmed() removes the blanks a missing
    // first or last part leaves at the ends.
    return QStringList{texto(equipo, "nombre"), texto(equipo, "marca"), texto(equipo, "modelo")}.join(u' ').trimmed();
}

QString detalleEvento(const Json& evento) {
    const QString anterior = texto(evento, "estado_anterior");
    const QString estado = humanizar(texto(evento, "estado"));
    // With estado_anterior present, the result is the previous state's label, an arrow and the
    // current label. Without it, only the current state's label appears.
    const QString partesEstado = anterior.isEmpty() ? estado : humanizar(anterior) + QStringLiteral(" → ") + estado;
    QStringList partes;
    // Empty parts are dropped before joining, so an event with only a state gets no leading or
    // doubled " · ".
    for (const QString& parte : {partesEstado, texto(evento, "documento"), texto(evento, "detalle")}) {
        if (!parte.isEmpty()) partes << parte;
    }
    return partes.join(QStringLiteral(" · "));
}

QString subtituloCertificado(const Json& certificado) {
    // Unlike detalleEvento, all three parts are joined even when one is empty.
    return QStringList{humanizar(texto(certificado, "plantilla")), fecha(certificado, "fecha_emision"),
                       texto(certificado, "responsable_nombre")}
        .join(QStringLiteral(" · "));
}

DocumentoConsulta documentoHojaVida(const Json& datos, const QString& tipo) {
    const Json equipo = objeto(datos, "equipo");
    const Json empresa = objeto(datos, "empresa");
    // The serial is read once and used in the header, the subtitle and the file name.
    const QString serial = texto(datos, "serial");
    DocumentoConsulta documento;
    documento.encabezado = {
        {QStringLiteral("Serial"), serial},
        {QStringLiteral("Equipo"), nombreEquipo(datos)},
        {QStringLiteral("Empresa propietaria"), texto(empresa, "nombre")},
        {QStringLiteral("NIT"), texto(empresa, "nit")},
        {QStringLiteral("Tipo / Magnitud"), texto(equipo, "tipo") + QStringLiteral(" / ") + texto(equipo, "magnitud")},
        {QStringLiteral("Estado actual"), texto(datos, "estado_actual")},
        {QStringLiteral("Técnicos participantes"), unirTextos(datos, "tecnicos", QStringLiteral(", "))},
    };
    // All eight sections are built up front, and each `tipo` below then picks its own subset and
    // order.
    const SeccionReporte cronologia = seccionCronologia(datos);
    const SeccionReporte servicios =
        seccionDatos(datos, QStringLiteral("Servicios técnicos"), "servicios",
                     {"consecutivo", "fecha", "tipo_servicio", "tecnico_nombre", "estado"});
    const SeccionReporte intervenciones =
        seccionDatos(datos, QStringLiteral("Diagnósticos e intervenciones"), "intervenciones",
                     {"fecha_intervencion", "tipo_intervencion", "trabajo_realizado", "estado_equipo", "recomendaciones"});
    const SeccionReporte repuestos =
        seccionDatos(datos, QStringLiteral("Repuestos utilizados"), "repuestos", {"nombre", "cantidad", "unidad"});
    const SeccionReporte certificados =
        seccionDatos(datos, QStringLiteral("Certificados"), "certificados",
                     {"consecutivo", "numero_certificado", "plantilla", "fecha_emision", "responsable_nombre", "estado"});
    const SeccionReporte laboratorio =
        seccionDatos(datos, QStringLiteral("Laboratorio"), "laboratorio", {"consecutivo", "fecha_ingreso", "estado"});
    // The document keeps the stage's stored code and the update time's stored text.
    const SeccionReporte calibraciones =
        seccionDatos(datos, QStringLiteral("Calibraciones acreditadas"), "calibraciones",
                     {"consecutivo", "laboratorio_solicitud", "etapa", "actualizado_en"});
    const SeccionReporte entregas =
        seccionDatos(datos, QStringLiteral("Entregas"), "logistica",
                     {"consecutivo", "estado", "transportadora", "numero_guia", "fecha_envio", "fecha_entrega"});
    // "intervenciones" opens with the interventions themselves; "documentos" keeps only services,
    // interventions, certificates and calibrations. Any other value falls through to the complete
    // sheet.
    if (tipo == u"intervenciones") {
        documento.titulo = QStringLiteral("Historial de intervenciones");
        documento.secciones = {intervenciones, servicios, repuestos, cronologia};
    } else if (tipo == u"documentos") {
        documento.titulo = QStringLiteral("Informes y certificados relacionados");
        documento.secciones = {servicios, intervenciones, certificados, calibraciones};
    } else {
        documento.titulo = QStringLiteral("Hoja de vida del equipo");
        documento.secciones = {cronologia, servicios, intervenciones, repuestos, laboratorio, certificados, calibraciones, entregas};
    }
    documento.subtitulo = QStringLiteral("Serial ") + serial;
    // Blanks in the title become underscores. For serial "A12", the complete sheet is offered as
    // "Hoja_de_vida_del_equipo_A12". The serial itself is appended unchanged.
    documento.nombreArchivo = QString(documento.titulo).replace(u' ', u'_') + u'_' + serial;
    return documento;
}

const std::vector<SeccionEmpresa>& seccionesEmpresa() {
    // This function-local static is built once, on the first call. The company screens and
    // documentHistorialEmpresa then read one list, so they always share order and columns. The
    // last field marks the sections whose rows open an equipment history.
    static const std::vector<SeccionEmpresa> secciones = {
        {"sedes", QStringLiteral("Sedes"), {"nombre", "direccion", "ciudad", "departamento", "telefono"}, false},
        {"contactos", QStringLiteral("Contactos"), {"nombre", "cargo", "telefono", "correo"}, false},
        {"servicios", QStringLiteral("Servicios técnicos"), {"consecutivo", "fecha", "tipo_servicio", "tecnico_nombre", "estado"}, false},
        {"informes", QStringLiteral("Informes técnicos"),
         {"fecha_intervencion", "nombre", "serial", "tipo_intervencion", "estado_equipo"}, true},
        {"certificados", QStringLiteral("Certificados emitidos"),
         {"consecutivo", "numero_certificado", "plantilla", "serial", "fecha_emision", "estado"}, true},
        {"equipos", QStringLiteral("Equipos"), {"nombre", "marca", "modelo", "serial", "estado"}, true},
        {"laboratorio", QStringLiteral("Equipos en laboratorio"), {"consecutivo", "tipo_equipo", "serial", "fecha_ingreso", "estado"}, true},
        {"calibraciones", QStringLiteral("Calibraciones acreditadas"), {"consecutivo", "equipo", "serial", "laboratorio", "etapa"}, false},
        {"entregas", QStringLiteral("Historial de entregas"),
         {"consecutivo", "serial", "estado", "transportadora", "numero_guia", "fecha_envio", "fecha_entrega"}, false},
    };
    return secciones;
}

DocumentoConsulta documentoHistorialEmpresa(const Json& datos, const QString& nombreEmpresa) {
    const Json empresa = objeto(datos, "empresa");
    const Json resumen = objeto(datos, "resumen");
    DocumentoConsulta documento;
    documento.titulo = QStringLiteral("Historial empresarial");
    // The answer's company name wins. The name the screen was opened with is used only when the
    // answer has none.
    documento.subtitulo = json::textoFormaDe(empresa, "nombre").value_or(nombreEmpresa) + QStringLiteral(" · NIT ") +
                          texto(empresa, "nit");
    // Every member of resumen becomes one header line, in the object's iteration order. A key
    // containing "atencion" is formatted as a date; any other key shows its text form, or empty.
    for (const auto& [clave, valor] : resumen.items()) {
        const QString nombre = json::qs(clave);
        documento.encabezado.append({humanizar(nombre), nombre.contains(u"atencion") ? formatoFecha(valor)
                                                                                     : json::textoFormaDe(resumen, clave).value_or(QString())});
    }
    for (const SeccionEmpresa& seccion : seccionesEmpresa()) {
        documento.secciones.push_back(seccionDatos(datos, seccion.titulo, seccion.clave, seccion.columnas));
    }
    // The file name is built from the name passed in, not the answer's name, with blanks turned
    // into underscores.
    documento.nombreArchivo = QStringLiteral("Historial_") + QString(nombreEmpresa).replace(u' ', u'_');
    return documento;
}

QString valorIndicador(const Json* valor) {
    if (!valor || valor->is_null()) return QStringLiteral("—");
    if (valor->is_number()) {
        const double numero = valor->get<double>();
        // Integers take their exact text form, without a round trip through double.
        if (valor->is_number_integer()) return json::textoForma(*valor);
        // A double with no fraction, such as 12.0, prints as "12", and 12.34 prints as "12.3". The
        // isfinite test keeps NaN and infinity out of the whole-number branch.
        if (std::isfinite(numero) && numero == std::round(numero)) return QString::number(numero, 'f', 0);
        return QString::number(numero, 'f', 1);
    }
    return json::textoForma(*valor);
}

QString dinero(const Json* valor) {
    if (!valor || valor->is_null()) return QStringLiteral("No registrado");
    // The "$" is added in front of the value text, so 1500 gives "$1500" and 12.34 gives "$12.3".
    return u'$' + valorIndicador(valor);
}

// A member that is present but null is returned, not treated as absent, unlike presenteNoNulo.
const Json* miembroPresente(const Json& objeto, std::string_view clave) { return json::miembro(objeto, clave); }

bool presenteNoNulo(const Json& objeto, std::string_view clave) {
    const Json* valor = json::miembro(objeto, clave);
    return valor && !valor->is_null();
}

QPair<QDateTime, QDateTime> periodo(const QString& tipo, const QDateTime& ahora) {
    const QDate hoy = ahora.date();
    // The year's start is the default, so "anio" and any unrecognised chip both get the whole
    // year.
    QDate inicio(hoy.year(), 1, 1);
    if (tipo == u"mes") {
        inicio = QDate(hoy.year(), hoy.month(), 1);
    } else if (tipo == u"trimestre") {
        // On 15 May this starts on 1 March, covering the current month and the two before it. In
        // January it reaches back to 1 November of the previous year.
        inicio = QDate(hoy.year(), hoy.month(), 1).addMonths(-2);
    }
    // The start is midnight of the start day, and the end is `ahora` itself, not the end of the
    // day.
    return {QDateTime(inicio, QTime(0, 0)), ahora};
}

}  // namespace korvan::reglas_consultas
