#include "sync/sync_manager.h"

#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "sync/clasificacion_fallos.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/despacho.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QSet>

#include <typeinfo>

namespace korvan {

namespace {

const QString kPrefijoMotor = QStringLiteral("SYNC MANAGER: ");
const QString kBajas = QStringLiteral("repuestos_dados_de_baja.php");
const QString kRecepcionBaja = QStringLiteral("recibir_repuesto_dado_de_baja.php");
const QString kEquiposEnServicio = QStringLiteral("equipos_en_servicio.php");
const QString kSolicitudes = QStringLiteral("solicitudes_ingresos.php");
const QString kVehiculos = QStringLiteral("vehiculos.php");

void registrar(const QString& texto) { diagnostico::escribir(kPrefijoMotor, texto); }

bool esEscrituraDeBaja(const SyncPendiente& p) {
    const auto operacion = operacionDesdeTexto(p.operacion);
    return p.endpoint == kBajas && (operacion == TipoOperacion::crear || operacion == TipoOperacion::actualizar);
}

// The request id a new admission item waits for: "solicitudId", "servicioTecnicoId" or
// "solicitud_id", trimmed. ErrorFormato when the payload cannot be read.
QString solicitudDelEquipo(const SyncPendiente& p) {
    const Json datos = despacho::payload(p);
    for (const std::string_view clave : {"solicitudId", "servicioTecnicoId", "solicitud_id"}) {
        if (json::miembro(datos, clave)) return json::textoFormaDe(datos, clave).value_or(QString()).trimmed();
    }
    return {};
}

void registrarDiagnosticoVehiculo(std::exception_ptr error) {
    const QString prefijo = QStringLiteral("VEHICULO ERROR ");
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

QCoro::Task<Suspension> suspenderSiExiste(QPointer<SyncManager> motor) {
    if (!motor) co_return Suspension();
    auto espera = motor->suspenderYEsperar();
    co_return co_await std::move(espera);
}

}  // namespace

// The working data of one pass, dropped at its end.
struct SyncManager::DatosPasada {
    // A record that waits keeps its later operations back for the rest of the pass.
    void aplazar(const QString& clave) {
        bloqueados.insert(clave);
        ++aplazadas;
    }

