#include "providers/equipo_provider.h"

#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"

#include "utils/tareas.h"

namespace korvan {

namespace {
const QString kEtiquetaEquipos = QStringLiteral("EQUIPO PROVIDER: ");
}  // namespace

EquipoProvider::EquipoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _repositorio(db), _servicio(SesionActual::de(db)) {
    try {
        cargarEquipos();
    } catch (...) {
        diagnostico::escribir(kEtiquetaEquipos, QStringLiteral("error cargando equipos: ") +
                                             diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

void EquipoProvider::cargarEquipos() {
    _equipos = _repositorio.obtenerEquipos();
    emit cambiado();
}

EquipoModel EquipoProvider::agregarEquipo(const EquipoModel& equipo) {
    const EquipoModel guardado = _repositorio.guardarEquipo(equipo);
    cargarEquipos();
    return guardado;
}

void EquipoProvider::actualizarEquipo(const EquipoModel& equipo) {
    _repositorio.actualizarEquipo(equipo);
    cargarEquipos();
}

std::optional<EquipoModel> EquipoProvider::obtenerPorId(const QString& id) { return _repositorio.obtenerPorId(id); }

QCoro::Task<> EquipoProvider::sincronizarEquiposDesdeApi() {
    const Dueno<EquipoProvider> yo(this);
    auto descarga = _servicio.obtenerTodos();
    const std::vector<EquipoModel> recibidos = co_await yo(std::move(descarga));
    for (const EquipoModel& e : recibidos) {
        if (!e.id || e.id->isEmpty()) {
            diagnostico::escribir(kEtiquetaEquipos, QStringLiteral("equipo ignorado porque no tiene ID."));
            continue;
        }
        _repositorio.guardarOActualizarDesdeApi(e);
    }
    cargarEquipos();
    diagnostico::escribir(kEtiquetaEquipos, QStringLiteral("equipos en la base local: %1").arg(_equipos.size()));
}

}  // namespace korvan
