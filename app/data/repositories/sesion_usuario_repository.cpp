/*
 * Stores the remembered session as a single fixed-id row of `sesiones_usuarios`. It also keeps a
 * flag for a requested but unconfirmed session deletion as a key in the `korvan_contexto` table,
 * written with raw SQL.
 */
#include "repositories/sesion_usuario_repository.h"

namespace korvan {

namespace {
const QString kClaveBorradoPendiente = QStringLiteral("sesion_por_borrar");
}  // namespace

// The upsert on the fixed `kIdSesion` keeps at most one session row; each login overwrites it.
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

void SesionUsuarioRepository::anotarBorradoPendiente() {
    // Upserting on `clave` leaves one flag row. The UTC timestamp is stored, but
    // `borradoPendiente` checks only whether the row exists.
    _db.ejecutar(QStringLiteral("INSERT INTO korvan_contexto (clave, valor) VALUES (?, ?) "
                                "ON CONFLICT(clave) DO UPDATE SET valor = excluded.valor"),
                 {kClaveBorradoPendiente, FechaHora::ahoraUtc().aIso8601()});
}

bool SesionUsuarioRepository::borradoPendiente() {
    // True as soon as any row with the key exists, whatever its value.
    return !_db.consultar(QStringLiteral("SELECT 1 FROM korvan_contexto WHERE clave = ?"), {kClaveBorradoPendiente}).empty();
}

void SesionUsuarioRepository::olvidarBorradoPendiente() {
    _db.ejecutar(QStringLiteral("DELETE FROM korvan_contexto WHERE clave = ?"), {kClaveBorradoPendiente});
}

}  // namespace korvan
