#pragma once

// The previews of the user screens (management, profile, permission editor, authorised devices),
// each drawn as the window shows it, with sample data and the API stand-in behind it.

#include <QImage>
#include <QString>

#include <functional>
#include <map>

namespace korvan::vista_previa {

void agregarPiezasUsuarios(std::map<QString, std::function<QImage()>>& piezas);

}  // namespace korvan::vista_previa
