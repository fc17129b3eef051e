#include "providers/inventario_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <cmath>

namespace korvan {

InventarioProvider::InventarioProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre)
    : QObject(padre), _db(db), _usuarios(&usuarios), _repositorio(db), _servicio(db) {}

void InventarioProvider::cargarInventario() {
    _inventario = std::make_shared<const std::vector<InventarioModel>>(_repositorio.obtenerInventario());
    emit cambiado();
}

QCoro::Task<> InventarioProvider::cargarInventarioPorTramos() {
    const Dueno<InventarioProvider> yo(this);
    auto lectura = InventarioRepository::obtenerInventarioPorTramos(this, &_db);
    std::vector<InventarioModel> todos = co_await yo(std::move(lectura));
    yo->_inventario = std::make_shared<const std::vector<InventarioModel>>(std::move(todos));
    Q_EMIT yo->cambiado();
}

QCoro::Task<> InventarioProvider::sincronizarDesdeApi() {
    const Dueno<InventarioProvider> yo(this);
    {
        // The push engine is held from before the snapshot of queued parts until the writes are
        // done (within the central download's step too, which holds it already).
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        QSet<QString> conOperacion = SyncPendientesRepository(yo->_db).registrosConPendientes(modulos::inventarios.endpoint,
                                                                                            modulos::inventarios.entidad);
        auto descarga = yo->_servicio.obtenerInventarioDesdeApi();
        std::vector<Json> mapas = co_await yo(std::move(descarga));
        // Every map is read before anything is written: one that cannot be read stops the
        // download here.
        auto lectura = ClienteModulo::leerComo(std::move(mapas), &InventarioModel::desdeDescarga);
        std::vector<InventarioModel> registros = co_await yo(std::move(lectura));
        auto escritura =
            InventarioRepository::sincronizarDesdeApi(&yo.objeto(), &yo->_db, std::move(registros), std::move(conOperacion));
        co_await yo(std::move(escritura));
    }
    auto relectura = yo->cargarInventarioPorTramos();
    co_await yo(std::move(relectura));
}

std::optional<InventarioModel> InventarioProvider::obtenerPorId(const QString& id) const {
    for (const InventarioModel& m : *_inventario) {
        if (m.id == id) return m;
    }
    return std::nullopt;
}

void InventarioProvider::_validarPermisoAdministracion() const {
    if (!_usuarios || !_usuarios->usuarioActual() || !_usuarios->puedeAdministrarInventario()) {
        throw Fallo(QStringLiteral("El usuario no tiene permisos para administrar el inventario."));
    }
}

void InventarioProvider::_encolar(TipoOperacion operacion, const QString& id, Json payload) {
    // A part's queued creation stays ahead of the stock operations queued after it, also when an
    // edit merges into it: the server must know the part before it moves its stock.
    SyncPendientesRepository(_db).reemplazarPendientesDeRegistroEnTransaccion(
        {.endpoint = modulos::inventarios.endpoint,
         .entidad = modulos::inventarios.entidad,
         .operacion = operacion,
         .id = QStringLiteral("Inventario_") + id + u'_' + textoOperacion(operacion),
         .payload = std::move(payload),
         .registroId = id,
         .conservarLugarDeCreacion = true});
}

std::optional<Json> InventarioProvider::_creacionEnCola(const QString& id) {
    const ModuloApi& m = modulos::inventarios;
    if (ContextoSincronizacion::de(_db).operacionesEnCurso().estaEnCurso(m.endpoint, m.entidad, id)) return std::nullopt;
    const auto filas = _db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = ? AND entidad = ? AND "
                                                    "registro_id = ? AND operacion = 'CREAR' ORDER BY rowid LIMIT 1"),
                                     {m.endpoint, m.entidad, id});
    if (filas.empty()) return std::nullopt;
    return json::parsear(filas.front().texto(u"payload").value_or(QString())).value_or(Json());
}

void InventarioProvider::agregarRepuesto(const InventarioModel& repuesto) {
    _validarPermisoAdministracion();
    const QString id = repuesto.idEfectivo();
    Json payload = repuesto.toMap();
    payload["id"] = json::utf8(id);
    _db.transaccion([&] {
        _repositorio.guardarRepuesto(repuesto);
        _encolar(TipoOperacion::crear, id, std::move(payload));
    });
    cargarInventario();
}

void InventarioProvider::actualizarRepuesto(const InventarioModel& repuesto, const QString& usuarioId) {
    _validarPermisoAdministracion();
    if (!repuesto.id) throw Fallo(QStringLiteral("El repuesto no tiene un ID válido."));
    const std::optional<InventarioModel> cargado = obtenerPorId(*repuesto.id);
    if (!cargado) throw Fallo(QStringLiteral("El repuesto no existe en el inventario."));
    InventarioModel guardado = repuesto.copyWith({.stock = cargado->stock});
    // The flag is sent as stored: an edit never changes it.
    guardado.usoGeneral = cargado->usoGeneral;
    Json payload = guardado.toMap();
    payload["id"] = json::utf8(*repuesto.id);
    // A stock that is not a number counts as changed (the adjustment then refuses it).
    const bool cambiaStock = !(repuesto.stock == cargado->stock);
    _db.transaccion([&] {
        _repositorio.actualizarRepuesto(guardado);
        // An edit merges into a creation still queued (and not being sent): the merged creation
        // keeps the stock it was queued with, or the server would create the part without any, or
        // with a stock the stock operations queued since (sent after it) move once more.
        if (const std::optional<Json> creacion = _creacionEnCola(*repuesto.id)) {
            if (const Json* stock = json::miembro(*creacion, "stock")) payload["stock"] = *stock;
        } else {
            payload.erase("stock");
        }
        _encolar(TipoOperacion::actualizar, *repuesto.id, std::move(payload));
        if (cambiaStock) _servicio.ajustarStock(*repuesto.id, usuarioId, repuesto.stock);
    });
    cargarInventario();
}

void InventarioProvider::eliminarRepuesto(const QString& idDado) {
    _validarPermisoAdministracion();
    const QString id = idDado.trimmed();
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("El ID del repuesto es obligatorio."));
    _db.transaccion([&] {
        _repositorio.eliminarRepuestoEnTransaccion(id);
        _encolar(TipoOperacion::eliminar, id, Json{{"id", json::utf8(id)}});
    });
    cargarInventario();
}

}  // namespace korvan
