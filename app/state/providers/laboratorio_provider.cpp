/*
 * Keeps the laboratory documents that screens have loaded or written, keyed by item id, along with
 * the queue count and errors that the service reports. Loads run a service pull when asked, then
 * read the stored document. Writes go through LaboratorioService first, then replace the held
 * copy, refresh `_pendientes`, emit `cambiado` and call `_sincronizar`, which runs one push pass
 * followed by `_recargarLocales` for the same items. `asignarTecnicosEnLote` defers its
 * replacement to the commit callback and leaves announcing and pushing to
 * `asignacionesTerminadas`, while `registrarVarios` prepares payloads on the thread pool, writes
 * them in batches and returns one error slot per update.
 */
#include "providers/laboratorio_provider.h"

#include "cola/modulos_api.h"
#include "database/consulta_vigilada.h"
#include "providers/recargas_en_serie.h"
#include "repositories/escritura_por_lotes.h"
#include "utils/ids.h"
#include "utils/segundo_plano.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QPointer>

#include <utility>

namespace korvan {

namespace {

// Prefix of every diagnostic line this holder writes.
const QString kEtiquetaLaboratorio = QStringLiteral("LABORATORIO PROVIDER: ");

// Failures are logged with the item id, the request id or the "N equipos" label that
// `_sincronizar` builds.
void avisarFalloLaboratorio(const QString& que, const QString& equipoId) {
    avisarFalloDeTitular(diagnostico::categoria::laboratorio(), kEtiquetaLaboratorio, que, equipoId);
}

}  // namespace

LaboratorioProvider::LaboratorioProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(&db), _servicio(new LaboratorioService(db, limites, this)), _pasadaPush(std::move(pasadaPush)) {
    // The watch is kept in `_colaVigilada` for the holder's lifetime; it is handed `_pendientes`
    // and `_errores`, and its callback only announces.
    _colaVigilada = seguirColaDe(db, modulos::laboratorio.endpoint, _pendientes, _errores, [this] { Q_EMIT cambiado(); });
}

// Defined here, where ConsultaVigilada is a complete type, so the `unique_ptr` member can delete
// it.
LaboratorioProvider::~LaboratorioProvider() = default;

DocumentoLaboratorio LaboratorioProvider::doc(const QString& equipoId) const {
    const auto it = _documentos.constFind(equipoId);
    // An unknown item gets a document built from `vacio`, and it is not inserted, so `_documentos`
    // only holds items that were loaded or written.
    return it != _documentos.cend() ? *it : DocumentoLaboratorio::fromMap(DocumentoLaboratorio::vacio(equipoId));
}

QCoro::Task<> LaboratorioProvider::_traer(QCoro::Task<> pull, QString id) {
    const Dueno<LaboratorioProvider> yo(this);
    try {
        co_await yo(std::move(pull));
        yo->_sinConexion = false;
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Any other error is swallowed: the caller goes on to read the local documents.
        yo->_sinConexion = true;
        avisarFalloLaboratorio(QStringLiteral("descarga fallida; se muestran los documentos locales: "), id);
    }
}

QCoro::Task<> LaboratorioProvider::cargarEquipo(QString equipoId, bool remoto) {
    const Dueno<LaboratorioProvider> yo(this);
    // `fin` counts this load in `_cargas` until it ends, so `cargando()` stays true while any of
    // several overlapping loads runs.
    const Guarda fin = contarCarga(this, &LaboratorioProvider::_cargas);
    if (remoto) {
        auto pull = _traer(_servicio->sincronizarEquipo(equipoId), equipoId);
        co_await yo(std::move(pull));
    }
    // Read after the pull, so the held copy includes what was downloaded; without `remoto` it is
    // the local document only.
    yo->_documentos.insert(equipoId, DocumentoLaboratorio::fromMap(yo->_servicio->documento(equipoId)));
    yo->_pendientes = yo->_servicio->pendientes();
    yo->_errores = yo->_servicio->errores();
}

QCoro::Task<> LaboratorioProvider::cargarSolicitud(QString solicitudId, std::vector<QString> equipoIds) {
    const Dueno<LaboratorioProvider> yo(this);
    auto pull = _traer(_servicio->sincronizarSolicitud(solicitudId), solicitudId);
    co_await yo(std::move(pull));
    // Only the listed items are refreshed; other held documents stay as they were.
    for (const QString& id : equipoIds) yo->_documentos.insert(id, DocumentoLaboratorio::fromMap(yo->_servicio->documento(id)));
    Q_EMIT yo->cambiado();
}

void LaboratorioProvider::registrar(const RegistroActualizacion& registro) {
    // The service comes first: if it throws, the held copy, the count and the push are left
    // untouched.
    Json documento = _servicio->registrar(registro);
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaLaboratorio,
                          QStringLiteral("actualización registrada"),
                          {{QStringLiteral("ID"), registro.equipoId}, {QStringLiteral("TIPO"), registro.tipo}});
    _guardado(registro.equipoId, std::move(documento));
}

