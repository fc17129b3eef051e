/*
 * Holds every stored logistics process in a ListaPorFilas ordered newest-stored first, plus two
 * lookups rebuilt from it. `cargar` runs loads one at a time through `_cargaEnCurso` and
 * `cargaTerminada`, optionally downloads through the service, then calls `_recargarLocal`.
 * `_recargarLocal` queues its read on `_recargas` so reads run one after another, applies each
 * slice stored after `_ultimaFila`, drops ids gone from the store when the counts differ, and
 * rebuilds `_porTipo` and `_activos`. The four writes go through `_ejecutar`: the service call, a
 * reload, then a background push pass followed by another reload.
 */
#include "providers/logistica_provider.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "providers/recargas_en_serie.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace korvan {

namespace {

const QString kEtiquetaLogistica = QStringLiteral("LOGISTICA PROVIDER: ");
// Origin kind of laboratory items, the only kind `_activos` indexes.
const QString kOrigenEquipo = QStringLiteral("equipo_en_servicio");

void avisarFalloLogistica(const QString& que) { avisarFalloDeTitular(diagnostico::categoria::logistica(), kEtiquetaLogistica, que); }

}  // namespace

LogisticaProvider::LogisticaProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites, QObject* padre)
    : QObject(padre),
      _db(db),
      _servicio(new LogisticaService(db, limites, this)),
      _pasadaPush(std::move(pasadaPush)),
      _recargas(new RecargasEnSerie(this)) {
    cargarTrasCrear(this, kEtiquetaLogistica);
    // The watch is kept in `_colaVigilada`; its callback only emits `cambiado`.
    _colaVigilada = seguirColaDe(db, modulos::logistica.endpoint, _pendientes, _errores, [this] { Q_EMIT cambiado(); });
}

LogisticaProvider::~LogisticaProvider() = default;

QCoro::Task<> LogisticaProvider::cargar(bool remoto) {
    const QPointer<LogisticaProvider> yo(this);
    const Guarda fin = contarCarga(this, &LogisticaProvider::_cargas);
    // One load at a time: this one runs after the one that is running.
    while (yo && yo->_cargaEnCurso) {
        auto anterior = qCoro(yo.data(), &LogisticaProvider::cargaTerminada);
        co_await std::move(anterior);
    }
    if (!yo) throw TareaAbandonada();
    yo->_cargaEnCurso = true;
    // Clears the flag and wakes the waiters on every exit from here on, a throw included.
    Guarda termina([yo] {
        if (!yo) return;
        yo->_cargaEnCurso = false;
        Q_EMIT yo->cargaTerminada();
    });
    if (remoto) {
        // Download errors are logged and only mark `sinConexion`; the reload below runs either
        // way.
        auto descarga = descargarMarcandoConexion<LogisticaProvider>(
            Dueno<LogisticaProvider>(yo.data()), &LogisticaProvider::_sinConexion,
            [](LogisticaProvider& p) { return p._servicio->sincronizarDesdeApi(); }, &avisarFalloLogistica,
            QStringLiteral("descarga fallida; se muestran los procesos locales: "));
        co_await std::move(descarga);
        if (!yo) throw TareaAbandonada();
    }
    auto recarga = yo->_recargarLocal();
    co_await std::move(recarga);
}

QCoro::Task<> LogisticaProvider::_recargarLocal() {
    const QPointer<LogisticaProvider> yo(this);
    // Queued on `_recargas`, so two reloads never interleave their reads or their updates of
    // `_lista`.
    auto recarga = _recargas->pedir([yo]() -> QCoro::Task<> {
        if (!yo) throw TareaAbandonada();
        LogisticaRepository::TramoLeido aplicar = [yo](LecturaProcesos tramo) {
            if (yo) yo->_aplicar(tramo);
        };
        // Reads only the rows stored after `_ultimaFila`, handing each slice to `_aplicar` as it
        // is read.
        auto lectura = LogisticaRepository::listarDesde(yo.data(), &yo->_db, yo->_ultimaFila, std::move(aplicar));
        const std::int64_t ultima = co_await std::move(lectura);
        if (!yo) throw TareaAbandonada();
        // `max` keeps the mark from moving back when a read returns no rows.
        yo->_ultimaFila = std::max(yo->_ultimaFila, ultima);
        // A document taken out of the store (a release the server answered under another id)
        // leaves no new row: the count tells.
        const auto enLista = static_cast<std::int64_t>(yo->_lista.size() + static_cast<std::size_t>(yo->_noLegibles.size()));
        if (yo->_servicio->repositorio().contar() != enLista) yo->_quitarAusentes();
        yo->_reconstruirIndices();
        yo->_pendientes = yo->_servicio->pendientes();
        yo->_errores = yo->_servicio->errores();
        Q_EMIT yo->cambiado();
    });
    co_await std::move(recarga);
}

void LogisticaProvider::_aplicar(const LecturaProcesos& tramo) {
    // Ids stored again (or no longer readable) leave their earlier place.
    std::vector<std::int64_t> salen;
    const auto sale = [this, &salen](const QString& clave) {
        if (const std::optional<std::int64_t> fila = _lista.olvidar(clave)) salen.push_back(*fila);
    };
    // An unreadable id leaves the list but is kept in `_noLegibles`, so the count check still adds
    // up.
    for (const QString& clave : tramo.noLegibles) {
        sale(clave);
        _noLegibles.insert(clave);
        diagnostico::escribir(diagnostico::categoria::logistica(), kEtiquetaLogistica,
                              QStringLiteral("documento guardado que no es JSON; no se lista"), {{QStringLiteral("ID"), clave}},
                              diagnostico::Nivel::aviso);
    }
    for (const FilaProceso& f : tramo.filas) {
        sale(f.clave);
        // An id that is readable again stops being counted as unreadable.
        _noLegibles.remove(f.clave);
    }
    // All the earlier places go in one pass over the list.
    _lista.quitarFilas(std::move(salen));

    // The slice's rows are newer than every loaded one: they go first, the newest at the top.
    _lista.anteponer(tramo.filas);
}

