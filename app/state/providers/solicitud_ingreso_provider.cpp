#include "providers/solicitud_ingreso_provider.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/secretos.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace korvan {

namespace {

const QString kEtiquetaSolicitudes = QStringLiteral("SOLICITUD INGRESO PROVIDER: ");
const QString kSinCopiaGuardada = QStringLiteral("No fue posible recuperar la solicitud guardada localmente.");

// The stored row could not be read back: the insert and the queue row are undone.
class SinCopiaGuardada : public ErrorEstado {
public:
    SinCopiaGuardada() : ErrorEstado(kSinCopiaGuardada) {}
};

QString textoDelFallo(std::exception_ptr error) { return secretos::enmascarar(diagnostico::textoDeExcepcion(error)); }

// The data a request's form gives (besides its type and count), with the name a message gives
// each; the ids of the company, site and contact are named without their value.
struct CampoCabecera {
    std::optional<QString> SolicitudIngresoModel::* miembro;
    const char* nombre;
    bool conValor;
};
constexpr std::array<CampoCabecera, 13> kCamposCabecera{{
    {&SolicitudIngresoModel::empresaId, "empresa", false},
    {&SolicitudIngresoModel::ubicacionId, "sede", false},
    {&SolicitudIngresoModel::contactoId, "contacto", false},
    {&SolicitudIngresoModel::nit, "NIT", true},
    {&SolicitudIngresoModel::centroCostos, "centro de costos", true},
    {&SolicitudIngresoModel::correoFacturacion, "correo de facturación", true},
    {&SolicitudIngresoModel::observacionesFacturacion, "observaciones de facturación", true},
    {&SolicitudIngresoModel::aNombreDe, "a nombre de", true},
    {&SolicitudIngresoModel::direccionInforme, "dirección del informe", true},
    {&SolicitudIngresoModel::telefonoInforme, "teléfono del informe", true},
    {&SolicitudIngresoModel::ciudadInforme, "ciudad del informe", true},
    {&SolicitudIngresoModel::correoInforme, "correo del informe", true},
    {&SolicitudIngresoModel::observaciones, "observaciones", true},
}};

// What the form changes in the stored request: the fields of its data that differ (an absent
// text and an empty one are the same), and whether the type and the count differ.
struct CambiosCabecera {
    std::vector<const CampoCabecera*> campos;
    bool tipo = false;
    bool cantidad = false;
    bool vacio() const { return campos.empty() && !tipo && !cantidad; }
};

CambiosCabecera cambiosDeCabecera(const SolicitudIngresoModel& guardada, const SolicitudIngresoModel& solicitud) {
    CambiosCabecera cambios;
    for (const CampoCabecera& c : kCamposCabecera) {
        if ((guardada.*c.miembro).value_or(QString()) != (solicitud.*c.miembro).value_or(QString())) cambios.campos.push_back(&c);
    }
    cambios.tipo = guardada.tipoSolicitud != solicitud.tipoSolicitud;
    cambios.cantidad = guardada.cantidadEquipos != solicitud.cantidadEquipos;
    return cambios;
}

// The server has the request as it was stored: what the form changed cannot reach it. The
// message names each kept field, and always the count with how many of its items are stored,
// since those decide what a save of the same request can still add.
class CabeceraYaEnviada : public Fallo {
public:
    CabeceraYaEnviada(const SolicitudIngresoModel& guardada, const CambiosCabecera& cambios, std::int64_t equiposGuardados)
        : Fallo(texto(guardada, cambios, equiposGuardados)) {}

private:
    static QString texto(const SolicitudIngresoModel& guardada, const CambiosCabecera& cambios, std::int64_t equiposGuardados) {
        QStringList conservados;
        for (const CampoCabecera* c : cambios.campos) {
            QString dato = QString::fromUtf8(c->nombre);
            if (c->conValor) {
                const QString valor = (guardada.*c->miembro).value_or(QString());
                dato += QStringLiteral(": ") + (valor.isEmpty() ? QStringLiteral("sin dato") : valor);
            }
            conservados << dato;
        }
        if (cambios.tipo) conservados << QStringLiteral("tipo de solicitud: ") + guardada.tipoSolicitud;
        conservados << SolicitudIngresoProvider::textoCantidadGuardada(guardada.cantidadEquipos, equiposGuardados);
        return QStringLiteral("La solicitud %1 ya fue enviada al servidor y no admite cambios; conserva sus datos guardados: %2.")
            .arg(guardada.consecutivo, conservados.join(QStringLiteral("; ")));
    }
};

}  // namespace

