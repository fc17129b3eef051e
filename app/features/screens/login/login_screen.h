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
