/*
 * Prints a PDF held in memory: a window-modal print dialog is awaited through QCoro, then Qt Pdf
 * reloads the bytes and each page is rendered, put onto white and drawn onto its own printer page.
 * The two public calls differ only in whether a paper format is imposed before the dialog opens.
 */
#include "impresion_qt.h"

#include "utils/errores.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan::anfitrion {

QCoro::Task<bool> ImpresionQt::imprimirPdf(QByteArray pdf, QString nombreTrabajo) {
    return imprimir(std::move(pdf), std::move(nombreTrabajo), std::nullopt);
}

QCoro::Task<bool> ImpresionQt::imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, plataforma::FormatoPapel formato) {
    return imprimir(std::move(pdf), std::move(nombreTrabajo), std::move(formato));
}

QCoro::Task<bool> ImpresionQt::imprimir(QByteArray pdf, QString nombreTrabajo, std::optional<plataforma::FormatoPapel> formato) {
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    impresora->setDocName(nombreTrabajo);
    // A paper format takes the first page's orientation; with no pages the size is empty, 0 > 0 is
    // false and Portrait is chosen. A 842×595 pt page gives Landscape.
    if (formato) {
        // Turned as the document's first page.
        QBuffer lectura(&pdf);
        lectura.open(QIODevice::ReadOnly);
        QPdfDocument primera;
        primera.load(&lectura);
        const QSizeF pagina = primera.pageCount() > 0 ? primera.pagePointSize(0) : QSizeF();
        const auto orientacion = pagina.width() > pagina.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
        impresora->setPageLayout(QPageLayout(QPageSize(formato->tamano, QPageSize::Point, formato->nombre), orientacion,
                                             QMarginsF(formato->margen, formato->margen, formato->margen, formato->margen),
                                             QPageLayout::Point));
    }
    // QPointer because the dialog can be destroyed during the await; deleteLater runs only if it
    // still exists.
    QPointer<QPrintDialog> dialogo = new QPrintDialog(impresora.get(), QApplication::activeWindow());
    dialogo->setWindowModality(Qt::WindowModal);
    dialogo->open();
    const auto resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    // A cancelled dialog returns false before the PDF is parsed for printing.
    if (resultado != QDialog::Accepted) co_return false;

    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument documento;
    documento.load(&buffer);
    if (documento.status() != QPdfDocument::Status::Ready) {
        throw Fallo(QStringLiteral("No se pudo leer el documento PDF para imprimirlo."));
    }
    QPainter pintor;
    if (!pintor.begin(impresora.get())) throw Fallo(QStringLiteral("No se pudo iniciar la impresión."));
    const QRect area = pintor.viewport();
    for (int i = 0; i < documento.pageCount(); ++i) {
        // newPage only between pages, so the first page uses the page the painter began on.
        if (i > 0) impresora->newPage();
        const QSizeF puntos = documento.pagePointSize(i);
        // Fits the page inside the viewport keeping its aspect: area 4800×6600 px and a 612×792 pt
        // page give min(7.84, 8.33) = 7.84, about 4800×6212 px.
        const double escala = std::min(area.width() / puntos.width(), area.height() / puntos.height());
        const QSize tamano((puntos * escala).toSize());
        // Qt Pdf renders onto a transparent image: draw it onto white.
        QImage pagina = documento.render(i, tamano);
        QImage blanca(tamano, QImage::Format_RGB32);
        blanca.fill(Qt::white);
        QPainter(&blanca).drawImage(0, 0, pagina);
        pintor.drawImage(QPoint(0, 0), blanca);
    }
    pintor.end();
    co_return true;
}

}  // namespace korvan::anfitrion
