/*
 * Makes a rounded filter chip, a QPushButton styled by a stylesheet that is either checkable or
 * carries a menu it then owns.
 */
#include "screens/notificaciones/partes_notificaciones.h"

#include "theme.h"

#include <QMenu>

namespace korvan {

QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono, QMenu* menu) {
    auto* chip = new QPushButton(texto);
    if (menu) {
        // Reparenting keeps the menu's window flags and ties its lifetime to the chip. The "menu"
        // property matches the stylesheet rule that widens the right padding for the menu
        // indicator.
        menu->setParent(chip, menu->windowFlags());
        chip->setMenu(menu);
        chip->setProperty("menu", true);
    }
    chip->setCheckable(eleccion);
    chip->setIcon(icono);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(fuente(13, QFont::Medium));
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #37474F; border: 1px solid #CFD8DC; border-radius: 16px;"
        " min-height: 32px; max-height: 32px; padding: 0 14px; }"
        "QPushButton:hover { background: #F3F5F7; }"
        "QPushButton:checked { background: #FFE7D1; color: #B34700; border: 1px solid #F58220; }"
        "QPushButton:pressed { background: #ECEFF1; }"
        "QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 8px; }"
        "QPushButton[menu=\"true\"] { padding-right: 26px; }") +
                        estiloDeshabilitado(QStringLiteral("QPushButton")));
    return chip;
}

}  // namespace korvan
