#pragma once

// A device of the register of devices from which users may sign in, as the server sent it.

#include "utils/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class DispositivoAutorizado {
public:
    explicit DispositivoAutorizado(Json datos) : _datos(std::move(datos)) {}

    QString id() const;
    QString estado() const;
    bool activo() const { return estado() == QStringLiteral("activo"); }
    QString referencia() const;                 // "device_ref", empty when missing
    std::optional<QString> nombreEquipo() const;  // "nombre_equipo"
    // "usuario_nombre", else "usuario", else "usuario_id".
    QString usuarioNombre() const;
    QString usuarioId() const;
    // "device_tipo" "pc" is a Windows computer; anything else an Android phone.
    bool esComputador() const;
    const Json& datos() const { return _datos; }

    // "Computador Windows" or "Celular Android".
    QString tipoEquipo() const;
    // tipoEquipo + " · " + "Activo" or "Retirado".
    QString titulo() const;
    // Computer name, "Ref. " + reference, "App " + version, "Último acceso " + time and, for a
    // retired device, "Motivo: " + reason, each when present, joined with " · ".
    QString subtitulo() const;
    // The device named in the release dialog: its computer name, else its reference.
    QString equipo() const;

    bool operator==(const DispositivoAutorizado& otro) const { return _datos == otro._datos; }

private:
    Json _datos;
};

// The devices of one user.
struct GrupoDispositivos {
    QString clave;   // the user's id (its name when the id is missing)
    QString titulo;  // the user's name
    std::vector<DispositivoAutorizado> dispositivos;
};

// One group per user in the order of each user's first device; devices in the server's order.
std::vector<GrupoDispositivos> agruparPorUsuario(const std::vector<DispositivoAutorizado>& dispositivos);

}  // namespace korvan
