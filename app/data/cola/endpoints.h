#pragma once

// The web API's endpoint of each module whose records are queued, in one place: the services send
// to them and the repositories queue under them, so a repository never needs a service's header.

#include <QString>

namespace korvan::endpoints {

inline const QString usuarios = QStringLiteral("usuarios.php");
inline const QString usuariosDocumentos = QStringLiteral("usuarios_documentos.php");
inline const QString dispositivos = QStringLiteral("dispositivos.php");
inline const QString empresas = QStringLiteral("empresas.php");
inline const QString ubicaciones = QStringLiteral("ubicaciones.php");
inline const QString contactos = QStringLiteral("contactos.php");
inline const QString horariosEmpresas = QStringLiteral("horarios_empresas.php");
inline const QString equipos = QStringLiteral("equipos.php");

}  // namespace korvan::endpoints
