#pragma once

// The two charts of the indicator and history screens, painted by hand: horizontal bars and
// vertical columns, each in a white rounded frame with its title.

#include "utils/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace korvan {

struct PuntoGrafico {
    QString etiqueta;
    double valor = 0;

    // Points from an API answer: a list of objects with "etiqueta" (its text form, "—" when
    // missing or null) and "total" (a number, or a text read as one; 0 when missing, unreadable
    // or not finite). Anything but a list gives no points; elements that are not objects are
    // skipped.
    static QList<PuntoGrafico> desde(const Json& valor);
};

// A chart value: a whole number without decimals, any other with exactly one ("7", "7.5").
QString textoValorGrafico(double valor);

namespace detalle {

// The common frame of the charts: a white box with corner radius 14, a soft shadow and inner
// spacing 16, holding the title in dark blue, 14 of space and the chart's body.
class MarcoGrafico : public QWidget {
    Q_OBJECT
public:
    // The body's rectangle at the widget's current size.
    QRectF cuerpo() const { return cuerpoEn(QRectF(rect())); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    MarcoGrafico(const QString& titulo, const QList<PuntoGrafico>& puntos, QWidget* padre);

    // The largest value, starting from 0.
    double maximo() const { return _maximo; }
    const QList<PuntoGrafico>& puntos() const { return _puntos; }
    virtual qreal altoCuerpo() const = 0;
    virtual void pintarCuerpo(QPainter& pintor) const = 0;
    // "Sin datos en el periodo." in the body.
    void pintarSinDatos(QPainter& pintor) const;
    qreal altoSinDatos() const;

    void paintEvent(QPaintEvent* evento) override;

private:
    QRectF cuerpoEn(const QRectF& rect) const;

    QString _titulo;
    QList<PuntoGrafico> _puntos;
    double _maximo = 0;
};

}  // namespace detalle

// One line per point: the readable label, a track with the bar of the point's share of the
// largest value (at least 2%), and the value.
class GraficoBarras : public detalle::MarcoGrafico {
    Q_OBJECT
public:
    GraficoBarras(const QString& titulo, const QList<PuntoGrafico>& puntos, const QColor& color,
                  QWidget* padre = nullptr);

    // Share of the track that a value fills: valor / maximo within 0.02 and 1; 0 when the
    // largest value is 0.
    static double fraccion(double valor, double maximo);
    // The track and the bar of point `indice` at the widget's current size.
    QRectF rectPista(int indice) const;
    QRectF rectBarra(int indice) const;

protected:
    qreal altoCuerpo() const override;
    void pintarCuerpo(QPainter& pintor) const override;

private:
    qreal altoLinea() const;

    QColor _color;
};

// One column per point in equal shares of the width: the value above a column of
// valor / maximo x 140 + 2 in height, and the label below it.
class GraficoColumnas : public detalle::MarcoGrafico {
    Q_OBJECT
public:
    GraficoColumnas(const QString& titulo, const QList<PuntoGrafico>& puntos, const QColor& color,
                    QWidget* padre = nullptr);

    // Height of a column: valor / maximo x 140 + 2, never below 2 (2 when the largest value is 0).
    static qreal altoColumna(double valor, double maximo);
    // A label longer than 7 characters without its first 2 ("2025-03-15" -> "25-03-15").
    static QString etiquetaCorta(const QString& etiqueta);
    // The column of point `indice` at the widget's current size.
    QRectF rectColumna(int indice) const;

protected:
    qreal altoCuerpo() const override;
    void pintarCuerpo(QPainter& pintor) const override;

private:
    QColor _color;
};

}  // namespace korvan
