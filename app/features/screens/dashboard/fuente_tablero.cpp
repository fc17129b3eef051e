#include "screens/dashboard/fuente_tablero.h"

#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/servicios_tecnicos.h"
#include "providers/inventario_provider.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {
void registrarFalloTablero(std::exception_ptr error) {
    diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("DASHBOARD: "), QStringLiteral("no se pudo leer la base local: ") +
                                                             diagnostico::textoDeExcepcion(std::move(error)));
}
}  // namespace

FuenteTablero::FuenteTablero(AppDatabase& db, InventarioProvider* inventario, QObject* padre)
    : QObject(padre), _inventario(inventario) {
    _consultas.push_back(db.vigilar(db.serviciosTecnicos(), {}, [this](const std::vector<ServiciosTecnico>& filas) {
        _servicios.clear();
        _servicios.reserve(filas.size());
        for (const ServiciosTecnico& s : filas) {
            _servicios.push_back({s.tecnicoId, s.estado, s.fecha, s.requiereInforme, s.requiereCertificado});
        }
        emit cambiado();
    }, registrarFalloTablero));
    _consultas.push_back(db.vigilar(db.equiposEnServicio(), {}, [this](const std::vector<EquiposEnServicioData>& filas) {
        _equiposEnServicio = static_cast<int>(filas.size());
        emit cambiado();
    }, registrarFalloTablero));
    if (_inventario) connect(_inventario, &InventarioProvider::cambiado, this, &FuenteTablero::cambiado);
}

int FuenteTablero::partesInventario() const { return _inventario ? static_cast<int>(_inventario->inventario().size()) : 0; }

FuenteTablero::~FuenteTablero() = default;

}  // namespace korvan
