#include "screens/perfil/visor_documento.h"

#include "theme.h"
#include "utils/imagenes.h"
#include "widgets/comunes.h"
#include "widgets/capa_modal.h"
#include "widgets/mensajes.h"

#include <QStyle>
#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace korvan {

namespace {

// An image fitted into the view until the user zooms (wheel) or moves it (drag).
class VistaImagen : public QGraphicsView {
public:
    explicit VistaImagen(const QImage& imagen, QWidget* padre = nullptr) : QGraphicsView(padre) {
        setObjectName(QStringLiteral("vistaImagen"));
        setScene(new QGraphicsScene(this));
        _item = scene()->addPixmap(QPixmap::fromImage(imagen));
        _item->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(0xF0F0F0));
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QGraphicsView::resizeEvent(evento);
        if (!_ajustadoPorUsuario) fitInView(_item, Qt::KeepAspectRatio);
    }
    void wheelEvent(QWheelEvent* evento) override {
        _ajustadoPorUsuario = true;
        const qreal factor = evento->angleDelta().y() > 0 ? 1.2 : 1 / 1.2;
        scale(factor, factor);
        evento->accept();
    }

private:
    QGraphicsPixmapItem* _item;
    bool _ajustadoPorUsuario = false;
};

// The pages of a PDF one below the other, as wide as the viewer. A page is rendered (on white:
// the renderer leaves the page transparent) when it first comes into sight, on this thread.
class HojasPdf : public QWidget {
public:
    static constexpr int kMargen = 12;

    // `ancho`: the width the pages and their margins take.
    HojasPdf(QPdfDocument* documento, int ancho, QWidget* padre = nullptr) : QWidget(padre), _documento(documento) {
        const int anchoPagina = qMax(1, ancho - 2 * kMargen);
        int y = kMargen;
        for (int i = 0; i < documento->pageCount(); ++i) {
            const QSizeF puntos = documento->pagePointSize(i);
            const int alto = puntos.width() > 0 ? qRound(puntos.height() * anchoPagina / puntos.width()) : anchoPagina;
            _paginas << QRect(kMargen, y, anchoPagina, alto);
            y += alto + kMargen;
        }
        setFixedSize(ancho, y);
    }

protected:
    void paintEvent(QPaintEvent* evento) override {
        QPainter p(this);
        for (int i = 0; i < _paginas.size(); ++i) {
            if (!_paginas[i].intersects(evento->rect())) continue;
            if (!_imagenes.contains(i)) {
                QImage pagina(_paginas[i].size(), QImage::Format_ARGB32_Premultiplied);
                pagina.fill(Qt::white);
                QPainter sobreBlanco(&pagina);
                sobreBlanco.drawImage(0, 0, _documento->render(i, _paginas[i].size()));
                _imagenes.insert(i, pagina);
            }
            p.drawImage(_paginas[i].topLeft(), _imagenes.value(i));
        }
    }

private:
    QPdfDocument* _documento;
    QList<QRect> _paginas;
    QHash<int, QImage> _imagenes;
};

}  // namespace

bool esContenidoPdf(const QByteArray& contenido) { return contenido.size() >= 4 && contenido.startsWith("%PDF"); }

VisorDocumento::VisorDocumento(const QByteArray& contenido, QWidget* padre)
    : VisorDocumento(contenido, esContenidoPdf(contenido) ? Forma::pdf : Forma::imagen, QSize(kAncho, kAlto), padre) {}

VisorDocumento::VisorDocumento(const QByteArray& contenido, Forma forma, QSize tamano, QWidget* padre)
    : QWidget(padre), _forma(forma), _tamano(tamano) {
    _construir(contenido);
}

void VisorDocumento::_construir(const QByteArray& contenido) {
    setObjectName(QStringLiteral("visorDocumento"));
    // As large as the dialog allows, up to the size given.
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    // A PDF that cannot be read keeps its form; an image that cannot be read has none.
    const auto noVisible = [this, disposicion] {
        if (_forma != Forma::pdf) _forma = Forma::noSoportado;
        disposicion->addWidget(new TextoAjustado(QStringLiteral("No se puede visualizar este formato de archivo."), fuente(15),
                                                 QColor(colores::grisTextoOscuro), 0, Qt::AlignCenter | Qt::AlignVCenter));
    };
    if (_forma == Forma::pdf) {
        // The document reads from a copy of the bytes; both live as long as the viewer.
        auto* buffer = new QBuffer(this);
        buffer->setData(contenido);
        buffer->open(QIODevice::ReadOnly);
        auto* documento = new QPdfDocument(this);
        documento->load(buffer);
        if (documento->status() != QPdfDocument::Status::Ready || documento->pageCount() == 0) {
            noVisible();
            return;
        }
        _paginasPdf = documento->pageCount();
        auto* desplazable = new QScrollArea;
        desplazable->setObjectName(QStringLiteral("vistaPdf"));
        desplazable->setFrameShape(QFrame::NoFrame);
        desplazable->setAlignment(Qt::AlignHCenter);
        // Grey around the white pages (its own style: a dialog's content is transparent).
        desplazable->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #E3E6EA; }"));
        const int ancho = _tamano.width() - desplazable->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
        desplazable->setWidget(new HojasPdf(documento, ancho));
        disposicion->addWidget(desplazable);
        return;
    }
    // The image reader's bounds on what one decode may take apply.
    const QImage imagen = leerImagenAcotada(contenido);
    if (imagen.isNull()) {
        noVisible();
        return;
    }
    _forma = Forma::imagen;
    _tamanoImagen = imagen.size();
    disposicion->addWidget(new VistaImagen(imagen, this));
}

QCoro::Task<> visualizarDocumento(QWidget* contexto, UsuarioDocumentoModel documento) {
    if (documento.contenido.isEmpty()) {
        auto aviso = mostrarMensaje(contexto, QStringLiteral("El documento no contiene datos para visualizar."), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    auto* dialogo = new CapaModal(contexto, {.titulo = QStringLiteral("Documento: ") + documento.tipoDocumento,
                                              .cuerpo = new VisorDocumento(documento.contenido),
                                              .botones = {{QStringLiteral("Cerrar"), CapaModal::Rol::principal}},
                                              .ancho = CapaModal::anchoParaCuerpo(VisorDocumento::kAncho)});
    auto espera = ejecutar(dialogo);
    co_await std::move(espera);
}

}  // namespace korvan
