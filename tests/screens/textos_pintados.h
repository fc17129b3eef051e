/*
 * Records what a widget paints as text: rendering into DispositivoTextos sends every painter call
 * to its own Motor, which adds each text item, with its font, to the device's list and drops
 * pixmaps and polygons. textosConFuente runs a single render into a fresh device sized like the
 * widget and copies the list out. textosPintados keeps only the strings from that list.
 */
#pragma once

// The texts a widget paints, in painting order: the widget and its children are rendered into a
// device that records every text drawn instead of pixels. For parts that paint their texts
// themselves (charts, pills, the list's cells and cards).

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

namespace korvan::pruebas {

struct TextoPintado {
    QString texto;
    QFont fuente;
};

class DispositivoTextos : public QPaintDevice {
public:
    // _motor is built with a pointer to this device before _textos exists; it only stores the
    // pointer, and texts arrive later, during painting.
    explicit DispositivoTextos(QSize tamano) : _tamano(tamano), _motor(this) {}
    // The same engine is returned for every painter, so every render call on this device adds to
    // the one list.
    QPaintEngine* paintEngine() const override { return const_cast<Motor*>(&_motor); }
    const QList<TextoPintado>& textos() const { return _textos; }

protected:
    int metric(PaintDeviceMetric metrica) const override {
        switch (metrica) {
        case PdmWidth: return _tamano.width();
        case PdmHeight: return _tamano.height();
        // Fixed metrics: 32-bit depth and 96 dpi on both axes, so fonts given in points turn into
        // the same pixel sizes on any machine running the tests.
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // With a device pixel ratio of 1, this is the scale factor itself, cast to int.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Motor : public QPaintEngine {
    public:
        // Claiming every feature keeps QPainter from emulating unsupported operations, so text
        // reaches drawTextItem as text items.
        explicit Motor(DispositivoTextos* dispositivo) : QPaintEngine(AllFeatures), _dispositivo(dispositivo) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Appends in painting order; render paints the widget before its children.
        void drawTextItem(const QPointF&, const QTextItem& texto) override {
            _dispositivo->_textos << TextoPintado{texto.text(), texto.font()};
        }
        Type type() const override { return User; }

    private:
        DispositivoTextos* _dispositivo;
    };

    QSize _tamano;
    Motor _motor;
    QList<TextoPintado> _textos;
};

inline QList<TextoPintado> textosConFuente(QWidget& widget) {
    DispositivoTextos dispositivo(widget.size());
    // One pass; the list is copied out before the device and its engine go out of scope.
    widget.render(&dispositivo);
    return dispositivo.textos();
}

inline QStringList textosPintados(QWidget& widget) {
    QStringList textos;
    for (const TextoPintado& t : textosConFuente(widget)) textos << t.texto;
    return textos;
}

}  // namespace korvan::pruebas
