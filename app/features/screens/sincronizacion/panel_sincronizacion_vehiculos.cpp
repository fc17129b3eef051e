/*
 * Shows the sync queue of the vehicles endpoint as a collapsible panel: a header row that is
 * always visible and a body that opens under it. The body holds a notice, the read error, a list
 * of queued operations drawn by DelegadoPendiente, and a retry entry. The queue is watched from
 * the first showing. Each new list replaces `_filas`, clears any read error and refills the model,
 * while a failed read keeps the rows it already has and stores the error text. Both paths end in
 * `_actualizar`, which sets what is visible and the list height, then repaints the header, whose
 * colour, pill and summary are all derived from `_filas`.
 */
#include "screens/sincronizacion/panel_sincronizacion_vehiculos.h"

#include "cola/modulos_api.h"
#include "raiz_app.h"
#include "repositories/sync_pendientes_repository.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "screens/menu/app_drawer.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/modelo_lista.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace korvan {

namespace {

// The delegate treats a row as failed only when its foreground colour equals this exact red, so
// the model's colour lambda and this constant must stay the same value.
const QColor kRojoColaVehiculos(0xF44336);
const QColor kNaranjaColaVehiculos(0xFF9800);
const QColor kVerdeColaVehiculos(0x4CAF50);
// This row height feeds both the delegate's size hint and the list's fixed height, which grows up
// to five rows before the list scrolls.
constexpr int kAltoFilaColaVehiculos = 64;
constexpr int kFilasVisiblesColaVehiculos = 5;

// A row counts as failed after at least one attempt or when it has a non-empty last error; an
// empty error string alone does not count. The same test drives the row colour, the error count
// and the header colour.
bool pendienteFallida(const SyncPendiente& fila) {
    return fila.intentos >= 1 || (fila.ultimoError && !fila.ultimoError->isEmpty());
}

// These indices follow the order of the model's columns built in the constructor: Operación,
// Detalle, Intentos.
enum ColumnaColaVehiculos { kColumnaOperacion, kColumnaDetalle, kColumnaIntentos };

// One queued operation: the upload icon in orange (never failed) or the error icon in red, the
// entity, operation and record, the last error (or that it waits to be sent) on at most two lines,
// and the number of attempts at the end.
class DelegadoPendiente : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The hint is fixed and ignores the option, which fits the view's uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kAltoFilaColaVehiculos}; }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = opcion.rect;
        if (opcion.state & QStyle::State_Selected) p->fillRect(r, QColor(0xFFF3E0));
        const QColor color = indice.siblingAtColumn(kColumnaOperacion).data(Qt::ForegroundRole).value<QColor>();
        const bool error = color == kRojoColaVehiculos;
        p->drawPixmap(QPointF(r.left() + 16, r.top() + 10),
                      pixmapTenido(icono(error ? Icono::error : Icono::subir), 20, color, p->device()->devicePixelRatioF()));
        const QString intentos = indice.siblingAtColumn(kColumnaIntentos).data().toString();
        const QFont fuenteIntentos = fuente(12, QFont::Bold);
        // Space is reserved on the right for the attempts text plus 12 px of padding, or none when
        // it is empty, so the title and detail stop before it.
        const int anchoIntentos = intentos.isEmpty() ? 0 : QFontMetrics(fuenteIntentos).horizontalAdvance(intentos) + 12;
        const int x = r.left() + 48;
        // On very narrow rows the text width is kept at no less than 10 px.
        const int ancho = qMax(10, r.right() - 12 - anchoIntentos - x);
        const QFont fuenteTitulo = fuente(13, QFont::DemiBold);
        const QFontMetrics medidaTitulo(fuenteTitulo);
        p->setFont(fuenteTitulo);
        p->setPen(QColor(colores::textoPrincipal));
        p->drawText(QRect(x, r.top() + 8, ancho, medidaTitulo.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    medidaTitulo.elidedText(indice.siblingAtColumn(kColumnaOperacion).data().toString(), Qt::ElideRight, ancho));
        const QFont fuenteDetalle = fuente(12);
        const QFontMetrics medidaDetalle(fuenteDetalle);
        p->setFont(fuenteDetalle);
        p->setPen(QColor(colores::grisTextoOscuro));
        // The detail starts just below the title and is wrapped to at most two lines.
        int y = r.top() + 10 + medidaTitulo.height();
        for (const QString& linea : partirTexto(indice.siblingAtColumn(kColumnaDetalle).data().toString(), fuenteDetalle, ancho, 2)) {
            p->drawText(QRect(x, y, ancho, medidaDetalle.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, linea);
            y += medidaDetalle.lineSpacing();
        }
        if (!intentos.isEmpty()) {
            p->setFont(fuenteIntentos);
            p->setPen(kRojoColaVehiculos);
            p->drawText(QRect(r.right() - 12 - anchoIntentos, r.top(), anchoIntentos, r.height()),
                        Qt::AlignRight | Qt::AlignVCenter, intentos);
        }
        // Restoring the painter undoes the font, pen and antialiasing changes, so they do not
        // carry over to the next item.
        p->restore();
    }
};

}  // namespace

