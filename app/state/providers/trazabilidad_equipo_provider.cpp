#include "providers/trazabilidad_equipo_provider.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "services/api/sesion_actual.h"
#include "services/trazabilidad_equipo_service.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QScopeGuard>
#include <QTimer>

#include <memory>
#include <utility>

namespace korvan {

TrazabilidadEquipoProvider::TrazabilidadEquipoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db) {
    QTimer::singleShot(0, this, [this] {
        lanzarSinEsperar(this, [](Dueno<TrazabilidadEquipoProvider> yo) { return yo->cargarTrazabilidades(); },
                         QStringLiteral("TRAZABILIDAD: error cargando la trazabilidad: "));
    });
}

QCoro::Task<> TrazabilidadEquipoProvider::cargarTrazabilidades() {
    const Dueno<TrazabilidadEquipoProvider> yo(this);
    // The whole log read in slices: it grows by every change of every item.
    auto lectura = TrazabilidadEquipoRepository::obtenerTodosPorTramos(this, &_db);
    std::vector<TrazabilidadEquipoModel> todas = co_await yo(std::move(lectura));
    // The log it replaces is released off the GUI thread.
    soltarEnSegundoPlano(std::exchange(yo->_trazabilidades, std::move(todas)));
    Q_EMIT yo->cambiado();
}

QCoro::Task<> TrazabilidadEquipoProvider::sincronizarDesdeApi() {
    const Dueno<TrazabilidadEquipoProvider> yo(this);
    // The service lives as long as this call and is closed at its end, whatever happens.
    const auto servicio = std::make_shared<TrazabilidadEquipoService>(SesionActual::de(_db));
    const auto cerrar = qScopeGuard([servicio] { servicio->dispose(); });
    auto descarga = servicio->obtenerTodos();
    auto recibidas = std::make_shared<const std::vector<TrazabilidadEquipoModel>>(co_await yo(std::move(descarga)));
    auto escribirUna = [yo, recibidas](std::size_t i, const QSet<QString>& conPendientes) {
        const TrazabilidadEquipoModel& t = (*recibidas)[i];
        if (conPendientes.contains(t.id)) return;
        yo->_repositorio.insertarSiNoExiste(t);
    };
    auto escritura = escribirPorLotes(this, &_db, recibidas->size(),
                                      lotesProtegidos(&_db, modulos::trazabilidadEquipo, std::move(escribirUna)));
    co_await yo(std::move(escritura));
    auto carga = yo->cargarTrazabilidades();
    co_await yo(std::move(carga));
    // The writing is over and holds no copy of the list any more.
    soltarEnSegundoPlano(std::move(recibidas));
}

}  // namespace korvan
