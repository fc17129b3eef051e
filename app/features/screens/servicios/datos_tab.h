#pragma once

// The "Datos" tab of the service detail: the selected service's information, its assignment
// (company, location, contacts and technician, looked up once after the tab's first frame), its
// schedule, observations, documentation flags and the timeline of its follow-up events (asked
// again at each rebuild; the holder shares a query in flight).

#include "models/seguimiento_servicio_model.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/reglas_detalle_servicio.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace korvan {

class DatosTab : public QWidget {
    Q_OBJECT
public:
    using ListaEventos = ListaResponsiva<SeguimientoServicioModel>;
    enum class EstadoSeguimiento { cargando, error, vacio, eventos };

    explicit DatosTab(ContextoDetalleServicio contexto, QWidget* padre = nullptr);

    // The assignment as looked up (none while loading).
    const std::optional<DatosAsignacion>& asignacion() const { return _asignacion; }
    EstadoSeguimiento estadoSeguimiento() const { return _estadoSeguimiento; }
    ListaEventos* listaEventos() const { return _eventos; }
    // The label and value of every datum line shown now, in order.
    std::vector<LineaDato> datosMostrados() const { return _datos; }

private:
    struct Consulta;
    void _cargarDatosAsignacion();
    void _reconstruir();
    void _mostrarSeguimiento(EstadoSeguimiento estado);

    ContextoDetalleServicio _contexto;
    std::optional<DatosAsignacion> _asignacion;
    std::vector<LineaDato> _datos;
    EstadoSeguimiento _estadoSeguimiento = EstadoSeguimiento::cargando;
    int _consulta = 0;
    QVBoxLayout* _columna;
    QPointer<QWidget> _contenido;
    QWidget* _seccionSeguimiento;
    std::array<QWidget*, 4> _vistasSeguimiento{};  // by EstadoSeguimiento
    ListaEventos* _eventos;
};

}  // namespace korvan
