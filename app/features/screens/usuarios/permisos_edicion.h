#pragma once

// What the per-user permission editor reads from the server and sends back, as plain values and
// functions: the users list, the detail of one user's permissions with its history, the options
// of a permission, the pending changes and the form of a save or reset.

#include "utils/json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace korvan::permisos_edicion {

inline const QString kEndpoint = QStringLiteral("permisos_usuarios.php");

// An option of a permission: the value sent or compared and its label.
struct Opcion {
    QString valor;
    QString etiqueta;
    // "conceder:all", "conceder:own", "conceder:related".
    bool concede() const { return valor.startsWith(QStringLiteral("conceder")); }
};
// "heredar", "conceder:all", "conceder:own", "conceder:related", "revocar", in this order.
const std::vector<Opcion>& opciones();
// The label of a value; the value itself when it is none of the options.
QString etiquetaDe(const QString& valor);

// One user of the list answer.
struct UsuarioPermisos {
    QString id;  // text form of "id"
    QString nombre;
    QString usuario;
    QString rol;
    bool activo = true;  // false only when the text form of "activo" is "0"
    std::int64_t ajustes = 0;

    static UsuarioPermisos desdeJson(const Json& objeto);
    // usuario + " · " + rol, and " · inactivo" for an inactive user.
    QString lineaSecundaria() const;
    // The chip of the card: n + " ajuste(s)", empty when there are none.
    QString textoAjustes() const;
    bool operator==(const UsuarioPermisos&) const = default;
};
// The users whose nombre, usuario and rol joined with blanks hold the trimmed search text, in
// any case; everybody for an empty search. Order kept.
std::vector<UsuarioPermisos> filtrarUsuarios(const std::vector<UsuarioPermisos>& usuarios, const QString& busqueda);

// One permission of the detail.
struct Permiso {
    QString codigo;
    QString descripcion;  // may be empty
    QString modulo;       // "otros" when absent
    std::optional<QString> alcanceRol;
    bool bloqueado = false;
    bool efectivo = false;  // "efectivo" present and not null
    QString valorGuardado;  // "heredar", "revocar" or "conceder:" + scope

    // The row's title: the description, else the code.
    QString titulo() const;
    // code + " · rol: " + (scope of the role, or "sin permiso"), + " · bloqueado por regla del
    // sistema" when blocked.
    QString lineaSecundaria() const;
};

// One entry of the history of changes.
struct CambioHistorial {
    QString linea;        // permiso_codigo + ": " + antes + " → " + despues
    QString detalle;      // dd/MM/yyyy HH:mm + " · " + cambiado_por [+ " · " + motivo]
};

struct Modulo {
    QString clave;   // as sent
    QString titulo;  // humanised
    std::vector<Permiso> permisos;
    // "3/7 activos": permissions with an effective value over all of the module.
    QString resumen() const;
};

struct DetallePermisos {
    QString nombre;
    QString rol;
    std::vector<Permiso> permisos;  // answer order
    std::vector<CambioHistorial> historial;

    // The "data" object of the detail answer; elements of the lists that are not objects are
    // skipped.
    static DetallePermisos desdeJson(const Json& datos);
    // The permissions grouped by module, modules in order of first appearance.
    std::vector<Modulo> modulos() const;
    const Permiso* permiso(const QString& codigo) const;
};

// The value a permission is saved with: "revocar" or "conceder:" + scope when its "ajuste" is an
// object, else "heredar".
QString valorGuardado(const Json& permiso);

// The changes chosen and not yet saved, in order of first change.
class CambiosPendientes {
public:
    // Choosing the saved value drops the pending change of that code; any other value becomes
    // (or replaces) it.
    void elegir(const QString& codigo, const QString& valor, const QString& guardado);
    std::optional<QString> de(const QString& codigo) const;
    int cantidad() const { return static_cast<int>(_cambios.size()); }
    bool vacio() const { return _cambios.empty(); }
    void limpiar() { _cambios.clear(); }
    // The list sent as "cambios": {"permiso_codigo", "efecto"} and, for a grant, "alcance".
    Json aJson() const;

private:
    std::vector<std::pair<QString, QString>> _cambios;
};

// "Guardar " + n + " cambio(s)".
QString textoGuardar(int cantidad);

// The form of a save (with the pending changes) or of a reset (without): "accion", "usuario_id",
// "motivo" (trimmed, only when not blank) and, for a save, "cambios".
Json formulario(const QString& usuarioId, const QString& motivo, const CambiosPendientes* cambios);

}  // namespace korvan::permisos_edicion
