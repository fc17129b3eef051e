#include "screens/dashboard/fuente_tablero.h"

#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/inventarios.h"
#include "providers/servicio_tecnico_provider.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {
void registrarFalloTablero(std::exception_ptr error) {
    diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("DASHBOARD: "), QStringLiteral("no se pudo leer la base local: ") +
                                                             diagnostico::textoDeExcepcion(std::move(error)));
}
}  // namespace

FuenteTablero::FuenteTablero(AppDatabase& db, ServicioTecnicoProvider& servicios, QObject* padre) : QObject(padre) {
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
    _consultas.push_back(db.vigilar(db.inventarios(), {}, [this](const std::vector<Inventario>& filas) {
        _partesInventario = static_cast<int>(filas.size());
        emit cambiado();
    }, registrarFalloTablero));
}

FuenteTablero::~FuenteTablero() = default;

}  // namespace korvan
