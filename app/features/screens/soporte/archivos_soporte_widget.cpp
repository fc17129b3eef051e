/*
 * Shows a record's supporting files as a list and opens a downloaded file on a page of its own.
 * `DelegadoSoporte` paints each row and turns a click on the row's button area into a queued
 * `abrir`, which downloads the file through an `ApiClient` made at the first download and pushes a
 * `VisorArchivoSoporte` onto the frame's navigator. The viewer shows a PDF through
 * `vistaPdfSoporte` or decodes an image into `VistaImagenSoporte`. Saving goes from
 * `guardarComoDesde` through `guardarArchivoSoporte` to `guardarDondeSeElija`, which writes the
 * bytes to the sanitised path once the save dialog answers. Download failures are logged, then
 * shown over the list while it is still shown.
 */
#include "screens/soporte/archivos_soporte_widget.h"

#include "navegador.h"
#include "plataforma/servicios_plataforma.h"
#include "raiz_app.h"
#include "services/api/api_client.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/nombre_archivo.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/modelo_lista.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace korvan {

namespace {

const QColor kAzulSoporte(0x0D3B66);
const QColor kNaranjaSoportePendiente(0xEF6C00);
constexpr int kAltoFilaSoporte = 56;
constexpr int kBotonSoporte = 36;
// Passed to `QImageReader::setAllocationLimit`, which counts megabytes; an image needing more
// decodes to a null image.
constexpr qint64 kLimiteImagenSoporteMb = 256;

// Column indices of the list model; `paint` reads the detail text from the second column.
enum ColumnaSoporte { kColumnaSoporteNombre, kColumnaSoporteDetalle };

// The button area at the end of a row.
QRect cajaBotonSoporte(const QRect& fila) {
    // Shared by painting, clicks and tooltips so the hit area matches what is drawn; for a row
    // rect at left 0, width 400 (right 399), top 0 and height 56 this gives x 355, y 10, a 36×36
    // box.
    return {fila.right() - 8 - kBotonSoporte, fila.top() + (fila.height() - kBotonSoporte) / 2, kBotonSoporte, kBotonSoporte};
}

// One attachment: the category icon, the name, the category (and " · pendiente de sincronizar"),
// and at the end the download button or, for a local entry, the orange upload cloud. A click on
// the button opens the entry.
class DelegadoSoporte : public QStyledItemDelegate {
public:
    // Both pointers are to objects owned by the widget, which is also the delegate's parent, so
    // they live as long as the delegate.
    DelegadoSoporte(ArchivosSoporteWidget* widget, const ModeloLista<EntradaSoporte>* modelo)
        : QStyledItemDelegate(widget), _widget(widget), _modelo(modelo) {}

