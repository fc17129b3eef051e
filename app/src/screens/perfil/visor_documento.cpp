/*
 * Shows a stored document's bytes in a fixed-size viewer inside a form dialog. The form of the
 * document is chosen from the content itself. Bytes starting with the PDF signature go to a
 * multi-page PDF view that fits the width. Anything Qt can decode as an image goes to a zoomable,
 * draggable image view, and anything else gets a notice. `visualizarDocumento` shows an error
 * message instead of the dialog when the document has no bytes; otherwise it waits until the
 * dialog closes.
 */
#include "screens/perfil/visor_documento.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/mensajes.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace korvan {

namespace {

// An image fitted into the view until the user zooms (wheel) or moves it (drag).
class VistaImagen : public QGraphicsView {
public:
    explicit VistaImagen(const QImage& imagen, QWidget* padre = nullptr) : QGraphicsView(padre) {
        setObjectName(QStringLiteral("vistaImagen"));
        // The scene is a child of the view, so the scene and its pixmap item are destroyed with
        // the view.
        setScene(new QGraphicsScene(this));
        _item = scene()->addPixmap(QPixmap::fromImage(imagen));
        _item->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Anchoring under the mouse keeps the point under the cursor in place while zooming with
        // the wheel.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(0xF0F0F0));
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QGraphicsView::resizeEvent(evento);
        // Refits the whole image on every resize until the user first zooms; after that, a resize
        // keeps the user's scale.
        if (!_ajustadoPorUsuario) fitInView(_item, Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent* evento) override {
        _ajustadoPorUsuario = true;
        // Any positive vertical delta zooms in by 1.2 and anything else, including a purely
        // horizontal scroll, zooms out; five steps in give 1.2^5 ≈ 2.49 times.
        const qreal factor = evento->angleDelta().y() > 0 ? 1.2 : 1 / 1.2;
        scale(factor, factor);
        evento->accept();
    }

private:
    QGraphicsPixmapItem* _item;
    bool _ajustadoPorUsuario = false;
};

}  // namespace

// Sniffs the PDF signature at the start of the bytes; the content decides the form, whatever the
// file name says.
bool esContenidoPdf(const QByteArray& contenido) { return contenido.size() >= 4 && contenido.startsWith("%PDF"); }

VisorDocumento::VisorDocumento(const QByteArray& contenido, QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("visorDocumento"));
    setFixedSize(kAncho, kAlto);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    if (esContenidoPdf(contenido)) {
        _forma = Forma::pdf;
        // The document reads from a copy of the bytes that lives as long as the viewer.
        auto* buffer = new QBuffer(this);
        buffer->setData(contenido);
        buffer->open(QIODevice::ReadOnly);
        auto* documento = new QPdfDocument(this);
        documento->load(buffer);
        auto* vista = new QPdfView(this);
        vista->setObjectName(QStringLiteral("vistaPdf"));
        vista->setDocument(documento);
        vista->setPageMode(QPdfView::PageMode::MultiPage);
        vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        disposicion->addWidget(vista);
        return;
    }
    // A local buffer is enough here, because `read()` decodes the whole image before the
    // constructor returns.
    QBuffer buffer;
    buffer.setData(contenido);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    // Applies the orientation stored in the image metadata, so rotated photos appear upright.
    lector.setAutoTransform(true);
    const QImage imagen = lector.read();
    // A null image means the bytes are neither a PDF nor any format the available image readers
    // can decode.
    if (imagen.isNull()) {
        _forma = Forma::noSoportado;
        disposicion->addWidget(new TextoAjustado(QStringLiteral("No se puede visualizar este formato de archivo."),
                                                 fuente(15), QColor(colores::grisTextoOscuro), 0, Qt::AlignCenter | Qt::AlignVCenter));
        return;
    }
    _forma = Forma::imagen;
    _tamanoImagen = imagen.size();
    disposicion->addWidget(new VistaImagen(imagen, this));
}

QCoro::Task<> visualizarDocumento(QWidget* contexto, UsuarioDocumentoModel documento) {
    // An empty document gets an error message and no dialog.
    if (documento.contenido.isEmpty()) {
        auto aviso = mostrarMensaje(contexto, QStringLiteral("El documento no contiene datos para visualizar."), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    // The dialog width is set to `VisorDocumento::kAncho`, the viewer's fixed width, so the viewer
    // fits without being cut.
    auto* dialogo = new DialogoFormulario(contexto, {.titulo = QStringLiteral("Documento: ") + documento.tipoDocumento,
                                                     .contenido = new VisorDocumento(documento.contenido),
                                                     .botones = {{QStringLiteral("Cerrar"), true}},
                                                     .ancho = VisorDocumento::kAncho});
    auto espera = ejecutarDialogo(dialogo);
    co_await std::move(espera);
}

}  // namespace korvan