void LogisticaProvider::_quitarAusentes() {
    const QSet<QString> guardados = _servicio->repositorio().ids();
    _lista.quitarFilas(_lista.olvidarAusentes(guardados));
    // Trimmed to the stored ids so that the next count check compares like with like.
    _noLegibles.intersect(guardados);
}

void LogisticaProvider::_reconstruirIndices() {
    // The kinds are few: the lists are gathered by a walk over them, then moved into the map.
    std::vector<std::pair<QString, std::vector<ProcesoLogisticaModel>>> grupos;
    std::vector<ProcesoLogisticaModel>* grupo = nullptr;
    const QString* tipoGrupo = nullptr;
    for (const ProcesoLogisticaModel& p : _lista.modelos()) {
        // Consecutive processes of the same kind reuse the current group and skip the search.
        if (!tipoGrupo || *tipoGrupo != p.tipoProceso()) {
            auto it = std::find_if(grupos.begin(), grupos.end(), [&p](const auto& g) { return g.first == p.tipoProceso(); });
            if (it == grupos.end()) it = grupos.insert(grupos.end(), {p.tipoProceso(), {}});
            grupo = &it->second;
            tipoGrupo = &it->first;
        }
        grupo->push_back(p);
    }
    _porTipo.clear();
    for (auto& [tipo, procesos] : grupos) _porTipo.insert(tipo, std::move(procesos));
    // From the oldest up, so that the first open one in list order is the one that stays.
    _activos.clear();
    _activos.reserve(static_cast<qsizetype>(_lista.size()));
    for (auto it = _lista.modelos().rbegin(); it != _lista.modelos().rend(); ++it) {
        // Example: open processes of one item at list positions 0 and 3: the one at 3 is inserted
        // first and the one at 0 overwrites it.
        if (it->origenTipo() == kOrigenEquipo && it->abierto()) _activos.insert(it->origenId(), *it);
    }
}

std::optional<ProcesoLogisticaModel> LogisticaProvider::activoPara(const QString& origenId) const {
    const auto it = _activos.constFind(origenId);
    return it == _activos.cend() ? std::nullopt : std::optional<ProcesoLogisticaModel>(*it);
}

std::vector<ProcesoLogisticaModel> LogisticaProvider::porTipo(const QString& tipoProceso, const QString& estado) const {
    const auto it = _porTipo.constFind(tipoProceso);
    if (it == _porTipo.cend()) return {};
    // An empty `estado` returns a copy of the whole group.
    if (estado.isEmpty()) return *it;
    std::vector<ProcesoLogisticaModel> r;
    for (const ProcesoLogisticaModel& p : *it) {
        if (p.estado() == estado) r.push_back(p);
    }
    return r;
}

QCoro::Task<ProcesoLogisticaModel> LogisticaProvider::_ejecutar(std::function<ProcesoLogisticaModel()> operacion) {
    const Dueno<LogisticaProvider> yo(this);
    // A refusal or failure goes to the caller before anything else happens.
    ProcesoLogisticaModel resultado = operacion();
    // Awaited before returning, so `procesos()` already holds the result when the caller resumes.
    auto recarga = _recargarLocal();
    co_await yo(std::move(recarga));
    // Not awaited: the caller gets its result while the push runs.
    yo->_sincronizarEnSegundoPlano();
    co_return resultado;
}

QCoro::Task<ProcesoLogisticaModel> LogisticaProvider::liberar(DatosLiberacion datos) {
    return _ejecutar([this, datos = std::move(datos)] { return _servicio->liberar(datos); });
}

QCoro::Task<ProcesoLogisticaModel> LogisticaProvider::recibir(ProcesoLogisticaModel proceso, QString observaciones,
                                                              QString personaRecibe) {
    return _ejecutar([this, proceso = std::move(proceso), observaciones = std::move(observaciones),
                      personaRecibe = std::move(personaRecibe)] { return _servicio->recibir(proceso, observaciones, personaRecibe); });
}

QCoro::Task<ProcesoLogisticaModel> LogisticaProvider::enviar(ProcesoLogisticaModel proceso, DatosEnvio envio) {
    return _ejecutar([this, proceso = std::move(proceso), envio = std::move(envio)] { return _servicio->enviar(proceso, envio); });
}

QCoro::Task<ProcesoLogisticaModel> LogisticaProvider::finalizar(ProcesoLogisticaModel proceso, DatosFinalizacion fin) {
    return _ejecutar([this, proceso = std::move(proceso), fin = std::move(fin)] { return _servicio->finalizar(proceso, fin); });
}

void LogisticaProvider::_sincronizarEnSegundoPlano() {
    // With no push pass, a write only reloads the local list.
    if (!_pasadaPush) return;
    pasadaYRecarga<LogisticaProvider>(
        this, _pasadaPush, [](LogisticaProvider& p) { return p._recargarLocal(); }, &avisarFalloLogistica, kEtiquetaLogistica);
}

}  // namespace korvan
