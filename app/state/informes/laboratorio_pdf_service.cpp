/*
 * Lays out the laboratory's own PDFs from its per-item JSON documents. `individual` prints one
 * item's identification table, technicians, latest diagnosis and work, the full update history,
 * and two signature lines. `masivo` prints one landscape table with a row per item of an admission
 * request. Both gather body blocks through the shared cell, title and paragraph helpers and hand
 * them to `documentoLab`, which adds the document information, the per-page header and footer, and
 * serializes. `masivoDeSolicitud` is the asynchronous entry: it has `LaboratorioProvider` load the
 * request's documents on the event loop, collects each item's map, and runs `masivo` on the thread
 * pool.
 */
#include "informes/laboratorio_pdf_service.h"

#include "ajustes.h"
#include "certificados/certificado_pdf_service.h"
#include "models/documento_laboratorio.h"
#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"
#include "providers/laboratorio_provider.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/segundo_plano.h"

#include <map>
#include <utility>

namespace korvan {

namespace {

constexpr pdf::Color kAzulLab = pdf::Color::hex(0x011930);
constexpr pdf::Color kBordeLab = pdf::Color::hex(0xBDBDBD);
constexpr pdf::Color kFondoEtiquetaLab = pdf::Color::hex(0xF1F4F8);
// The 0.5-point grey border used by every table in these reports.
constexpr pdf::Trazo kTrazoLab{0.5, kBordeLab};

// Every printed value and label goes through this, so what gets cleaned is decided by
// `CertificadoPdfService::t`.
QString limpioLab(const QString& texto) { return CertificadoPdfService::t(texto); }

// One table cell: 8 points, 4 across and 3 down, the value cleaned.
pdf::CeldaTabla celdaLab(const QString& valor, std::optional<pdf::Color> fondo = std::nullopt, bool negrita = false) {
    return {pdf::caja(pdf::texto(limpioLab(valor), {.tamano = 8, .negrita = negrita}), {.relleno = pdf::Relleno::simetrico(4, 3)}),
            fondo};
}

// A section bar: the text upper-cased and cleaned, white on dark blue, 10 above and 4 below,
// kept on the page where its section starts.
void tituloLab(std::vector<pdf::PBloque>& cuerpo, const QString& texto) {
    cuerpo.push_back(pdf::espacio(10));
    const pdf::PBloque rotulo = pdf::texto(limpioLab(texto.toUpper()), {.tamano = 9, .negrita = true, .color = pdf::kBlanco});
    cuerpo.push_back(pdf::unidoAlSiguiente(pdf::caja(rotulo, {.relleno = pdf::Relleno::todo(4), .fondo = kAzulLab})));
    cuerpo.push_back(pdf::espacio(4));
}

// The body paragraph style, 8.5 points, with the text cleaned.
pdf::PBloque parrafoLab(const QString& texto) { return pdf::texto(limpioLab(texto), {.tamano = 8.5}); }

// The header of every page: the logo (when there is one), the legal name and the title, the
// number's box, and a dark-blue rule under them.
pdf::PBloque encabezadoLab(const std::optional<pdf::Imagen>& logo, const QString& titulo, const QString& numero) {
    using pdf::ElementoFila;
    std::vector<ElementoFila> fila;
    if (logo) {
        // The logo is 90 wide, followed by a 10-point gap. Without a logo, both are omitted and
        // the title column takes that width.
        fila.push_back({pdf::imagen(logo, 90, std::nullopt), ElementoFila::Ancho::fijo, 90});
        fila.push_back({nullptr, ElementoFila::Ancho::fijo, 10});
    }
    // The legal name is read from the settings on every call and upper-cased above the title. The
    // column is flexible and takes the width the other elements leave.
    fila.push_back({pdf::columna({pdf::texto(ajustes::razonSocialEmpresa().toUpper(),
                                             {.tamano = 9.5, .negrita = true, .color = kAzulLab, .alineacion = pdf::Alineacion::centro}),
                                  pdf::texto(titulo, {.tamano = 11, .negrita = true, .alineacion = pdf::Alineacion::centro})})});
    // The number box has natural width, so it grows with the text of the number it holds.
    fila.push_back({pdf::caja(pdf::texto(QStringLiteral("No. ") + limpioLab(numero), {.tamano = 9, .negrita = true}),
                              {.relleno = pdf::Relleno::todo(5), .bordes = pdf::Bordes::todos({1, kAzulLab})}),
                    ElementoFila::Ancho::natural});
    // The row's elements are centred vertically, so the logo, titles and number box line up
    // whatever their heights.
    return pdf::columna({pdf::fila(std::move(fila), pdf::AlineacionVertical::centro), pdf::espacio(6), pdf::regla({1, kAzulLab}),
                         pdf::espacio(8)});
}

// Right-aligned 7-point page count.
pdf::PBloque pieLab(int pagina, int total) {
    return pdf::columna({pdf::espacio(6), pdf::texto(QStringLiteral("Página %1 de %2").arg(pagina).arg(total),
                                                     {.tamano = 7, .alineacion = pdf::Alineacion::derecha})});
}

// Builds the document: its information, the header and footer of every page and the body.
QByteArray documentoLab(pdf::TamanoPagina tamano, double margen, const QString& tituloEncabezado, const QString& numero,
                        const QString& tituloDocumento, const pdf::CargadorLogo& cargarLogo, std::vector<pdf::PBloque> cuerpo) {
    // `logoSiHay` yields an optional logo and `encabezadoLab` omits an absent one, so these
    // reports are built even without a logo.
    const pdf::PBloque encabezado = encabezadoLab(pdf::logoSiHay(cargarLogo), tituloEncabezado, numero);
    pdf::DocumentoPdf documento(tamano);
    // The title and author go into the document information; the creation time is the moment this
    // document is built.
    documento.establecerInformacion(
        {.titulo = tituloDocumento, .autor = LaboratorioPdfService::kAutor, .creacion = FechaHora::ahora()});
    pdf::Maqueta maqueta;
    maqueta.margenes = {margen, margen, margen, margen};
    // The same header block is returned for every page, ignoring the page number and total.
    maqueta.encabezado = [encabezado](int, int) { return encabezado; };
    maqueta.pie = &pieLab;
    maqueta.cuerpo = std::move(cuerpo);
    pdf::componer(documento, maqueta);
    return documento.guardar();
}

// The text form of an entry's member, empty for none.
QString textoLab(const Json& entrada, std::string_view clave) { return json::textoFormaDe(entrada, clave).value_or(QString()); }

// The last update (in stored order) whose `clave` is not empty; none when no update has one.
std::optional<QString> ultimoValorLab(const std::vector<Json>& actualizaciones, std::string_view clave) {
    // Walks backwards, so a later update's non-empty value wins over earlier ones, and empty
    // values are skipped.
    for (auto it = actualizaciones.rbegin(); it != actualizaciones.rend(); ++it) {
        QString valor = textoLab(*it, clave);
        if (!valor.isEmpty()) return valor;
    }
    return std::nullopt;
}

// Falls back along the list, e.g. a technician with an empty "nombre" prints their "tecnico_id".
QString primeroNoVacioLab(std::initializer_list<QString> valores) {
    for (const QString& v : valores) {
        if (!v.isEmpty()) return v;
    }
    return {};
}

}  // namespace

QCoro::Task<QByteArray> LaboratorioPdfService::masivoDeSolicitud(QPointer<LaboratorioProvider> laboratorio, QString solicitudId,
                                                                 std::vector<EquipoEnServicioModel> items, QString consecutivoEquipo) {
    // The provider is held through a `QPointer`. It is checked both before and after the await,
    // since it can be destroyed while this coroutine is suspended.
    if (!laboratorio) throw ErrorEstado(QStringLiteral("El laboratorio no está disponible."));
    std::vector<QString> ids;
    // An item without an id sends an empty id, and all such items share one map entry.
    for (const EquipoEnServicioModel& x : items) ids.push_back(x.id.value_or(QString()));
    auto carga = laboratorio->cargarSolicitud(std::move(solicitudId), ids);
    co_await std::move(carga);
    if (!laboratorio) throw ErrorEstado(QStringLiteral("El laboratorio no está disponible."));
    std::map<QString, Json> documentos;
    // The documents are collected on the event loop so the pool thread never reads the provider.
    for (const QString& x : ids) documentos[x] = laboratorio->doc(x).mapa();
    // The general consecutive is computed here, and the lambda takes ownership of the items and
    // documents for the pool thread.
    auto hechura = enSegundoPlano([general = consecutivoGeneral(consecutivoEquipo), items = std::move(items),
                                   documentos = std::move(documentos)] { return masivo(general, items, documentos); });
    QByteArray bytes = co_await std::move(hechura);
    co_return bytes;
}

// The text up to the last dot, e.g. "LAB-12.3" gives "LAB-12". Without a dot, or with the dot
// first, as in ".5", the text is returned unchanged.
QString LaboratorioPdfService::consecutivoGeneral(const QString& consecutivo) {
    const qsizetype punto = consecutivo.lastIndexOf(u'.');
    return punto > 0 ? consecutivo.left(punto) : consecutivo;
}

// An empty variant or a text that does not parse gives an empty string rather than failing.
QString LaboratorioPdfService::_f(const std::variant<std::monostate, FechaHora, QString>& valor) {
    std::optional<FechaHora> fecha;
    if (const auto* f = std::get_if<FechaHora>(&valor)) fecha = *f;
    if (const auto* t = std::get_if<QString>(&valor)) fecha = FechaHora::parsear(*t);
    return fecha ? formatoFecha(fecha, true) : QString();
}

// Builds synchronously on the calling thread from the item and its document.
QByteArray LaboratorioPdfService::individual(const EquipoEnServicioModel& equipo, const Json& documento,
                                             const pdf::CargadorLogo& cargarLogo) {
    std::vector<pdf::PBloque> cuerpo;
    tituloLab(cuerpo, QStringLiteral("Información del cliente y del equipo"));

    // The identification pairs with a value, two to a row.
    const std::vector<std::pair<QString, std::optional<QString>>> pares = {
        {QStringLiteral("Cliente"), equipo.cliente},
        {QStringLiteral("NIT"), equipo.nit},
        {QStringLiteral("Ciudad"), equipo.ciudad},
        {QStringLiteral("Ingreso general"), consecutivoGeneral(equipo.consecutivo)},
        {QStringLiteral("Equipo"), equipo.tipoEquipo},
        {QStringLiteral("Marca"), equipo.marca},
        {QStringLiteral("Modelo"), equipo.modelo},
        {QStringLiteral("Serial"), equipo.serial},
        {QStringLiteral("Serial interno"), equipo.serialInterno},
        {QStringLiteral("Rango"), equipo.intervaloMedicion},
        {QStringLiteral("Servicio requerido"), equipo.servicioRequerido},
        // An item whose admission date was never set (the epoch) has none to print.
        {QStringLiteral("Fecha de ingreso"),
         equipo.fechaIngreso.microsegundosDesdeEpoca() == 0 ? std::nullopt : std::optional<QString>(_f(equipo.fechaIngreso))},
        {QStringLiteral("Estado actual"), equipo.estado},
    };
    std::vector<std::vector<pdf::CeldaTabla>> filas;
    std::vector<pdf::CeldaTabla> fila;
    // Blank pairs are skipped, so the remaining pairs close up, and each row holds two label/value
    // pairs as four cells.
    for (const auto& [etiqueta, valor] : pares) {
        if (!valor || valor->trimmed().isEmpty()) continue;
        fila.push_back(celdaLab(etiqueta, kFondoEtiquetaLab, true));
        fila.push_back(celdaLab(*valor));
        // `std::exchange` pushes the full row and leaves `fila` empty for the next pair.
        if (fila.size() == 4) filas.push_back(std::exchange(fila, {}));
    }
    // An odd number of present pairs leaves half a row, padded with an empty label and value so
    // every row has four cells; e.g. 13 present pairs give six full rows and one padded row.
    if (!fila.empty()) {
        fila.push_back(celdaLab(QString()));
        fila.push_back(celdaLab(QString()));
        filas.push_back(std::move(fila));
    }
    cuerpo.push_back(pdf::tabla({.pesos = {1, 1, 1, 1}, .bordes = kTrazoLab}, std::move(filas)));

    // The updates in stored order; the latest-value lookups and the history table both rely on
    // this order.
    const std::vector<Json> actualizaciones = DocumentoLaboratorio::entradasDe(documento, "actualizaciones");
    QStringList nombres;
    for (const Json& t : DocumentoLaboratorio::entradasDe(documento, "tecnicos")) {
        // A technician with an empty name is listed by their id.
        nombres << primeroNoVacioLab({textoLab(t, "nombre"), textoLab(t, "tecnico_id")});
    }
    tituloLab(cuerpo, QStringLiteral("Técnicos participantes"));
    cuerpo.push_back(parrafoLab(nombres.isEmpty() ? QStringLiteral("Sin asignación registrada.") : nombres.join(QStringLiteral(", "))));
    tituloLab(cuerpo, QStringLiteral("Diagnóstico"));
    cuerpo.push_back(parrafoLab(ultimoValorLab(actualizaciones, "diagnostico").value_or(QStringLiteral("Sin diagnóstico registrado."))));
    tituloLab(cuerpo, QStringLiteral("Trabajo realizado"));
    cuerpo.push_back(parrafoLab(ultimoValorLab(actualizaciones, "trabajo_realizado").value_or(QStringLiteral("Sin trabajo registrado."))));

    // The title carries the update count, e.g. "(0)" above a table that has only its header row.
    tituloLab(cuerpo, QStringLiteral("Historial de la intervención (%1)").arg(actualizaciones.size()));
    std::vector<std::vector<pdf::CeldaTabla>> historial;
    // One slot for each update plus the header row.
    historial.reserve(actualizaciones.size() + 1);
    std::vector<pdf::CeldaTabla> cabecera;
    for (const QString& titulo : {QStringLiteral("Fecha"), QStringLiteral("Actualización"), QStringLiteral("Técnico"),
                                 QStringLiteral("Detalle"), QStringLiteral("Estado")}) {
        cabecera.push_back(celdaLab(titulo, kFondoEtiquetaLab, true));
    }
    historial.push_back(std::move(cabecera));
    for (const Json& a : actualizaciones) {
        // The stored time is parsed through `_f`; an unparseable or missing value leaves the cell
        // empty.
        const std::optional<QString> ocurrido = json::textoFormaDe(a, "ocurrido_en");
        QStringList detalle;
        // The detail column joins the non-empty diagnosis, work done and observations with " | ".
        for (const std::string_view clave : {"diagnostico", "trabajo_realizado", "observaciones"}) {
            const QString v = textoLab(a, clave);
            if (!v.isEmpty()) detalle << v;
        }
        historial.push_back({celdaLab(ocurrido ? _f(*ocurrido) : QString()),
                             celdaLab(tipo_actualizacion::etiqueta(textoLab(a, "tipo"))),
                             celdaLab(primeroNoVacioLab({textoLab(a, "tecnico_nombre"), textoLab(a, "tecnico_id")})),
                             celdaLab(detalle.join(QStringLiteral(" | "))), celdaLab(textoLab(a, "estado_resultante"))});
    }
    cuerpo.push_back(pdf::tabla({.pesos = {2, 2, 2.2, 5, 2}, .bordes = kTrazoLab, .filasEncabezado = 1}, std::move(historial)));

    // The signatures, spread evenly across the width.
    const auto firma = [](const QString& leyenda) {
        // The 170-point rule matches the fixed width of the row element that holds it.
        return pdf::columna({pdf::regla({0.6, pdf::kNegro}, 170), pdf::espacio(3),
                             pdf::texto(leyenda, {.tamano = 8, .alineacion = pdf::Alineacion::centro})});
    };
    cuerpo.push_back(pdf::espacio(40));
    // The three flexible spacers split the leftover width equally, centring two 170-point
    // signatures with even gaps around them.
    cuerpo.push_back(pdf::fila({{nullptr},
                                {firma(QStringLiteral("TÉCNICO RESPONSABLE")), pdf::ElementoFila::Ancho::fijo, 170},
                                {nullptr},
                                {firma(QStringLiteral("APROBÓ")), pdf::ElementoFila::Ancho::fijo, 170},
                                {nullptr}}));

    // Letter, portrait, 28-point margins; the item's full consecutive goes in the header box.
    return documentoLab(pdf::TamanoPagina::carta(), 28, QStringLiteral("INFORME DE SERVICIO TÉCNICO — LABORATORIO"), equipo.consecutivo,
                        QStringLiteral("Informe ") + equipo.consecutivo, cargarLogo, std::move(cuerpo));
}

QByteArray LaboratorioPdfService::masivo(const QString& consecutivo, const std::vector<EquipoEnServicioModel>& items,
                                         const std::map<QString, Json>& documentos, const pdf::CargadorLogo& cargarLogo) {
    std::vector<pdf::PBloque> cuerpo;
    // With no items, the client and NIT print empty and the table has only its header row.
    const EquipoEnServicioModel* primero = items.empty() ? nullptr : &items.front();
    const QString cliente = primero ? primero->cliente.value_or(QString()) : QString();
    const QString nit = primero ? primero->nit.value_or(QString()) : QString();
    // The client and NIT fill %1 and %2 in one call, and the item count fills %3 in a second call.
    cuerpo.push_back(pdf::texto(limpioLab(QStringLiteral("Cliente: %1   NIT: %2   Equipos: %3").arg(cliente, nit).arg(items.size())),
                                {.tamano = 9, .negrita = true}));
    cuerpo.push_back(pdf::espacio(6));

    std::vector<std::vector<pdf::CeldaTabla>> filas;
    filas.reserve(items.size() + 1);
    std::vector<pdf::CeldaTabla> cabecera;
    for (const QString& titulo : {QStringLiteral("Identificación"), QStringLiteral("Equipo"), QStringLiteral("Marca / Modelo"),
                                 QStringLiteral("Serial"), QStringLiteral("Diagnóstico"), QStringLiteral("Trabajo realizado"),
                                 QStringLiteral("Técnicos"), QStringLiteral("Estado")}) {
        cabecera.push_back(celdaLab(titulo, kFondoEtiquetaLab, true));
    }
    filas.push_back(std::move(cabecera));
    // An item without an id, or without a document in the map, reads this empty object and gets
    // blank diagnosis, work and technician cells.
    const Json vacio = Json::object();
    for (const EquipoEnServicioModel& e : items) {
        const auto encontrado = e.id ? documentos.find(*e.id) : documentos.end();
        const Json& documento = encontrado == documentos.end() ? vacio : encontrado->second;
        const std::vector<Json> actualizaciones = DocumentoLaboratorio::entradasDe(documento, "actualizaciones");
        QStringList tecnicos;
        // Only "nombre" is used here, with no fallback to the id as in `individual`, so unnamed
        // technicians print as empty entries.
        for (const Json& t : DocumentoLaboratorio::entradasDe(documento, "tecnicos")) tecnicos << textoLab(t, "nombre");
        // Brand and model are joined by a space, so an item missing both prints a single space.
        filas.push_back({celdaLab(e.consecutivo, std::nullopt, true), celdaLab(e.tipoEquipo.value_or(QString())),
                         celdaLab(e.marca.value_or(QString()) + u' ' + e.modelo.value_or(QString())),
                         celdaLab(e.serial.value_or(QString())),
                         celdaLab(ultimoValorLab(actualizaciones, "diagnostico").value_or(QString())),
                         celdaLab(ultimoValorLab(actualizaciones, "trabajo_realizado").value_or(QString())),
                         celdaLab(tecnicos.join(QStringLiteral(", "))), celdaLab(e.estado)});
    }
    cuerpo.push_back(
        pdf::tabla({.pesos = {2.2, 2.5, 2, 2, 4, 4, 2.5, 2}, .bordes = kTrazoLab, .filasEncabezado = 1}, std::move(filas)));

    // Landscape letter with 24-point margins, to fit the eight columns.
    return documentoLab(pdf::TamanoPagina::cartaHorizontal(), 24, QStringLiteral("INFORME GENERAL DE INTERVENCIÓN MASIVA — LABORATORIO"),
                        consecutivo, QStringLiteral("Informe general ") + consecutivo, cargarLogo, std::move(cuerpo));
}

}  // namespace korvan