    // Fixed row height; the list's fixed height in the constructor assumes the same 56 px per row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kAltoFilaSoporte}; }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        // The name is taken straight from the row, while the detail line comes from the model
        // column.
        const EntradaSoporte& e = _modelo->fila(indice.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opcion.rect;
        if (opcion.state & QStyle::State_Selected) p->fillRect(r, QColor(0xE3F2FD));
        // The device pixel ratio goes to the tinting so icons stay sharp on scaled screens.
        const qreal dpr = p->device()->devicePixelRatioF();
        p->drawPixmap(QPointF(r.left() + 12, r.top() + (r.height() - 24) / 2.0),
                      pixmapTenido(icono(iconoCategoriaSoporte(e.categoria)), 24, kAzulSoporte, dpr));
        const QRect boton = cajaBotonSoporte(r);
        // Local entries get the orange upload cloud and no hover circle, since they cannot be
        // opened.
        const QColor colorBoton = e.local ? kNaranjaSoportePendiente : kAzulSoporte;
        if (!e.local && (opcion.state & QStyle::State_MouseOver)) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xE8EEF5));
            p->drawEllipse(boton);
        }
        // A 6 px offset centres the 24 px icon in the 36 px box.
        p->drawPixmap(QPointF(boton.left() + 6, boton.top() + 6),
                      pixmapTenido(icono(e.local ? Icono::nubeSubir : Icono::descargar), 24, colorBoton, dpr));
        const int x = r.left() + 48;
        // The text runs from 48 px in to 8 px before the button; with the box at 355 and a row
        // starting at 0 that is 355 − 8 − 48 = 299 px, never under 10.
        const int ancho = qMax(10, boton.left() - 8 - x);
        const QFont fn = fuente(14, QFont::Medium);
        const QFont fd = fuente(12);
        const QFontMetrics mn(fn), md(fd);
        // The detail is the category text plus " · pendiente de sincronizar" for local entries.
        const QString detalle = indice.siblingAtColumn(kColumnaSoporteDetalle).data().toString();
        // The text block is centred vertically; with line heights of 17 and 15 it is 17 + 2 + 15 =
        // 34 px, so in a 56 px row it starts 11 px down.
        const int alto = mn.height() + (detalle.isEmpty() ? 0 : 2 + md.height());
        int y = r.top() + (r.height() - alto) / 2;
        p->setFont(fn);
        p->setPen(QColor(colores::textoPrincipal));
        // Middle elision keeps both the start and the extension of long names visible.
        p->drawText(QRect(x, y, ancho, mn.height()), Qt::AlignLeft | Qt::AlignVCenter, mn.elidedText(e.nombre, Qt::ElideMiddle, ancho));
        if (!detalle.isEmpty()) {
            p->setFont(fd);
            p->setPen(QColor(colores::grisTextoOscuro));
            p->drawText(QRect(x, y + mn.height() + 2, ancho, md.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        md.elidedText(detalle, Qt::ElideRight, ancho));
        }
        p->restore();
    }

    bool editorEvent(QEvent* evento, QAbstractItemModel* modelo, const QStyleOptionViewItem& opcion,
                     const QModelIndex& indice) override {
        // Only a left-button release inside the button box opens the entry; anything else goes to
        // the base delegate.
        if (evento->type() == QEvent::MouseButtonRelease) {
            const auto* raton = static_cast<QMouseEvent*>(evento);
            if (raton->button() == Qt::LeftButton && cajaBotonSoporte(opcion.rect).contains(raton->position().toPoint())) {
                const int fila = indice.row();
                // After the event: opening may push a page.
                QMetaObject::invokeMethod(_widget, [w = QPointer(_widget), fila] {
                    if (w) w->abrir(fila);
                }, Qt::QueuedConnection);
                // Consuming the release keeps the base delegate from handling the click as well.
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(evento, modelo, opcion, indice);
    }

    bool helpEvent(QHelpEvent* evento, QAbstractItemView* vista, const QStyleOptionViewItem& opcion,
                   const QModelIndex& indice) override {
        // The tooltip appears only over the button of a downloadable entry.
        if (evento->type() == QEvent::ToolTip && !_modelo->fila(indice.row()).local &&
            cajaBotonSoporte(opcion.rect).contains(evento->pos())) {
            QToolTip::showText(evento->globalPos(), QStringLiteral("Abrir / descargar"), vista);
            return true;
        }
        return QStyledItemDelegate::helpEvent(evento, vista, opcion, indice);
    }

private:
    ArchivosSoporteWidget* _widget;
    const ModeloLista<EntradaSoporte>* _modelo;
};

// The image of a file: centred, fitted at first; the wheel zooms and dragging pans.
class VistaImagenSoporte : public QGraphicsView {
public:
    explicit VistaImagenSoporte(const QImage& imagen) {
        setObjectName(QStringLiteral("imagenSoporte"));
        // The scene is a child of the view and is deleted with it.
        auto* escena = new QGraphicsScene(this);
        escena->addPixmap(QPixmap::fromImage(imagen))->setTransformationMode(Qt::SmoothTransformation);
        setScene(escena);
        // Dragging pans the image, and the mouse anchor makes the wheel zoom around the cursor.
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(colores::fondoPantalla));
    }

protected:
    void wheelEvent(QWheelEvent* evento) override {
        // A positive vertical delta zooms in by 1.25, anything else out by 0.8; a step is refused
        // when the result leaves (0.05, 20), so from 16 a zoom in to 20 is refused.
        const double factor = evento->angleDelta().y() > 0 ? 1.25 : 0.8;
        const double escala = transform().m11() * factor;
        if (escala > 0.05 && escala < 20) scale(factor, factor);
        // Any wheel turn, even a refused one, stops the automatic fitting for good.
        _ajustada = false;
        evento->accept();
    }
    void resizeEvent(QResizeEvent* evento) override {
        QGraphicsView::resizeEvent(evento);
        // After the user has zoomed, resizes keep the current transform.
        if (!_ajustada) return;
        // Until the user zooms, the whole image fits the view (never enlarged).
        resetTransform();
        const QRectF caja = sceneRect();
        // Only images larger than the viewport are shrunk; smaller ones stay at their natural
        // size.
        if (caja.width() > viewport()->width() || caja.height() > viewport()->height()) fitInView(caja, Qt::KeepAspectRatio);
    }

private:
    bool _ajustada = true;
};

}  // namespace

