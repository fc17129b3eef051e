#pragma once

// The head of the stock list screens (the spare parts' and the tools'): a search field with a
// filter list beside it and a row of four count cards, each side by side on a wide screen and
// stacked on a narrow one; and the floating button of a screen's new record.

#include "screens/pantalla_de_lista.h"
#include "widgets/iconos.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QWidget>

#include <array>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvan {

// One of the four counts of a stock screen: a symbol, a small label and the count in large bold
// figures. A tap sets its filter; the card of the filter in force is raised and bordered in its
// colour.
class TarjetaResumenStock : public QAbstractButton {
    Q_OBJECT
public:
    TarjetaResumenStock(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre = nullptr);

    // The chosen card tinted in its colour, with a bold label, its count in its colour and a check
    // mark at its end (the tools screen's cards).
    void destacarEleccion() { _destacar = true; }

    void establecerCantidad(int cantidad);
    int cantidad() const { return _cantidad; }
    const QString& etiqueta() const { return _etiqueta; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _etiqueta;
    QIcon _icono;
    QColor _color;
    int _cantidad = 0;
    bool _destacar = false;
};

// The search field (with its clear button) and, beside it, the labelled filter list, which the
// screen fills; under them the four count cards, the first one chosen. The screen hears the
// typing and the cards through the signals, and lays the head out with its width (`disponer`).
class CabeceraStock : public QWidget {
    Q_OBJECT
public:
    // From this width of the head (the screen's less its margins) its parts stand side by side.
    static constexpr int kAnchoAmplio = 600;

    struct Tarjeta {
        QString etiqueta;
        Icono icono;
        QColor color;
    };
    struct Definicion {
        QString etiquetaBusqueda;
        QString ayudaBusqueda;
        QString nombreBusqueda;  // the object names the screens' looks and tests know them by
        QString etiquetaFiltro;
        QString nombreFiltro;
        QString nombreResumen;
        std::array<Tarjeta, 4> tarjetas;
        // The search as the screen's rules compare it (the typed text trimmed and lower-cased).
        QString (*textoBusqueda)(const QString& campo) = nullptr;
        // The chosen card is tinted and marked (TarjetaResumenStock::destacarEleccion).
        bool destacarEleccion = false;
    };

    explicit CabeceraStock(const Definicion& definicion, QWidget* padre = nullptr);

    QLineEdit* busqueda() const { return _busqueda; }
    QComboBox* filtro() const { return _filtro; }
    const std::array<TarjetaResumenStock*, 4>& tarjetas() const { return _tarjetas; }

    // Side by side (`amplia`: the head at least kAnchoAmplio wide) or stacked; beside the field
    // the filter list is 230 wide, under it as wide as the field.
    void disponer(bool amplia);

Q_SIGNALS:
    // The search (`textoBusqueda` of the field's text) changed.
    void busquedaCambiada(const QString& busqueda);
    // A card was pressed (its place in the row); the screen then sets which card is chosen.
    void tarjetaPulsada(int indice);

private:
    QString _busquedaActual;
    QBoxLayout* _barra = nullptr;
    QBoxLayout* _filaResumen = nullptr;
    QLineEdit* _busqueda = nullptr;
    QComboBox* _filtro = nullptr;
    std::array<TarjetaResumenStock*, 4> _tarjetas{};
};

}  // namespace korvan
