#pragma once

// The in-window dialog. A child of the top-level window covers it with a dimmed backdrop and
// holds the dialog's white box: an optional title, parts that stay above the body (an icon, a
// step indicator), the body (it scrolls when taller than the box allows) and the row of buttons.
// While it is open nothing behind it takes input (mouse, keys, shortcuts, focus) and the focus
// stays inside it; the focus goes back where it was when it closes. A window of its own opened
// meanwhile (the platform's file, print and message dialogs) is not behind it: it takes its
// input whatever its parent. No separate or see-through
// window is made, so it looks the same with or without a compositing window manager.
//
// Every dialog of the application is one of these. With the default options it is the content
// dialog (a body of the caller's, Escape cancels, Enter presses the main button); the kit's
// presets are `DialogoFormulario` (with `confirmar` and `elegirHora`) and `DialogoMensaje`; a
// feature's own dialogs give it their body and buttons. `ejecutar` opens one and waits for its
// end.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvan {

struct Sombra;

// The white box of a dialog with its shadow; children sit inside the space kept for the shadow
// (`margenDeSombra(PanelDialogo::sombra())`).
class PanelDialogo : public QWidget {
public:
    static constexpr qreal kRadio = 16;
    static Sombra sombra();
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* evento) override;
};

class CapaModal : public QWidget {
    Q_OBJECT
public:
    // What a button does: the main action (filled; the one Enter presses where the dialog lets
    // it), a text button, a main action that cannot be undone (red), and leaving without acting
    // (a text button that ends the dialog at once, without asking `alPulsar`).
    enum class Rol { principal, texto, peligro, cancelar };
    // The looks of the dialogs: title, spacing and buttons. `contenido`: 20 px title, the
    // theme's buttons; `formulario`: dark blue title, 44 px buttons; `mensaje`: 44 px orange
    // buttons centred 22 px under the body; `compacto`: 18 px title, 40 px buttons, 12 px apart.
    enum class Aspecto { contenido, formulario, mensaje, compacto };
    enum class Posicion { centro, abajo };

    struct Boton {
        QString texto;
        Rol rol = Rol::texto;
        QString nombre{};           // its object name; "botonDialogo<index>" without one
        bool aLaIzquierda = false;  // at the left end of the row, apart from the others
    };

    struct Opciones {
        QString titulo{};  // without one there is no title row
        QWidget* cuerpo = nullptr;  // the dialog takes it over
        QList<Boton> botones{};     // their indexes follow this order
        // The white box is at most `ancho` wide and as high as its parts ask, up to
        // `altoMaximo`; never larger than the window less 16 on each side.
        int ancho = anchoParaCuerpo(460);
        int altoMaximo = QWIDGETSIZE_MAX;
        // As high as allowed, whatever the body asks.
        bool ocuparVentana = false;
        // Escape ends the dialog with -1; otherwise Escape does nothing.
        bool escapeCancela = true;
        // A tap on the backdrop, outside the white box, ends the dialog with -1; otherwise it does
        // nothing.
        bool toqueFueraCancela = false;
        // Enter anywhere in the dialog presses the main button.
        bool enterPulsaPrincipal = true;
        // `abajo`: a sheet along the bottom edge of the window.
        Posicion posicion = Posicion::centro;
        Aspecto aspecto = Aspecto::contenido;
        // Called with the index of a pressed button (not a `cancelar` one) while the dialog is
        // open; it ends only when this answers true. Without it every button ends it.
        std::function<bool(int boton)> alPulsar{};
    };

    // The inner space between the white box's edge and its parts.
    static constexpr int kRelleno = 24;
    // The box's width for a body `cuerpo` wide.
    static constexpr int anchoParaCuerpo(int cuerpo) { return cuerpo + 2 * kRelleno; }
    // Black at about 43%: what shows of the window around the panel.
    static QColor colorFondo();

    // Covers the window of `contexto`; without a context (or one outside any window) the
    // active window, else the first visible window of the application.
    CapaModal(QWidget* contexto, Opciones opciones);
    ~CapaModal() override;

    // Whether there is a window to cover.
    bool tieneVentana() const { return parentWidget() != nullptr; }

