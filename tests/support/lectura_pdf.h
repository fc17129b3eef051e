#pragma once

// Reading back what a PDF holds, for tests: the text of its pages and where a text stands (as Qt
// Pdf extracts them), its document information (by a small parser of the trailer), and a page
// drawn on white for a person to look at.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace korvan::pruebas {

// The text of every page, in order (none when the bytes are no readable PDF).
QStringList textosPaginasPdf(const QByteArray& pdf);
// The box of the `ocurrencia`-th (from 0) appearance of `texto` on page `pagina`, in points from
// the page's top-left corner; empty when it is not there.
QRectF posicionEnPdf(const QByteArray& pdf, int pagina, const QString& texto, int ocurrencia = 0);
// The size of page `pagina` in points.
QSizeF tamanoPaginaPdf(const QByteArray& pdf, int pagina);
// The entries of the information dictionary the trailer names (literal and UTF-16 strings
// decoded); none when the trailer names none.
std::optional<std::map<QString, QString>> informacionPdf(const QByteArray& pdf);
// Page `pagina` drawn on white, `escala` pixels per point.
QImage paginaPdfComoImagen(const QByteArray& pdf, int pagina, double escala = 1.5);

}  // namespace korvan::pruebas
