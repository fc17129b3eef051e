#pragma once

// A dialog drawn inside the application's window: a child of the top-level window that covers
// it with a dimmed backdrop and holds the dialog's panel. While it is open nothing behind it
// takes input (mouse, keys, shortcuts, focus) and the focus stays inside it; the focus goes
// back where it was when it closes. No separate or see-through window is made, so it looks the
// same with or without a compositing window manager.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace korvan {

struct Sombra;

// The white box of a dialog with its shadow; children sit inside the space kept for the shadow
// (`margenPanel`).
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
    // Black at about 43%: what shows of the window around the panel.
    static QColor colorFondo();

    // Covers the window of `contexto`; without a context (or one outside any window) the
    // active window, else the first visible window of the application.
    explicit CapaModal(QWidget* contexto);
    ~CapaModal() override;

    // Whether there is a window to cover.
    bool tieneVentana() const { return parentWidget() != nullptr; }

    // Shows the dialog above everything in its window and gives the focus to `foco`.
    void abrir(QWidget* foco);
    // Hides it and gives the focus back to the widget that had it before.
    void cerrar();
    // Puts the focus back inside the dialog when something behind it took it.
    void recuperarFoco();

    // The dialog open on top in the window of `widget`, if any.
    static CapaModal* superior(const QWidget* widget);

protected:
    // The dialog's panel is placed again whenever the window changes its size.
    virtual void colocarPanel() = 0;

    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool focusNextPrevChild(bool siguiente) override;
    void closeEvent(QCloseEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;

private:
    QPointer<QWidget> _focoAnterior;
    QPointer<QWidget> _foco;
};

// Tells a waiting coroutine that a dialog is done. It belongs to the coroutine, so it is alive
// when the queued resumption arrives even if the dialog died with its window.
class AvisoFinDialogo : public QObject {
    Q_OBJECT
signals:
    void listo();
};

// Completes once `dialogo` emits `senal` or is destroyed; true when the dialog still exists
// then. It starts listening at the call, so call it before opening the dialog.
template <class Dialogo, class... Args>
QCoro::Task<bool> esperarFinDialogo(QPointer<Dialogo> dialogo, void (Dialogo::*senal)(Args...)) {
    if (!dialogo) co_return false;
    auto aviso = std::make_unique<AvisoFinDialogo>();
    QObject::connect(dialogo.data(), senal, aviso.get(), &AvisoFinDialogo::listo);
    QObject::connect(dialogo.data(), &QObject::destroyed, aviso.get(), &AvisoFinDialogo::listo);
    auto espera = qCoro(aviso.get(), &AvisoFinDialogo::listo);
    co_await espera;
    co_return !dialogo.isNull();
}

}  // namespace korvan
