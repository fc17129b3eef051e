/*
 * Builds the PDF pieces shared by the service-sheet style from the pdf layout helpers: label and
 * value cells that tablaPares lays out in four-column rows, a framed text box, the three-part page
 * header and the footer. Each function returns a new block from its arguments alone, with nothing
 * kept between calls, so callers compose them per page; pie needs the page number and the total,
 * which the caller must already know.
 */
#include "informes/piezas_hoja_pdf.h"

namespace korvan::hoja_pdf {

pdf::CeldaTabla celdaTitulo(const QString& texto) {
    // The cell's second member is its background, the light grey kFondoTitulo; value cells leave
    // it unset.
    return {pdf::caja(pdf::texto(texto, {.tamano = 7, .negrita = true}), {.relleno = pdf::Relleno::todo(6)}), kFondoTitulo};
}

pdf::CeldaTabla celdaValor(const QString& texto) {
    return {pdf::caja(pdf::texto(texto, {.tamano = 8}), {.relleno = pdf::Relleno::todo(6)})};
}

pdf::PBloque cajaTexto(const QString& texto) {
    return pdf::caja(pdf::texto(texto, {.tamano = 8, .interlineado = 2}),
                     {.relleno = pdf::Relleno::todo(8), .bordes = pdf::Bordes::todos(kTrazo)});
}

pdf::PBloque tablaPares(const std::vector<std::pair<QString, QString>>& pares) {
    std::vector<std::vector<pdf::CeldaTabla>> filas;
    // Testing i + 1 < size rather than i < size - 1 avoids unsigned wrap-around on an empty list.
    // Example: 5 pairs give rows from pairs 0–1 and 2–3; at i = 4 the test 5 < 5 fails and pair 4
    // is dropped.
    for (std::size_t i = 0; i + 1 < pares.size(); i += 2) {
        filas.push_back({celdaTitulo(pares[i].first), celdaValor(pares[i].second), celdaTitulo(pares[i + 1].first),
                         celdaValor(pares[i + 1].second)});
    }
    return pdf::tabla({.pesos = {1, 2, 1, 2}, .bordes = kTrazo}, std::move(filas));
}

pdf::PBloque encabezado(const std::optional<pdf::Imagen>& logo, const Encabezado& e) {
    const std::optional<pdf::Trazo> divisor =
        e.divisores ? std::optional<pdf::Trazo>(pdf::Trazo{0.5, kAzul}) : std::optional<pdf::Trazo>();
    const auto centrado = [](const QString& t, double tamano, bool negrita, pdf::Color color) {
        return pdf::texto(t, {.tamano = tamano, .negrita = negrita, .color = color, .alineacion = pdf::Alineacion::centro});
    };
    // The three cells and the frame all use height 78 and centre vertically, so changing one
    // height alone would misalign the parts.
    const pdf::PBloque celdaLogo = pdf::caja(pdf::imagen(logo, std::nullopt, 62),
                                             {.relleno = pdf::Relleno::todo(6), .alto = 78,
                                              .vertical = pdf::AlineacionVertical::centro});
    std::vector<pdf::PBloque> titulo{centrado(e.titulo, e.tamanoTitulo, true, kAzul), pdf::espacio(e.espacioTrasTitulo),
                                     centrado(e.razonSocial, 9, true, kNaranja)};
    // A zero or negative espacioTrasRazon adds no spacer at all rather than an empty one.
    if (e.espacioTrasRazon > 0) titulo.push_back(pdf::espacio(e.espacioTrasRazon));
    titulo.push_back(centrado(QStringLiteral("NIT: ") + e.nit, 8, e.nitNegrita, kAzul));
    const pdf::PBloque celdaTitulo =
        pdf::caja(pdf::columna(std::move(titulo)),
                  {.relleno = pdf::Relleno::simetrico(8, 5), .alto = 78, .vertical = pdf::AlineacionVertical::centro});
    const pdf::PBloque celdaCodigo =
        pdf::caja(pdf::columna({centrado(QStringLiteral("Código"), 8, true, kAzul), pdf::espacio(5), e.codigo}),
                  {.relleno = pdf::Relleno::simetrico(8, 0), .alto = 78,
                   .vertical = pdf::AlineacionVertical::centro});
    const pdf::PBloque marco = pdf::marcoDividido({{celdaLogo, pdf::ElementoFila::Ancho::flexible, 2},
                                                   {celdaTitulo, pdf::ElementoFila::Ancho::flexible, 5},
                                                   {celdaCodigo, pdf::ElementoFila::Ancho::flexible, 2}},
                                                  {.marco = {0.8, kAzul}, .divisor = divisor, .alto = 78});
    return pdf::columna({marco, pdf::barra(kNaranja, 3), pdf::espacio(8)});
}

pdf::PBloque pie(const QString& contacto, int pagina, int total) {
    // The contact line takes the flexible width, the page text its natural width, and a fixed
    // 10-point slot with no block keeps them apart.
    return pdf::columna(
        {pdf::regla({1, kNaranja}), pdf::espacio(4),
         pdf::fila({{pdf::texto(contacto, {.tamano = 6, .alineacion = pdf::Alineacion::centro}), pdf::ElementoFila::Ancho::flexible},
                    {nullptr, pdf::ElementoFila::Ancho::fijo, 10},
                    {pdf::texto(QStringLiteral("Página %1 / %2").arg(pagina).arg(total), {.tamano = 7}),
                     pdf::ElementoFila::Ancho::natural}},
                   pdf::AlineacionVertical::centro)});
}

}  // namespace korvan::hoja_pdf
