#pragma once

#include "widgets/tarjeta.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvan {

// One figure: the value large in dark blue, its label below it on at most 2 lines, and an
// optional detail line in the tile colour; the icon in the tile colour on a tinted square and a
// band of the tile colour on the left side.
class TarjetaKpi : public Tarjeta {
    Q_OBJECT
public:
    TarjetaKpi(const QString& titulo, const QString& valor, const QIcon& icono, const QColor& color,
               const std::optional<QString>& detalle = std::nullopt, QWidget* padre = nullptr);
};

// Tiles in equal columns: 4 above 1100 of available width, 3 above 760, 2 above 480, else 1;
// 12 apart in both directions, in list order.
class RejillaKpi : public QWidget {
    Q_OBJECT
public:
    explicit RejillaKpi(const QList<QWidget*>& tarjetas, QWidget* padre = nullptr);
};

}  // namespace korvan
