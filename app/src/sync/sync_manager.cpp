/*
 * Runs the push pass over the queue of pending operations. It reads every queued row, decides
 * whether to send, defer, isolate or skip it, sends the rest through despacho::procesar, and
 * records each outcome in the queue and in the published sync state. Only one pass runs at a time:
 * a request that arrives while a pass runs sets a flag, and one more pass starts when that pass
 * ends, unless sync is suspended. The constructor installs the repository's suspend and resume
 * hooks and the destructor clears them. Per-pass sets keep a record's later operations back once
 * an earlier one is deferred or fails.
 */
#include "sync/sync_manager.h"

#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "services/suspension_sincronizacion.h"
#include "services/sync_operaciones_en_curso.h"
#include "sync/clasificacion_fallos.h"
#include "sync/despacho.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QSet>

namespace korvan {

namespace {

const QString kPrefijo = QStringLiteral("SYNC MANAGER: ");
// Endpoints with ordering rules in the pass: a write-off receipt waits for its write-off, and a
// new equipment item waits for its admission request.
const QString kBajas = QStringLiteral("repuestos_dados_de_baja.php");
const QString kRecepcionBaja = QStringLiteral("recibir_repuesto_dado_de_baja.php");
const QString kEquiposEnServicio = QStringLiteral("equipos_en_servicio.php");
const QString kSolicitudes = QStringLiteral("solicitudes_ingresos.php");
const QString kVehiculos = QStringLiteral("vehiculos.php");

void registrar(const QString& texto) { diagnostico::escribir(kPrefijo, texto); }

// ---- what the synchronisation context will hold ----

const std::optional<QString>& usuarioActivo() { return SyncPendientesRepository::usuarioActivo(); }
bool suspendido() { return SuspensionSincronizacion::estaSuspendida(); }
bool pasadaEnCurso() { return SuspensionSincronizacion::pasadaEnCurso(); }

// A pass from its start to its end, whatever way it ends.
class GuardiaPasada {
public:
    // Ends the pass on every exit, including an exception or a return from the middle of the
    // coroutine.
    GuardiaPasada() { SuspensionSincronizacion::iniciarPasada(); }
    ~GuardiaPasada() { SuspensionSincronizacion::terminarPasada(); }
    GuardiaPasada(const GuardiaPasada&) = delete;
    GuardiaPasada& operator=(const GuardiaPasada&) = delete;
};

// A record in flight from just before its handler runs until the handler has finished.
class GuardiaEnvio {
public:
    // Holds a reference to the row, so the row must outlive the guard; in the pass it is an
    // element of the pending vector, which lives across the send.
    explicit GuardiaEnvio(const SyncPendiente& p) : _p(p) { SyncOperacionesEnCurso::marcar(p.endpoint, p.entidad, p.registroId); }
    ~GuardiaEnvio() { SyncOperacionesEnCurso::finalizar(_p.endpoint, _p.entidad, _p.registroId); }
    GuardiaEnvio(const GuardiaEnvio&) = delete;
    GuardiaEnvio& operator=(const GuardiaEnvio&) = delete;

private:
    const SyncPendiente& _p;
};

// ---- row rules ----

bool esEscrituraDeBaja(const SyncPendiente& p) {
    // Only creates and updates of a write-off hold back its receipt; a delete does not.
    return p.endpoint == kBajas && (p.operacion == u"CREAR" || p.operacion == u"ACTUALIZAR");
}

// The request id a new admission item waits for: "solicitudId", "servicioTecnicoId" or
// "solicitud_id", trimmed. ErrorFormato when the payload cannot be read.
QString solicitudDelEquipo(const SyncPendiente& p) {
    const Json datos = despacho::payload(p);
    // Keys are tried in order and the first one present wins even when it is empty. For example,
    // {"solicitudId": "  ", "solicitud_id": "42"} gives "", and the caller then defers the item.
    for (const std::string_view clave : {"solicitudId", "servicioTecnicoId", "solicitud_id"}) {
        if (json::miembro(datos, clave)) return json::textoFormaDe(datos, clave).value_or(QString()).trimmed();
    }
    return {};
}

void registrarDiagnosticoVehiculo(std::exception_ptr error) {
    const QString prefijo = QStringLiteral("VEHICULO ERROR ");
    // Rethrows the captured failure only to inspect its kind; absent API status, code or body are
    // logged as "null".
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        diagnostico::escribir(prefijo, QStringLiteral("TIPO: ApiException"));
        diagnostico::escribir(prefijo, QStringLiteral("HTTP: ") +
                                           (e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("null")));
        diagnostico::escribir(prefijo, QStringLiteral("CODE: ") + e.code().value_or(QStringLiteral("null")));
        diagnostico::escribir(prefijo, QStringLiteral("BODY: ") + e.body().value_or(QStringLiteral("null")));
    } catch (const std::exception& e) {
        diagnostico::escribir(prefijo, QStringLiteral("TIPO: ") + QString::fromLatin1(typeid(e).name()));
        diagnostico::escribir(prefijo, QStringLiteral("DETALLE: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        diagnostico::escribir(prefijo, QStringLiteral("TIPO: desconocido"));
    }
}

QCoro::Task<> suspenderSiExiste(QPointer<SyncManager> motor) {
    // With the engine gone the suspension resolves at once.
    if (!motor) co_return;
    auto espera = motor->suspenderYEsperar();
    co_await std::move(espera);
}

}  // namespace

// The working data of one pass, dropped at its end.
struct SyncManager::Pasada {
    QString usuario;
    FechaHora hora;
    QHash<QString, MetadatosPendiente> metadatos;
    QSet<QString> bloqueados;              // records that get no further send in this pass
    QSet<QString> bajasPendientes;         // write-offs still queued as a create or an update
    QSet<QString> ubicacionesConContactos;  // locations a contact of this pass waits for
    // Successful sends; conError counts stored failures, aplazadas counts deferred rows including
    // permanent conflicts, and aisladas counts rows owned by another user.
    int enviadas = 0;
    int conError = 0;
    int aplazadas = 0;
    int aisladas = 0;
};

SyncManager::SyncManager(AppDatabase& db, UsuarioDocumentoService& documentos, LimitesApi limites)
    : _db(db), _servicios(std::make_shared<ServiciosEnvio>(documentos, limites)) {
    const QPointer<SyncManager> yo(this);
    // The hooks capture a guarded pointer, so after destruction suspending returns at once and
    // resuming does nothing.
    SyncPendientesRepository::suspenderSincronizacion = [yo] { return suspenderSiExiste(yo); };
    SyncPendientesRepository::reanudarSincronizacion = [yo] {
        if (yo) yo->reanudar();
    };
}

SyncManager::~SyncManager() {
    SyncPendientesRepository::suspenderSincronizacion = {};
    SyncPendientesRepository::reanudarSincronizacion = {};
}

QCoro::Task<> SyncManager::suspenderYEsperar() { return SuspensionSincronizacion::suspenderYEsperar(); }

void SyncManager::reanudar() { SuspensionSincronizacion::reanudar(); }

QCoro::Task<> SyncManager::sincronizarPendientes(bool forzar) { return _pasada(QPointer<SyncManager>(this), forzar); }

void SyncManager::_publicarFin(const Pasada& pasada, bool finalizada) {
    EstadoSincronizacion e = _estado.valor();
    // For example, a finished pass with 5 sent, 0 failed and 1 deferred is not complete, so the
    // time of the last sync stays as it was.
    const bool completa = finalizada && pasada.conError == 0 && pasada.aplazadas == 0;
    e.sincronizando = false;
    e.sincronizadas += pasada.enviadas;
    if (completa) e.ultimaSincronizacion = FechaHora::ahora();
    e.ultimaPasadaCompleta = completa;
    e.ultimaPasadaFinalizada = finalizada;
    e.conErrorUltimaPasada = pasada.conError;
    e.aplazadasUltimaPasada = pasada.aplazadas;
    e.aisladasUltimaPasada = pasada.aisladas;
    _estado.publicar(std::move(e));
}

void SyncManager::_comprobarCierre() {
    if (!_otraPasadaSolicitada || suspendido()) return;
    // The flag is cleared before the new pass starts, so a request made during that pass is kept;
    // the pass is not awaited.
    _otraPasadaSolicitada = false;
    lanzarSinEsperar(sincronizarPendientes(), kPrefijo);
}

// A static coroutine: what crosses its awaits is the engine's guarded pointer and the services
// it shares; after each send it stops when the engine is gone.
QCoro::Task<> SyncManager::_pasada(QPointer<SyncManager> motor, bool forzar) {
    // A pass asked for while sync is suspended is dropped and not remembered.
    if (suspendido()) co_return;
    if (pasadaEnCurso()) {
        motor->_otraPasadaSolicitada = true;
        co_return;
    }
    // Held in an optional so it can be released before the end is published; _comprobarCierre then
    // sees no pass running and can start the next one.
    std::optional<GuardiaPasada> guardia;
    guardia.emplace();
    {
        EstadoSincronizacion e = motor->_estado.valor();
        e.sincronizando = true;
        motor->_estado.publicar(std::move(e));
    }

    Pasada pasada;
    // Without a session the pass ends as not finalized and the queue is kept untouched.
    if (!usuarioActivo()) {
        registrar(QStringLiteral("sin sesión activa; la cola se conserva sin enviar."));
        guardia.reset();
        motor->_publicarFin(pasada, false);
        motor->_comprobarCierre();
        co_return;
    }
    pasada.usuario = *usuarioActivo();

    // Copied to a local owner so the services stay alive through each send even if the engine
    // goes.
    const std::shared_ptr<ServiciosEnvio> servicios = motor->_servicios;
    // Built afresh at each use: the database is reached through the engine, never held across a
    // send.
    const auto cola = [&motor] { return SyncPendientesRepository(motor->_db); };
    try {
        // Attempted once per engine; the flag is set first, so a failed attempt is only logged and
        // not repeated.
        if (!motor->_rehabilitacionRealizada) {
            motor->_rehabilitacionRealizada = true;
            try {
                const std::int64_t n = cola().rehabilitarBloqueadasPorErroresCorregidos();
                if (n > 0) registrar(QString::number(n) + QStringLiteral(" operaciones bloqueadas por errores ya corregidos vuelven a la cola."));
            } catch (const std::exception& e) {
                registrar(QStringLiteral("no se pudo rehabilitar la cola: ") + QString::fromUtf8(e.what()));
            }
        }

        pasada.metadatos = cola().metadatos();
        pasada.hora = FechaHora::ahoraUtc();
        const std::vector<SyncPendiente> pendientes = cola().obtenerPendientes();
        // Write-offs are collected before any send, so a receipt is held back even when it comes
        // before its write-off in the queue.
        for (const SyncPendiente& p : pendientes) {
            if (esEscrituraDeBaja(p)) pasada.bajasPendientes.insert(p.registroId);
        }
        registrar(QString::number(pendientes.size()) + QStringLiteral(" operaciones pendientes."));

        for (const SyncPendiente& p : pendientes) {
            diagnostico::escribir(QStringLiteral("DIAG PENDIENTE: "), QStringLiteral("endpoint=") + p.endpoint + QStringLiteral(" id=") +
                                                                        p.registroId + QStringLiteral(" operacion=") + p.operacion);
            const QString clave = claveRegistro(p.endpoint, p.entidad, p.registroId);
            // Deferred and failed records keep their later operations back for the rest of the pass.
            const auto aplazar = [&] {
                pasada.bloqueados.insert(clave);
                ++pasada.aplazadas;
            };

            // Checked before the blocked set, so every conflicting row is counted as deferred and
            // blocks the later operations of its record.
            if (clasificacion::esConflictoPermanente(p.ultimoError)) {
                aplazar();
                registrar(QStringLiteral("conflicto permanente pendiente de resolución manual. ID=") + p.registroId);
                continue;
            }
            if (pasada.bloqueados.contains(clave)) continue;
            // A suspension or a change of user stops the loop; the remaining rows stay queued and
            // the pass still ends as finalized.
            if (suspendido() || usuarioActivo() != pasada.usuario) break;

            const MetadatosPendiente meta = pasada.metadatos.value(p.id);
            // A row with no owner, or another user's row, is isolated; it does not count as
            // deferred, so it does not keep the pass from being complete.
            if (!meta.usuarioId || *meta.usuarioId != pasada.usuario) {
                pasada.bloqueados.insert(clave);
                ++pasada.aisladas;
                continue;
            }
            // A forced pass ignores the retry wait.
            if (!forzar && clasificacion::esperandoReintento(p.ultimoError, p.intentos, meta.ultimoIntento, pasada.hora)) {
                aplazar();
                continue;
            }
            if (p.endpoint == kRecepcionBaja && pasada.bajasPendientes.contains(p.registroId)) {
                registrar(QStringLiteral("recepción aplazada; la baja ") + p.registroId + QStringLiteral(" aún no está sincronizada."));
                aplazar();
                continue;
            }
            if (p.endpoint == kEquiposEnServicio && p.operacion == u"CREAR") {
                std::optional<QString> solicitud;
                try {
                    solicitud = solicitudDelEquipo(p);
                } catch (const ErrorFormato&) {
                    // An unreadable payload is this row's failure, not the pass's.
                    pasada.bloqueados.insert(clave);
                    ++pasada.conError;
                    const QString mensaje = clasificacion::mensajeAlmacenado(std::current_exception(), p.endpoint);
                    cola().registrarError(p.id, mensaje, p);
                    registrar(QStringLiteral("operación pendiente. Entidad=") + p.entidad + QStringLiteral(", ID=") + p.registroId +
                              QStringLiteral(", ERROR=") + mensaje);
                    continue;
                }
                // An item with no request id cannot be ordered after its request, so it waits.
                if (solicitud->isEmpty()) {
                    diagnostico::escribir(QStringLiteral("SYNC: "), QStringLiteral("equipo ") + p.registroId +
                                                                      QStringLiteral(" sin ID de solicitud."));
                    aplazar();
                    continue;
                }
                // The item waits while its admission request is still queued.
                if (cola().tienePendienteDeRegistro(kSolicitudes, QStringLiteral("solicitud_ingreso"), *solicitud)) {
                    diagnostico::escribir(QStringLiteral("SYNC: "), QStringLiteral("equipo ") + p.registroId +
                                                                      QStringLiteral(" aplazado. Solicitud ") + *solicitud +
                                                                      QStringLiteral(" pendiente."));
                    aplazar();
                    continue;
                }
            }
            if (despacho::manejoDe(p.endpoint) == despacho::Manejo::ManejadorPendiente) {
                // Its module is not built yet: the row waits, untouched, for the handler.
                registrar(QStringLiteral("sin manejador de envío para ") + p.endpoint +
                          QStringLiteral("; el pendiente se conserva. ID=") + p.registroId);
                aplazar();
                continue;
            }

            std::exception_ptr fallo;
            {
                // The record is marked in flight only for the duration of its handler and the
                // bookkeeping that follows.
                GuardiaEnvio enVuelo(p);
                try {
                    auto envio = despacho::procesar(servicios, p);
                    co_await std::move(envio);
                } catch (...) {
                    fallo = std::current_exception();
                }
                // Returning here still runs both guards, so the record is unmarked and the pass is
                // ended.
                if (!motor) co_return;  // the engine is gone: nothing more is sent or recorded
                if (!fallo) {
                    try {
                        if (esEscrituraDeBaja(p)) pasada.bajasPendientes.remove(p.registroId);
                        // A location whose contacts were deferred in this pass requests one more
                        // pass, because those contacts stay blocked for the rest of this one.
                        if (p.endpoint == UbicacionService::kEndpoint && pasada.ubicacionesConContactos.remove(p.registroId)) {
                            motor->_otraPasadaSolicitada = true;
                            registrar(QStringLiteral("ubicación sincronizada. Se programará otra pasada para procesar los "
                                                     "contactos aplazados. Ubicación=") +
                                      p.registroId);
                        }
                        ++pasada.enviadas;
                        // A row that changed or vanished during the send is kept as it now is; the
                        // send still counts.
                        if (!cola().eliminarSiNoHaCambiado(p)) {
                            registrar(QStringLiteral("la operación cambió durante el envío o ya no existe. Se conserva el estado "
                                                     "actual de la cola. Entidad=") +
                                      p.entidad + QStringLiteral(", ID=") + p.registroId);
                        }
                        registrar(QStringLiteral("procesamiento finalizado. Entidad=") + p.entidad + QStringLiteral(", ID=") +
                                  p.registroId + QStringLiteral(", Operación=") + p.operacion);
                    } catch (...) {
                        fallo = std::current_exception();
                    }
                }
                if (fallo) {
                    const QString texto = clasificacion::textoDeFallo(fallo);
                    // A missing parent defers the row without storing an error; for a contact the
                    // awaited location is noted so that its upload triggers another pass.
                    if (clasificacion::esDependenciaPendiente(texto)) {
                        if (p.endpoint == ContactoService::kEndpoint) {
                            if (auto ubicacion = clasificacion::ubicacionEsperada(texto)) pasada.ubicacionesConContactos.insert(*ubicacion);
                        }
                        aplazar();
                        registrar(QStringLiteral("operación aplazada por dependencia remota. Entidad=") + p.entidad +
                                  QStringLiteral(", ID=") + p.registroId + QStringLiteral(", ERROR=") + texto);
                    } else {
                        // Any other failure blocks the record and stores the classified message
                        // for the row; vehicle failures are logged in detail first.
                        if (p.endpoint == kVehiculos) registrarDiagnosticoVehiculo(fallo);
                        pasada.bloqueados.insert(clave);
                        ++pasada.conError;
                        const QString mensaje = clasificacion::mensajeAlmacenado(fallo, p.endpoint);
                        cola().registrarError(p.id, mensaje, p);
                        registrar(QStringLiteral("operación pendiente. Entidad=") + p.entidad + QStringLiteral(", ID=") +
                                  p.registroId + QStringLiteral(", ERROR=") + mensaje);
                    }
                }
            }
        }
    } catch (...) {
        // A failure outside a send ends the pass; what was done so far is published.
        guardia.reset();
        // A failure outside a send publishes the pass as not finalized, gives a requested pass its
        // chance to start, and rethrows.
        motor->_publicarFin(pasada, false);
        motor->_comprobarCierre();
        throw;
    }
    guardia.reset();
    motor->_publicarFin(pasada, true);
    motor->_comprobarCierre();
}

}  // namespace korvan
