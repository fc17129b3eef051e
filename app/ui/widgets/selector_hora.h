#pragma once

#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace korvan {

// Asks for a time of day (hours and minutes) in a dialog inside the window of `contexto`,
// starting at `inicial`: the time picked, or none when cancelled (or when no window can show it).
QCoro::Task<std::optional<QTime>> elegirHora(QWidget* contexto, QTime inicial, QString titulo);

}  // namespace korvan
