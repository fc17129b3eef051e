#pragma once

#include "database/app_database.h"
#include "database/tablas/sesiones_usuarios.h"

#include <QString>

#include <optional>

namespace korvan {

// The remembered session: the one row "sesion-actual" of sesiones_usuarios, written at each
// login, read at start (a silent restore needs it with `recordarSesion`) and deleted at logout.
class SesionUsuarioRepository {
public:
    static inline const QString kIdSesion = QStringLiteral("sesion-actual");

    explicit SesionUsuarioRepository(AppDatabase& db) : _db(db) {}

    // Writes the row (or overwrites its values), stamped now.
    void guardarSesion(bool recordarSesion, const QString& usuarioId);
    std::optional<SesionesUsuario> obtenerSesion();
    // Deletes the row; nothing happens when there is none.
    void eliminarSesion();

private:
    AppDatabase& _db;
};

}  // namespace korvan
