#pragma once

#include <QWidget>

class QCheckBox;

namespace korvan {

class CustomButton;
class CustomTextField;

// Signs a user in: the version check before every attempt, the login against the web API, the
// remembered-session row with the user's choice, the current user, and then the dashboard in its
// place while the central download and the connectivity service start.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // The product's one-line description under its name.
    static constexpr const char* kSubtitulo = "Gestión de servicio técnico y metrología";
    // The short notice of a remembered session that the secure key store could not keep.
    static constexpr const char* kAvisoSesionEnMemoria =
        "No se pudo guardar la sesión en este equipo: al cerrar KORVAN tendrás que iniciar sesión de nuevo.";

    explicit LoginScreen(QWidget* padre = nullptr);

    CustomTextField* campoUsuario() const { return _usuario; }
    CustomTextField* campoPassword() const { return _password; }
    QCheckBox* casillaRecordar() const { return _recordar; }
    CustomButton* botonIniciar() const { return _boton; }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    CustomTextField* _usuario;
    CustomTextField* _password;
    QCheckBox* _recordar;
    CustomButton* _boton;
    bool _mostrada = false;
};

}  // namespace korvan
