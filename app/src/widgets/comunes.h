#pragma once

// Small shared screen parts: plain-text labels, a tinted icon, text cut to a number of lines,
// the state pill, the empty-state block and the section title.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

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

// Text wrapped to the width it gets and cut with an ellipsis after `maxLineas` lines.
class TextoLimitado : public QWidget {
    Q_OBJECT
public:
    TextoLimitado(const QString& texto, int maxLineas, const QFont& fuente, const QColor& color,
                  QWidget* padre = nullptr);
    // The lines shown at `ancho`, the last one cut with an ellipsis when text is left over.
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
};

// A pill showing `humanizar` of a state text in the state's colour (`ColoresKorvan::estado`
// unless a colour is given).
class EstadoChip : public QWidget {
    Q_OBJECT
public:
    explicit EstadoChip(const QString& estado, std::optional<QColor> color = std::nullopt,
                        QWidget* padre = nullptr);
    const QString& texto() const { return _texto; }
    const QColor& color() const { return _color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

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
