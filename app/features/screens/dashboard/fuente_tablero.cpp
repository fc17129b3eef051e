/*
 * Copies the fields the dashboard needs from the technical-services holder into its own list and
 * relays the change signals of the laboratory and stock holders. The dashboard reads the list and
 * the two counts after each `cambiado`.
 */
#include "screens/dashboard/fuente_tablero.h"

#include "providers/equipo_en_servicio_provider.h"
#include "providers/inventario_provider.h"
#include "providers/servicio_tecnico_provider.h"

namespace korvan {

FuenteTablero::FuenteTablero(ServicioTecnicoProvider& servicios, EquipoEnServicioProvider* equiposServicio,
                             InventarioProvider* inventario, QObject* padre)
    : QObject(padre), _equiposServicio(equiposServicio), _inventario(inventario) {
    // The holder is captured through a QPointer, so a change arriving after it is destroyed leaves
    // the list as it was.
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
    // This first reading fills the list before any change arrives. Its `cambiado` is emitted
    // inside the constructor, before anyone outside can be connected.
    leerServicios();
    if (_equiposServicio) connect(_equiposServicio, &EquipoEnServicioProvider::cambiado, this, &FuenteTablero::cambiado);
    if (_inventario) connect(_inventario, &InventarioProvider::cambiado, this, &FuenteTablero::cambiado);
}

int FuenteTablero::equiposEnServicio() const {
    // `_equiposServicio` is a QPointer, so the count falls back to 0 both when no holder was given
    // and after it is destroyed.
    return _equiposServicio ? static_cast<int>(_equiposServicio->equipos().size()) : 0;
}

int FuenteTablero::partesInventario() const { return _inventario ? static_cast<int>(_inventario->inventario().size()) : 0; }

FuenteTablero::~FuenteTablero() = default;

}  // namespace korvan
