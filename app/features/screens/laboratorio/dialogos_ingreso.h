#pragma once

#include "widgets/capa_modal.h"

#include <QStringList>

#include <functional>
#include <map>

class QCheckBox;
class QLineEdit;

namespace korvan {

// The services of one instrument of a mass request: a check row per fixed service and the other
// service's text, which edits the instrument's own field. Each toggle already changes the
// instrument's services (so "Cancelar" undoes no toggle); "Guardar" adds the other service's
// text, trimmed, when it is not there yet, and closes.
class DialogoServiciosEquipo : public CapaModal {
    Q_OBJECT
public:
    static constexpr int kGuardar = 1;
    struct Enlaces {
        // The instrument's services became these.
        std::function<void(const QStringList&)> alCambiarServicios;
        // The instrument's other-service text became this.
        std::function<void(const QString&)> alCambiarOtro;
    };

    DialogoServiciosEquipo(QWidget* contexto, int numero, QStringList servicios, const QString& otroServicio, Enlaces enlaces);

    const QStringList& seleccion() const { return _seleccion; }
    QCheckBox* casilla(const QString& servicio) const;
    QLineEdit* otroServicio() const { return _otro; }

private:
    bool pulsar(int boton);

    QStringList _seleccion;
    Enlaces _enlaces;
    std::map<QString, QCheckBox*> _casillas;
    QLineEdit* _otro = nullptr;
};

}  // namespace korvan
