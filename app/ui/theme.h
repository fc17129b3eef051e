#pragma once

// The application's one visual theme: colours, fonts, the palette and the style sheet applied to
// the whole application, and the painting of the shared rounded boxes with their soft shadows.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRgb>
#include <QString>

class QPainter;
class QRectF;

namespace korvan {

namespace colores {
inline constexpr QRgb azulOscuro = 0x011930;       // the application's dark blue (seed colour)
inline constexpr QRgb fondoPantalla = 0xF5F7FA;
inline constexpr QRgb barraTitulo = 0x00172C;
inline constexpr QRgb naranjaPrimario = 0xF58220;  // raised buttons, focused fields
inline constexpr QRgb naranjaOscuro = 0xEF6C00;
inline constexpr QRgb grisTexto = 0x757575;
inline constexpr QRgb grisTextoOscuro = 0x616161;
inline constexpr QRgb grisIcono = 0xBDBDBD;
inline constexpr QRgb textoPrincipal = 0x1B1C1F;
inline constexpr QRgb rojoError = 0xC62828;
inline constexpr QRgb rojoCampo = 0xB3261E;  // the border and message of a field in error
// Disabled controls: grey text and icons, a light grey fill for filled controls.
inline constexpr QRgb grisDeshabilitado = 0x9E9E9E;
inline constexpr QRgb fondoDeshabilitado = 0xE0E0E0;
// Selected rows, cells and text: a light tint of the dark blue under the main text colour.
inline constexpr QRgb seleccion = 0xDCE7F3;
}  // namespace colores

// `color` with an opacity between 0 and 1.
QColor conOpacidad(QColor color, qreal opacidad);

// The application font ("Liberation Sans", then "Arial") at a size in logical pixels.
QFont fuente(qreal tamano, QFont::Weight peso = QFont::Normal);

// A soft shadow under a box: offset downwards, blur extent and colour.
struct Sombra {
    qreal desplazamientoY = 0;
    qreal desenfoque = 0;
    QColor color;
};
// The shadow of a surface raised by `elevacion` (0 casts none).
Sombra sombraDeElevacion(int elevacion);
// Black at 5% opacity, 2 down, blur 8: the shadow of the KPI tiles and the chart frames.
Sombra sombraSuave();
// Space a widget keeps around its box so that the shadow fits inside the widget.
struct MargenSombra {
    int izquierda = 0, arriba = 0, derecha = 0, abajo = 0;
};
MargenSombra margenDeSombra(const Sombra& sombra);
// Paints the shadow and then the rounded box filled with `relleno`.
void pintarCaja(QPainter& pintor, const QRectF& caja, qreal radio, const QColor& relleno, const Sombra& sombra);

// The disabled look of a control kind (`selector`, e.g. "QLineEdit#campoPersonalizado"): grey text, a light
// grey fill and border. The theme's style sheet gives it to every control kind; a widget with a
// style sheet of its own that sets colours adds it to that sheet, since a widget's own sheet
// overrides the application's.
QString estiloDeshabilitado(const QString& selector);

struct Tema {
    QPalette paleta;
    QFont fuente;
    QString hojaEstilo;
};

class AppTheme {
public:
    // Screen background #F5F7FA, title bars #00172C with white text, raised buttons orange
    // #F58220 with white text, 55 high and corner radius 15, colours derived from #011930.
    static const Tema& lightTheme();
    // Applies the theme to the whole application: every window and dialog. It also leaves the wheel
    // over a closed drop-down without the keyboard focus to the page around it (once per
    // application, however often it is applied).
    static void aplicar(const Tema& tema = lightTheme());
};

}  // namespace korvan
