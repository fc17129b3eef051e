#include "models/equipo_model.h"

namespace korvan {

EquipoModel EquipoModel::copyWith(const CambiosEquipo& c) const {
    EquipoModel e = *this;
    if (c.id) e.id = c.id;
    if (c.nombre) e.nombre = *c.nombre;
    if (c.marca) e.marca = *c.marca;
    if (c.modelo) e.modelo = *c.modelo;
    if (c.serial) e.serial = c.serial;
    if (c.serialInterno) e.serialInterno = c.serialInterno;
    if (c.capacidad) e.capacidad = c.capacidad;
    return e;
}

}  // namespace korvan
