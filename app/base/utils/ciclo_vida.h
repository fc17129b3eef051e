#pragma once

// The application's life cycle as the forms that keep drafts see it: one signal when the
// application stops being in front of the user (it loses focus, goes to the background or is
// hidden), when it is about to quit and when its main window closes. The root connects the
// toolkit's events to it; tests call its slots or emit the signal themselves.

#include <QObject>

namespace korvan {

class CicloVidaAplicacion : public QObject {
    Q_OBJECT
public:
    explicit CicloVidaAplicacion(QObject* padre = nullptr);

    // Watches `ventana` for its closing (the closing itself goes on).
    void observarVentana(QObject* ventana);

public slots:
    // Any state other than active means the application left the foreground.
    void estadoCambiado(Qt::ApplicationState estado);

signals:
    void saliendoDelPrimerPlano();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

}  // namespace korvan
