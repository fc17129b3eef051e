#include "providers/evidencia_fotografica_provider.h"

#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

#include <algorithm>

namespace korvan {

EvidenciaFotograficaProvider::EvidenciaFotograficaProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

void EvidenciaFotograficaProvider::sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId,
                                                                   const std::vector<EvidenciaFotograficaModel>& fotos,
                                                                   const QString& intervencionId) {
    _repositorio.sincronizarPorEquipoIntervenido(equipoIntervenidoId, fotos, intervencionId);
    cargarEvidencias();
}

void EvidenciaFotograficaProvider::cargarEvidencias() {
    _evidencias = _repositorio.obtenerEvidencias();
    Q_EMIT cambiado();
}

void EvidenciaFotograficaProvider::eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    _repositorio.eliminarPorEquipoIntervenido(equipoIntervenidoId);
    std::erase_if(_evidencias, [&](const EvidenciaFotograficaModel& f) { return f.equipoIntervenidoId == equipoIntervenidoId; });
    Q_EMIT cambiado();
}

QCoro::Task<std::vector<EvidenciaFotograficaModel>> EvidenciaFotograficaProvider::obtenerPorEquipoIntervenido(
    QString equipoIntervenidoId) {
    std::vector<EvidenciaFotograficaModel> locales = _repositorio.obtenerPorEquipoIntervenido(equipoIntervenidoId);
    const Dueno<EvidenciaFotograficaProvider> yo(this);
    try {
        auto descarga = _servicio.obtenerPorEquipoIntervenidoDesdeApi(equipoIntervenidoId);
        const std::vector<EvidenciaFotograficaModel> remotas = co_await yo(std::move(descarga));
        std::vector<EvidenciaFotograficaModel> guardadas = yo->_repositorio.guardarDescargadasDesdeApi(equipoIntervenidoId, remotas);
        co_return guardadas;
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("ERROR DESCARGANDO EVIDENCIAS: "),
                              diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
    co_return std::move(locales);
}

}  // namespace korvan
