/*
 * Manages the company's own instrument inventory. It holds a shared, immutable list read from the
 * local table, runs a download that merges the server's records in batches, and offers
 * permission-checked add, update and delete that store the row and its queued operation in one
 * transaction. Each write goes through `_escribir`, which schedules a reload of the list after the
 * outermost transaction commits, or after a rollback. Permission checks read the current user from
 * UserProvider. The counts of the last download are kept in `_ultimaDescarga`.
 */
#include "providers/inventario_equipo_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "providers/user_provider.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "services/inventario_equipo_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QScopeGuard>

namespace korvan {

namespace {

const QString kEtiquetaEquiposPropios = QStringLiteral("INVENTARIO EQUIPOS: ");

// Logs to the inventory category, at information level unless told otherwise.
void registrarEquiposPropios(const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::inventario(), kEtiquetaEquiposPropios, texto, {}, nivel);
}

}  // namespace

InventarioEquipoProvider::InventarioEquipoProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre)
    : QObject(padre), _db(db), _usuarios(usuarios), _repositorio(db) {}

void InventarioEquipoProvider::cargarEquipos() {
    // The new list is swapped in whole, and the previous one is handed to soltarEnSegundoPlano.
    auto leidos = std::make_shared<const Lista>(_repositorio.obtenerTodos());
    soltarEnSegundoPlano(std::exchange(_equipos, std::move(leidos)));
    registrarEquiposPropios(QStringLiteral("equipos cargados = ") + QString::number(_equipos->size()));
    Q_EMIT cambiado();
}

QCoro::Task<> InventarioEquipoProvider::sincronizarDesdeApi() {
    const Dueno<InventarioEquipoProvider> yo(this);
    // These counts are shared with the batch callback. They are copied into `_ultimaDescarga` only
    // after the write and the reload succeed, so an error keeps the previous counts.
    auto conteo = std::make_shared<ConteoDescargaEquipos>();
    std::shared_ptr<const Lista> recibidos;
    {
        // Held from before the request until the last batch is written: no pass delivers a
        // record between the server's answer and the write of its older copy.
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        // The service lives only for this download. The scope guard disposes of it on every exit
        // from the block, including a thrown error.
        const auto servicio = std::make_shared<InventarioEquipoService>(SesionActual::de(yo->_db));
        const auto cerrar = qScopeGuard([servicio] { servicio->dispose(); });
        auto descarga = servicio->obtenerDesdeApi();
        recibidos = std::make_shared<const Lista>(co_await yo(std::move(descarga)));
        // Each received record is logged with its fields at debug level.
        for (const InventarioEquipoModel& e : *recibidos) {
            diagnostico::escribir(diagnostico::categoria::inventario(), QStringLiteral("EQUIPO API: "),
                                  e.nombre,
                                  {{QStringLiteral("ID"), e.id.value_or(QString())},
                                   {QStringLiteral("CATEGORIA"), e.categoria},
                                   {QStringLiteral("RANGO"), e.rango.value_or(QString())},
                                   {QStringLiteral("MARCA"), e.marca.value_or(QString())},
                                   {QStringLiteral("REFERENCIA"), e.referencia.value_or(QString())},
                                   {QStringLiteral("SERIAL"), e.serial.value_or(QString())},
                                   {QStringLiteral("ESTADO"), e.estado}},
                                  diagnostico::Nivel::depuracion);
        }
        // Each record has one of three outcomes: no id means ignored; an id in `conPendientes`
        // keeps the local row; anything else is stored. Only a missing id is ignored, not an empty
        // one. For example, 10 records with 1 lacking an id and 2 pending give actualizados 7,
        // protegidos 2 and ignorados 1.
        auto escribirUno = [yo, recibidos, conteo](std::size_t i, const QSet<QString>& conPendientes) {
            const InventarioEquipoModel& e = (*recibidos)[i];
            if (!e.id) {
                ++conteo->ignorados;
                registrarEquiposPropios(QStringLiteral("registro API ignorado por ID vacío."));
                return;
            }
            if (conPendientes.contains(*e.id)) {
                ++conteo->protegidos;
                registrarEquiposPropios(
                    QStringLiteral("actualización API omitida. Se conserva el registro local con cambios pendientes. ID=") + *e.id);
                return;
            }
            yo->_repositorio.guardarOActualizarDesdeApi(e);
            ++conteo->actualizados;
        };
        auto escritura = escribirPorLotes(&yo.objeto(), &yo->_db, recibidos->size(),
                                          lotesProtegidos(&yo->_db, modulos::equiposPropios, std::move(escribirUno)));
        co_await yo(std::move(escritura));
    }
    // The reload runs after the block has ended and `motorRetenido` has been destroyed.
    yo->cargarEquipos();
    soltarEnSegundoPlano(std::move(recibidos));
    yo->_ultimaDescarga = *conteo;
    registrarEquiposPropios(QStringLiteral("Actualizados=%1 | Protegidos=%2 | Ignorados=%3 | Total local=%4")
                                .arg(conteo->actualizados)
                                .arg(conteo->protegidos)
                                .arg(conteo->ignorados)
                                .arg(yo->equipos().size()));
}

void InventarioEquipoProvider::_exigirAdministracion() const {
    // No current user is refused the same as a user without the permission.
    if (!_usuarios.usuarioActual() || !_usuarios.puedeAdministrarInventario()) {
        throw ErrorEstado(QStringLiteral("El usuario no tiene permisos para administrar Inventario Equipos."));
    }
}

