#pragma once

#include "models/vehiculo_model.h"
#include "screens/vehiculos/contexto_vehiculos.h"
#include "widgets/comunes.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace korvan {


// "Vehículos": every vehicle of the holder (active and inactive, in its order) as a card with
// the type's icon, the plate, make and model, the type and the state's pill; a tap opens its
// detail. After its first frame the screen reloads the holder; it follows every change of it.
// Unless the user is a technician, the floating "Nuevo vehículo" opens the form.
class VehiculosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<VehiculoModel>;

    explicit VehiculosScreen(ContextoVehiculos contexto, QWidget* padre = nullptr);

    Lista* lista() const { return _lista; }
    QWidget* sinVehiculos() const { return _vacio; }
    QPushButton* botonNuevo() const { return _nuevo; }

    void abrirVehiculo(const VehiculoModel& vehiculo);
    void nuevoVehiculo();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void mostrarVehiculos();

    ContextoVehiculos _contexto;
    bool _pintada = false;
    QStackedLayout* _cuerpo = nullptr;
    Lista* _lista = nullptr;
    EstadoVacio* _vacio = nullptr;
    QPushButton* _nuevo = nullptr;
};

}  // namespace korvan
