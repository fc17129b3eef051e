#pragma once

#include "models/contacto_model.h"
#include "models/ubicacion_model.h"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace korvan {

class CustomTextField;

// The contact form. Given a kind ("solicitante" or "quien_recibe") it asks for one contact of
// that kind; given the locations of a new client it asks, per location, for the person who
// requests services and the one who receives on site. Phones and e-mails need only be present.
class ContactoStep : public QWidget {
    Q_OBJECT
public:
    // One contact of the kind; without a kind both groups are shown.
    explicit ContactoStep(std::optional<QString> tipo, QWidget* padre = nullptr);
    // Two contacts per location, known by position.
    explicit ContactoStep(std::vector<UbicacionModel> ubicaciones, QWidget* padre = nullptr);

    // Checks every field shown (all of them, so every message shows).
    bool validarFormulario();
    // The contacts from the requester's and the receiver's fields (one location's form).
    ContactoModel obtenerSolicitante() const { return _leer(_formularios.front().solicitante, TipoContacto::solicitante); }
    ContactoModel obtenerQuienRecibe() const { return _leer(_formularios.front().recibe, TipoContacto::quienRecibe); }
    // Position -> the requester, then the receiver.
    std::map<int, std::vector<ContactoModel>> obtenerTodosLosContactos() const;

private:
    struct Grupo {
        CustomTextField* nombre = nullptr;
        CustomTextField* cargo = nullptr;
        CustomTextField* telefono = nullptr;
        CustomTextField* correo = nullptr;
    };
    struct Formulario {
        Grupo solicitante;
        Grupo recibe;
    };
    static ContactoModel _leer(const Grupo& grupo, const QString& tipo);

    std::vector<Formulario> _formularios;
};

}  // namespace korvan
