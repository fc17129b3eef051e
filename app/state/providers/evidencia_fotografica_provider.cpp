/*
 * Keeps the photo evidence of handled instruments. Writes go through the repository, then
 * `_releer` refreshes only the affected instrument's entries in `_evidencias` and emits
 * `cambiado`. The list is filled only by `cargarEvidencias`, and until then `_cargadas` is false
 * and refreshes only emit. A download by instrument merges into the local table and returns its
 * result to the caller without touching the list.
 */
#include "providers/evidencia_fotografica_provider.h"

#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/ids.h"
#include "utils/tareas.h"

#include <algorithm>

namespace korvan {

EvidenciaFotograficaProvider::EvidenciaFotograficaProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

void EvidenciaFotograficaProvider::sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId,
                                                                   const std::vector<EvidenciaFotograficaModel>& fotos,
                                                                   const QString& intervencionId) {
    _repositorio.sincronizarPorEquipoIntervenido(equipoIntervenidoId, fotos, intervencionId);
    _releer(equipoIntervenidoId);
}

QCoro::Task<> EvidenciaFotograficaProvider::sincronizarPorLotes(QString equipoIntervenidoId, std::vector<EvidenciaFotograficaModel> fotos,
                                                                QString intervencionId) {
    // Photos without an id get a fresh one before anything is written, so the set to keep and the
    // rows stored carry the same ids. Two photos with one id count once in the set.
    QSet<QString> conservar;
    for (EvidenciaFotograficaModel& f : fotos) {
        if (!f.id || f.id->isEmpty()) f.id = Ids::nuevo(QStringLiteral("ev"));
        conservar.insert(*f.id);
    }
    // The deletion runs before the first batch and on its own, so the stored photos not in
    // `conservar` are gone even if the batches later stop.
    _repositorio.eliminarExcepto(equipoIntervenidoId, conservar);
    // The batch callback reaches the database through this QPointer and builds a repository on
    // each call instead of capturing the provider.
    const QPointer<AppDatabase> db(&_db);
    const auto lista = std::make_shared<std::vector<EvidenciaFotograficaModel>>(std::move(fotos));
    LotesEscritura lotes;
    lotes.escribir = [db, lista, equipoIntervenidoId, intervencionId](std::size_t i) {
        // Each index stores one photo under the id it already carries.
        EvidenciaFotograficaRepository(*db).agregarSiFalta(equipoIntervenidoId, (*lista)[i], intervencionId);
    };
    const Dueno<EvidenciaFotograficaProvider> yo(this);
    auto escritura = escribirPorLotes(this, db, lista->size(), std::move(lotes));
    co_await yo(std::move(escritura));
    yo->_releer(equipoIntervenidoId);
}

void EvidenciaFotograficaProvider::_releer(const QString& equipoIntervenidoId) {
    if (_cargadas) {
        // That instrument's entries are dropped and its rows as stored now are appended, so they
        // move to the end while other instruments' entries keep their order.
        std::erase_if(_evidencias, [&](const EvidenciaFotograficaModel& f) { return f.equipoIntervenidoId == equipoIntervenidoId; });
        for (EvidenciaFotograficaModel& f : _repositorio.obtenerPorEquipoIntervenido(equipoIntervenidoId)) _evidencias.push_back(std::move(f));
    }
    // Emitted also when the list was never loaded and nothing was read.
    Q_EMIT cambiado();
}

void EvidenciaFotograficaProvider::cargarEvidencias() {
    _evidencias = _repositorio.obtenerEvidencias();
    _cargadas = true;
    Q_EMIT cambiado();
}

void EvidenciaFotograficaProvider::eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    _repositorio.eliminarPorEquipoIntervenido(equipoIntervenidoId);
    // The entries are removed from memory whether or not the list was loaded.
    std::erase_if(_evidencias, [&](const EvidenciaFotograficaModel& f) { return f.equipoIntervenidoId == equipoIntervenidoId; });
    Q_EMIT cambiado();
}

QCoro::Task<std::vector<EvidenciaFotograficaModel>> EvidenciaFotograficaProvider::obtenerPorEquipoIntervenido(
    QString equipoIntervenidoId) {
    // The local photos are read before the download, so a failed download still has an answer.
    std::vector<EvidenciaFotograficaModel> locales = _repositorio.obtenerPorEquipoIntervenido(equipoIntervenidoId);
    const Dueno<EvidenciaFotograficaProvider> yo(this);
    try {
        auto descarga = _servicio.obtenerPorEquipoIntervenidoDesdeApi(equipoIntervenidoId);
        const std::vector<EvidenciaFotograficaModel> remotas = co_await yo(std::move(descarga));
        // The answer is what the repository returns after storing, not the raw `remotas`.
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
