#include "sync/sync_manager.h"

#include "repositories/sync_pendientes_repository.h"
#include "sync/clasificacion_fallos.h"
#include "cola/contexto_sincronizacion.h"
#include "sync/despacho.h"
#include "sync/modulos_sincronizacion.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace korvan {

namespace {

const QString kPrefijoMotor = QStringLiteral("SYNC MANAGER: ");

void registrar(const QString& texto) { diagnostico::escribir(diagnostico::categoria::sync(), kPrefijoMotor, texto); }

bool contiene(const std::vector<TipoOperacion>& operaciones, const QString& operacion) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(operacion);
    return op && std::find(operaciones.begin(), operaciones.end(), *op) != operaciones.end();
}

// The record a row waits for under `espera`: its own, or the first present payload member named
// by the rule, as text and trimmed; none when the payload names none (or an empty one).
// ErrorFormato when the payload cannot be read.
std::optional<QString> registroEsperado(const EsperaEnCola& espera, const SyncPendiente& p) {
    if (espera.clavesDelRegistro.empty()) return p.registroId;
    const Json datos = despacho::payload(p);
    for (const std::string_view clave : espera.clavesDelRegistro) {
        if (!json::miembro(datos, clave)) continue;
        QString registro = json::textoFormaDe(datos, clave).value_or(QString()).trimmed();
        if (registro.isEmpty()) return std::nullopt;
        return registro;
    }
    return std::nullopt;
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

    // Builds, from the queue as read at the start, what the rules read from the pass's list wait for.
    void leerEsperas(const std::vector<SyncPendiente>& pendientes);
    // Whether the row waits under one of its module's rules (the rule logs it). ErrorFormato when
    // the record it waits for cannot be read from its payload.
    bool esperaPorOrden(const ModuloSincronizacion& modulo, const SyncPendiente& p, AppDatabase& db) const;
    // After a sent row: what the rules and the deferred children wait for. True when a child
    // deferred in this pass waits for this record: one more pass must follow.
    bool alEnviar(const SyncPendiente& p);

    QString usuario;
    FechaHora hora;
    QHash<QString, MetadatosPendiente> metadatos;
    QSet<QString> bloqueados;  // records that get no further send in this pass
    // Per module (endpoint) with rows held back by a missing parent: the parents' record ids.
    QHash<QString, QSet<QString>> padresEsperados;
    int enviadas = 0;
    int conError = 0;
    int aplazadas = 0;
    int aisladas = 0;

private:
    // A rule read from the pass's list, with the records it still waits for.
    struct EsperaDeLaPasada {
        QString endpoint;  // of the module whose rows wait
        std::size_t regla;  // its place among that module's rules
        QString endpointEsperado;
        std::vector<TipoOperacion> operaciones;
        QSet<QString> registros;
    };
    std::vector<EsperaDeLaPasada> _esperas;
};

void SyncManager::DatosPasada::leerEsperas(const std::vector<SyncPendiente>& pendientes) {
    for (const ModuloSincronizacion& modulo : modulosSincronizacion()) {
        for (std::size_t i = 0; i < modulo.esperas.size(); ++i) {
            const EsperaEnCola& espera = modulo.esperas[i];
            if (espera.lectura != EsperaEnCola::Lectura::listaDeLaPasada) continue;
            EsperaDeLaPasada leida{modulo.modulo->endpoint, i, espera.esperado->endpoint, espera.operacionesEsperadas, {}};
            for (const SyncPendiente& p : pendientes) {
                if (p.endpoint == leida.endpointEsperado && contiene(leida.operaciones, p.operacion)) {
                    leida.registros.insert(p.registroId);
                }
            }
            _esperas.push_back(std::move(leida));
        }
    }
}

