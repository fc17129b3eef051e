/*
 * Maps stored users to UserModel and back, converting the role between its stored name and the
 * enum. Writes are a plain insert, an update by id, or an upsert that keeps the stored contact
 * fields the server copy leaves absent.
 */
#include "repositories/usuario_repository.h"

#include "database/app_database.h"
#include "database/tablas/usuarios.h"

namespace korvan {

namespace {
UserModel aDominio(const Usuario& fila) {
    UserModel u;
    u.id = fila.id;
    u.nombre = fila.nombre;
    u.usuario = fila.usuario;
    u.correo = fila.correo;
    u.telefono = fila.telefono;
    u.pilaVigente = fila.pilaVigente;
    // An unknown role name falls back to tecnico instead of failing the read.
    u.rol = rolDesdeNombre(fila.rol).value_or(UserRole::tecnico);
    u.empresa = fila.empresa;
    u.cargo = fila.cargo;
    u.activo = fila.activo;
    u.fechaActualizacion = fila.fechaActualizacion;
    return u;
}

// Every column, nulls included, so that an update or an upsert leaves nothing of the old row.
UsuariosCompanion aFila(const UserModel& u) {
    return UsuariosCompanion::insert({
        .id = u.id,
        .nombre = u.nombre,
        .usuario = u.usuario,
        .correo = u.correo,
        .telefono = u.telefono,
        .pilaVigente = u.pilaVigente,
        .rol = nombreRol(u.rol),
        .empresa = u.empresa,
        .cargo = u.cargo,
        .activo = u.activo,
        .fechaActualizacion = u.fechaActualizacion.value_or(FechaHora::ahora()),
    });
}
}  // namespace

std::vector<UserModel> UsuarioRepository::obtenerUsuarios() {
    std::vector<UserModel> usuarios;
    for (const Usuario& fila : _db.seleccionar(_db.usuarios())) usuarios.push_back(aDominio(fila));
    return usuarios;
}

std::optional<UserModel> UsuarioRepository::obtenerPorId(const QString& id) {
    const UsuariosTable& t = _db.usuarios();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return aDominio(*fila);
}

void UsuarioRepository::guardarUsuario(const UserModel& usuario) { _db.insertar(_db.usuarios(), aFila(usuario)); }

void UsuarioRepository::guardarOActualizarUsuario(const UserModel& usuario) {
    _db.transaccion([&] {
        UserModel completo = usuario;
        // The read and the upsert share one transaction, so the kept fields come from the very row
        // being replaced.
        if (const auto guardado = obtenerPorId(usuario.id)) {
            // Only absent fields are filled in; a present value, even an empty one, replaces the
            // stored one.
            if (!completo.correo) completo.correo = guardado->correo;
            if (!completo.telefono) completo.telefono = guardado->telefono;
            if (!completo.pilaVigente) completo.pilaVigente = guardado->pilaVigente;
        }
        _db.insertar(_db.usuarios(), aFila(completo), ModoInsercion::InsertarOActualizar);
    });
}

bool UsuarioRepository::actualizarUsuario(const UserModel& usuario) {
    UsuariosCompanion valores = aFila(usuario);
    // Clearing the id leaves the key column out of the SET; more than 0 affected rows means the
    // user existed.
    valores.id = Valor<QString>();
    const UsuariosTable& t = _db.usuarios();
    return _db.actualizar(t, valores, t.id().igual(usuario.id)) > 0;
}

}  // namespace korvan
