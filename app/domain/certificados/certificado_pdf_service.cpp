/*
 * Builds the certificate PDF from a template, the stored general values and rows, and the issuing
 * company. `construir` first recalculates the results with `MotorCertificados::calcular` and takes
 * the decimals from the "resolucion" text. It then appends blocks to one body list in reading
 * order: the optional sequence box, the client, equipment and test sections, one table per
 * template table, results and conformity for accredited templates, traceability, observations,
 * signatures and the end mark. It composes that body on US Letter pages under a header and footer
 * repeated on every page. `generar` runs the same build on a background task over moved-in copies,
 * and every variable text passes through `t` just before it is drawn.
 */
#include "certificados/certificado_pdf_service.h"

#include "ajustes.h"
#include "certificados/calculos_metrologicos.h"
#include "pdf/documento_pdf.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <utility>

namespace korvan {

namespace {

constexpr pdf::Color kAzulCert = pdf::Color::hex(0x011930);
constexpr pdf::Color kNaranjaCert = pdf::Color::hex(0xF58220);
constexpr pdf::Color kBordeCert = pdf::Color::hex(0xBDBDBD);
constexpr pdf::Color kFondoEtiquetaCert = pdf::Color::hex(0xF1F4F8);
constexpr pdf::Color kLineaTablaCert = pdf::Color::hex(0x9E9E9E);
constexpr pdf::Color kGrisPieCert = pdf::Color::hex(0x616161);
constexpr pdf::Color kGrisOscuroCert = pdf::Color::hex(0x424242);
constexpr pdf::Color kVerdeCert = pdf::Color::hex(0x2E7D32);
constexpr pdf::Color kRojoCert = pdf::Color::hex(0xC62828);
// Height shared by the three header boxes and the frame. The logo is drawn 12 shorter (66) because
// the left box pads 6 on each side.
constexpr double kAltoEncabezadoCert = 78;

// Centered text used by the header, the signatures and the end mark, so all of them share one
// alignment.
pdf::PBloque centradoCert(const QString& texto, double tamano, bool negrita, pdf::Color color) {
    return pdf::texto(texto, {.tamano = tamano, .negrita = negrita, .color = color, .alineacion = pdf::Alineacion::centro});
}

// The frame of every page: the logo (or the word), the title with the company, the code with the
// version; the orange bar under it.
pdf::PBloque encabezadoCert(const std::optional<pdf::Imagen>& logo, const PlantillaCertificado& plantilla,
                            const EmpresaCertificado& empresa, std::int64_t version) {
    using Pdf = CertificadoPdfService;
    // One style for both branches of the left box, so the logo and the fallback word sit
    // vertically centered in the same fixed height.
    const pdf::EstiloCaja columnaCentrada{.relleno = pdf::Relleno::todo(6), .alto = kAltoEncabezadoCert,
                                          .vertical = pdf::AlineacionVertical::centro};
    const pdf::PBloque izquierda =
        logo ? pdf::caja(pdf::imagen(logo, std::nullopt, kAltoEncabezadoCert - 12), columnaCentrada)
             : pdf::caja(centradoCert(QStringLiteral("LUXANDRIVO"), 12, true, kAzulCert), columnaCentrada);
    // Title, company name and tax id, each passed through `t`; the spacings of 3 and 2 keep the
    // three lines grouped within the fixed height.
    const pdf::PBloque medio = pdf::caja(
        pdf::columna({centradoCert(Pdf::t(plantilla.titulo), 12, true, kAzulCert), pdf::espacio(3),
                      centradoCert(Pdf::t(empresa.razonSocial), 9, true, kNaranjaCert), pdf::espacio(2),
                      centradoCert(QStringLiteral("NIT: ") + Pdf::t(empresa.nit), 8, true, kAzulCert)}),
        {.relleno = pdf::Relleno::simetrico(8, 5), .alto = kAltoEncabezadoCert, .vertical = pdf::AlineacionVertical::centro});
    // The code and the version are printed as they are.
    const pdf::PBloque codigo = pdf::caja(
        pdf::columna({centradoCert(plantilla.formato, 8, true, kAzulCert), pdf::espacio(1),
                      centradoCert(QStringLiteral("Versión ") + QString::number(version), 6, false, kAzulCert)}),
        {.relleno = pdf::Relleno::todo(4), .bordes = {.superior = pdf::Trazo{0.8, kNaranjaCert}}, .radio = 4});
    // "Código" sits above the boxed code and version; the box's top edge is an orange stroke with
    // rounded corners.
    const pdf::PBloque derecha =
        pdf::caja(pdf::columna({centradoCert(QStringLiteral("Código"), 8, true, kAzulCert), pdf::espacio(4), codigo}),
                  {.relleno = pdf::Relleno::simetrico(8, 0), .alto = kAltoEncabezadoCert, .vertical = pdf::AlineacionVertical::centro});
    // The three boxes share one frame with dividers, at flexible weights 2, 5 and 2, so the middle
    // text gets the widest share. The orange bar and 6 of space follow under the frame.
    return pdf::columna({pdf::marcoDividido({{izquierda, pdf::ElementoFila::Ancho::flexible, 2},
                                             {medio, pdf::ElementoFila::Ancho::flexible, 5},
                                             {derecha, pdf::ElementoFila::Ancho::flexible, 2}},
                                            {.marco = {0.8, kAzulCert}, .divisor = pdf::Trazo{0.5, kAzulCert}, .alto = kAltoEncabezadoCert}),
                         pdf::barra(kNaranjaCert, 3), pdf::espacio(6)});
}

// Called per page with the page number and the total. The address text takes the free width, a
// fixed 10 gap separates it, and the page count keeps its natural width, right-aligned.
pdf::PBloque pieCert(const QString& direccion, int pagina, int total) {
    const pdf::EstiloTexto estilo{.tamano = 7, .color = kGrisPieCert};
    pdf::EstiloTexto derecha = estilo;
    derecha.alineacion = pdf::Alineacion::derecha;
    return pdf::columna(
        {pdf::caja(pdf::regla({0.5, kBordeCert}), {.alto = 16, .vertical = pdf::AlineacionVertical::centro}),
         pdf::fila({{pdf::texto(CertificadoPdfService::t(direccion) + QStringLiteral("   |   Copia No Controlada"), estilo)},
                    {nullptr, pdf::ElementoFila::Ancho::fijo, 10},
                    {pdf::texto(QStringLiteral("Página %1 de %2").arg(pagina).arg(total), derecha), pdf::ElementoFila::Ancho::natural}})});
}

// Three outcomes: no tolerance defined (nothing), within it (true), or at least one point beyond
// it (false).
QString etiquetaDeConformidadCert(std::optional<bool> conforme) {
    if (!conforme) return QStringLiteral("No se declara conformidad (no se definió tolerancia / EMP).");
    return *conforme ? QStringLiteral("CONFORME: el instrumento se encuentra dentro de la tolerancia especificada.")
                     : QStringLiteral("NO CONFORME: uno o más puntos superan la tolerancia especificada.");
}

}  // namespace

// None of the replacement texts contains any symbol in the table. The result therefore does not
// depend on the order of the replacements, and a second pass changes nothing.
QString CertificadoPdfService::t(const QString& valor) {
    static constexpr struct {
        char16_t simbolo;
        const char16_t* reemplazo;
    } kReemplazos[] = {{u'\u2212', u"-"}, {u'\u2264', u"<="}, {u'\u2265', u">="}, {u'\u2192', u"->"}, {u'\u00B7', u"*"}};
    QString texto = valor;
    for (const auto& [simbolo, reemplazo] : kReemplazos) {
        // The `contains` check only skips the replace call when the symbol is absent; the result
        // is the same either way.
        if (texto.contains(QChar(simbolo))) texto.replace(QChar(simbolo), QString::fromUtf16(reemplazo));
    }
    return texto;
}

// A real first becomes its decimal text through `json::textoNumero`, then goes through the same
// cleaning as any text.
QString CertificadoPdfService::t(double valor) { return t(json::textoNumero(valor)); }

EmpresaCertificado EmpresaCertificado::deAjustes() {
    // The contact setting fills `direccion`, which is the text the footer prints on every page.
    return {.razonSocial = ajustes::razonSocialEmpresa(), .nit = ajustes::nitEmpresa(), .direccion = ajustes::contactoEmpresa()};
}

pdf::CeldaTabla CertificadoPdfService::celda(const QString& texto, pdf::Alineacion alinear, std::optional<pdf::Color> fondo,
                                             bool negrita, pdf::Color color) {
    // The text is always cleaned here, so callers pass raw values. The background colour travels
    // with the cell, and none means no fill.
    return {pdf::caja(pdf::texto(t(texto), {.tamano = 8.5, .negrita = negrita, .color = color, .alineacion = alinear}),
                      {.relleno = pdf::Relleno::simetrico(5, 3)}),
            fondo};
}

// The push order is space, bar, space. Because the bar is joined to the block that follows, a bar
// never ends a page alone.
void CertificadoPdfService::seccion(std::vector<pdf::PBloque>& cuerpo, const QString& titulo) {
    // QString's case mapping is Unicode's own, the same in every locale.
    cuerpo.push_back(pdf::espacio(10));
    const pdf::PBloque rotulo = pdf::texto(t(titulo.toUpper()), {.tamano = 9, .negrita = true, .color = pdf::kBlanco});
    cuerpo.push_back(pdf::unidoAlSiguiente(pdf::caja(rotulo, {.relleno = pdf::Relleno::simetrico(5, 3), .fondo = kNaranjaCert})));
    cuerpo.push_back(pdf::espacio(4));
}

QString CertificadoPdfService::_valor(const CampoDef& campo, const QString* valor) {
    if (!valor) return {};
    if (campo.tipo == TipoCampo::fecha) {
        // A plain ISO date is tried first. Only if that fails is the text read as an ISO
        // date-time, and its own date part is taken.
        QDate fecha = QDate::fromString(*valor, Qt::ISODate);
        if (!fecha.isValid()) {
            // A date-time keeps the date it was written with: no zone is applied.
            const QDateTime momento = QDateTime::fromString(*valor, Qt::ISODate);
            if (momento.isValid()) fecha = momento.date();
        }
        if (fecha.isValid()) {
            // Day and month are zero-padded to two digits and the year is printed as is. A text
            // that parses as neither form falls through and prints unchanged.
            return QStringLiteral("%1/%2/%3").arg(fecha.day(), 2, 10, QChar(u'0')).arg(fecha.month(), 2, 10, QChar(u'0')).arg(fecha.year());
        }
    }
    return *valor;
}

pdf::PBloque CertificadoPdfService::pares(const std::vector<CampoDef>& campos, const MapaTextos& general) {
    std::vector<std::vector<pdf::CeldaTabla>> filas;
    std::vector<pdf::CeldaTabla> fila;
    for (const CampoDef& campo : campos) {
        const QString* valor = general.buscar(campo.clave);
        // Fields with no value or only white space are left out entirely, label included, so the
        // table shows filled fields only.
        if (!valor || valor->trimmed().isEmpty()) continue;
        fila.push_back(celda(campo.etiqueta, pdf::Alineacion::izquierda, kFondoEtiquetaCert, true, kAzulCert));
        fila.push_back(celda(_valor(campo, valor)));
        // After two pairs the row holds four cells. `std::exchange` moves the row into `filas` and
        // leaves an empty one to refill.
        if (fila.size() == 4) filas.push_back(std::exchange(fila, {}));
    }
    // A leftover single pair is padded with two empty cells, so every row has four cells for the
    // four weights. Example: three filled fields give one full row and a second row of one pair
    // plus two blanks.
    if (!fila.empty()) {
        fila.push_back({});
        fila.push_back({});
        filas.push_back(std::move(fila));
    }
    // With no filled field, `filas` is empty and the table has no rows.
    return pdf::tabla({.pesos = {2, 3, 2, 3}, .bordes = pdf::Trazo{0.5, kBordeCert}}, std::move(filas));
}

QString CertificadoPdfService::_formatoCelda(const ColumnaDef& columna, const ValoresCalculados& fila, int decimales) {
    const ValorCalculado* valor = fila.buscar(columna.clave);
    if (!valor) return {};
    // Editable columns show the stored value's text even when it is numeric; only calculated
    // numbers are rounded. With resolution "0,01" (2 decimals), a "corregido" cell is written with
    // 4.
    if (const std::optional<double> numero = realDe(*valor); numero && !columna.editable) {
        return CalculosMetrologicos::formatear(columna.clave == QStringLiteral("corregido") ? decimales + 2 : decimales, *numero);
    }
    // A value that is neither a number nor convertible to text gives an empty cell.
    return json::textoDe(aJson(*valor)).value_or(QString());
}

pdf::PBloque CertificadoPdfService::tabla(const TablaDef& definicion, const ResultadoCertificado& resultado, int decimales) {
    // The item column has weight 0.6 and each data column 1. The weights and header cells are
    // pushed in the same loop, so their counts always match.
    std::vector<double> pesos{0.6};
    std::vector<std::vector<pdf::CeldaTabla>> filas;
    std::vector<pdf::CeldaTabla> cabecera{celda(QStringLiteral("Ítem"), pdf::Alineacion::centro, kFondoEtiquetaCert, true, kAzulCert)};
    for (const ColumnaDef& columna : definicion.columnas) {
        pesos.push_back(1);
        cabecera.push_back(celda(columna.titulo, pdf::Alineacion::centro, kFondoEtiquetaCert, true, kAzulCert));
    }
    filas.push_back(std::move(cabecera));
    // A table key with no calculated rows yields a table with only its header row.
    // `filasEncabezado = 1` marks that first row as the header.
    if (const std::vector<ValoresCalculados>* calculadas = resultado.tablas.buscar(definicion.clave)) {
        int numero = 0;
        for (const ValoresCalculados& calculada : *calculadas) {
            // The item number counts calculated rows from 1, independent of any stored row
            // numbering.
            std::vector<pdf::CeldaTabla> fila{celda(QString::number(++numero), pdf::Alineacion::centro)};
            for (const ColumnaDef& columna : definicion.columnas) {
                fila.push_back(celda(_formatoCelda(columna, calculada, decimales), pdf::Alineacion::centro));
            }
            filas.push_back(std::move(fila));
        }
    }
    return pdf::tabla({.pesos = std::move(pesos), .bordes = pdf::Trazo{0.5, kLineaTablaCert}, .filasEncabezado = 1}, std::move(filas));
}

QString CertificadoPdfService::_etiquetaResumen(const QString& clave) {
    // The static map is built once on first call; keys not in it are printed as the raw key.
    static const MapaTextos kEtiquetas{
        {QStringLiteral("error_maximo"), QStringLiteral("Error máximo encontrado")},
        {QStringLiteral("desviacion_estandar"), QStringLiteral("Desviación estándar (repetibilidad)")},
        {QStringLiteral("error_max_excentricidad"), QStringLiteral("Error máximo de excentricidad")},
        {QStringLiteral("error_max_indicacion"), QStringLiteral("Error máximo de indicación")},
        {QStringLiteral("temp_max_corregida"), QStringLiteral("Temperatura ambiente máxima (corregida) °C")},
        {QStringLiteral("temp_min_corregida"), QStringLiteral("Temperatura ambiente mínima (corregida) °C")},
        {QStringLiteral("hum_max_corregida"), QStringLiteral("Humedad máxima (corregida) %hr")},
        {QStringLiteral("hum_min_corregida"), QStringLiteral("Humedad mínima (corregida) %hr")},
        {QStringLiteral("fecha_emision"), QStringLiteral("Fecha de emisión")},
        {QStringLiteral("fecha_vencimiento"), QStringLiteral("Fecha de vencimiento")},
    };
    const QString* etiqueta = kEtiquetas.buscar(clave);
    return etiqueta ? *etiqueta : clave;
}

QString CertificadoPdfService::_formatoResumen(const ValorCalculado& valor, int decimales) {
    if (const std::optional<double> numero = realDe(valor)) {
        // Example with 2 decimals: 1500.0 prints "1500", 1000.0 is not above 1000 and prints
        // "1000.000", and 12.5 prints "12.500".
        const bool enteroGrande = std::floor(*numero) == *numero && std::abs(*numero) > 1000;
        return CalculosMetrologicos::formatear(enteroGrande ? 0 : decimales + 1, *numero);
    }
    // A non-numeric summary value goes to JSON, then to text, then through `t`; one with no text
    // form prints empty.
    return t(json::textoDe(aJson(valor)).value_or(QString()));
}

pdf::PBloque CertificadoPdfService::_firma(const QString& rol, const QString& nombre, const QString& cargo) {
    // The rule is 180 wide, matching the fixed 180 columns the signatures get in `construir`. Name
    // and position are upper-cased before cleaning.
    return pdf::columna({pdf::regla({0.6, pdf::kNegro}, 180), pdf::espacio(3),
                         centradoCert(t(nombre.toUpper()), 8.5, true, pdf::kNegro), pdf::espacio(1.5),
                         centradoCert(t(cargo.toUpper()), 7.5, false, pdf::kNegro), pdf::espacio(1.5),
                         centradoCert(rol, 7, false, kGrisPieCert)});
}

QByteArray CertificadoPdfService::construir(const PlantillaCertificado& plantilla, const CertificadoParaPdf& certificado,
                                            const EmpresaCertificado& empresa, const pdf::CargadorLogo& cargarLogo) {
    const MapaTextos& general = certificado.general;
    const auto valor = [&general](const char* clave) {
        const QString* v = general.buscar(QString::fromLatin1(clave));
        return v ? *v : QString();
    };
    // Results are always recomputed from the general values and rows here. Changing the engine
    // therefore changes every regenerated PDF.
    const ResultadoCertificado resultado = MotorCertificados::calcular(plantilla, general, certificado.filas);
    const QString* resolucion = general.buscar(u"resolucion");
    // A certificate without "resolucion" gets 3 decimals. That count drives the table cells (+2
    // for "corregido") and the summary (+1).
    const int decimales =
        CalculosMetrologicos::decimalesDeResolucion(resolucion ? std::optional<QStringView>(*resolucion) : std::nullopt);
    // Trimmed before the check, so a value of only spaces prints no sequence box.
    const QString consecutivo = valor("consecutivo_korvan").trimmed();

    std::vector<pdf::PBloque> cuerpo;
    if (!consecutivo.isEmpty()) {
        cuerpo.push_back(pdf::caja(
            pdf::texto(QStringLiteral("CONSECUTIVO KORVAN: ") + t(consecutivo), {.tamano = 9, .negrita = true, .color = kAzulCert}),
            {.relleno = pdf::Relleno::simetrico(6, 4), .fondo = kFondoEtiquetaCert, .bordes = pdf::Bordes::todos({0.5, kBordeCert})}));
        cuerpo.push_back(pdf::espacio(5));
    }
    seccion(cuerpo, QStringLiteral("Información del cliente"));
    cuerpo.push_back(pares(PlantillasCertificado::camposCliente(), general));
    seccion(cuerpo, QStringLiteral("Información del equipo"));
    cuerpo.push_back(pares(PlantillasCertificado::camposInstrumento(), general));
    seccion(cuerpo, plantilla.acreditado ? QStringLiteral("Información de la prueba y condiciones ambientales")
                                         : QStringLiteral("Información del servicio"));
    // The fixed test fields come first, then the template's own fields in template order. Fields
    // whose key starts with "coef_" are left out of the printed list.
    std::vector<CampoDef> prueba = PlantillasCertificado::camposPrueba();
    for (const CampoDef& campo : plantilla.campos) {
        if (!campo.clave.startsWith(u"coef_")) prueba.push_back(campo);
    }
    cuerpo.push_back(pares(prueba, general));
    if (plantilla.acreditado) {
        cuerpo.push_back(pdf::espacio(4));
        cuerpo.push_back(pdf::texto(QStringLiteral("Método: ") + t(plantilla.metodo), {.tamano = 8}));
    }
    for (const TablaDef& definicion : plantilla.tablas) {
        seccion(cuerpo, definicion.titulo);
        cuerpo.push_back(tabla(definicion, resultado, decimales));
    }
    if (plantilla.acreditado) {
        seccion(cuerpo, QStringLiteral("Resultados"));
        std::vector<std::vector<pdf::CeldaTabla>> filas;
        // Empty summary entries are skipped, and so is "conforme", because the conformity gets its
        // own declaration row after the loop.
        for (const auto& [clave, v] : resultado.resumen) {
            if (std::holds_alternative<std::monostate>(v) || clave == QStringLiteral("conforme")) continue;
            filas.push_back({celda(_etiquetaResumen(clave), pdf::Alineacion::izquierda, kFondoEtiquetaCert, true, kAzulCert),
                             celda(_formatoResumen(v, decimales))});
        }
        const std::optional<bool> conforme = resultado.conforme();
        filas.push_back({celda(QStringLiteral("Declaración de conformidad"), pdf::Alineacion::izquierda, kFondoEtiquetaCert, true, kAzulCert),
                         celda(etiquetaDeConformidadCert(conforme), pdf::Alineacion::izquierda, std::nullopt, true,
                               !conforme ? kGrisOscuroCert : *conforme ? kVerdeCert : kRojoCert)});
        cuerpo.push_back(pdf::tabla({.pesos = {1, 1}, .bordes = pdf::Trazo{0.5, kBordeCert}}, std::move(filas)));
        cuerpo.push_back(pdf::espacio(4));
        cuerpo.push_back(pdf::texto(QStringLiteral("Error = indicación del instrumento - valor de referencia (VIM). Los resultados se "
                                                   "refieren únicamente al instrumento descrito, en las condiciones de la calibración."),
                                    {.tamano = 7.5, .color = kGrisOscuroCert}));
    }
    // The section appears only when the value is non-empty; it is not trimmed, so a value of only
    // spaces still opens the section.
    if (const QString patrones = valor("patrones"); !patrones.isEmpty()) {
        seccion(cuerpo, QStringLiteral("Trazabilidad metrológica"));
        cuerpo.push_back(pdf::texto(t(patrones), {.tamano = 8.5, .interlineado = 2}));
    }
    seccion(cuerpo, QStringLiteral("Observaciones"));
    // The observations section is always added, even when no line is collected. The sentences are
    // joined by newlines and the whole text is cleaned once.
    QStringList observaciones;
    if (const QString sello = valor("sello"); !sello.isEmpty()) {
        observaciones << QStringLiteral("Se asignó y adhirió al instrumento la etiqueta número ") + sello + u'.';
    }
    if (const QString texto = valor("observaciones"); !texto.isEmpty()) observaciones << texto;
    if (plantilla.acreditado) {
        observaciones << QStringLiteral("El usuario es responsable de fijar el intervalo de recalibración según el uso del instrumento.");
    }
    cuerpo.push_back(pdf::texto(t(observaciones.join(u'\n')), {.tamano = 8.5, .interlineado = 2}));
    // The 34 of space leaves room above the signature lines.
    cuerpo.push_back(pdf::espacio(34));
    // Empty elements surround and separate the two fixed 180-wide signatures.
    cuerpo.push_back(pdf::fila({{nullptr},
                                {_firma(QStringLiteral("ELABORÓ"), valor("elaboro"), valor("elaboro_cargo")), pdf::ElementoFila::Ancho::fijo, 180},
                                {nullptr},
                                {_firma(QStringLiteral("APROBÓ"), valor("aprobo"), valor("aprobo_cargo")), pdf::ElementoFila::Ancho::fijo, 180},
                                {nullptr}}));
    cuerpo.push_back(pdf::espacio(10));
    cuerpo.push_back(centradoCert(QStringLiteral("FIN DEL CERTIFICADO"), 8, true, kGrisPieCert));

    // The header is built once; the page callback ignores its page arguments and returns that same
    // block each time.
    const pdf::PBloque encabezado = encabezadoCert(pdf::logoSiHay(cargarLogo), plantilla, empresa, certificado.version);
    pdf::DocumentoPdf documento(pdf::TamanoPagina::carta());
    documento.establecerInformacion(
        {.titulo = plantilla.nombre + u' ' + certificado.numero, .autor = kAutor, .creacion = FechaHora::ahora()});
    pdf::Maqueta maqueta;
    maqueta.margenes = {30, 26, 30, 30};
    maqueta.encabezado = [encabezado](int, int) { return encabezado; };
    // The init-capture copies the address into the lambda, so the footer does not refer back to
    // `empresa` during composition.
    maqueta.pie = [direccion = empresa.direccion](int pagina, int total) { return pieCert(direccion, pagina, total); };
    maqueta.cuerpo = std::move(cuerpo);
    pdf::componer(documento, maqueta);
    // The finished PDF is returned as bytes; nothing is written to disk here.
    return documento.guardar();
}

QCoro::Task<QByteArray> CertificadoPdfService::generar(PlantillaCertificado plantilla, CertificadoParaPdf certificado,
                                                       EmpresaCertificado empresa, pdf::CargadorLogo cargarLogo) {
    // The parameters are taken by value and moved into the lambda, so the background work owns its
    // inputs while the caller awaits.
    auto construccion = enSegundoPlano([plantilla = std::move(plantilla), certificado = std::move(certificado),
                                        empresa = std::move(empresa), cargarLogo = std::move(cargarLogo)] {
        return construir(plantilla, certificado, empresa, cargarLogo);
    });
    co_return co_await std::move(construccion);
}

}  // namespace korvan
