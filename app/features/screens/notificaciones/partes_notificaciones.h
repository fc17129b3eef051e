#pragma once

// Parts of the notifications screen and its e-mail tab: choice chips and menu chips (their
// dialogs are in dialogos_notificaciones.h).

#include <QIcon>
#include <QPushButton>
#include <QString>

class QMenu;

namespace korvan {

// A rounded chip: checkable (a choice among several) or plain (it opens `menu`, or a dialog).
QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono = {}, QMenu* menu = nullptr);

}  // namespace korvan
