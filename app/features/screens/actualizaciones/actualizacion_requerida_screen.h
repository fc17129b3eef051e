#pragma once

#include "services/app_version_service.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace korvan {

// Tells the user that the running version must (obligatory update) or may (optional update) be
// replaced, with the server's message and the version concerned. An optional update offers
// "Continuar sin actualizar", which closes the screen so that the one below goes on; an obligatory
// one cannot be left. The download and installation button stays disabled until the Windows
// self-update is part of the program.
class ActualizacionRequeridaScreen : public QWidget {
    Q_OBJECT
public:
    explicit ActualizacionRequeridaScreen(ResultadoVersion resultado, QWidget* padre = nullptr);

    const ResultadoVersion& resultado() const { return _resultado; }
    bool opcional() const { return _resultado.estado == EstadoActualizacion::opcional; }
    // "Continuar sin actualizar", present only for an optional update.
    QPushButton* botonContinuar() const { return _continuar; }
    QPushButton* botonDescargar() const { return _descargar; }

private:
    ResultadoVersion _resultado;
    QPushButton* _descargar;
    QPushButton* _continuar = nullptr;
};

// The version check that the start-up and login screens run before they go on, for `pantalla`: an
// obligatory update replaces the screen with the update screen and gives false (the caller stops
// there); an optional one is shown over the screen, and the check returns true once the user has
// left it. Raises TareaAbandonada when the screen is no longer shown after a wait, and
// ErrorEstado for a screen outside the frame (its client is built on the frame's session).
QCoro::Task<bool> verificarVersionAntesDeSeguir(QPointer<QWidget> pantalla);

}  // namespace korvan
