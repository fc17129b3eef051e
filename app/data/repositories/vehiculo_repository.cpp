#include "repositories/vehiculo_repository.h"

#include "database/app_database.h"
#include "database/tablas/vehiculos.h"

namespace korvan {

std::vector<VehiculoModel> VehiculoRepository::obtenerVehiculos() {
    std::vector<VehiculoModel> vehiculos;
    const auto filas = _db.seleccionar(_db.vehiculos(), {.orden = {Orden{QStringLiteral("rowid")}}});
    vehiculos.reserve(filas.size());
    for (const Vehiculo& f : filas) {
        vehiculos.push_back({.id = f.id,
                             .placa = f.placa,
                             .marca = f.marca,
                             .modelo = f.modelo,
                             .tipo = f.tipo,
                             .tecnicoId = f.tecnicoId,
                             .estado = f.estado,
                             .tarjetaPropiedad = f.tarjetaPropiedad,
                             .tarjetaPropiedadNombre = f.tarjetaPropiedadNombre,
                             .soat = f.soat,
                             .soatNombre = f.soatNombre,
                             .tecnomecanica = f.tecnomecanica,
                             .tecnomecanicaNombre = f.tecnomecanicaNombre,
                             .fechaVencimientoSoat = f.fechaVencimientoSoat,
                             .fechaVencimientoTecnomecanica = f.fechaVencimientoTecnomecanica});
    }
    return vehiculos;
}

}  // namespace korvan
