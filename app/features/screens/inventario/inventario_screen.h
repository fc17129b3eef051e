#pragma once

#include "widgets/iconos.h"

#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;

namespace korvan {

// One of the hub's cards: an icon, the bold title, the description (three lines at most) and
// "Abrir →" at the bottom right. A tap anywhere runs its action.
class TarjetaInventario : public QWidget {
    Q_OBJECT
public:
    TarjetaInventario(Icono icono, const QString& titulo, const QString& descripcion, std::function<void()> accion,
                      QWidget* padre = nullptr);
    const QString& titulo() const { return _titulo; }
    void tocar() const {
        if (_accion) _accion();
    }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    Icono _icono;
    QString _titulo;
    QString _descripcion;
    std::function<void()> _accion;
};

// The entry to the warehouse's three registers: spare parts, hand tools and own measuring
// equipment. It shows no data and asks for no permission: each screen it opens applies its own.
// The body is at most 1100 px wide, centred and scrolling; from 700 px of width the cards stand
// in two columns (20 px apart, 1.8 times as wide as high), below that one under the other, 210 px
// high.
class InventarioScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventarioScreen(QWidget* padre = nullptr);

    static constexpr int kAnchoRejilla = 700;
    static constexpr int kAnchoMaximo = 1100;
    static constexpr int kSeparacion = 20;
    static constexpr int kAltoApilada = 210;
    static constexpr double kProporcion = 1.8;

    // Whether the cards stand in two columns (the width given to them is 700 px or more).
    bool enRejilla() const { return _enRejilla; }
    const QList<TarjetaInventario*>& tarjetas() const { return _tarjetas; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void disponer();
    template <class S, class F>
    void abrir(F crear);

    QWidget* _cuerpo = nullptr;
    QWidget* _zonaTarjetas = nullptr;
    QList<TarjetaInventario*> _tarjetas;
    bool _enRejilla = false;
};

}  // namespace korvan