// Missing keys leave empty strings and `local` false.
EntradaSoporte EntradaSoporte::desdeJson(const Json& mapa) {
    EntradaSoporte e;
    e.id = json::textoFormaDe(mapa, "id").value_or(QString());
    e.nombre = json::textoFormaDe(mapa, "nombre").value_or(QString());
    // The fallback name keeps display and the suggested save name from being empty.
    if (e.nombre.isEmpty()) e.nombre = QStringLiteral("archivo");
    e.categoria = json::textoFormaDe(mapa, "categoria").value_or(QString());
    e.mime = json::textoFormaDe(mapa, "mime").value_or(QString());
    e.local = json::boolDe(mapa, "local").value_or(false);
    return e;
}

bool esPdfSoporte(const EntradaSoporte& entrada) {
    // The MIME test is case-sensitive and matches anywhere, such as "application/pdf"; only the
    // name is lowercased before the suffix test.
    return entrada.mime.contains(QLatin1String("pdf")) || entrada.nombre.toLower().endsWith(QLatin1String(".pdf"));
}

QString textoCategoriaSoporte(const QString& categoria) {
    // For example "orden_de_compra" becomes "Orden de compra"; an empty category stays empty.
    QString texto = categoria;
    texto.replace(u'_', u' ');
    if (!texto.isEmpty()) texto[0] = texto[0].toUpper();
    return texto;
}

// Exact, case-sensitive matches; any other category, empty included, gets the clip.
Icono iconoCategoriaSoporte(const QString& categoria) {
    if (categoria == u"guia") return Icono::camion;
    if (categoria == u"evidencia") return Icono::camara;
    if (categoria == u"certificado") return Icono::premio;
    if (categoria == u"factura") return Icono::recibo;
    if (categoria == u"cotizacion") return Icono::cotizacion;
    if (categoria == u"formulario") return Icono::formulario;
    return Icono::clip;
}

QString rutaGuardadoSoporte(const QString& rutaElegida, const QString& nombre) {
    const QFileInfo elegida(rutaElegida);
    // The chosen folder is kept as is; only the file name goes through sanitising.
    return QDir(elegida.absolutePath()).filePath(sanearNombreArchivo(elegida.fileName(), sanearNombreArchivo(nombre)));
}

namespace {

// Writes `bytes` where the save dialog (already open) says; nothing of the selector is used once
// it answers.
QCoro::Task<std::optional<QString>> guardarDondeSeElija(QCoro::Task<std::optional<QString>> eleccion, QByteArray bytes,
                                                        QString sugerido) {
    const std::optional<QString> ruta = co_await std::move(eleccion);
    // An empty path counts as a cancellation, like no path.
    if (!ruta || ruta->isEmpty()) co_return std::nullopt;
    const QString destino = rutaGuardadoSoporte(*ruta, sugerido);
    // QSaveFile writes to a temporary file and replaces the target only on `commit`, so a failed
    // write leaves no partial file at `destino`.
    QSaveFile archivo(destino);
    // A short write counts as a failure as well as a failed open or commit.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        throw Fallo(QStringLiteral("No se pudo guardar el archivo en ") + QDir::toNativeSeparators(destino) +
                    QStringLiteral(": ") + archivo.errorString());
    }
    co_return destino;
}

}  // namespace

QCoro::Task<std::optional<QString>> guardarArchivoSoporte(plataforma::SelectorArchivos& selector, QByteArray bytes,
                                                          QString nombre) {
    // The suffix of the sanitised name becomes the dialog's only filter: "informe.PDF" gives
    // "pdf"; a name without one gives no filter.
    const QString sugerido = sanearNombreArchivo(nombre);
    const QString extension = QFileInfo(sugerido).suffix().toLower();
    return guardarDondeSeElija(selector.guardarArchivo(QStringLiteral("Guardar archivo"), sugerido,
                                                       extension.isEmpty() ? QStringList{} : QStringList{extension}),
                               std::move(bytes), sugerido);
}

