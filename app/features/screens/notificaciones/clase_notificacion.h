#pragma once

// What the notifications screen derives from a notification's text, and the filters it
// applies to the list.

#include "models/notificacion_model.h"
#include "widgets/iconos.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>

namespace korvan {

struct ClaseNotificacion {
    QString modulo;
    QString tipo;
    QColor color;
    Icono icono = Icono::campana;
};

// The first row of keywords found in the lower-cased title, a blank and the message decides:
// vehicles, inventory, laboratory, then the service events; "General" when none is found.
ClaseNotificacion clasificarNotificacion(const NotificacionModel& notificacion);

enum class FiltroLectura { todas, pendientes, leidas };

struct FiltrosNotificaciones {
    QString modulo{};  // empty: all
    QString tipo{};    // empty: all
    FiltroLectura lectura = FiltroLectura::todas;
    std::optional<QDate> desde{};  // a date range, both ends set or neither
    std::optional<QDate> hasta{};
};

// Whether the notification stays under the filters. With a date range it stays from the
// start's 00:00 up to, not including, the 00:00 that follows the end's day.
bool pasaFiltros(const NotificacionModel& notificacion, const FiltrosNotificaciones& filtros);

}  // namespace korvan
