/*
 * Holds the tools register and keeps it in step with the table and the server. Construction only
 * sets `_iniciando` and defers the start-up coroutine to the event loop. That coroutine loads the
 * local rows, then downloads; it drops every download failure except an abandoned task, and at its
 * end it emits the signal that `inicializacion` waits on. Each load swaps in a new shared list and
 * raises the version. The download holds the push engine while it writes the server's records in
 * batches, then reloads; writes run through `_escribir`, which reloads only after a commit and
 * records a failure in `error`.
 */
#include "providers/inventario_herramienta_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "services/inventario_herramienta_service.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QScopeGuard>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace korvan {

namespace {

const QString kEtiquetaRegistroHerramientas = QStringLiteral("INVENTARIO HERRAMIENTAS: ");

void registrarHerramientas(const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::inventario(), kEtiquetaRegistroHerramientas, texto);
}

}  // namespace

InventarioHerramientaProvider::InventarioHerramientaProvider(AppDatabase& db, bool iniciar, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db) {
    if (!iniciar) return;
    // The flag is set before the timer fires, so an `inicializacion` awaited straight after
    // construction waits rather than completing at once.
    _iniciando = true;
    // The zero-delay timer starts the work only once control returns to the event loop, after the
    // constructor has returned.
    QTimer::singleShot(0, this, [this] {
        lanzarSinEsperar(
            this, [](Dueno<InventarioHerramientaProvider> yo) { return yo->_iniciar(); }, kEtiquetaRegistroHerramientas);
    });
}

QCoro::Task<> InventarioHerramientaProvider::_iniciar() {
    const QPointer<InventarioHerramientaProvider> yo(this);
    // The guard runs on every exit of the coroutine, whether it ends normally, raises or is
    // abandoned; the QPointer check skips it once the provider is gone.
    const auto fin = qScopeGuard([yo] {
        if (!yo) return;
        yo->_iniciando = false;
        Q_EMIT yo->inicializacionTerminada();
    });
    cargarHerramientas();
    try {
        auto descarga = sincronizarDesdeApi();
        co_await std::move(descarga);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // The start-up download may fail (no connection yet): the local list stands.
    }
}

QCoro::Task<> InventarioHerramientaProvider::inicializacion() {
    const QPointer<InventarioHerramientaProvider> yo(this);
    // A loop, not a single await: the flag is checked again after each signal, and the wait stops
    // once the provider no longer exists.
    while (yo && yo->_iniciando) {
        auto fin = qCoro(yo.data(), &InventarioHerramientaProvider::inicializacionTerminada);
        co_await std::move(fin);
    }
}

void InventarioHerramientaProvider::cargarHerramientas() {
    _cargando = true;
    _error.reset();
    // Listeners are told twice, once so the screen can show that a load is running and once with
    // the result.
    Q_EMIT cambiado();
    try {
        auto leidas = std::make_shared<const Lista>(_repositorio.obtenerTodas());
        // The list it replaces is released off the GUI thread.
        soltarEnSegundoPlano(std::exchange(_herramientas, std::move(leidas)));
        // The version grows only when the read succeeded, so a failed load leaves the screens'
        // rows as they were.
        ++_versionLista;
    } catch (...) {
        _error = diagnostico::textoDeExcepcion(std::current_exception());
        // This marks the text as a load failure; a write failure goes through `_fallo` with false
        // instead.
        _errorDeCarga = true;
    }
    _cargando = false;
    Q_EMIT cambiado();
}

