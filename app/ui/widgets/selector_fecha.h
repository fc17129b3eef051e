#pragma once

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace korvan {

// Asks for a day on a month calendar in a dialog inside the window of `contexto`: only the days
// from `primero` to `ultimo` can be picked; it opens on `inicial` (kept inside those bounds).
// The day picked, or none when cancelled (or when no window can show it).
QCoro::Task<std::optional<QDate>> elegirFecha(QWidget* contexto, QDate inicial, QDate primero, QDate ultimo, QString titulo);

}  // namespace korvan
