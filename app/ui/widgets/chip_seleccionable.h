#pragma once

#include <QPushButton>
#include <QString>

namespace korvan {

// A checkable filter or choice pill (white, orange when checked), with a pointing cursor.
inline QPushButton* chipSeleccionable(const QString& texto) {
    auto* chip = new QPushButton(texto);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #011930; border: 1px solid #BDBDBD; border-radius: 16px; "
        "padding: 6px 14px; min-height: 0; }"
        "QPushButton:checked { background: #FFE0B2; border-color: #F58220; color: #E65100; font-weight: 600; }"));
    return chip;
}

}  // namespace korvan
