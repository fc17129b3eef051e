/*
 * Reads and adds a location's opening hours through the typed horarios_empresas table, turning
 * each row into a model by its own conversion.
 */
#include "repositories/horario_empresa_repository.h"

#include "database/app_database.h"
#include "database/tablas/horarios_empresas.h"
#include "repositories/id_registro.h"

namespace korvan {

std::vector<HorarioEmpresaModel> HorarioEmpresaRepository::obtenerPorUbicacion(const QString& ubicacionId) {
    const HorariosEmpresasTable& t = _db.horariosEmpresas();
    std::vector<HorarioEmpresaModel> horarios;
    for (const HorariosEmpresa& f : _db.seleccionar(t, {.donde = t.ubicacionId().igual(ubicacionId)})) {
        horarios.push_back(f.como<HorarioEmpresaModel>());
    }
    return horarios;
}

HorarioEmpresaModel HorarioEmpresaRepository::agregarHorario(const HorarioEmpresaModel& horario) {
    // An id the caller brought is kept as it is. Only a record without one gets a new id, and
    // copyWith hands that id back to the caller.
    const QString id = horario.id ? *horario.id : nuevoIdRegistro();
    HorariosEmpresasCompanion fila = HorariosEmpresasCompanion::desde(horario);
    fila.id = id;
    _db.insertar(_db.horariosEmpresas(), fila);
    return horario.copyWith(id);
}

}  // namespace korvan