void LaboratorioProvider::asignarTecnicos(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos) {
    Json documento = _servicio->asignarTecnicos(equipoId, tecnicos);
    _guardado(equipoId, std::move(documento));
}

void LaboratorioProvider::asignarTecnicosEnLote(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos) {
    Json documento = _servicio->asignarTecnicos(equipoId, tecnicos);
    if (!_db) return;
    // Runs once the caller's transaction ends; a rollback (`confirmada` false) or a destroyed
    // holder leaves everything as it was.
    _db->trasTransaccion([yo = QPointer<LaboratorioProvider>(this), equipoId, documento = std::move(documento)](bool confirmada) mutable {
        if (!yo || !confirmada) return;
        const auto it = yo->_documentos.find(equipoId);
        // Only items already held are replaced and remembered; any other item is read from the
        // store when a screen loads it.
        if (it == yo->_documentos.end()) return;
        *it = DocumentoLaboratorio::fromMap(std::move(documento));
        yo->_asignadosEnLote.push_back(equipoId);
    });
}

void LaboratorioProvider::asignacionesTerminadas() {
    _pendientes = _servicio->pendientes();
    Q_EMIT cambiado();
    // The list is emptied before the push starts, so a later batched save collects its own ids.
    std::vector<QString> ids = std::exchange(_asignadosEnLote, {});
    if (!ids.empty()) _sincronizar(std::move(ids));
}

void LaboratorioProvider::_guardado(const QString& equipoId, Json documento) {
    _documentos.insert(equipoId, DocumentoLaboratorio::fromMap(std::move(documento)));
    _pendientes = _servicio->pendientes();
    Q_EMIT cambiado();
    _sincronizar({equipoId});
}