    const QString& titulo() const { return _opciones.titulo; }
    // The body (an empty widget until one is given) and the area that scrolls it.
    QWidget* cuerpo() const { return _cuerpo; }
    QScrollArea* desplazable() const { return _desplazable; }
    // Replaces the body; the dialog takes it over.
    void establecerCuerpo(QWidget* cuerpo);
    // A part between the title and the body that does not scroll, followed by `espacio` pixels
    // (the look's spacing when negative).
    void agregarSobreCuerpo(QWidget* parte, int espacio = -1, Qt::Alignment alineacion = {});
    // Adds a button to the row; its index is its place among the row's buttons.
    QPushButton* agregarBoton(const Boton& boton);
    QPushButton* boton(int indice) const;
    // A button in this dialog's look that the caller places and connects itself.
    QPushButton* nuevoBoton(const QString& texto, Rol rol) const;
    // A control of the caller's own at the right end of the row (a button with a busy state);
    // it ends the dialog itself through `terminar`.
    void agregarAFilaBotones(QWidget* control);
    // The widget that takes the focus when the dialog opens. Without one: the body's focused or
    // first focusable control, else the dialog itself.
    void establecerFoco(QWidget* foco) { _focoInicial = foco; }
    // The white box, in this widget's coordinates.
    QRect caja() const;

    // Shows the dialog above everything in its window and gives it the focus.
    void abrir();
    // Hides it and gives the focus back to the widget that had it before.
    void cerrar();
    // Puts the focus back inside the dialog when something behind it took it.
    void recuperarFoco();

    // While held (a save running), neither Escape nor a tap outside ends the dialog, whatever
    // the options say; its buttons are the dialog's own to turn off.
    void retenerCierre(bool retener) { _cierreRetenido = retener; }
    bool cierreRetenido() const { return _cierreRetenido; }

    // Ends the dialog once: it closes and `terminado` gives `indice` (-1: no button, as Escape or
    // a dialog that ends itself).
    void terminar(int indice = -1);
    bool terminadoYa() const { return _indiceFinal.has_value(); }
    // The index it ended with, once ended.
    std::optional<int> indiceFinal() const { return _indiceFinal; }

    // The dialog open on top in the window of `widget`, if any.
    static CapaModal* superior(const QWidget* widget);

signals:
    void terminado(int indice);

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool focusNextPrevChild(bool siguiente) override;
    void closeEvent(QCloseEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;

private:
    // The one sizing rule: see `Opciones::ancho`.
    void colocarPanel();
    void pulsar(int indice);
    QWidget* focoAlAbrir();

    Opciones _opciones;
    QWidget* _panel;
    QVBoxLayout* _disposicion;
    QScrollArea* _desplazable;
    QWidget* _cuerpo = nullptr;
    QHBoxLayout* _fila;
    QList<QPushButton*> _botones;
    QList<Rol> _roles;
    std::optional<int> _indiceFinal;
    bool _cierreRetenido = false;
    bool _toqueFuera = false;
    QPointer<QWidget> _focoInicial;
    QPointer<QWidget> _focoAnterior;
    QPointer<QWidget> _foco;
};

namespace detalle {

// Tells a waiting coroutine that a dialog is done. It belongs to the coroutine, so it is alive
// when the queued resumption arrives even if the dialog died with its window.
class AvisoFinDialogo : public QObject {
    Q_OBJECT
signals:
    void listo();
};

// Completes once `dialogo` has ended (with its index) or was destroyed (none). It listens from
// the call on, so call it before opening the dialog.
QCoro::Task<std::optional<int>> esperarFin(QPointer<CapaModal> dialogo);

template <class>
inline constexpr bool kEsOpcional = false;
template <class T>
inline constexpr bool kEsOpcional<std::optional<T>> = true;

}  // namespace detalle

// Opens `dialogo` and waits until it ends. Gives what `leer(dialogo, indice)` makes of it then
// (an optional; called before the dialog is deleted), or none when no window can show it or it
// died with its window. The dialog is deleted before this completes.
template <class D, class Lector>
auto ejecutar(D* nuevo, Lector leer) -> QCoro::Task<std::invoke_result_t<Lector&, D&, int>> {
    using Resultado = std::invoke_result_t<Lector&, D&, int>;
    static_assert(detalle::kEsOpcional<Resultado>, "leer gives a std::optional");
    QPointer<D> dialogo = nuevo;
    if (!dialogo->tieneVentana()) {
        delete dialogo.data();
        co_return Resultado{};
    }
    auto espera = detalle::esperarFin(dialogo.data());
    dialogo->abrir();
    const std::optional<int> indice = co_await std::move(espera);
    Resultado resultado = indice && dialogo ? leer(*dialogo, *indice) : Resultado{};
    delete dialogo.data();
    co_return resultado;
}

// The same, giving the index the dialog ended with (-1 for Escape).
QCoro::Task<std::optional<int>> ejecutar(CapaModal* dialogo);

}  // namespace korvan
