#pragma once

#include <QPointer>
#include <QStackedWidget>

#include <qcoro/qcorotask.h>

namespace korvan {

// A page that decides whether the user may leave it now (its title bar's back button): it
// answers true to let it go at once, or false to stay (it may close itself later).
class SalidaControlada {
public:
    virtual ~SalidaControlada() = default;
    virtual bool solicitarSalida() = 0;
};

// The page stack of the application frame: every screen is pushed as a page above the current
// one, and going back removes the top page.
class Navegador : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navegador(QWidget* padre = nullptr);

    // Shows `pagina` above the current page; the navigator takes ownership.
    void apilar(QWidget* pagina);
    // Whether there is a page below the current one.
    bool puedeRetroceder() const { return count() > 1; }
    // Removes the current page (it is deleted once control returns to the event loop) and shows
    // the one below. Does nothing when there is no page below.
    void retroceder();
    // The user's back: `retroceder`, unless the current page is a SalidaControlada that holds.
    void retrocederPorUsuario();
    // Shows `pagina` in place of the current page, which is removed as by `retroceder`.
    void reemplazar(QWidget* pagina);
    // Shows `pagina` as the only page: every other page is removed.
    void reemplazarTodo(QWidget* pagina);

    // Completes once `pagina` has left its navigator and been destroyed (at once when it is
    // already gone).
    static QCoro::Task<> esperarRetiro(QPointer<QWidget> pagina);

    // The navigator that holds the page containing `widget`; nothing when the widget is not
    // (or no longer) part of a page of a navigator.
    static Navegador* de(const QWidget* widget);
};

}  // namespace korvan