QCoro::Task<> InventarioHerramientaProvider::sincronizarDesdeApi() {
    const Dueno<InventarioHerramientaProvider> yo(this);
    std::shared_ptr<const Lista> recibidas;
    {
        // Held from before the request until the last batch is written (also within the central
        // download's step, which holds the engine already): no pass delivers a tool between the
        // server's answer and the write of its older copy.
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        // The service lives as long as this call and is closed at its end, whatever happens.
        const auto servicio = std::make_shared<InventarioHerramientaService>(SesionActual::de(yo->_db));
        const auto cerrar = qScopeGuard([servicio] { servicio->dispose(); });
        auto descarga = servicio->obtenerDesdeApi();
        // The records sit in a shared pointer that the batch lambda captures, so they outlive
        // every batch and every suspension.
        recibidas = std::make_shared<const Lista>(co_await yo(std::move(descarga)));
        registrarHerramientas(QStringLiteral("recibidas desde API = ") + QString::number(recibidas->size()));
        // Called once per index with the set of ids it is given. Example: three records where the
        // second has no id and the third has a queued operation; only the first is written.
        auto escribirUna = [yo, recibidas](std::size_t i, const QSet<QString>& conPendientes) {
            const InventarioHerramientaModel& h = (*recibidas)[i];
            if (!h.id) {
                registrarHerramientas(QStringLiteral("registro API ignorado sin ID."));
                return;
            }
            if (conPendientes.contains(*h.id)) {
                registrarHerramientas(QStringLiteral("se conserva versión local con cambios pendientes. ID=") + *h.id);
                return;
            }
            yo->_repositorio.guardarOActualizarDesdeApi(h);
        };
        auto escritura = escribirPorLotes(&yo.objeto(), &yo->_db, recibidas->size(),
                                          lotesProtegidos(&yo->_db, modulos::herramientas, std::move(escribirUna)));
        co_await yo(std::move(escritura));
    }
    // Leaving the block released the engine hold and closed the service, so the reload runs
    // without them.
    yo->cargarHerramientas();
    soltarEnSegundoPlano(std::move(recibidas));
    registrarHerramientas(QStringLiteral("descarga a almacenamiento local completada. Locales: ") +
                          QString::number(yo->herramientas().size()));
}

void InventarioHerramientaProvider::_fallo(std::exception_ptr error, bool deCarga) {
    _error = diagnostico::textoDeExcepcion(error);
    _errorDeCarga = deCarga;
    Q_EMIT cambiado();
}

template <class F>
auto InventarioHerramientaProvider::_escribir(F&& escritura) {
    try {
        return _db.transaccion([&] {
            // The list follows what is kept: read again once the outermost transaction has
            // committed, never inside it (a rollback would leave on screen what was never stored).
            _db.trasTransaccion([yo = QPointer(this)](bool confirmada) {
                // The callback holds a QPointer, so a provider destroyed before the transaction
                // ends is not touched.
                if (confirmada && yo) yo->cargarHerramientas();
            });
            return escritura();
        });
    } catch (...) {
        // The failure is recorded as a write failure, then raised again, so the caller sees it as
        // well.
        _fallo(std::current_exception(), false);
        throw;
    }
}

void InventarioHerramientaProvider::_encolar(const InventarioHerramientaModel& guardada, bool crear) {
    const ModuloApi& m = modulos::herramientas;
    const TipoOperacion operacion = crear ? TipoOperacion::crear : TipoOperacion::actualizar;
    // The queue row id joins entity, record id and operation; for example, id "7" and an update
    // give "<entidad>_7_ACTUALIZAR".
    const QString id = guardada.id.value_or(QString());
    SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = m.endpoint,
         .entidad = m.entidad,
         .operacion = operacion,
         .id = m.entidad + u'_' + id + u'_' + textoOperacion(operacion),
         .payload = guardada.mapaParaApi(),
         .registroId = id});
}

QString InventarioHerramientaProvider::agregarHerramienta(const InventarioHerramientaModel& herramienta) {
    return _escribir([&] {
        const QString id = _repositorio.guardar(herramienta);
        // The payload is the row as stored (its change time in whole seconds).
        if (const auto guardada = _repositorio.obtenerPorId(id)) _encolar(*guardada, true);
        return id;
    });
}

void InventarioHerramientaProvider::actualizarHerramienta(const InventarioHerramientaModel& herramienta) {
    _escribir([&] {
        _repositorio.actualizar(herramienta);
        // The stored row is read back for the payload; with no row of that id, nothing is queued.
        if (const auto guardada = _repositorio.obtenerPorId(*herramienta.id)) _encolar(*guardada, false);
    });
}

void InventarioHerramientaProvider::eliminarHerramienta(const QString& id) {
    if (id.isEmpty()) return;
    _escribir([&] {
        const std::optional<InventarioHerramientaModel> guardada = _repositorio.obtenerPorId(id);
        // Raising inside the transaction rolls it back, and `_escribir` keeps the text in `error`.
        if (!guardada) throw Fallo(QStringLiteral("Herramienta no encontrada: ") + id);
        const InventarioHerramientaModel inactiva = guardada->inactiva(FechaHora::ahora());
        _repositorio.actualizar(inactiva);
        // The row is read back after the write, so the queued update carries the inactive state
        // exactly as stored.
        if (const auto escrita = _repositorio.obtenerPorId(id)) _encolar(*escrita, false);
    });
}

void InventarioHerramientaProvider::limpiarError() {
    _error.reset();
    // Both the text and its kind are cleared, so `errorDeCarga` is false again.
    _errorDeCarga = false;
    Q_EMIT cambiado();
}

}  // namespace korvan
