/*
 * Builds the report form's shared pieces: a collapsible section, labelled data rows, text fields,
 * a card column, headings and separator lines. The section's clickable header is a tool button
 * holding a layout of wrapping labels and sizes its height to them. The section shows or hides its
 * body on each click and asks the header's height again whenever a text changes.
 */
#include "screens/informes/partes_informe.h"

#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/tarjeta.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

// A tool button does not ask its layout for a size; this header does, for the width it gets, so
// a title or subtitle that wraps onto more lines gets their room.
class CabeceraDesplegable : public QToolButton {
public:
    CabeceraDesplegable() {
        // Takes all the width offered, with a fixed height that depends on that width.
        QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Fixed);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }
    // The height depends on the width only when a layout of texts is present.
    bool hasHeightForWidth() const override { return layout() != nullptr; }
    int heightForWidth(int ancho) const override {
        return layout() ? layout()->totalHeightForWidth(ancho) : QToolButton::heightForWidth(ancho);
    }
    // As high as its texts ask at its present width (a layout never makes a fixed height taller
    // than the hint); a change of width asks again.
    QSize sizeHint() const override {
        if (!layout()) return QToolButton::sizeHint();
        const QSize natural = layout()->totalSizeHint();
        // Before the first layout the width is 0, so the layout's natural hint is returned as it
        // stands.
        return width() > 0 ? QSize(natural.width(), heightForWidth(width())) : natural;
    }
    QSize minimumSizeHint() const override { return layout() ? layout()->totalMinimumSize() : QToolButton::minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QToolButton::resizeEvent(evento);
        // A resize that keeps the width, or whose width already gives the present height, asks for
        // no new geometry.
        if (evento->size().width() != evento->oldSize().width() && layout() && heightForWidth(width()) != height()) {
            updateGeometry();
        }
    }
};

}  // namespace

SeccionDesplegable::SeccionDesplegable(const QString& titulo, const QString& subtitulo, bool abierta, const QString& nombre,
                                       QWidget* padre)
    : QWidget(padre), _abierta(abierta) {
    setObjectName(nombre);
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(6);
    _cabecera = new CabeceraDesplegable;
    _cabecera->setObjectName(nombre + QStringLiteral("Cabecera"));
    _cabecera->setCursor(Qt::PointingHandCursor);
    _cabecera->setAutoRaise(true);
    // Stylesheet colours are given directly here rather than taken from the theme's colour names.
    _cabecera->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #E0E0E0; border-radius: 10px; background: #FAFAFA; }"
                                            "QToolButton:hover { background: #F2F4F7; }"));
    auto* fila = new QHBoxLayout(_cabecera);
    fila->setContentsMargins(12, 8, 12, 8);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    _titulo = etiquetaTexto(titulo, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal));
    _titulo->setObjectName(QStringLiteral("tituloSeccion"));
    _subtitulo = etiquetaTexto(subtitulo, fuente(13), QColor(colores::grisTexto));
    _subtitulo->setObjectName(QStringLiteral("subtituloSeccion"));
    _subtitulo->setVisible(!subtitulo.isEmpty());
    // Both labels let mouse events through, so a click on the texts reaches the header button and
    // toggles the section.
    for (QLabel* l : {_titulo, _subtitulo}) {
        l->setWordWrap(true);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    textos->addWidget(_titulo);
    textos->addWidget(_subtitulo);
    fila->addLayout(textos, 1);
    _chevron = new QLabel;
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    fila->addWidget(_chevron);
    // First height request, once the texts are in the header's layout.
    _ajustarAltoCabecera();
    columna->addWidget(_cabecera);
    _cuerpo = new QWidget;
    _columna = new QVBoxLayout(_cuerpo);
    _columna->setContentsMargins(12, 4, 4, 8);
    _columna->setSpacing(6);
    columna->addWidget(_cuerpo);
    connect(_cabecera, &QToolButton::clicked, this, [this] { establecerAbierta(!_abierta); });
    // Applies the starting state, which also sets the chevron's first icon.
    establecerAbierta(abierta);
}

void SeccionDesplegable::establecerAbierta(bool abierta) {
    _abierta = abierta;
    _cuerpo->setVisible(abierta);
    // The expandir icon when open and the flecha icon when closed, at 20×20.
    const QIcon i = iconoTenido(icono(abierta ? Icono::expandir : Icono::flecha), QColor(colores::grisIcono));
    _chevron->setPixmap(i.pixmap(20, 20));
}

