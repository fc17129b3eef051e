#pragma once

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

class QMainWindow;

namespace korvan {

// The root object: owns the application frame placed in the host's main window.
class KorvanApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "KORVAN Professional";

    explicit KorvanApp(QMainWindow* ventana);

    // Builds the frame (the page stack of the navigator) inside the window.
    void construirMarco();
    QStackedWidget* marco() const { return _marco; }

private:
    QPointer<QMainWindow> _ventana;
    QPointer<QStackedWidget> _marco;
};

}  // namespace korvan
