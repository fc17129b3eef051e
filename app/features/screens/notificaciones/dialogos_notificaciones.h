#pragma once

// The dialogs of the notifications screen and its e-mail tab: the date range and the resolution
// of a client e-mail, both in-window dialogs (`CapaModal`) in the compact look. Escape cancels
// them; Enter does nothing of its own.

#include "utils/json.h"
#include "widgets/capa_modal.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QLineEdit;

namespace korvan {

struct RangoFechas {
    QDate desde;
    QDate hasta;
};

// Two month calendars ("Desde", "Hasta") limited to 1 January 2020 to 1 January 2100, with
// "Cancelar" and "Aceptar".
class DialogoRangoFechas : public CapaModal {
    Q_OBJECT
public:
    DialogoRangoFechas(QWidget* contexto, std::optional<RangoFechas> inicial);
    // Opens it and completes when it closes: the picked range, none when cancelled.
    static QCoro::Task<std::optional<RangoFechas>> elegir(QWidget* contexto, std::optional<RangoFechas> inicial);

    QCalendarWidget* calendarioDesde() const { return _desde; }
    QCalendarWidget* calendarioHasta() const { return _hasta; }
    void aceptar();
    void cancelar() { terminar(); }

private:
    QCalendarWidget* _desde;
    QCalendarWidget* _hasta;
};

struct ResolucionCorreo {
    QString resolucion;   // "reenviar", "confirmado_enviado" or "descartar"
    QString observacion;  // as typed
};

// "Resolver correo": the e-mail's subject and address, its last error, the warning, the
// observation field, the resolutions "Descartar" and "El cliente lo recibió" under it, and the
// row "Cancelar" (at the left) and "Reenviar".
class DialogoResolverCorreo : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kAncho = 460;

    DialogoResolverCorreo(QWidget* contexto, const Json& correo);
    // Opens it and completes when it closes: the chosen action with the observation, none when
    // cancelled.
    static QCoro::Task<std::optional<ResolucionCorreo>> pedir(QWidget* contexto, Json correo);

    QLineEdit* campoObservacion() const { return _observacion; }

private:
    QLineEdit* _observacion;
};

}  // namespace korvan