// The panel's always visible row: the state in colour, the title, the summary, the pill with the
// number of rows and the arrow that opens and closes the panel.
class PanelSincronizacionVehiculos::Cabecera : public QAbstractButton {
public:
    // The header is a child of the panel, so the raw `_panel` pointer stays valid for the header's
    // whole life.
    explicit Cabecera(PanelSincronizacionVehiculos* panel) : QAbstractButton(panel), _panel(panel) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromUtf8(kTitulo));
    }
    QSize sizeHint() const override { return {AppDrawer::kAncho, 68}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) p.fillRect(rect(), QColor(0xF5F5F5));
        const QColor color = _panel->colorEstado();
        // The icon is centred vertically, so with the hinted height of 68 it is drawn at y = 22.
        p.drawPixmap(QPointF(16, (height() - 24) / 2.0), pixmapTenido(icono(Icono::sincronizar), 24, color, devicePixelRatioF()));
        int derecha = width() - 12;
        const QPixmap flecha = pixmapTenido(icono(Icono::expandir), 22, QColor(colores::grisTextoOscuro), devicePixelRatioF());
        p.save();
        // The arrow turns about its own centre: move to the centre, rotate by 180 when the panel
        // is open, then draw offset by half of its 22 px size.
        p.translate(derecha - 11, height() / 2.0);
        if (_panel->abierto()) p.rotate(180);
        p.drawPixmap(QPointF(-11, -11), flecha);
        p.restore();
        // `derecha` is the right edge of the free space as items are laid out from right to left.
        // The arrow takes 30 px, and the pill takes its width plus 8 px.
        derecha -= 30;
        if (!_panel->filas().empty()) {
            const QString cuenta = QString::number(_panel->filas().size());
            const QFont f = fuente(12, QFont::Bold);
            // The pill is at least 24 px wide. For example, a count whose text is 20 px wide gives
            // a pill of 34 px.
            const int ancho = qMax(24, QFontMetrics(f).horizontalAdvance(cuenta) + 14);
            const QRectF pildora(derecha - ancho, (height() - 22) / 2.0, ancho, 22);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(pildora, 11, 11);
            p.setPen(Qt::white);
            p.setFont(f);
            p.drawText(pildora, Qt::AlignCenter, cuenta);
            derecha -= ancho + 8;
        }
        const int x = 56;
        const int ancho = qMax(10, derecha - x);
        const QFont fuenteTitulo = fuente(14, QFont::DemiBold);
        const QFont fuenteSubtitulo = fuente(12);
        const QFontMetrics mt(fuenteTitulo), ms(fuenteSubtitulo);
        const QStringList lineas = partirTexto(QString::fromUtf8(kTitulo), fuenteTitulo, ancho, 2);
        // The title (one or two lines), a 2 px gap and the subtitle are centred as one block in
        // the header's height.
        int y = (height() - static_cast<int>(lineas.size()) * mt.height() - ms.height() - 2) / 2;
        p.setFont(fuenteTitulo);
        p.setPen(QColor(colores::textoPrincipal));
        for (const QString& linea : lineas) {
            p.drawText(QRect(x, y, ancho, mt.height()), Qt::AlignLeft | Qt::AlignVCenter, linea);
            y += mt.height();
        }
        p.setFont(fuenteSubtitulo);
        p.setPen(QColor(colores::grisTextoOscuro));
        p.drawText(QRect(x, y + 2, ancho, ms.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   ms.elidedText(_panel->subtitulo(), Qt::ElideRight, ancho));
    }
    // The hover fill depends on `underMouse()`, so entering or leaving must trigger a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    PanelSincronizacionVehiculos* _panel;
};

