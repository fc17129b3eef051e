#pragma once

#include "services/actualizacion/actualizacion_windows_service.h"
#include "services/app_version_service.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

namespace korvan {

class TextoAjustado;

// Tells the user that the running version must (obligatory update) or may (optional update) be
// replaced, with the server's message and the version concerned, and starts the Windows
// self-update ("Descargar e instalar actualización", enabled while idle when the announced
// digest is valid). While it prepares, nothing closes the screen; a failure is shown in red under
// the status and the button is offered again. An optional update offers "Continuar sin
// actualizar" (and Escape, the desktop's back navigation) while idle, which close the screen so
// that the one below goes on; an obligatory one cannot be left.
class ActualizacionRequeridaScreen : public QWidget {
    Q_OBJECT
public:
    explicit ActualizacionRequeridaScreen(ResultadoVersion resultado, QWidget* padre = nullptr);
    ~ActualizacionRequeridaScreen() override;

    const ResultadoVersion& resultado() const { return _resultado; }
    bool opcional() const { return _resultado.estado == EstadoActualizacion::opcional; }
    bool preparando() const { return _preparando; }
    // The announced digest is present and, trimmed, 64 hexadecimal digits of either case.
    bool firmaValida() const;
    // "Continuar sin actualizar", present only for an optional update.
    QPushButton* botonContinuar() const { return _continuar; }
    QPushButton* botonDescargar() const { return _descargar; }
    QString textoEstado() const;
    QString textoError() const;

    // The update's needs from the frame the screen is in; a test may give its own.
    void establecerEntorno(std::function<EntornoActualizacion()> entorno) { _entornoDe = std::move(entorno); }

protected:
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _descargarInstalar();
    void _cerrarSiSePuede();
    void _redibujar();
    EntornoActualizacion _entorno() const;

    ResultadoVersion _resultado;
    ActualizacionAndroidService _android;
    bool _preparando = false;
    QString _estado;
    QString _error;
    std::function<EntornoActualizacion()> _entornoDe;
    TextoAjustado* _textoEstado;
    TextoAjustado* _textoError;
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
