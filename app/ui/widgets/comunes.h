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
