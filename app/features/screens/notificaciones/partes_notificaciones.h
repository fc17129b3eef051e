#pragma once

// Parts of the notifications screen and its e-mail tab: choice chips, menu chips, the date-range
// dialog and the dialog that resolves a client e-mail.

#include "utils/json.h"
#include "widgets/capa_modal.h"

#include <QDate>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QCalendarWidget;
class QLineEdit;
class QMenu;

namespace korvan {

// A rounded chip: checkable (a choice among several) or plain (it opens `menu`, or a dialog).
QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono = {}, QMenu* menu = nullptr);

struct RangoFechas {
    QDate desde;
    QDate hasta;
};

// Two month calendars ("Desde", "Hasta") limited to 1 January 2020 to 1 January 2100.
class DialogoRangoFechas : public CapaModal {
    Q_OBJECT
public:
    DialogoRangoFechas(QWidget* contexto, std::optional<RangoFechas> inicial);
    // Opens it and completes when it closes: the picked range, none when cancelled.
    static QCoro::Task<std::optional<RangoFechas>> elegir(QWidget* contexto, std::optional<RangoFechas> inicial);

    QCalendarWidget* calendarioDesde() const { return _desde; }
    QCalendarWidget* calendarioHasta() const { return _hasta; }
    void aceptar();
    void cancelar();

signals:
    void terminado();

protected:
    void colocarPanel() override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QWidget* _panel;
    QCalendarWidget* _desde;
    QCalendarWidget* _hasta;
    std::optional<RangoFechas> _resultado;
};

struct ResolucionCorreo {
    QString resolucion;   // "reenviar", "confirmado_enviado" or "descartar"
    QString observacion;  // as typed
};

// "Resolver correo": the e-mail's subject and address, its last error, the warning, the
// observation field and the actions "Cancelar", "Descartar", "El cliente lo recibió",
// "Reenviar".
class DialogoResolverCorreo : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kAncho = 460;

    DialogoResolverCorreo(QWidget* contexto, const Json& correo);
    // Opens it and completes when it closes: the chosen action with the observation, none when
    // cancelled.
    static QCoro::Task<std::optional<ResolucionCorreo>> pedir(QWidget* contexto, Json correo);

    QLineEdit* campoObservacion() const { return _observacion; }
    void elegir(const QString& resolucion);
    void cancelar();

signals:
    void terminado();

protected:
    void colocarPanel() override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QWidget* _panel;
    QLineEdit* _observacion;
    std::optional<ResolucionCorreo> _resultado;
};

}  // namespace korvan
