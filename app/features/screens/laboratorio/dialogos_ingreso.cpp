/*
 * Builds the services dialog of one mass-request instrument: one check box per fixed service,
 * pre-checked from the services passed in, plus a line for the other service. Toggles and
 * keystrokes are reported at once through the `Enlaces` callbacks, so the instrument changes while
 * the dialog is still open. `pulsar` adds only the other-service text to the selection, and only
 * when "Guardar" is pressed.
 */
#include "screens/laboratorio/dialogos_ingreso.h"

#include "screens/laboratorio/campos_ingreso.h"
#include "screens/laboratorio/reglas_ingreso.h"
#include "theme.h"
#include "widgets/controles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvan {

DialogoServiciosEquipo::DialogoServiciosEquipo(QWidget* contexto, int numero, QStringList servicios, const QString& otroServicio,
                                               Enlaces enlaces)
    : CapaModal(contexto, {.titulo = QStringLiteral("Servicios del equipo ") + QString::number(numero),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                           .ancho = anchoParaCuerpo(380),
                           .alPulsar = [this](int boton) { return pulsar(boton); }}),
      _seleccion(std::move(servicios)),
      _enlaces(std::move(enlaces)) {
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(6);
    for (const QString& servicio : reglas_ingreso::serviciosMasivos()) {
        auto* casilla = new QCheckBox(servicio);
        casilla->setFont(fuente(15));
        // A service in `servicios` that is not a fixed service, such as an other-service text
        // added earlier, gets no check box but stays in `_seleccion` untouched.
        casilla->setChecked(_seleccion.contains(servicio));
        connect(casilla, &QCheckBox::toggled, this, [this, servicio](bool marcado) {
            if (marcado) {
                // The contains check keeps the list free of duplicates. A newly checked service
                // goes to the end, after the ones given in.
                if (!_seleccion.contains(servicio)) _seleccion << servicio;
            } else {
                _seleccion.removeAll(servicio);
            }
            // Reports the whole list after each toggle, not just the service that changed.
            if (_enlaces.alCambiarServicios) _enlaces.alCambiarServicios(_seleccion);
        });
        // Keyed by the service text, so `casilla` can find the box by name; an unknown name gives
        // null.
        _casillas[servicio] = casilla;
        columna->addWidget(casilla);
    }
    _otro = nuevoCampoLinea({});
    _otro->setObjectName(QStringLiteral("otroServicio"));
    _otro->setText(otroServicio);
    connect(_otro, &QLineEdit::textChanged, this, [this](const QString& texto) {
        if (_enlaces.alCambiarOtro) _enlaces.alCambiarOtro(texto);
    });
    columna->addSpacing(6);
    columna->addWidget(conEtiqueta(QStringLiteral("Otro servicio"), _otro));
    establecerCuerpo(cuerpo);
}

QCheckBox* DialogoServiciosEquipo::casilla(const QString& servicio) const {
    const auto i = _casillas.find(servicio);
    return i == _casillas.end() ? nullptr : i->second;
}

bool DialogoServiciosEquipo::pulsar(int boton) {
    // Every button returns true. Only "Guardar" changes the selection first.
    if (boton != kGuardar) return true;
    const QString otro = _otro->text().trimmed();
    // For "  Limpieza " the trimmed "Limpieza" is appended once. Empty text, or a service already
    // present, leaves the list as it was, yet the callback below still runs.
    if (!otro.isEmpty() && !_seleccion.contains(otro)) _seleccion << otro;
    if (_enlaces.alCambiarServicios) _enlaces.alCambiarServicios(_seleccion);
    return true;
}

}  // namespace korvan