SolicitudIngresoProvider::SolicitudIngresoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

std::optional<SolicitudIngresoModel> SolicitudIngresoProvider::obtenerPorId(const QString& id) const {
    const auto it = std::find_if(_solicitudes.begin(), _solicitudes.end(), [&](const SolicitudIngresoModel& s) { return s.id == id; });
    if (it == _solicitudes.end()) return std::nullopt;
    return *it;
}

QString SolicitudIngresoProvider::textoCantidadGuardada(std::int64_t cantidad, std::int64_t equiposGuardados) {
    return QStringLiteral("cantidad de equipos: %1 (%2 %3)")
        .arg(cantidad)
        .arg(equiposGuardados)
        .arg(equiposGuardados == 1 ? QStringLiteral("guardado") : QStringLiteral("guardados"));
}

std::int64_t SolicitudIngresoProvider::_equiposGuardados(const QString& id) {
    return _db.consultar(QStringLiteral("SELECT count(*) AS n FROM equipos_en_servicio WHERE solicitud_id = ?"), {id})
        .front()
        .entero(u"n")
        .value_or(0);
}

std::optional<QString> SolicitudIngresoProvider::rechazoAlAgregar(const SolicitudIngresoModel& solicitud) {
    if (solicitud.id.trimmed().isEmpty()) return QStringLiteral("No se puede guardar una solicitud sin identificador.");
    const std::optional<SolicitudIngresoModel> guardada = _repositorio.obtenerPorId(solicitud.id);
    if (!guardada || SyncPendientesRepository(_db).tienePendienteDeRegistro(modulos::solicitudesIngresos, solicitud.id)) {
        return std::nullopt;
    }
    const CambiosCabecera cambios = cambiosDeCabecera(*guardada, solicitud);
    if (cambios.vacio()) return std::nullopt;
    return secretos::enmascarar(CabeceraYaEnviada(*guardada, cambios, _equiposGuardados(solicitud.id)).mensaje());
}

void SolicitudIngresoProvider::_fallo(const QString& texto, const QString& contexto) {
    _error = texto;
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaSolicitudes, contexto + texto, {},
                          diagnostico::Nivel::aviso);
}

QCoro::Task<> SolicitudIngresoProvider::_comoCarga(QCoro::Task<> (SolicitudIngresoProvider::*paso)(), QString contexto) {
    const Dueno<SolicitudIngresoProvider> yo(this);
    ++_cargasEnCurso;
    _error.reset();
    Q_EMIT cambiado();
    std::exception_ptr fallo;
    try {
        auto trabajo = (this->*paso)();
        co_await yo(std::move(trabajo));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        fallo = std::current_exception();
    }
    --yo->_cargasEnCurso;
    if (fallo) yo->_fallo(textoDelFallo(fallo), contexto);
    Q_EMIT yo->cambiado();
}

QCoro::Task<> SolicitudIngresoProvider::cargarSolicitudes() {
    return _comoCarga(&SolicitudIngresoProvider::_releer, QStringLiteral("error cargando las solicitudes: "));
}

QCoro::Task<> SolicitudIngresoProvider::cargarSolicitudesDesdeApi() {
    return _comoCarga(&SolicitudIngresoProvider::_descargar, QStringLiteral("error descargando las solicitudes: "));
}

// Slices are read by rowid up to the end in one turn after the last pause, so a request added
// meanwhile (a higher rowid) is always among what is read; nothing needs to be applied again.
QCoro::Task<> SolicitudIngresoProvider::_releer() {
    const Dueno<SolicitudIngresoProvider> yo(this);
    auto lectura = SolicitudIngresoRepository::obtenerTodasPorTramos(this, &_db);
    std::vector<SolicitudIngresoModel> todas = co_await yo(std::move(lectura));
    // The list it replaces is released off the GUI thread.
    soltarEnSegundoPlano(std::exchange(yo->_solicitudes, std::move(todas)));
}