QCoro::Task<std::vector<std::exception_ptr>> LaboratorioProvider::registrarVarios(std::vector<RegistroActualizacion> registros) {
    const Dueno<LaboratorioProvider> yo(this);
    const QPointer<AppDatabase> db = _db;
    const std::size_t n = registros.size();
    // The ids here, the payloads (megabytes of Base64 each) on the thread pool.
    std::vector<Json> datos;
    std::vector<QString> operaciones;
    datos.reserve(n);
    operaciones.reserve(n);
    for (RegistroActualizacion& r : registros) {
        // The id is fixed here, on the main thread, before any write, so every later step uses the
        // same entry id.
        if (!r.entradaId || r.entradaId->isEmpty()) r.entradaId = Ids::nuevo(QStringLiteral("lab"));
        datos.push_back(LaboratorioService::datosDe(r, *r.entradaId));
        operaciones.push_back(Ids::operacion());
    }
    // `registros` is copied into the task because the original is moved into `lista` afterwards;
    // `preparar` builds the heavy payloads off the event loop.
    auto preparacion = enSegundoPlano([registros, datos = std::move(datos), operaciones = std::move(operaciones)]() mutable {
        std::vector<ActualizacionPreparada> preparadas;
        preparadas.reserve(registros.size());
        for (std::size_t i = 0; i < registros.size(); ++i) {
            preparadas.push_back(
                LaboratorioService::preparar(*registros[i].entradaId, std::move(operaciones[i]), std::move(datos[i]), registros[i].fotos));
        }
        return preparadas;
    });
    // Shared so that the batch callback can free each payload after its write.
    const auto preparadas = std::make_shared<std::vector<ActualizacionPreparada>>(co_await yo(std::move(preparacion)));

    // Per update: its error, or its document once its batch is committed.
    struct Estado {
        std::vector<std::exception_ptr> errores;
        std::vector<std::optional<Json>> confirmados;
    };
    const auto estado = std::make_shared<Estado>();
    estado->errores.resize(n);
    // Both vectors are sized to `n` so that slot i matches `registros[i]`.
    estado->confirmados.resize(n);
    const auto lista = std::make_shared<std::vector<RegistroActualizacion>>(std::move(registros));
    LotesEscritura lotes;
    // Called once per index, in order, inside the transaction of that index's batch.
    lotes.escribir = [yo, db, estado, lista, preparadas](std::size_t i) {
        try {
            LaboratorioService::Registrada hecho = yo->_servicio->registrarPreparada((*lista)[i], (*preparadas)[i]);
            // Counted once the batch's transaction is committed.
            db->trasTransaccion([estado, i, documento = std::move(hecho.documento)](bool confirmada) mutable {
                if (confirmada) estado->confirmados[i] = std::move(documento);
            });
        } catch (...) {
            estado->errores[i] = std::current_exception();
        }
        // The payload is stored or refused: its megabytes go.
        (*preparadas)[i] = {};
    };
    std::exception_ptr corte;
    try {
        auto escritura = escribirPorLotes(&yo.objeto(), db, n, std::move(lotes));
        co_await yo(std::move(escritura));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // A failed batch stops the writing; its error is kept for every update that never
        // committed.
        corte = std::current_exception();
    }

    std::vector<QString> guardados;
    // Example: 5 updates where 0–2 commit, 3 is refused and the batch holding 4 fails: slots 0–2
    // end empty with their documents held, 3 keeps its refusal, and 4 gets `corte`.
    for (std::size_t i = 0; i < n; ++i) {
        const QString& id = (*lista)[i].equipoId;
        if (estado->confirmados[i]) {
            yo->_documentos.insert(id, DocumentoLaboratorio::fromMap(std::move(*estado->confirmados[i])));
            guardados.push_back(id);
        } else if (!estado->errores[i]) {
            // Not committed: its batch failed, or the writing ended before it.
            estado->errores[i] = corte ? corte : std::make_exception_ptr(Fallo(QStringLiteral("La actualización no se guardó.")));
        }
    }
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaLaboratorio, QStringLiteral("actualizaciones registradas"),
                          {{QStringLiteral("GUARDADAS"), QString::number(guardados.size())},
                           {QStringLiteral("NO_GUARDADAS"), QString::number(n - guardados.size())}});
    // With nothing stored, there is no announcement and no push.
    if (!guardados.empty()) {
        yo->_pendientes = yo->_servicio->pendientes();
        Q_EMIT yo->cambiado();
        yo->_sincronizar(std::move(guardados));
    }
    co_return std::move(estado->errores);
}

// Reached through `pasadaYRecarga` after the push pass, so the held documents pick up what the
// push changed.
QCoro::Task<> LaboratorioProvider::_recargarLocales(std::vector<QString> equipoIds) {
    // Read at once, with no wait in between.
    for (const QString& id : equipoIds) _documentos.insert(id, DocumentoLaboratorio::fromMap(_servicio->documento(id)));
    _pendientes = _servicio->pendientes();
    _errores = _servicio->errores();
    Q_EMIT cambiado();
    co_return;
}

void LaboratorioProvider::_sincronizar(std::vector<QString> equipoIds) {
    // With no push pass, nothing runs and the held documents stay as written.
    if (!_pasadaPush) return;
    // Log label: the single id, or the number of items.
    const QString ids = equipoIds.size() == 1 ? equipoIds.front() : QString::number(equipoIds.size()) + QStringLiteral(" equipos");
    pasadaYRecarga<LaboratorioProvider>(
        this, _pasadaPush,
        [equipoIds = std::move(equipoIds)](LaboratorioProvider& p) { return p._recargarLocales(equipoIds); },
        [ids](const QString& que) { avisarFalloLaboratorio(que, ids); }, kEtiquetaLaboratorio);
}

}  // namespace korvan
