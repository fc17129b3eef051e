#pragma once

// The "Repuestos" tab of the service detail: the spare parts used on the instruments handled in
// the selected service, the choice of one of those instruments to add a part to (through the
// used-part dialog), and the deletion of a part used. It shows what the parts' holder holds.

#include "models/repuesto_utilizado_model.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace korvan {

// A part used with the name of its instrument in the service.
struct FilaRepuestoUtilizado {
    RepuestoUtilizadoModel repuesto;
    QString equipo;
    bool operator==(const FilaRepuestoUtilizado&) const = default;
};

class RepuestosTab : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<FilaRepuestoUtilizado>;

    explicit RepuestosTab(ContextoDetalleServicio contexto, QWidget* padre = nullptr);

    QComboBox* selectorEquipo() const { return _equipo; }
    QPushButton* botonAgregar() const { return _agregar; }
    Lista* lista() const { return _lista; }
    const std::vector<FilaRepuestoUtilizado>& filas() const { return _filas; }
    const QString& equipoElegido() const { return _elegido; }
    // Opens the used-part dialog for the chosen instrument, without waiting for it.
    void agregarRepuesto();
    void eliminar(const RepuestoUtilizadoModel& repuesto);

private:
    void _reconstruir();

    ContextoDetalleServicio _contexto;
    QString _elegido;
    std::vector<FilaRepuestoUtilizado> _filas;
    QComboBox* _equipo;
    QPushButton* _agregar;
    QStackedWidget* _paginas;
    Lista* _lista;
};

}  // namespace korvan