PanelSincronizacionVehiculos::PanelSincronizacionVehiculos(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("panelSincronizacionVehiculos"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    _cabecera = new Cabecera(this);
    connect(_cabecera, &QAbstractButton::clicked, this, &PanelSincronizacionVehiculos::alternar);
    columna->addWidget(_cabecera);

    // The body starts hidden and only `alternar` shows it.
    _cuerpo = new QWidget;
    auto* cuerpo = new QVBoxLayout(_cuerpo);
    cuerpo->setContentsMargins(0, 0, 0, 4);
    cuerpo->setSpacing(2);
    _aviso = etiquetaTexto(QString(), fuente(13), QColor(colores::grisTextoOscuro));
    _aviso->setObjectName(QStringLiteral("avisoCola"));
    _aviso->setContentsMargins(56, 6, 16, 6);
    _aviso->setWordWrap(true);
    _detalleError = etiquetaTexto(QString(), fuente(12), kRojoColaVehiculos);
    _detalleError->setContentsMargins(56, 0, 16, 6);
    _detalleError->setWordWrap(true);
    cuerpo->addWidget(_aviso);
    cuerpo->addWidget(_detalleError);

    // Each row is keyed by `f.id`. The colour lambda on the first column gives the foreground that
    // the delegate reads to choose red or orange.
    _modelo = new ModeloLista<SyncPendiente>(
        {{{QStringLiteral("Operación"),
           [](const SyncPendiente& f) { return f.entidad + QStringLiteral(" · ") + f.operacion + QStringLiteral(" · ") + f.registroId; },
           false, [](const SyncPendiente& f) { return pendienteFallida(f) ? kRojoColaVehiculos : kNaranjaColaVehiculos; }},
          {QStringLiteral("Detalle"),
           [](const SyncPendiente& f) {
               // The detail shows the last error when it is non-empty; otherwise it shows the
               // waiting message.
               return f.ultimoError && !f.ultimoError->isEmpty() ? *f.ultimoError : QStringLiteral("Pendiente de enviar a la API");
           }},
          {QStringLiteral("Intentos"),
           [](const SyncPendiente& f) { return f.intentos >= 1 ? QStringLiteral("%1x").arg(f.intentos) : QString(); }}},
         [](const SyncPendiente& f) { return f.id; }},
        this);
    _vista = new QListView;
    _vista->setObjectName(QStringLiteral("listaPendientesVehiculos"));
    _vista->setModel(_modelo);
    _vista->setItemDelegate(new DelegadoPendiente(_vista));
    _vista->setUniformItemSizes(true);
    _vista->setFrameShape(QFrame::NoFrame);
    _vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vista->setSelectionMode(QAbstractItemView::SingleSelection);
    _vista->viewport()->setAutoFillBackground(false);
    cuerpo->addWidget(_vista);

    // The retry entry is only built when the root found at construction exposes the sync hook.
    // Otherwise `_reintentar` is never created and `_actualizar` skips it.
    if (RaizApp* raiz = RaizApp::de(padre ? padre : this); raiz && raiz->enlacesSincronizacion().sincronizarPendientes) {
        _reintentar = new EntradaMenu(icono(Icono::actualizar), QStringLiteral("Reintentar sincronización"));
        _reintentar->setObjectName(QStringLiteral("reintentarSincronizacion"));
        connect(_reintentar, &QAbstractButton::clicked, this, [this] {
            ejecutarAccion(
                this,
                [this] {
                    // The hook is looked up again from the current root at click time, so it is
                    // null-checked before the call.
                    RaizApp* raizActual = RaizApp::de(this);
                    const auto pedir = raizActual ? raizActual->enlacesSincronizacion().sincronizarPendientes : nullptr;
                    if (pedir) pedir();
                },
                QStringLiteral("SYNC: "));
        });
        cuerpo->addWidget(_reintentar);
    }
    columna->addWidget(_cuerpo);
    _cuerpo->hide();
    _actualizar();
}

PanelSincronizacionVehiculos::~PanelSincronizacionVehiculos() = default;

void PanelSincronizacionVehiculos::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The watch is started only once: when `_consulta` is set, later showings return here. When no
    // root is found, nothing is watched and the next showing tries again.
    if (_consulta) return;
    RaizApp* raiz = RaizApp::de(this);
    if (!raiz) return;
    SyncPendientesRepository cola(raiz->database());
    _consulta = cola.watchPendientes([this](const std::vector<SyncPendiente>& filas) { _recibir(filas); },
                                     modulos::vehiculos.endpoint,
                                     [this](std::exception_ptr error) { _fallar(std::move(error)); });
}

