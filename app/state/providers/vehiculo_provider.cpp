#include "providers/vehiculo_provider.h"

namespace korvan {

void VehiculoProvider::cargarVehiculos() {
    _vehiculos = _repositorio.obtenerVehiculos();
    emit cambiado();
}

std::vector<VehiculoModel> VehiculoProvider::obtenerVehiculosDeTecnico(const QString& tecnicoId) const {
    std::vector<VehiculoModel> propios;
    for (const VehiculoModel& v : _vehiculos) {
        if (v.tecnicoId == tecnicoId && v.estado == EstadoVehiculo::activo) propios.push_back(v);
    }
    return propios;
}

}  // namespace korvan