QWidget* vistaPdfSoporte(const QByteArray& bytes, QObject* dueno) {
    // Document and buffer belong to `dueno` so they outlive this call; the buffer stays open
    // because the document reads from it.
    auto* documento = new QPdfDocument(dueno);
    auto* buffer = new QBuffer(dueno);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    documento->load(buffer);
    // Only an Error status right after loading gives the notice; the notice carries no object
    // name.
    if (documento->status() == QPdfDocument::Status::Error) {
        auto* aviso = etiquetaTexto(QStringLiteral("No se pudo mostrar el documento PDF."), fuente(14), QColor(colores::grisTextoOscuro));
        aviso->setAlignment(Qt::AlignCenter);
        return aviso;
    }
    // The view is made without a parent; the caller's layout takes it.
    auto* vista = new QPdfView;
    vista->setObjectName(QStringLiteral("pdfSoporte"));
    vista->setDocument(documento);
    vista->setPageMode(QPdfView::PageMode::MultiPage);
    vista->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    vista->setPageSpacing(12);
    return vista;
}

// The entries are copied; with none, only the empty notice is added and `_modelo` and `_vista`
// stay null.
ArchivosSoporteWidget::ArchivosSoporteWidget(const std::vector<EntradaSoporte>& entradas, QWidget* padre)
    : QWidget(padre), _entradas(entradas) {
    setObjectName(QStringLiteral("archivosSoporte"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    if (_entradas.empty()) {
        auto* vacio = etiquetaTexto(QStringLiteral("Sin soportes adjuntos."), fuente(13), QColor(0x9E9E9E));
        vacio->setObjectName(QStringLiteral("sinSoportes"));
        columna->addWidget(vacio);
        return;
    }
    _modelo = new ModeloLista<EntradaSoporte>(
        {{{QStringLiteral("Nombre"), [](const EntradaSoporte& e) { return e.nombre; }},
          {QStringLiteral("Detalle"),
           [](const EntradaSoporte& e) {
               return textoCategoriaSoporte(e.categoria) + (e.local ? QStringLiteral(" · pendiente de sincronizar") : QString());
           }}},
         {}},
        this);
    _modelo->establecerFilas(_entradas);
    _vista = new QListView;
    _vista->setObjectName(QStringLiteral("listaSoportes"));
    _vista->setModel(_modelo);
    _vista->setItemDelegate(new DelegadoSoporte(this, _modelo));
    _vista->setUniformItemSizes(true);
    _vista->setMouseTracking(true);
    _vista->setFrameShape(QFrame::NoFrame);
    _vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows every row without scrolling: three entries give 3 × 56 + 2 = 170 px.
    _vista->setFixedHeight(static_cast<int>(_entradas.size()) * kAltoFilaSoporte + 2);
    _vista->viewport()->setAutoFillBackground(false);
    // Activating a row opens it too, besides clicking its button.
    connect(_vista, &QListView::activated, this, [this](const QModelIndex& indice) { abrir(indice.row()); });
    columna->addWidget(_vista);
}

ArchivosSoporteWidget::~ArchivosSoporteWidget() = default;

bool ArchivosSoporteWidget::abrir(int fila) {
    // Out-of-range rows also cover the empty list, where no view exists.
    if (fila < 0 || fila >= static_cast<int>(_entradas.size())) return false;
    // Copied so the coroutine keeps its own entry whatever happens to the list.
    const EntradaSoporte entrada = _entradas[static_cast<std::size_t>(fila)];
    if (entrada.local) return false;
    // `abrir` returns true at once; the download and the page run in the coroutine started here.
    lanzarSinEsperar(
        this,
        [entrada](Dueno<ArchivosSoporteWidget> yo) -> QCoro::Task<> {
            QString error;
            try {
                // Built at the first download, on the session of the frame that shows the list.
                if (!yo->_api) yo->_api = std::make_unique<ApiClient>(RaizApp::exigir(&yo.objeto()).sesionActual());
                auto descarga = yo->_api->descargarSesion(QStringLiteral("archivos_soporte.php"), {{QStringLiteral("id"), entrada.id}});
                QByteArray bytes = co_await std::move(descarga);
                exigirMostrada(yo);
                Navegador* navegador = Navegador::de(&yo.objeto());
                // Without a navigator the file is downloaded but nothing is shown.
                if (!navegador) co_return;
                navegador->apilar(new VisorArchivoSoporte(std::move(bytes), entrada.nombre, esPdfSoporte(entrada)));
                co_return;
            } catch (const TareaAbandonada&) {
                // A `TareaAbandonada` is rethrown so it is neither logged nor shown as a failure.
                throw;
            } catch (...) {
                error = diagnostico::textoDeExcepcion(std::current_exception());
            }
            // Every failure is logged, even when there is no longer a list to show it over.
            diagnostico::escribir(diagnostico::categoria::archivos(), QStringLiteral("SOPORTES: "), QStringLiteral("no se pudo abrir el archivo: ") + error);
            // The message is shown only while the widget is still alive and shown.
            if (!yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
            auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se pudo abrir el archivo: ") + error, {.error = true});
            co_await std::move(aviso);
        },
        QStringLiteral("SOPORTES: "));
    return true;
}

VisorArchivoSoporte::VisorArchivoSoporte(QByteArray bytes, QString nombre, bool pdf, QWidget* padre)
    : QWidget(padre), _bytes(std::move(bytes)), _nombre(std::move(nombre)), _pdf(pdf) {
    setObjectName(QStringLiteral("visorArchivoSoporte"));
    aplicarFondoPantalla(this);
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    QList<QAction*> acciones;
    // A PDF gets its print and save actions in the title bar; other files get the footer button.
    if (_pdf) {
        auto* imprimir = new QAction(icono(Icono::imprimir), QStringLiteral("Imprimir"), this);
        connect(imprimir, &QAction::triggered, this, &VisorArchivoSoporte::_imprimir);
        auto* guardar = new QAction(icono(Icono::descargar), QStringLiteral("Guardar"), this);
        connect(guardar, &QAction::triggered, this, &VisorArchivoSoporte::_guardar);
        acciones = {imprimir, guardar};
    }
    columna->addWidget(new BarraTitulo(_nombre, acciones));
    if (_pdf) {
        columna->addWidget(vistaPdfSoporte(_bytes, this), 1);
        return;
    }
    // The buffer reads the member `_bytes` and is used only for the synchronous decode below, so a
    // local buffer is enough.
    QBuffer buffer(&_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    // Auto-transform applies the orientation stored in the image.
    lector.setAutoTransform(true);
    lector.setAllocationLimit(kLimiteImagenSoporteMb);
    const QImage imagen = lector.read();
    // A null image covers both unreadable data and images over the allocation limit.
    if (imagen.isNull()) {
        auto* aviso = etiquetaTexto(QStringLiteral("No se puede mostrar una vista previa de este archivo."), fuente(14),
                                    QColor(colores::grisTextoOscuro));
        aviso->setObjectName(QStringLiteral("sinVistaPrevia"));
        aviso->setAlignment(Qt::AlignCenter);
        columna->addWidget(aviso, 1);
    } else {
        columna->addWidget(new VistaImagenSoporte(imagen), 1);
    }
    // The button is added under the notice too, so a file without a preview can still be saved.
    auto* boton = new QPushButton(icono(Icono::compartir), QStringLiteral("Compartir / guardar"));
    boton->setObjectName(QStringLiteral("compartirGuardar"));
    connect(boton, &QPushButton::clicked, this, &VisorArchivoSoporte::_guardar);
    auto* pie = new QVBoxLayout;
    pie->setContentsMargins(16, 12, 16, 16);
    pie->addWidget(boton);
    columna->addLayout(pie);
}

void guardarComoDesde(QWidget* pagina, QByteArray bytes, QString nombre, QString etiqueta) {
    lanzarAccion(
        pagina,
        [bytes = std::move(bytes), nombre = std::move(nombre)](Dueno<QWidget> yo) -> QCoro::Task<> {
            auto guardado = guardarArchivoSoporte(RaizApp::exigir(&yo.objeto()).serviciosPlataforma().selectorArchivos(), bytes, nombre);
            const std::optional<QString> ruta = co_await std::move(guardado);
            exigirMostrada(yo);
            // A cancelled dialog ends quietly, with no message.
            if (!ruta) co_return;
            auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Archivo guardado en ") + QDir::toNativeSeparators(*ruta));
            co_await std::move(aviso);
        },
        std::move(etiqueta));
}

void VisorArchivoSoporte::_guardar() { guardarComoDesde(this, _bytes, _nombre, QStringLiteral("SOPORTES: ")); }

void VisorArchivoSoporte::_imprimir() {
    lanzarAccion(
        this,
        [](Dueno<VisorArchivoSoporte> yo) -> QCoro::Task<> {
            auto impresion =
                RaizApp::exigir(&yo.objeto()).serviciosPlataforma().impresion().imprimirPdf(yo->_bytes, yo->_nombre);
            co_await std::move(impresion);
        },
        QStringLiteral("SOPORTES: "));
}

}  // namespace korvan
