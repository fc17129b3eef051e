#include "repositories/sesion_usuario_repository.h"

namespace korvan {

void SesionUsuarioRepository::guardarSesion(bool recordarSesion, const QString& usuarioId) {
    _db.insertar(_db.sesionesUsuarios(),
                 SesionesUsuariosCompanion::insert({.id = kIdSesion,
                                                    .usuarioId = usuarioId,
                                                    .recordarSesion = recordarSesion,
                                                    .fechaActualizacion = FechaHora::ahora()}),
                 ModoInsercion::InsertarOActualizar);
}

std::optional<SesionesUsuario> SesionUsuarioRepository::obtenerSesion() {
    const SesionesUsuariosTable& t = _db.sesionesUsuarios();
    return _db.seleccionarUno(t, {.donde = t.id().igual(kIdSesion)});
}

void SesionUsuarioRepository::eliminarSesion() {
    const SesionesUsuariosTable& t = _db.sesionesUsuarios();
    _db.eliminar(t, t.id().igual(kIdSesion));
}

}  // namespace korvan
