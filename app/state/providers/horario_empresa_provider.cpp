/*
 * Stores opening-hours entries together with their queued create operation and announces each one.
 * It holds no list of entries.
 */
#include "providers/horario_empresa_provider.h"

#include "database/app_database.h"
#include "repositories/cola_offline.h"
#include "services/api/sesion_actual.h"
#include "utils/errores.h"

namespace korvan {

HorarioEmpresaProvider::HorarioEmpresaProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

HorarioEmpresaModel HorarioEmpresaProvider::agregarHorarioEnTransaccion(const HorarioEmpresaModel& horario) {
    // The store and the queue row share one transaction. If the id check or encolar throws, the
    // stored entry goes with it, so no entry is left without its queued CREAR.
    return _db.transaccion([&] {
        const HorarioEmpresaModel guardado = _repositorio.agregarHorario(horario);
        const QString id = guardado.id.value_or(QString());
        if (id.isEmpty()) throw ErrorEstado(QStringLiteral("El horario guardado no tiene un ID válido."));
        ColaOffline::encolar(_db, modulos::horariosEmpresas, TipoOperacion::crear, guardado.mapaParaApi(), id);
        return guardado;
    });
}

HorarioEmpresaModel HorarioEmpresaProvider::agregarHorario(const HorarioEmpresaModel& horario) {
    const HorarioEmpresaModel guardado = agregarHorarioEnTransaccion(horario);
    cargarHorariosPorUbicacion(guardado.ubicacionId);
    return guardado;
}

// The location argument is not used; the call only emits `cambiado`.
void HorarioEmpresaProvider::cargarHorariosPorUbicacion(const QString&) { emit cambiado(); }

}  // namespace korvan
