#pragma once

// The dialogs of user management: the user form (create and edit) and the password form.

#include "models/user_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

// What the user form gives, each text trimmed.
struct DatosUsuario {
    QString id;  // create only
    QString nombre;
    QString usuario;
    QString correo;
    QString telefono;
    QString empresa;
    QString cargo;
    UserRole rol = UserRole::tecnico;
};

// "Crear usuario" (without `actual`: the id field, the role preset to technician) or "Editar
// usuario" (filled with `actual`'s values; the id cannot change). Both refuse to close while a
// required field (id, name, user name, company, job title) is empty or blanks only. None when
// cancelled or when the dialog went with its window.
QCoro::Task<std::optional<DatosUsuario>> pedirDatosUsuario(QWidget* contexto, std::optional<UserModel> actual);

struct DatosPassword {
    QString actual;  // the administrator's own password, as typed
    QString nueva;   // the user's new password, as typed
};

// "Gestionar contraseña": the administrator's current password, the new password and its
// confirmation, checked before it closes. None when cancelled.
QCoro::Task<std::optional<DatosPassword>> pedirPassword(QWidget* contexto);

}  // namespace korvan
