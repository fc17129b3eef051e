#pragma once

#include "models/user_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The local copy of the user directory (table usuarios). A stored role that is no role name
// reads as `tecnico`. A user written without a date of change is stamped now.
class UsuarioRepository {
public:
    explicit UsuarioRepository(AppDatabase& db) : _db(db) {}

    // Every stored user, in table order.
    std::vector<UserModel> obtenerUsuarios();
    std::optional<UserModel> obtenerPorId(const QString& id);
    // Plain insert: a stored user with the same id makes it fail.
    void guardarUsuario(const UserModel& usuario);
    // A user of the server: inserted, or written over the stored one with the same id. The
    // stored e-mail, phone and contribution record stay where the server's copy has none.
    void guardarOActualizarUsuario(const UserModel& usuario);
    // Writes every column but the id into the row of the user's id; false when there is none.
    bool actualizarUsuario(const UserModel& usuario);

private:
    AppDatabase& _db;
};

}  // namespace korvan