    QString usuario;
    FechaHora hora;
    QHash<QString, MetadatosPendiente> metadatos;
    QSet<QString> bloqueados;               // records that get no further send in this pass
    QSet<QString> bajasPendientes;          // write-offs still queued as a create or an update
    QSet<QString> ubicacionesConContactos;  // locations a contact of this pass waits for
    int enviadas = 0;
    int conError = 0;
    int aplazadas = 0;
    int aisladas = 0;
};

SyncManager::SyncManager(AppDatabase& db, ContextoSincronizacion& contexto, UsuarioDocumentoService& documentos,
                         LimitesApi limites)
    : _db(db), _contexto(&contexto), _servicios(std::make_shared<ServiciosEnvio>(db, documentos, limites)) {
    if (&ContextoSincronizacion::de(db) != &contexto) {
        throw ErrorArgumento(QStringLiteral("El contexto de sincronización no es el de esta base de datos."));
    }
    contexto.suspenderSincronizacion = [yo = QPointer(this)] { return suspenderSiExiste(yo); };
}

SyncManager::~SyncManager() {
    if (_contexto) _contexto->suspenderSincronizacion = {};
}

QCoro::Task<Suspension> SyncManager::suspenderYEsperar() { return _contexto->suspension().suspenderYEsperar(); }

QCoro::Task<> SyncManager::sincronizarPendientes(bool forzar) { return _pasada(QPointer(this), forzar); }

ContextoSincronizacion& SyncManager::_contextoVivo() const {
    if (!_contexto) throw ErrorEstado(QStringLiteral("El contexto de sincronización ya no existe."));
    return *_contexto;
}

void SyncManager::_registrarFallo(DatosPasada& pasada, const SyncPendiente& p, std::exception_ptr fallo) {
    pasada.bloqueados.insert(claveRegistro(p.endpoint, p.entidad, p.registroId));
    ++pasada.conError;
    const QString mensaje = clasificacion::mensajeAlmacenado(fallo, p.endpoint);
    SyncPendientesRepository(_db).registrarError(p.id, mensaje, p);
    registrar(QStringLiteral("operación pendiente. Entidad=") + p.entidad + QStringLiteral(", ID=") + p.registroId +
              QStringLiteral(", ERROR=") + mensaje);
}

void SyncManager::_publicarFin(const DatosPasada& pasada, bool finalizada) {
    EstadoSincronizacion e = _estado.valor();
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

void SyncManager::_cerrarPasada(const DatosPasada& pasada, bool finalizada, Pasada& guardia) {
    guardia.cerrar();
    _publicarFin(pasada, finalizada);
    // Requests made during the pass give exactly one more pass; while suspended the request
    // stays recorded for the first pass after the suspension.
    if (!_otraPasadaSolicitada || _contexto->suspension().estaSuspendida()) return;
    _otraPasadaSolicitada = false;
    lanzarSinEsperar(this, [](Dueno<SyncManager> yo) -> QCoro::Task<> {
        auto pasada = yo->sincronizarPendientes();
        co_await std::move(pasada);
    }, kPrefijoMotor);
}

// What crosses the awaits of a pass is the engine's owner handle and the services the sends
// share; after each send the pass stops (TareaAbandonada) when the engine is gone.
QCoro::Task<> SyncManager::_pasada(QPointer<SyncManager> motor, bool forzar) {
    // The database and its context are reached through the engine, which is checked after every
    // send; nothing of theirs is held across an await.
    const Dueno<SyncManager> yo(motor.data());

    if (yo->_contextoVivo().suspension().estaSuspendida()) {
        yo->_contextoVivo().suspension().anotarRetenida();
        co_return;
    }
    if (yo->_contextoVivo().suspension().pasadaEnCurso()) {
        yo->_otraPasadaSolicitada = true;
        co_return;
    }
    Pasada guardia = yo->_contextoVivo().suspension().iniciarPasada();
    {
        EstadoSincronizacion e = yo->_estado.valor();
        e.sincronizando = true;
        yo->_estado.publicar(std::move(e));
    }

    DatosPasada pasada;
    if (!yo->_contextoVivo().usuarioActivo()) {
        registrar(QStringLiteral("sin sesión activa; la cola se conserva sin enviar."));
        yo->_cerrarPasada(pasada, false, guardia);
        co_return;
    }
    pasada.usuario = *yo->_contextoVivo().usuarioActivo();
    const std::shared_ptr<ServiciosEnvio> servicios = yo->_servicios;
    try {
        if (!yo->_rehabilitacionRealizada) {
            yo->_rehabilitacionRealizada = true;
            try {
                const std::int64_t n = SyncPendientesRepository(yo->_db).rehabilitarBloqueadasPorErroresCorregidos();
                if (n > 0) {
                    registrar(QString::number(n) + QStringLiteral(" operaciones bloqueadas por errores ya corregidos vuelven a la cola."));
                }
            } catch (const std::exception& e) {
                registrar(QStringLiteral("no se pudo rehabilitar la cola: ") + QString::fromUtf8(e.what()));
            }
        }

        pasada.metadatos = SyncPendientesRepository(yo->_db).metadatos();
        pasada.hora = FechaHora::ahoraUtc();
        const std::vector<SyncPendiente> pendientes = SyncPendientesRepository(yo->_db).obtenerPendientes();
        for (const SyncPendiente& p : pendientes) {
            if (esEscrituraDeBaja(p)) pasada.bajasPendientes.insert(p.registroId);
        }
        registrar(QString::number(pendientes.size()) + QStringLiteral(" operaciones pendientes."));

        for (const SyncPendiente& p : pendientes) {
            diagnostico::escribir(QStringLiteral("DIAG PENDIENTE: "), QStringLiteral("endpoint=") + p.endpoint + QStringLiteral(" id=") +
                                                                        p.registroId + QStringLiteral(" operacion=") + p.operacion);
            const QString clave = claveRegistro(p.endpoint, p.entidad, p.registroId);

            if (clasificacion::esConflictoPermanente(p.ultimoError)) {
                pasada.aplazar(clave);
                registrar(QStringLiteral("conflicto permanente pendiente de resolución manual. ID=") + p.registroId);
                continue;
            }
            if (pasada.bloqueados.contains(clave)) continue;
            ContextoSincronizacion& ahora = yo->_contextoVivo();
            if (ahora.suspension().estaSuspendida()) {
                ahora.suspension().anotarRetenida();
                break;
            }
            if (ahora.usuarioActivo() != pasada.usuario) break;

            const MetadatosPendiente meta = pasada.metadatos.value(p.id);
            if (meta.usuarioId != pasada.usuario) {
                pasada.bloqueados.insert(clave);
                ++pasada.aisladas;
                continue;
            }
            if (!forzar && clasificacion::esperandoReintento(p.ultimoError, p.intentos, meta.ultimoIntento, pasada.hora)) {
                pasada.aplazar(clave);
                continue;
            }
            if (p.endpoint == kRecepcionBaja && pasada.bajasPendientes.contains(p.registroId)) {
                registrar(QStringLiteral("recepción aplazada; la baja ") + p.registroId + QStringLiteral(" aún no está sincronizada."));
                pasada.aplazar(clave);
                continue;
            }
            if (p.endpoint == kEquiposEnServicio && operacionDesdeTexto(p.operacion) == TipoOperacion::crear) {
                QString solicitud;
                try {
                    solicitud = solicitudDelEquipo(p);
                } catch (const ErrorFormato&) {
                    // An unreadable payload is this row's failure, not the pass's.
                    yo->_registrarFallo(pasada, p, std::current_exception());
                    continue;
                }
                if (solicitud.isEmpty()) {
                    diagnostico::escribir(QStringLiteral("SYNC: "), QStringLiteral("equipo ") + p.registroId +
                                                                      QStringLiteral(" sin ID de solicitud."));
                    pasada.aplazar(clave);
                    continue;
                }
                SyncPendientesRepository cola(yo->_db);
                if (cola.tienePendienteDeRegistro(kSolicitudes, QStringLiteral("solicitud_ingreso"), solicitud)) {
                    diagnostico::escribir(QStringLiteral("SYNC: "), QStringLiteral("equipo ") + p.registroId +
                                                                      QStringLiteral(" aplazado. Solicitud ") + solicitud +
                                                                      QStringLiteral(" pendiente."));
                    pasada.aplazar(clave);
                    continue;
                }
            }
            if (despacho::manejoDe(p.endpoint) == despacho::Manejo::ManejadorPendiente) {
                // Its module is not built yet: the row waits, untouched, for its handler.
                registrar(QStringLiteral("sin manejador de envío para ") + p.endpoint +
                          QStringLiteral("; el pendiente se conserva. ID=") + p.registroId);
                pasada.aplazar(clave);
                continue;
            }

            EnvioEnCurso enVuelo = yo->_contextoVivo().operacionesEnCurso().marcar(p.endpoint, p.entidad, p.registroId);
            std::exception_ptr fallo;
            try {
                auto envio = despacho::procesar(servicios, p);
                co_await yo(std::move(envio));
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                fallo = std::current_exception();
            }
            if (!fallo) {
                try {
                    if (esEscrituraDeBaja(p)) pasada.bajasPendientes.remove(p.registroId);
                    if (p.endpoint == UbicacionService::kEndpoint && pasada.ubicacionesConContactos.remove(p.registroId)) {
                        yo->_otraPasadaSolicitada = true;
                        registrar(QStringLiteral("ubicación sincronizada. Se programará otra pasada para procesar los contactos "
                                                 "aplazados. Ubicación=") +
                                  p.registroId);
                    }
                    const bool borrada = SyncPendientesRepository(yo->_db).eliminarSiNoHaCambiado(p);
                    ++pasada.enviadas;
                    if (!borrada) {
                        registrar(QStringLiteral("la operación cambió durante el envío o ya no existe. Se conserva el estado actual "
                                                 "de la cola. Entidad=") +
                                  p.entidad + QStringLiteral(", ID=") + p.registroId);
                    }
                    registrar(QStringLiteral("procesamiento finalizado. Entidad=") + p.entidad + QStringLiteral(", ID=") +
                              p.registroId + QStringLiteral(", Operación=") + p.operacion);
                } catch (...) {
                    // A row that could not be deleted is sent again later, like a failed send.
                    fallo = std::current_exception();
                }
            }
            if (!fallo) continue;
            const QString texto = clasificacion::textoDeFallo(fallo);
            if (clasificacion::esDependenciaPendiente(texto)) {
                if (p.endpoint == ContactoService::kEndpoint) {
                    if (auto ubicacion = clasificacion::ubicacionEsperada(texto)) pasada.ubicacionesConContactos.insert(*ubicacion);
                }
                pasada.aplazar(clave);
                registrar(QStringLiteral("operación aplazada por dependencia remota. Entidad=") + p.entidad +
                          QStringLiteral(", ID=") + p.registroId + QStringLiteral(", ERROR=") + texto);
                continue;
            }
            if (p.endpoint == kVehiculos) registrarDiagnosticoVehiculo(fallo);
            yo->_registrarFallo(pasada, p, fallo);
        }
    } catch (const TareaAbandonada&) {
        throw;  // the engine is gone: nothing is published
    } catch (...) {
        // A failure outside a send ends the pass; what was done so far is published.
        yo->_cerrarPasada(pasada, false, guardia);
        throw;
    }
    yo->_cerrarPasada(pasada, true, guardia);
}

}  // namespace korvan