QCoro::Task<> SolicitudIngresoProvider::_descargar() {
    const Dueno<SolicitudIngresoProvider> yo(this);
    auto descarga = _servicio.obtenerSolicitudesDesdeApi();
    auto recibidas = std::make_shared<const std::vector<SolicitudIngresoModel>>(co_await yo(std::move(descarga)));
    auto escribirUna = [yo, recibidas](std::size_t i, const QSet<QString>& conPendientes) {
        const SolicitudIngresoModel& s = (*recibidas)[i];
        // Stored under an empty id it would claim every walk-in item (whose request id is empty).
        if (s.id.trimmed().isEmpty()) {
            diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaSolicitudes,
                                  QStringLiteral("solicitud ignorada porque no tiene ID."),
                                  {{QStringLiteral("CONSECUTIVO"), s.consecutivo}});
            return;
        }
        if (conPendientes.contains(s.id)) return;
        yo->_repositorio.guardarOActualizarDesdeApi(s);
    };
    auto escritura = escribirPorLotes(this, &_db, recibidas->size(),
                                      lotesProtegidos(&_db, modulos::solicitudesIngresos, std::move(escribirUna)));
    co_await yo(std::move(escritura));
    auto lectura = yo->_releer();
    co_await yo(std::move(lectura));
    // The writing is over and holds no copy of the list any more.
    soltarEnSegundoPlano(std::move(recibidas));
}

void SolicitudIngresoProvider::_ponerEnLista(const SolicitudIngresoModel& solicitud) {
    // Added again, it leaves its place for the end of the list.
    std::erase_if(_solicitudes, [&](const SolicitudIngresoModel& s) { return s.id == solicitud.id; });
    _solicitudes.push_back(solicitud);
}

bool SolicitudIngresoProvider::agregarSolicitudEnApi(const SolicitudIngresoModel& solicitud) {
    _error.reset();
    const QString contexto = QStringLiteral("no se pudo guardar la solicitud ") + solicitud.id + QStringLiteral(": ");
    if (solicitud.id.trimmed().isEmpty()) {
        _fallo(QStringLiteral("No se puede guardar una solicitud sin identificador."), contexto);
        Q_EMIT cambiado();
        return false;
    }
    try {
        _db.transaccion([&] {
            std::optional<SolicitudIngresoModel> guardada = _repositorio.obtenerPorId(solicitud.id);
            const ModuloApi& m = modulos::solicitudesIngresos;
            SyncPendientesRepository cola(_db);
            // Once its creation has left the queue the server has it: queueing it again would
            // create it there twice.
            const bool encolar = !guardada || cola.tienePendienteDeRegistro(m, solicitud.id);
            if (!guardada) {
                _repositorio.insertar(solicitud);
                guardada = _repositorio.obtenerPorId(solicitud.id);
                if (!guardada) throw SinCopiaGuardada();
            } else if (const CambiosCabecera cambios = cambiosDeCabecera(*guardada, solicitud); !cambios.vacio()) {
                // Saved again with other data: while its creation waits in the queue the stored
                // copy takes them (the creation below carries them); the server's copy cannot.
                if (!encolar) throw CabeceraYaEnviada(*guardada, cambios, _equiposGuardados(solicitud.id));
                for (const CampoCabecera* c : cambios.campos) (*guardada).*c->miembro = solicitud.*c->miembro;
                guardada->tipoSolicitud = solicitud.tipoSolicitud;
                guardada->cantidadEquipos = solicitud.cantidadEquipos;
                guardada->fechaActualizacion = solicitud.fechaActualizacion;
                _repositorio.guardarOActualizarDesdeApi(*guardada);
                guardada = _repositorio.obtenerPorId(solicitud.id);
                if (!guardada) throw SinCopiaGuardada();
            }
            if (encolar) {
                cola.agregar({.endpoint = m.endpoint,
                              .entidad = m.entidad,
                              .operacion = TipoOperacion::crear,
                              .id = QStringLiteral("sol-crear-") + guardada->id,
                              .payload = guardada->aMapaApi(),
                              .registroId = guardada->id});
            }
            _db.trasTransaccion([yo = QPointer<SolicitudIngresoProvider>(this), copia = *guardada](bool confirmada) {
                if (!yo || !confirmada) return;
                yo->_ponerEnLista(copia);
                Q_EMIT yo->cambiado();
            });
        });
    } catch (const SinCopiaGuardada&) {
        _fallo(kSinCopiaGuardada, contexto);
        Q_EMIT cambiado();
        return false;
    } catch (const CabeceraYaEnviada& e) {
        _fallo(secretos::enmascarar(e.mensaje()), contexto);
        Q_EMIT cambiado();
        return false;
    } catch (...) {
        _fallo(textoDelFallo(std::current_exception()), contexto);
        Q_EMIT cambiado();
        return false;
    }
    return true;
}

}  // namespace korvan
