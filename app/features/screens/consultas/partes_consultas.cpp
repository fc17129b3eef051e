/*
 * Builds the shared pieces of the history and indicator screens: the gradient header band, grey
 * notes, titled tables of answer rows and the printing of a document. seccionTabla turns each key
 * into a column whose cell text comes from the caller's `celda`, so screens with different cell
 * rules can share one table. imprimirDocumento renders the PDF off the GUI thread. Only after that
 * does it check that the calling widget still exists and is still shown, and then it pushes the
 * preview page.
 */
#include "screens/consultas/partes_consultas.h"

#include "navegador.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/segundo_plano.h"
#include "widgets/comunes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvan {

BandaDegradada::BandaDegradada(const QColor& hasta, bool diagonal, QWidget* padre)
    : QWidget(padre), _hasta(hasta), _diagonal(diagonal) {}

void BandaDegradada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The end point sets the direction. topRight gives a left-to-right sweep and bottomRight a
    // diagonal one. The colour always runs from the dark blue at the start to `_hasta` at the end.
    QLinearGradient degradado(rect().topLeft(), _diagonal ? rect().bottomRight() : rect().topRight());
    degradado.setColorAt(0, QColor(colores::azulOscuro));
    degradado.setColorAt(1, _hasta);
    QPainterPath contorno;
    // Filling a rounded path instead of the whole rect leaves the 16-pixel corners unpainted.
    contorno.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(contorno, degradado);
}

}  // namespace korvan

namespace korvan::partes_consultas {

QWidget* notaGris(const QString& texto, bool cursiva) {
    QFont f = fuente(14);
    f.setItalic(cursiva);
    return new TextoAjustado(texto, f, QColor(colores::grisTexto));
}

QWidget* seccionTabla(const QString& titulo, const std::vector<FilaConsulta>& filas, const QStringList& claves,
                      const CeldaConsulta& celda, std::function<void(const FilaConsulta&)> alTocar) {
    auto* seccion = new QWidget;
    seccion->setObjectName(QStringLiteral("seccion:") + titulo);
    auto* columna = new QVBoxLayout(seccion);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    // The count is the number of rows given, so five rows titled "Servicios" read "Servicios (5)",
    // and an empty list reads "(0)" above the grey note.
    columna->addWidget(new TituloSeccion(titulo + QStringLiteral(" (") + QString::number(filas.size()) + u')'));
    if (filas.empty()) {
        columna->addWidget(notaGris(QStringLiteral("Sin registros.")));
        return seccion;
    }
    ListaConsulta::Propiedades p;
    for (const QString& clave : claves) {
        // Each column's lambda captures `celda` and the key by value, so the list can still call
        // it after this function has returned.
        p.columnas.append({.titulo = humanizar(clave), .texto = [celda, clave](const FilaConsulta& f) { return celda(f.datos, clave); }});
    }
    // A row's key is its place in the answer's list, as text. Two rows with equal data therefore
    // still get different keys.
    p.clave = [](const FilaConsulta& f) { return QString::number(f.indice); };
    p.alTocar = std::move(alTocar);
    auto* lista = new ListaConsulta(p);
    lista->setObjectName(QStringLiteral("tabla:") + titulo);
    lista->establecerFilas(filas);
    mantenerAltoDeFilas(lista);
    columna->addWidget(lista);
    return seccion;
}

QCoro::Task<> imprimirDocumento(QPointer<QWidget> desde, reglas_consultas::DocumentoConsulta documento) {
    auto construccion = enSegundoPlano([documento] {
        return ReportePdfService::generar(documento.encabezado, documento.secciones, documento.subtitulo, documento.titulo);
    });
    QByteArray pdf = co_await std::move(construccion);
    // This check follows the await because the screen may have closed or been covered while the
    // PDF was built. The guarded pointer becomes null once the widget is destroyed.
    if (!desde || !sigueMostrada(desde)) co_return;
    Navegador* navegador = Navegador::de(desde);
    if (!navegador) co_return;
    navegador->apilar(new VistaPreviaPdfScreen(std::move(pdf), documento.titulo, documento.nombreArchivo + QStringLiteral(".pdf")));
}

}  // namespace korvan::partes_consultas
