#include "screens/dashboard/fuente_tablero.h"

#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "database/tablas/equipos_en_servicio.h"
#include "providers/inventario_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {
void registrarFalloTablero(std::exception_ptr error) {
    diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("DASHBOARD: "), QStringLiteral("no se pudo leer la base local: ") +
                                                             diagnostico::textoDeExcepcion(std::move(error)));
}
}  // namespace

FuenteTablero::FuenteTablero(AppDatabase& db, ServicioTecnicoProvider& servicios, InventarioProvider* inventario,
                             QObject* padre)
    : QObject(padre), _inventario(inventario) {
    const auto leerServicios = [this, titular = QPointer(&servicios)] {
        if (!titular) return;
        _servicios.clear();
        _servicios.reserve(titular->servicios().size());
        for (const ServicioTecnicoModel& s : titular->servicios()) {
            _servicios.push_back({s.tecnicoId, s.estado, s.fecha, s.requiereInforme, s.requiereCertificado});
        }
        emit cambiado();
    };
    connect(&servicios, &ServicioTecnicoProvider::cambiado, this, leerServicios);
    leerServicios();
    _consultas.push_back(db.vigilar(db.equiposEnServicio(), {}, [this](const std::vector<EquiposEnServicioData>& filas) {
        _equiposEnServicio = static_cast<int>(filas.size());
        emit cambiado();
    }, registrarFalloTablero));
    if (_inventario) connect(_inventario, &InventarioProvider::cambiado, this, &FuenteTablero::cambiado);
}

int FuenteTablero::partesInventario() const { return _inventario ? static_cast<int>(_inventario->inventario().size()) : 0; }

FuenteTablero::~FuenteTablero() = default;

}  // namespace korvan