// The header is repainted because the arrow's rotation depends on `_abierto`.
void PanelSincronizacionVehiculos::alternar() {
    _abierto = !_abierto;
    _cuerpo->setVisible(_abierto);
    _cabecera->update();
}

// Failed rows are counted anew on each call, and the header calls this on every paint.
int PanelSincronizacionVehiculos::conError() const {
    return static_cast<int>(std::count_if(_filas.begin(), _filas.end(), pendienteFallida));
}

// The colour is red if any row failed, orange if there are rows but none failed, and green when
// the queue is empty.
QColor PanelSincronizacionVehiculos::colorEstado() const {
    if (conError() > 0) return kRojoColaVehiculos;
    if (!_filas.empty()) return kNaranjaColaVehiculos;
    return kVerdeColaVehiculos;
}

QString PanelSincronizacionVehiculos::subtitulo() const {
    if (_filas.empty()) return QStringLiteral("Todo sincronizado");
    // For example, three rows with one failure give "3 pendiente(s) · 1 con error".
    return QStringLiteral("%1 pendiente(s) · %2 con error").arg(_filas.size()).arg(conError());
}

// This returns an empty string while the notice is hidden, even though the label still holds its
// last text.
QString PanelSincronizacionVehiculos::aviso() const { return _aviso->isHidden() ? QString() : _aviso->text(); }

// A successful read replaces the rows and clears any earlier read error, so the error row
// disappears.
void PanelSincronizacionVehiculos::_recibir(const std::vector<SyncPendiente>& filas) {
    _filas = filas;
    _error.reset();
    _modelo->establecerFilas(filas);
    _actualizar();
}

// A failed read keeps the rows from before, so the list stays as it was while the error text is
// shown and logged.
void PanelSincronizacionVehiculos::_fallar(std::exception_ptr error) {
    _error = textoParaUsuario(error);
    diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC: "), QStringLiteral("no se pudo leer la cola de vehículos: ") + *_error);
    _actualizar();
}

void PanelSincronizacionVehiculos::_actualizar() {
    if (_error) {
        _aviso->setText(QStringLiteral("No se pudo leer la cola local."));
        _detalleError->setText(*_error);
    } else {
        _aviso->setText(QStringLiteral("No hay cambios pendientes."));
    }
    // The notice shows on a read error or when there are no rows. Its text was set above to the
    // failure message or the empty-queue message.
    _aviso->setVisible(_error || _filas.empty());
    _detalleError->setVisible(_error.has_value());
    _vista->setVisible(!_filas.empty());
    // The height is capped at five rows plus 2 px. For example, 3 rows give 194 and 8 rows give
    // 322.
    _vista->setFixedHeight(static_cast<int>(qMin<std::size_t>(_filas.size(), kFilasVisiblesColaVehiculos)) * kAltoFilaColaVehiculos + 2);
    // Retrying is offered only while something is queued.
    if (_reintentar) _reintentar->setVisible(!_filas.empty());
    _cabecera->update();
}

}  // namespace korvan
