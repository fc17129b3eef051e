#pragma once

// The side menu: the navigation hub of the application, shown over the dashboard. Which entries
// exist depends on the signed-in user's role and permissions; the logout entry is always there.

#include <QAbstractButton>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvan {

class UserProvider;

// One entry of the menu: an icon and a label, 48 high, the whole row tappable.
class EntradaMenu : public QAbstractButton {
    Q_OBJECT
public:
    EntradaMenu(const QIcon& icono, const QString& texto, QWidget* padre = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private:
    QIcon _icono;
    bool _encima = false;
};

// The menu's content, built from the current user every time the menu opens and whenever the
// user directory announces a change: nothing while nobody is signed in; otherwise the header
// (photo, display name and position) and the entries the user's role may see, in their fixed
// order, with the synchronisation panel among them and the logout entry last.
class AppDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAncho = 304;

    explicit AppDrawer(QWidget* padre = nullptr);

    // Builds the content again from the current user.
    void reconstruir();
    // The labels of the entries present now, in order (the synchronisation panel and the divider
    // count as entries, with their own names).
    QStringList entradas() const;
    // The entry with that label, if present.
    EntradaMenu* entrada(const QString& texto) const;

signals:
    // An entry asks for the menu to close (before it opens its screen).
    void cerrarSolicitado();

protected:
    // A press on the drawer outside its entries does not reach the backdrop behind it.
    void mousePressEvent(QMouseEvent* evento) override;

private:
    void _abrirPantalla(QWidget* pantalla);

    QPointer<UserProvider> _usuarios;
    QWidget* _contenido = nullptr;
    QVBoxLayout* _columna;
};

// The menu over a screen: a dimmed backdrop covering the screen with the drawer on its left side.
// A tap on the backdrop or Escape closes it.
class MenuLateral : public QWidget {
    Q_OBJECT
public:
    explicit MenuLateral(QWidget* pantalla);

    AppDrawer* drawer() const { return _drawer; }
    bool abierto() const { return isVisible(); }
    void abrir();
    void cerrar();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _colocar();

    AppDrawer* _drawer;
};

}  // namespace korvan