void SeccionDesplegable::establecerTitulo(const QString& titulo) {
    // An unchanged title causes no new height request.
    if (_titulo->text() == titulo) return;
    _titulo->setText(titulo);
    _ajustarAltoCabecera();
}

void SeccionDesplegable::establecerSubtitulo(const QString& subtitulo) {
    // isVisibleTo(this) is the label's own visibility whether or not the section is shown. An
    // equal text whose visibility disagrees with its emptiness is still applied.
    if (_subtitulo->text() == subtitulo && _subtitulo->isVisibleTo(this) == !subtitulo.isEmpty()) return;
    _subtitulo->setText(subtitulo);
    _subtitulo->setVisible(!subtitulo.isEmpty());
    _ajustarAltoCabecera();
}

// The header is as high as its texts ask at its width (CabeceraDesplegable).
void SeccionDesplegable::_ajustarAltoCabecera() {
    // The layout is invalidated so the header's height is worked out again from the new text.
    _cabecera->layout()->invalidate();
    _cabecera->updateGeometry();
}

QString SeccionDesplegable::titulo() const { return _titulo->text(); }
QString SeccionDesplegable::subtitulo() const { return _subtitulo->text(); }

QWidget* datoBonito(Icono cual, const QString& etiqueta, const QString& valor) {
    auto* linea = new QWidget;
    auto* fila = new QHBoxLayout(linea);
    fila->setContentsMargins(0, 0, 0, 14);
    fila->setSpacing(10);
    auto* imagen = new QLabel;
    imagen->setPixmap(iconoTenido(icono(cual), QColor(colores::azulOscuro)).pixmap(22, 22));
    fila->addWidget(imagen, 0, Qt::AlignTop);
    auto* titulo = new TextoAjustado(etiqueta, fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
    // A fixed 120px label column keeps the values of every row aligned.
    titulo->setFixedWidth(120);
    fila->addWidget(titulo, 0, Qt::AlignTop);
    // An empty value shows "-". The accessible name is the row's label.
    auto* texto = new TextoAjustado(valor.isEmpty() ? QStringLiteral("-") : valor, fuente(14), QColor(colores::grisTextoOscuro));
    texto->setObjectName(QStringLiteral("valorDato"));
    texto->setAccessibleName(etiqueta);
    fila->addWidget(texto, 1, Qt::AlignTop);
    return linea;
}

QLineEdit* campoLinea(const QString& nombre, const QString& sugerencia) {
    auto* campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("campoApp"));
    campo->setAccessibleName(nombre);
    campo->setPlaceholderText(sugerencia);
    campo->setMinimumHeight(40);
    return campo;
}

QPlainTextEdit* campoLineas(const QString& nombre, int lineas, const QString& sugerencia) {
    auto* campo = new QPlainTextEdit;
    campo->setAccessibleName(nombre);
    campo->setPlaceholderText(sugerencia);
    campo->setTabChangesFocus(true);
    // Example: a line spacing of 17 and 3 lines gives 17 × 3 + 16 = 67px.
    campo->setFixedHeight(QFontMetrics(campo->font()).lineSpacing() * lineas + 16);
    return campo;
}

void ponerTexto(QLineEdit* campo, const QString& texto) {
    // QLineEdit::setText moves the cursor to the end and clears undo, so an equal text is left
    // alone.
    if (campo->text() != texto) campo->setText(texto);
}

void ponerTexto(QPlainTextEdit* campo, const QString& texto) {
    // setPlainText resets the document and its undo history, so an equal text is left alone.
    if (campo->toPlainText() != texto) campo->setPlainText(texto);
}

// The owner gets an outer zero-margin layout holding one Tarjeta. The card's own layout is
// returned, cast to QVBoxLayout, for the caller's rows.
QVBoxLayout* columnaEnTarjeta(QWidget* dueno) {
    auto* exterior = new QVBoxLayout(dueno);
    exterior->setContentsMargins(0, 0, 0, 0);
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    exterior->addWidget(tarjeta);
    auto* columna = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    columna->setSpacing(10);
    return columna;
}

QLabel* encabezado(const QString& texto) {
    auto* l = etiquetaTexto(texto, fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
    // Wraps so long headings take more lines instead of widening the card.
    l->setWordWrap(true);
    return l;
}

QWidget* separador() {
    auto* linea = new QFrame;
    // A horizontal rule whose colour comes from the stylesheet.
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return linea;
}

}  // namespace korvan
