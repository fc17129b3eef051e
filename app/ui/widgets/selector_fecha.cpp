/*
 * Builds a form dialog with Cancelar and Aceptar buttons around a month calendar limited to the
 * given range, then hands it to ejecutar. Its callback turns the button pressed into the result:
 * the selected date for Aceptar, none otherwise.
 */
#include "widgets/selector_fecha.h"

#include "widgets/dialogo_formulario.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace korvan {

QCoro::Task<std::optional<QDate>> elegirFecha(QWidget* contexto, QDate inicial, QDate primero, QDate ultimo, QString titulo) {
    auto* dialogo = new DialogoFormulario(
        contexto, {.titulo = titulo,
                   .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar, QStringLiteral("botonCancelar")},
                               {QStringLiteral("Aceptar"), CapaModal::Rol::principal, QStringLiteral("botonAceptar")}},
                   .ancho = 420});
    dialogo->setObjectName(QStringLiteral("selectorFecha"));
    auto* calendario = new QCalendarWidget;
    calendario->setObjectName(QStringLiteral("calendarioFecha"));
    calendario->setDateRange(primero, ultimo);
    calendario->setGridVisible(false);
    calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendario->setFirstDayOfWeek(Qt::Monday);
    // qBound keeps the opening day inside the range: an inicial before primero opens on primero,
    // one after ultimo opens on ultimo.
    calendario->setSelectedDate(qBound(primero, inicial, ultimo));
    calendario->setMinimumHeight(260);
    dialogo->columna()->addWidget(calendario);
    dialogo->establecerFoco(calendario);
    return ejecutar(dialogo, [calendario = QPointer<QCalendarWidget>(calendario)](DialogoFormulario&, int boton) -> std::optional<QDate> {
        // 1 is Aceptar's position in the button list, and the QPointer check yields none instead
        // of reading a calendar already destroyed.
        if (boton != 1 || !calendario) return std::nullopt;
        return calendario->selectedDate();
    });
}

}  // namespace korvan
