#include "screens/dashboard/fuente_tablero.h"

#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/servicios_tecnicos.h"
#include "providers/equipo_en_servicio_provider.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

namespace korvan {

namespace {
void registrarFalloTablero(std::exception_ptr error) {
    diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("DASHBOARD: "), QStringLiteral("no se pudo leer la base local: ") +
                                                             diagnostico::textoDeExcepcion(std::move(error)));
}
}  // namespace

FuenteTablero::FuenteTablero(AppDatabase& db, EquipoEnServicioProvider* equiposServicio, QObject* padre)
    : QObject(padre), _equiposServicio(equiposServicio) {
    if (_equiposServicio) connect(_equiposServicio, &EquipoEnServicioProvider::cambiado, this, &FuenteTablero::cambiado);
    _consultas.push_back(db.vigilar(db.serviciosTecnicos(), {}, [this](const std::vector<ServiciosTecnico>& filas) {
        _servicios.clear();
        _servicios.reserve(filas.size());
        for (const ServiciosTecnico& s : filas) {
            _servicios.push_back({s.tecnicoId, s.estado, s.fecha, s.requiereInforme, s.requiereCertificado});
        }
        emit cambiado();
    }, registrarFalloTablero));
    _consultas.push_back(db.vigilar(db.inventarios(), {}, [this](const std::vector<Inventario>& filas) {
        _partesInventario = static_cast<int>(filas.size());
        emit cambiado();
    }, registrarFalloTablero));
}

FuenteTablero::~FuenteTablero() = default;

int FuenteTablero::equiposEnServicio() const {
    return _equiposServicio ? static_cast<int>(_equiposServicio->equipos().size()) : 0;
}

void FuenteTablero::cargarLocal() {
    lanzarSinEsperar(_equiposServicio.data(),
                     [](Dueno<EquipoEnServicioProvider> equipos) { return equipos->cargarEquipos(); },
                     QStringLiteral("DASHBOARD: "));
}

}  // namespace korvan
