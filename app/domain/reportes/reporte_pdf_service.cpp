/*
 * Lays out a landscape letter-size PDF report. Every page repeats a header with an optional logo,
 * the title, the subtitle and the local generation time, and ends with a "page x of y" footer. The
 * body holds an optional key/value table, then one titled section per entry. The header block is
 * built once and returned by the page callback, pdf::componer paginates the body, and the
 * document's bytes are returned.
 */
#include "reportes/reporte_pdf_service.h"

#include "certificados/certificado_pdf_service.h"
#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"
#include "utils/fecha_hora.h"

namespace korvan {

namespace {

constexpr pdf::Color kAzulReporte = pdf::Color::hex(0x011930);
constexpr pdf::Color kGrisReporte = pdf::Color::hex(0x616161);
constexpr pdf::Color kBordeReporte = pdf::Color::hex(0xBDBDBD);
constexpr pdf::Color kFondoTituloReporte = pdf::Color::hex(0xF1F4F8);
constexpr double kMargenReporte = 26;

QString limpio(const QString& texto) { return CertificadoPdfService::t(texto); }

// Every cell of the report: 7.5 points, padding 4 across and 3 down, its text cleaned.
pdf::CeldaTabla celdaReporte(const QString& texto, std::optional<pdf::Color> fondo = std::nullopt, bool negrita = false) {
    return {pdf::caja(pdf::texto(limpio(texto), {.tamano = 7.5, .negrita = negrita}), {.relleno = pdf::Relleno::simetrico(4, 3)}),
            fondo};
}

// Pads to two digits, so 7 becomes "07".
QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QByteArray ReportePdfService::generar(const QList<QPair<QString, QString>>& encabezado,
                                      const std::vector<SeccionReporte>& secciones, const QString& subtitulo,
                                      const QString& titulo, const pdf::CargadorLogo& cargarLogo) {
    using pdf::AlineacionVertical, pdf::CeldaTabla, pdf::DocumentoPdf, pdf::ElementoFila, pdf::Imagen, pdf::PBloque;
    using pdf::columna, pdf::espacio, pdf::fila, pdf::caja;
    const std::optional<Imagen> logo = pdf::logoSiHay(cargarLogo);
    const FechaHora ahora = FechaHora::ahora().aLocal();
    DocumentoPdf documento(pdf::TamanoPagina::cartaHorizontal());
    documento.establecerInformacion({.titulo = titulo, .autor = kAutor, .creacion = ahora});
    // Day/month/year hour:minute: day 5, hour 9, minute 4 show as "05/…" and "09:04".
    const QString generado = dosCifras(ahora.dia()) + u'/' + dosCifras(ahora.mes()) + u'/' + QString::number(ahora.anio()) +
                             u' ' + dosCifras(ahora.hora()) + u':' + dosCifras(ahora.minuto());

    std::vector<ElementoFila> filaEncabezado;
    // The logo column is 80 points wide. The 12-point gap after it is added even without a logo,
    // so the title never touches the left margin.
    if (logo) filaEncabezado.push_back({pdf::imagen(logo, 80, std::nullopt), ElementoFila::Ancho::fijo, 80});
    filaEncabezado.push_back({nullptr, ElementoFila::Ancho::fijo, 12});
    filaEncabezado.push_back({columna({pdf::texto(limpio(titulo.toUpper()), {.tamano = 13, .negrita = true, .color = kAzulReporte}),
                                       pdf::texto(limpio(subtitulo), {.tamano = 9})})});
    filaEncabezado.push_back({pdf::texto(QStringLiteral("Generado: ") + generado, {.tamano = 7.5, .color = kGrisReporte}),
                              ElementoFila::Ancho::natural});
    const PBloque cabecera = columna({fila(std::move(filaEncabezado), AlineacionVertical::centro), espacio(6),
                                      pdf::regla({1, kAzulReporte}), espacio(10)});

    pdf::Maqueta maqueta;
    maqueta.margenes = {kMargenReporte, kMargenReporte, kMargenReporte, kMargenReporte};
    // The block is captured by value, so the callback stays valid after this function returns.
    // Page numbers are ignored because the header is the same on every page.
    maqueta.encabezado = [cabecera](int, int) { return cabecera; };
    maqueta.pie = [](int pagina, int total) {
        return columna({espacio(6), pdf::texto(QStringLiteral("KORVAN - Luxandrivo | Página %1 de %2").arg(pagina).arg(total),
                                          {.tamano = 7, .color = kGrisReporte, .alineacion = pdf::Alineacion::derecha})});
    };

    const pdf::Trazo bordes{0.5, kBordeReporte};
    // Shown only when pairs were given. Each key cell is shaded and bold, and the value column is
    // twice as wide as the key column.
    if (!encabezado.isEmpty()) {
        std::vector<std::vector<CeldaTabla>> filas;
        for (const auto& [clave, valor] : encabezado) filas.push_back({celdaReporte(clave, kFondoTituloReporte, true), celdaReporte(valor)});
        maqueta.cuerpo.push_back(pdf::tabla({.pesos = {1, 2}, .bordes = bordes}, std::move(filas)));
    }
    for (const SeccionReporte& seccion : secciones) {
        maqueta.cuerpo.push_back(espacio(12));
        // The title shows the row count, for example "EQUIPOS (12)".
        maqueta.cuerpo.push_back(pdf::unidoAlSiguiente(
            caja(pdf::texto(limpio(seccion.titulo.toUpper()) + QStringLiteral(" (%1)").arg(seccion.filas.size()),
                            {.tamano = 9, .negrita = true, .color = pdf::kBlanco}),
                 {.relleno = pdf::Relleno::todo(4), .fondo = kAzulReporte})));
        maqueta.cuerpo.push_back(espacio(4));
        // An empty section prints a grey note instead of a table.
        if (seccion.filas.empty()) {
            maqueta.cuerpo.push_back(pdf::texto(QStringLiteral("Sin registros."), {.tamano = 8, .color = kGrisReporte}));
            continue;
        }
        // The column count comes from the column titles. A data row with fewer cells is padded
        // with empty ones, and a longer row is cut. With three titles, a two-cell row gets an
        // empty third cell and a fourth cell is dropped.
        const auto columnas = seccion.columnas.size();
        std::vector<std::vector<CeldaTabla>> filas;
        filas.reserve(seccion.filas.size() + 1);
        std::vector<CeldaTabla> titulos;
        for (const QString& c : seccion.columnas) titulos.push_back(celdaReporte(c, kFondoTituloReporte, true));
        filas.push_back(std::move(titulos));
        for (const QStringList& datos : seccion.filas) {
            std::vector<CeldaTabla> celdas;
            celdas.reserve(static_cast<std::size_t>(columnas));
            for (qsizetype c = 0; c < columnas; ++c) celdas.push_back(celdaReporte(c < datos.size() ? datos[c] : QString()));
            filas.push_back(std::move(celdas));
        }
        // All columns get the same weight, and the first row is marked as the header row.
        maqueta.cuerpo.push_back(pdf::tabla({.pesos = std::vector<double>(static_cast<std::size_t>(columnas), 1.0),
                                        .bordes = bordes,
                                        .filasEncabezado = 1},
                                       std::move(filas)));
    }
    pdf::componer(documento, maqueta);
    return documento.guardar();
}

}  // namespace korvan
