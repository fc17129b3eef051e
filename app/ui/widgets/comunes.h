#pragma once

// Small shared screen parts: plain-text labels, a tinted icon, text cut to a number of lines,
// the state pill, the empty-state block and the section title.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace korvan {

// A label that shows `texto` as plain text (never as markup), in `fuente` and `color` when
// given.
QLabel* etiquetaTexto(const QString& texto, const QFont& fuente, const QColor& color = {},
                      QWidget* padre = nullptr);

// An icon of `tamano` x `tamano` drawn in one colour.
class IconoTenido : public QWidget {
    Q_OBJECT
public:
    IconoTenido(const QIcon& icono, int tamano, const QColor& color, QWidget* padre = nullptr);
    QColor color() const { return _color; }
    QSize sizeHint() const override { return QSize(_tamano, _tamano); }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QIcon _icono;
    int _tamano;
    QColor _color;
};

// A round badge: the circle `circulo` filled with `fondo`, holding `icono` (half the circle's
// size) or, without an icon, a short text such as an initial, both in `tinta`.
void pintarInsignia(QPainter& pintor, const QRectF& circulo, const QColor& fondo, const QColor& tinta,
                    const QIcon& icono, const QString& texto = {});

// The badge as a widget of `diametro` x `diametro`.
class Insignia : public QWidget {
    Q_OBJECT
public:
    Insignia(int diametro, const QColor& fondo, const QColor& tinta, const QIcon& icono, const QString& texto = {},
             QWidget* padre = nullptr);
    QSize sizeHint() const override { return QSize(_diametro, _diametro); }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    int _diametro;
    QColor _fondo, _tinta;
    QIcon _icono;
    QString _texto;
};

// One line of plain text inside `caja` (by default at its left, centred in its height), cut with
// an ellipsis when it does not fit.
void pintarLinea(QPainter& pintor, const QRect& caja, const QString& texto, const QFont& fuente, const QColor& color,
                 Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignVCenter);

// Lines of text one under the other from the top of `caja`, each in its own box of `alto`, cut
// with an ellipsis; an empty line is left out (the next one takes its place).
struct LineaTexto {
    QString texto;
    QFont fuente;
    QColor color;
    int alto = 0;
};
void pintarLineas(QPainter& pintor, const QRect& caja, const QList<LineaTexto>& lineas);
// A badge of `diametro` at the left of `caja`, centred in its height, and `lineas` beside it (the
// content of a list's own cards and first cells).
void pintarInsigniaConLineas(QPainter& pintor, const QRect& caja, int diametro, const QColor& fondo, const QColor& tinta,
                             const QIcon& icono, const QString& textoInsignia, const QList<LineaTexto>& lineas);

// Breaks `texto` into the lines it takes at `ancho` in `fuente`: at word boundaries, and inside
// a word when the word alone is wider than the line (a URL, a token, a long code). With
// `maxLineas` above 0 the last allowed line takes the rest, cut with an ellipsis.
QStringList partirTexto(const QString& texto, const QFont& fuente, int ancho, int maxLineas = 0);

// Plain text wrapped to the width it gets, breaking inside a word when it must, so that it never
// asks for more width than its window has. With `maxLineas` above 0 it is cut with an ellipsis
// after that many lines. The lines start at the top, or are centred in a taller space with
// Qt::AlignVCenter.
class TextoAjustado : public QWidget {
    Q_OBJECT
public:
    TextoAjustado(const QString& texto, const QFont& fuente, const QColor& color, int maxLineas = 0,
                  Qt::Alignment alineacion = Qt::AlignLeft, QWidget* padre = nullptr);
    const QString& texto() const { return _texto; }
    const QColor& color() const { return _color; }
    // Shows another text, in `color` when one is given.
    void establecerTexto(const QString& texto, const std::optional<QColor>& color = std::nullopt);
    // The lines shown at `ancho`.
    QStringList lineas(int ancho) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _texto;
    int _maxLineas;
    QColor _color;
    Qt::Alignment _alineacion;
    mutable int _anchoCache = -1;
    mutable QStringList _lineasCache;
};

// The pill of a state: its size for one line of `texto`, and its painting in `caja` with the
// given lines, centred (background the colour at 12%, border at 50%, text in the colour).
QSize tamanoChip(const QString& texto, const QFont& fuente);
void pintarChip(QPainter& pintor, const QRectF& caja, const QStringList& lineas, const QColor& color,
                const QFont& fuente);
// The font of the pill's text: 12, semi-bold.
QFont fuenteChip();

// A pill showing `humanizar` of a state text in the state's colour (`ColoresKorvan::estado`
// unless a colour is given). A text wider than the space it gets wraps inside the pill.
class EstadoChip : public QWidget {
    Q_OBJECT
public:
    explicit EstadoChip(const QString& estado, std::optional<QColor> color = std::nullopt,
                        QWidget* padre = nullptr);
    const QString& texto() const { return _texto; }
    const QColor& color() const { return _color; }
    // The lines of the text at the pill's width `ancho`.
    QStringList lineas(int ancho) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _texto;
    QColor _color;
};

// The centred block shown instead of a list that is empty or could not be loaded.
class EstadoVacio : public QWidget {
    Q_OBJECT
public:
    EstadoVacio(const QIcon& icono, const QString& titulo, const std::optional<QString>& subtitulo = std::nullopt,
                QWidget* padre = nullptr);
};

// A section heading in dark blue, with an optional icon before it.
class TituloSeccion : public QWidget {
    Q_OBJECT
public:
    explicit TituloSeccion(const QString& titulo, const QIcon& icono = {}, QWidget* padre = nullptr);
};

}  // namespace korvan