bool SyncManager::DatosPasada::esperaPorOrden(const ModuloSincronizacion& modulo, const SyncPendiente& p,
                                              AppDatabase& db) const {
    for (std::size_t i = 0; i < modulo.esperas.size(); ++i) {
        const EsperaEnCola& espera = modulo.esperas[i];
        if (!espera.operacionesQueEsperan.empty() && !contiene(espera.operacionesQueEsperan, p.operacion)) continue;
        const std::optional<QString> registro = registroEsperado(espera, p);
        if (!registro) {
            if (!espera.sinRegistroEspera) continue;
            if (espera.sinRegistro) espera.sinRegistro(p);
            return true;
        }
        bool enCola = false;
        if (espera.lectura == EsperaEnCola::Lectura::colaActual) {
            enCola = SyncPendientesRepository(db).tienePendienteDeRegistro(*espera.esperado, *registro);
        } else {
            const auto leida = std::find_if(_esperas.begin(), _esperas.end(), [&](const EsperaDeLaPasada& e) {
                return e.regla == i && e.endpoint == p.endpoint;
            });
            enCola = leida != _esperas.end() && leida->registros.contains(*registro);
        }
        if (enCola) {
            if (espera.alEsperar) espera.alEsperar(p, *registro);
            return true;
        }
    }
    return false;
}

bool SyncManager::DatosPasada::alEnviar(const SyncPendiente& p) {
    for (EsperaDeLaPasada& espera : _esperas) {
        if (espera.endpointEsperado == p.endpoint && contiene(espera.operaciones, p.operacion)) {
            espera.registros.remove(p.registroId);
        }
    }
    bool otraPasada = false;
    for (auto it = padresEsperados.begin(); it != padresEsperados.end(); ++it) {
        const ModuloSincronizacion* hijo = moduloDeEndpoint(it.key());
        const OtraPasadaTrasPadre& regla = *hijo->otraPasadaTrasPadre;
        if (regla.padre->endpoint != p.endpoint || !it.value().remove(p.registroId)) continue;
        otraPasada = true;
        registrar(regla.aviso + p.registroId);
    }
    return otraPasada;
}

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

QCoro::Task<> SyncManager::sincronizarLoEncolado() {
    const QPointer<SyncManager> motor(this);
    // A pass that starts after this point reads the queue as it is now; one that is running may
    // not have, nor one that starts before this coroutine resumes, so it looks again.
    while (motor && motor->_contexto && motor->_contexto->suspension().pasadaEnCurso()) {
        auto fin = motor->_contexto->suspension().esperarPasada();
        co_await std::move(fin);
    }
    if (!motor) co_return;
    auto pasada = motor->sincronizarPendientes();
    co_await std::move(pasada);
}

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
        pasada.leerEsperas(pendientes);
        registrar(QString::number(pendientes.size()) + QStringLiteral(" operaciones pendientes."));

        for (const SyncPendiente& p : pendientes) {
            diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("DIAG PENDIENTE: "), QStringLiteral("endpoint=") + p.endpoint + QStringLiteral(" id=") +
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
            if (const ModuloSincronizacion* modulo = moduloDeEndpoint(p.endpoint)) {
                bool espera = false;
                try {
                    espera = pasada.esperaPorOrden(*modulo, p, yo->_db);
                } catch (const ErrorFormato&) {
                    // An unreadable payload is this row's failure, not the pass's.
                    yo->_registrarFallo(pasada, p, std::current_exception());
                    continue;
                }
                if (espera) {
                    pasada.aplazar(clave);
                    continue;
                }
                if (!modulo->manejador) {
                    // Its module is not built yet: the row waits, untouched, for its handler.
                    registrar(QStringLiteral("sin manejador de envío para ") + p.endpoint +
                              QStringLiteral("; el pendiente se conserva. ID=") + p.registroId);
                    pasada.aplazar(clave);
                    continue;
                }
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
                    if (pasada.alEnviar(p)) yo->_otraPasadaSolicitada = true;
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
            const ModuloSincronizacion* modulo = moduloDeEndpoint(p.endpoint);
            if (clasificacion::esDependenciaPendiente(texto)) {
                if (modulo && modulo->otraPasadaTrasPadre) {
                    if (auto padre = clasificacion::padreEsperado(texto, modulo->otraPasadaTrasPadre->nombre)) {
                        pasada.padresEsperados[p.endpoint].insert(*padre);
                    }
                }
                pasada.aplazar(clave);
                registrar(QStringLiteral("operación aplazada por dependencia remota. Entidad=") + p.entidad +
                          QStringLiteral(", ID=") + p.registroId + QStringLiteral(", ERROR=") + texto);
                continue;
            }
            if (modulo && modulo->diagnosticoDeFallo) modulo->diagnosticoDeFallo(fallo);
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
