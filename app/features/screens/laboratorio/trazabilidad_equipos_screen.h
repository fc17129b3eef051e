#pragma once

#include "screens/laboratorio/reglas_equipos_laboratorio.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QComboBox;
class QLineEdit;
class QStackedLayout;

namespace korvan {

class ContadorEstado;
class EquipoEnServicioProvider;
class SolicitudIngresoProvider;

// "Trazabilidad de equipos": every laboratory item on the device, six state counters (each
// toggles the state filter), a search and the drop-down "Estado"; a tapped row opens the history
// of that item's states in a sheet along the bottom, after one attempt to bring the log up to
// date from the server (a failure is only logged). It only reads.
class TrazabilidadEquiposScreen : public QWidget {
    Q_OBJECT
public:
    using Fila = reglas_equipos_lab::FilaEquipoLab;

    explicit TrazabilidadEquiposScreen(QWidget* padre = nullptr);

    ListaResponsiva<Fila>* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _busqueda; }
    QComboBox* desplegableEstado() const { return _estado; }
    const std::array<ContadorEstado*, 6>& contadores() const { return _contadores; }
    const QString& filtro() const { return _filtro; }
    // Whether "No hay equipos que coincidan con los filtros." shows in place of the table.
    bool sinCoincidencias() const;

    // A counter's tap: its state, or back to "Todos".
    void tocarContador(int indice);
    void establecerFiltro(const QString& estado);
    // Takes the holders' lists again now.
    void redibujar();
    // The history of the item (started without waiting).
    void mostrarHistorial(const EquipoEnServicioModel& equipo);

private:
    struct Flujos;
    void pedirRedibujar();
    void aplicarFiltros();
    void aplicarVisibilidad();

    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<SolicitudIngresoProvider> _solicitudes;
    QString _filtro = reglas_equipos_lab::kTodos;
    QString _consulta;
    bool _redibujoPendiente = false;

    std::array<ContadorEstado*, 6> _contadores{};
    QLineEdit* _busqueda = nullptr;
    QComboBox* _estado = nullptr;
    QStackedLayout* _paginas = nullptr;
    QWidget* _sinCoincidencias = nullptr;
    ListaResponsiva<Fila>* _lista = nullptr;
};

}  // namespace korvan
