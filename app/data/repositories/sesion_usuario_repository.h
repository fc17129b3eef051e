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

    // A delete of the session stored in the key store that was asked for and is not known to be
    // done (the key store failed, or the process ended first). Noted in the context table
    // (`korvan_contexto`, row "sesion_por_borrar"), it keeps that stored session from ever being
    // restored: the start deletes it, and a sign-in that stores a new session forgets the note.
    void anotarBorradoPendiente();
    bool borradoPendiente();
    void olvidarBorradoPendiente();

private:
    AppDatabase& _db;
};

}  // namespace korvan