void InventarioEquipoProvider::_exigirSuperAdministrador() const {
    // Only the superAdministrador role passes; every other role is refused.
    if (!_usuarios.usuarioActual() || _usuarios.usuarioActual()->rol != UserRole::superAdministrador) {
        throw ErrorEstado(QStringLiteral("Solo SuperAdministrador puede eliminar equipos."));
    }
}

// A reload error is logged, not thrown, so a write that committed is not reported as failed
// because the list could not be read again.
void InventarioEquipoProvider::_recargarTrasEscritura() {
    try {
        cargarEquipos();
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::inventario(), kEtiquetaEquiposPropios,
                              QStringLiteral("no fue posible recargar la lista: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::error);
    }
}

template <class F>
auto InventarioEquipoProvider::_escribir(F&& escritura) {
    try {
        // The callback is registered inside the transaction and reloads only when `confirmada` is
        // true and the provider still exists.
        return _db.transaccion([&] {
            // The list follows what is kept: read again once the outermost transaction has
            // committed, never inside it.
            _db.trasTransaccion([yo = QPointer(this)](bool confirmada) {
                if (confirmada && yo) yo->_recargarTrasEscritura();
            });
            return escritura();
        });
    } catch (...) {
        // Rolled back: read again once the rollback is done (the calls given to the transaction
        // run before it), or after the caller's own transaction has committed.
        if (!_db.enTransaccion()) {
            _recargarTrasEscritura();
        } else {
            _db.trasTransaccion([yo = QPointer(this)](bool confirmada) {
                if (confirmada && yo) yo->_recargarTrasEscritura();
            });
        }
        // The original error reaches the caller after the reload is done or scheduled.
        throw;
    }
}

void InventarioEquipoProvider::_encolar(const InventarioEquipoModel& equipo, TipoOperacion tipo) {
    const ModuloApi& m = modulos::equiposPropios;
    const QString id = equipo.id.value_or(QString());
    try {
        // This runs inside the caller's transaction. The queue id joins the entity, the record id
        // and textoOperacion(tipo) with underscores; for record "a1" it is entity + "_a1_" + that
        // text.
        SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
            {.endpoint = m.endpoint,
             .entidad = m.entidad,
             .operacion = tipo,
             .id = m.entidad + u'_' + id + u'_' + textoOperacion(tipo),
             .payload = equipo.mapaParaApi(),
             .registroId = id});
    } catch (...) {
        // Any operation other than crear or actualizar gets the deletion wording.
        const QString que = tipo == TipoOperacion::crear        ? QStringLiteral("ERROR guardando operación en cola. ID=")
                            : tipo == TipoOperacion::actualizar ? QStringLiteral("ERROR guardando actualización en cola. ID=")
                                                                : QStringLiteral("ERROR guardando eliminación en cola. ID=");
        registrarEquiposPropios(que + id + QStringLiteral(" | ERROR=") + diagnostico::textoDeExcepcion(std::current_exception()),
                                diagnostico::Nivel::error);
        throw;
    }
    registrarEquiposPropios(QStringLiteral("operación ") + textoOperacion(tipo) + QStringLiteral(" agregada a cola. ID=") + id);
}

QString InventarioEquipoProvider::agregarEquipo(const InventarioEquipoModel& equipo) {
    return _escribir([&] {
        // The permission is checked inside the transaction, so a refusal still reaches
        // `_escribir`'s catch and its reload.
        _exigirAdministracion();
        const QString id = _repositorio.guardar(equipo);
        // The payload is the row as stored (its times in whole seconds).
        if (const auto guardado = _repositorio.obtenerPorId(id)) _encolar(*guardado, TipoOperacion::crear);
        return id;
    });
}

void InventarioEquipoProvider::actualizarEquipo(const InventarioEquipoModel& equipo) {
    _escribir([&] {
        _exigirAdministracion();
        // A missing or empty id is refused before anything is written.
        if (!equipo.id || equipo.id->isEmpty()) throw Fallo(QStringLiteral("No se puede actualizar un equipo sin ID."));
        _repositorio.actualizar(equipo);
        if (const auto guardado = _repositorio.obtenerPorId(*equipo.id)) {
            _encolar(*guardado, TipoOperacion::actualizar);
        }
    });
}

void InventarioEquipoProvider::eliminarEquipo(const QString& id) {
    // Both checks run before `_escribir`, so a refusal or an id such as "  ", which trims to
    // empty, throws with no transaction and no reload.
    _exigirSuperAdministrador();
    if (id.trimmed().isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del equipo es obligatorio."));
    _escribir([&] {
        // A missing row throws inside the transaction, so nothing is queued.
        const std::optional<InventarioEquipoModel> guardado = _repositorio.obtenerPorId(id);
        if (!guardado) throw Fallo(QStringLiteral("No se encontró el equipo ") + id + QStringLiteral(" para eliminar."));
        // The deletion is queued and the row removed together: the server never deletes a record
        // the device keeps.
        _encolar(*guardado, TipoOperacion::eliminar);
        _repositorio.eliminar(id);
    });
    // This is logged only when `_escribir` returned without throwing.
    registrarEquiposPropios(QStringLiteral("eliminación local completada. ID=") + id +
                            QStringLiteral(". Operación registrada o creación pendiente cancelada."));
}

}  // namespace korvan
