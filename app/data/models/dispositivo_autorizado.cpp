/*
 * Presents an authorised device by reading its fields from the server's JSON on every call;
 * nothing is parsed up front. The display texts are built from tipoEquipo and activo, which read
 * "device_tipo" and "estado" each time they are called. agruparPorUsuario collects a device list
 * into per-user groups.
 */
#include "models/dispositivo_autorizado.h"

#include "models/campos_api.h"

#include <QStringList>

#include <algorithm>

namespace korvan {

namespace {
// An absent key reads as the empty text, so id, estado, referencia and usuarioId never report
// absence.
QString textoDispositivo(const Json& datos, std::string_view clave) { return json::textoFormaDe(datos, clave).value_or(QString()); }
}  // namespace

QString DispositivoAutorizado::id() const { return textoDispositivo(_datos, "id"); }
QString DispositivoAutorizado::estado() const { return textoDispositivo(_datos, "estado"); }
QString DispositivoAutorizado::referencia() const { return textoDispositivo(_datos, "device_ref"); }
std::optional<QString> DispositivoAutorizado::nombreEquipo() const { return json::textoFormaDe(_datos, "nombre_equipo"); }
QString DispositivoAutorizado::usuarioNombre() const {
    return campos_api::textoFormaDeAlguna(_datos, {"usuario_nombre", "usuario", "usuario_id"}).value_or(QString());
}
QString DispositivoAutorizado::usuarioId() const { return textoDispositivo(_datos, "usuario_id"); }
bool DispositivoAutorizado::esComputador() const { return textoDispositivo(_datos, "device_tipo") == QStringLiteral("pc"); }

QString DispositivoAutorizado::tipoEquipo() const {
    return esComputador() ? QStringLiteral("Computador Windows") : QStringLiteral("Celular Android");
}

QString DispositivoAutorizado::titulo() const {
    return tipoEquipo() + QStringLiteral(" · ") + (activo() ? QStringLiteral("Activo") : QStringLiteral("Retirado"));
}

QString DispositivoAutorizado::subtitulo() const {
    QStringList partes;
    if (const auto nombre = nombreEquipo()) partes << *nombre;
    // The reference part is added even when empty, which leaves "Ref. " on its own when device_ref
    // is missing.
    partes << QStringLiteral("Ref. ") + referencia();
    if (const auto version = json::textoFormaDe(_datos, "app_version")) partes << QStringLiteral("App ") + *version;
    if (const auto acceso = json::textoFormaDe(_datos, "ultimo_acceso")) partes << QStringLiteral("Último acceso ") + *acceso;
    // Only a retired device shows its reason; on an active device any motivo_retiro stays hidden.
    if (!activo()) {
        if (const auto motivo = json::textoFormaDe(_datos, "motivo_retiro")) partes << QStringLiteral("Motivo: ") + *motivo;
    }
    return partes.join(QStringLiteral(" · "));
}

// value_or takes an evaluated argument, so referencia() is read even when a computer name exists.
QString DispositivoAutorizado::equipo() const { return nombreEquipo().value_or(referencia()); }

std::vector<GrupoDispositivos> agruparPorUsuario(const std::vector<DispositivoAutorizado>& dispositivos) {
    std::vector<GrupoDispositivos> grupos;
    for (const DispositivoAutorizado& d : dispositivos) {
        // A device without an id groups by its name, so one user seen once with an id and once
        // without lands in two groups.
        const QString clave = d.usuarioId().isEmpty() ? d.usuarioNombre() : d.usuarioId();
        // Each device scans the groups built so far, which keeps groups in first-seen order.
        auto it = std::find_if(grupos.begin(), grupos.end(), [&](const GrupoDispositivos& g) { return g.clave == clave; });
        // The title is the name on the group's first device; later devices of that user do not
        // change it.
        if (it == grupos.end()) it = grupos.insert(grupos.end(), GrupoDispositivos{clave, d.usuarioNombre(), {}});
        it->dispositivos.push_back(d);
    }
    return grupos;
}

}  // namespace korvan
