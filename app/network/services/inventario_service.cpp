/*
 * Keeps the general spare-part stock in step between the server and the local database. Server
 * calls go through three module clients built on the database's session and return the decoded
 * answers; the inventory list is reduced to its objects and logged, off the GUI thread when long.
 * Each local operation checks its input, then inside one db.transaccion reads the rows it needs,
 * writes the new stock or balance, inserts a movement and queues a "crear" entry for the push
 * engine, so an exception thrown midway leaves none of them written.
 * RecibirRepuestoDadoDeBajaService sends one queued reception and checks the answer's status.
 */
#include "services/inventario_service.h"

#include "database/app_database.h"
#include "database/tablas/inventarios.h"
#include "database/tablas/inventarios_tecnicos.h"
#include "database/tablas/repuestos_dados_de_baja.h"
#include "models/campos_api.h"
#include "models/inventario_tecnico_model.h"
#include "models/movimiento_inventario_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "repositories/movimientos_inventario_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"

#include <cmath>

namespace korvan {

namespace {

// Written both into the reception's BAJA movement and into its queued payload, so the two remarks
// match.
const QString kNotaRecepcion = QStringLiteral("Recepción de repuesto dañado en laboratorio.");

// Rejects only NaN and infinities; sign and zero checks are left to each caller, e.g. valida(-1)
// is true.
bool valida(double cantidad) { return std::isfinite(cantidad); }

// Trims an optional text and turns a blank result into nullopt, so "   " and nullopt reach the
// movement and the payload alike; nullopt passes through unchanged.
std::optional<QString> noVacio(std::optional<QString> texto) {
    if (texto) *texto = texto->trimmed();
    if (texto && texto->isEmpty()) return std::nullopt;
    return texto;
}

// The part's row and its stock, checked.
Inventario parteConStockValido(AppDatabase& db, const QString& id) {
    // A missing row throws Fallo, a NaN, infinite or negative stored stock throws ErrorEstado;
    // callers subtract from the returned stock relying on it being finite and non-negative.
    const auto& t = db.inventarios();
    const auto parte = db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!parte) throw Fallo(QStringLiteral("El repuesto no existe en el inventario general."));
    if (!valida(parte->stock) || parte->stock < 0) throw ErrorEstado(QStringLiteral("El stock local del repuesto no es válido."));
    return *parte;
}

// Updates the row with that id through a companion that sets only .stock; it runs inside the
// caller's transaction.
void fijarStock(AppDatabase& db, const QString& id, double stock) {
    const auto& t = db.inventarios();
    db.actualizar(t, InventariosCompanion{.stock = stock}, t.id().igual(id));
}

// Every queued entry is TipoOperacion::crear under the queue id `id`, tied to `registroId`; the
// adjustment and the assignment pass the same operation text for both, the reception passes
// "RECEPCION_BAJA_" + bajaId and the write-off id.
void encolar(AppDatabase& db, const ModuloApi& modulo, const QString& id, const QString& registroId, Json payload) {
    SyncPendientesRepository(db).agregar({.endpoint = modulo.endpoint,
                                          .entidad = modulo.entidad,
                                          .operacion = TipoOperacion::crear,
                                          .id = id,
                                          .payload = std::move(payload),
                                          .registroId = registroId});
}

// Logs the inventory answer (whole, the kind of its "data", the id, code and name of each
// element) and gives the objects of its "data" list in order; ApiException when it is not a
// list.
std::vector<Json> objetosDelInventario(Json respuesta) {
    // Everything is logged before the "data" check, so a rejected answer still appears whole in
    // the log.
    const auto& categoria = diagnostico::categoria::inventario();
    diagnostico::escribir(categoria, QStringLiteral("DIAGNOSTICO RESPUESTA COMPLETA INVENTARIOS: "), json::texto(respuesta));
    const Json* datos = json::miembro(respuesta, "data");
    diagnostico::escribir(categoria, QStringLiteral("DIAGNOSTICO TIPO DATA: "),
                          datos ? QString::fromLatin1(datos->type_name()) : QStringLiteral("null"));
    // A missing "data" and a non-array "data" both throw, with the whole answer's text as the last
    // argument.
    if (!datos || !datos->is_array()) {
        throw ApiException(QStringLiteral("La API no devolvió una lista de inventario."), std::nullopt, json::texto(respuesta));
    }
    // The reservation counts every element even though non-objects are skipped, so it is only an
    // upper bound.
    std::vector<Json> objetos;
    objetos.reserve(datos->size());
    QStringList resumen;
    // Iterates the same "data" node by non-const reference so each object can be moved out rather
    // than copied; respuesta is owned by value, so the moved-from elements are seen by no one
    // else.
    for (Json& elemento : respuesta["data"]) {
        if (!elemento.is_object()) continue;
        // A key the element lacks prints as "null", e.g. an element with only "id" logs its codigo
        // and nombre as null.
        resumen << QStringLiteral("{id: %1, codigo: %2, nombre: %3}")
                       .arg(json::textoFormaDe(elemento, "id").value_or(QStringLiteral("null")),
                            json::textoFormaDe(elemento, "codigo").value_or(QStringLiteral("null")),
                            json::textoFormaDe(elemento, "nombre").value_or(QStringLiteral("null")));
        objetos.push_back(std::move(elemento));
    }
    diagnostico::escribir(categoria, QStringLiteral("DIAGNOSTICO INVENTARIO API: "), resumen.join(QStringLiteral(", ")));
    return objetos;
}

}  // namespace

// All three clients share the session of db; _db is a QPointer, so it becomes null if the database
// object is destroyed first.
InventarioService::InventarioService(AppDatabase& db, LimitesApi limites)
    : _db(&db),
      _inventarios(SesionActual::de(db), modulos::inventarios, limites),
      _ajustes(SesionActual::de(db), modulos::ajustesStock, limites),
      _asignaciones(SesionActual::de(db), modulos::asignacionesRepuesto, limites) {}

// Every local operation reaches the database through here, so a destroyed database surfaces as
// ErrorEstado instead of a dangling access.
AppDatabase& InventarioService::_baseDatos() {
    if (!_db) throw ErrorEstado(QStringLiteral("La base de datos local ya no está disponible."));
    return *_db;
}

// Disposes the three clients only; the database pointer is left as it is.
void InventarioService::dispose() {
    _inventarios.dispose();
    _ajustes.dispose();
    _asignaciones.dispose();
}

// These return the client's task unchanged; the answer's content is not checked here.
QCoro::Task<Json> InventarioService::crearInventarioEnApi(Json mapa) { return _inventarios.post(std::move(mapa)); }
QCoro::Task<Json> InventarioService::actualizarInventarioEnApi(Json mapa) { return _inventarios.put(std::move(mapa)); }
// The delete carries the id as a parameter named "id".
QCoro::Task<Json> InventarioService::eliminarInventarioEnApi(QString id) {
    return _inventarios.delete_({{QStringLiteral("id"), std::move(id)}});
}
QCoro::Task<Json> InventarioService::ajustarStockEnApi(Json mapa) { return _ajustes.post(std::move(mapa)); }
QCoro::Task<Json> InventarioService::asignarRepuestoEnApi(Json mapa) { return _asignaciones.post(std::move(mapa)); }

QCoro::Task<std::vector<Json>> InventarioService::obtenerInventarioDesdeApi() {
    auto consulta = _inventarios.get();
    Json respuesta = co_await std::move(consulta);
    // "data" is peeked at only to choose the thread: a missing or non-array "data", or fewer than
    // kListaLarga elements, is handled inline, and the error for a non-list still comes from
    // objetosDelInventario.
    const Json* datos = json::miembro(respuesta, "data");
    // A long answer is logged and split off the GUI thread: masking its whole text alone takes
    // longer than a frame.
    if (!datos || !datos->is_array() || datos->size() < ClienteModulo::kListaLarga) co_return objetosDelInventario(std::move(respuesta));
    // The answer is moved into the lambda, so the background job owns it; the co_await resumes
    // with its vector or rethrows its exception.
    auto division = enSegundoPlano([respuesta = std::move(respuesta)]() mutable { return objetosDelInventario(std::move(respuesta)); });
    co_return co_await std::move(division);
}

// The range is checked before the ids: 0 is allowed, -0.5, NaN and infinity are rejected.
void InventarioService::ajustarStock(QString inventarioId, QString usuarioId, double nuevoStock, QString nota) {
    if (!valida(nuevoStock) || nuevoStock < 0) throw Fallo(QStringLiteral("El stock debe ser un número válido no negativo."));
    inventarioId = inventarioId.trimmed();
    usuarioId = usuarioId.trimmed();
    nota = nota.trimmed();
    // Ids are checked after trimming, so "  " counts as empty.
    if (inventarioId.isEmpty() || usuarioId.isEmpty()) throw Fallo(QStringLiteral("El inventario y el usuario son obligatorios."));
    AppDatabase& db = _baseDatos();
    // The stock read, the stock write, the movement and the queue entry share this transaction, so
    // the read cannot go stale before the write.
    db.transaccion([&] {
        const Inventario parte = parteConStockValido(db, inventarioId);
        // Example: stock 10 and nuevoStock 7 give diferencia -3, an AJUSTE_SALIDA movement of 3;
        // nuevoStock 12 gives an AJUSTE_ENTRADA of 2.
        const double diferencia = nuevoStock - parte.stock;
        // An unchanged stock returns before any id is drawn or row written, so repeating an
        // adjustment queues nothing.
        if (diferencia == 0) return;
        // One operation text ties the records together: the movement id is "MOV_" + it, and it is
        // both the queue id and the payload's "operacion_id".
        const std::int64_t micros = reloj::microsegundosUnicos();
        const FechaHora ahora = FechaHora::ahora();
        const QString operacion = QStringLiteral("AJUSTE_STOCK_") + QString::number(micros);
        const MovimientoInventarioModel movimiento{
            .id = QStringLiteral("MOV_") + operacion,
            .inventarioId = inventarioId,
            .tipo = diferencia > 0 ? tipo_movimiento::ajusteEntrada : tipo_movimiento::ajusteSalida,
            .cantidad = std::abs(diferencia),
            .fecha = ahora,
            .usuarioId = usuarioId,
            .observaciones = nota.isEmpty() ? QStringLiteral("Ajuste manual de inventario.") : nota};
        fijarStock(db, inventarioId, nuevoStock);
        MovimientosInventarioRepository(db).insertar(movimiento);
        // "cantidad" is the absolute difference and "tipo" carries its direction; "observaciones"
        // is always a text because the movement already fell back to the default note when nota
        // was blank.
        encolar(db, modulos::ajustesStock, operacion, operacion,
                Json{{"operacion_id", json::utf8(operacion)},
                     {"movimiento_id", json::utf8(movimiento.id)},
                     {"inventario_id", json::utf8(inventarioId)},
                     {"tipo", json::utf8(movimiento.tipo)},
                     {"cantidad", movimiento.cantidad},
                     {"usuario_id", json::utf8(usuarioId)},
                     {"fecha", json::utf8(ahora.aUtc().aIso8601())},
                     {"observaciones", json::utf8(*movimiento.observaciones)}});
    });
}

void InventarioService::asignarRepuestoATecnico(QString inventarioId, QString tecnicoId, double cantidad,
                                                std::optional<QString> usuarioId, std::optional<QString> nota) {
    // Ids are trimmed; the optional user and note go through noVacio, so blank ones are absent.
    inventarioId = inventarioId.trimmed();
    tecnicoId = tecnicoId.trimmed();
    usuarioId = noVacio(std::move(usuarioId));
    nota = noVacio(std::move(nota));
    // Missing ids throw ErrorArgumento while a bad quantity throws Fallo, so callers can tell the
    // two apart by type.
    if (inventarioId.isEmpty() || tecnicoId.isEmpty()) {
        throw ErrorArgumento(QStringLiteral("El repuesto y el técnico son obligatorios."));
    }
    // Unlike an adjustment, zero is rejected here: cantidad must be finite and strictly positive.
    if (!valida(cantidad) || cantidad <= 0) throw Fallo(QStringLiteral("La cantidad a asignar debe ser mayor que cero."));
    AppDatabase& db = _baseDatos();
    db.transaccion([&] {
        const Inventario parte = parteConStockValido(db, inventarioId);
        // Assigning exactly the available stock is allowed and leaves 0; e.g. stock 5 and cantidad
        // 8 throw Fallo with the part's name and the 5 formatted by json::textoNumero.
        if (parte.stock < cantidad) {
            throw Fallo(QStringLiteral("Stock insuficiente para ") + parte.nombre + QStringLiteral(". Disponible: ") +
                        json::textoNumero(parte.stock));
        }
        const std::int64_t micros = reloj::microsegundosUnicos();
        const FechaHora ahora = FechaHora::ahora();
        // The operation text holds technician, part and the unique microseconds, and serves as
        // queue id, payload "operacion_id" and, with "MOV_", the movement id.
        const QString operacion =
            QStringLiteral("ASIGNACION_") + tecnicoId + u'_' + inventarioId + u'_' + QString::number(micros);
        const auto& s = db.inventariosTecnicos();
        // One balance row per technician and part is read; when none exists the previous quantity
        // counts as 0.
        const auto saldo = db.seleccionarUno(s, {.donde = s.tecnicoId().igual(tecnicoId) && s.inventarioId().igual(inventarioId)});
        const double anterior = saldo ? saldo->cantidad : 0.0;
        if (!valida(anterior) || anterior < 0) throw ErrorEstado(QStringLiteral("La cantidad asignada local no es válida."));
        // Example: a balance of 3 plus cantidad 2 gives 5; the check below catches a sum that
        // overflows to infinity.
        const double nuevo = anterior + cantidad;
        if (!valida(nuevo)) throw ErrorEstado(QStringLiteral("La cantidad asignada excede el límite permitido."));
        // The insufficient-stock check above keeps the new stock at zero or more.
        fijarStock(db, inventarioId, parte.stock - cantidad);
        // An existing balance is updated in place, its date and remarks replaced by this
        // assignment's.
        if (saldo) {
            db.actualizar(s, InventariosTecnicosCompanion{.cantidad = nuevo, .fechaAsignacion = ahora, .observaciones = nota},
                          s.id().igual(saldo->id));
        } else {
            // A new balance takes the id built by idDelPar for the pair, so a later assignment
            // finds and updates the same row.
            db.insertar(s, InventariosTecnicosCompanion::insert({.id = InventarioTecnicoModel::idDelPar(tecnicoId, inventarioId),
                                                                 .inventarioId = inventarioId,
                                                                 .tecnicoId = tecnicoId,
                                                                 .cantidad = nuevo,
                                                                 .fechaAsignacion = ahora,
                                                                 .observaciones = nota}));
        }
        MovimientosInventarioRepository(db).insertar({.id = QStringLiteral("MOV_") + operacion,
                                                      .inventarioId = inventarioId,
                                                      .tecnicoId = tecnicoId,
                                                      .tipo = tipo_movimiento::asignacion,
                                                      .cantidad = cantidad,
                                                      .fecha = ahora,
                                                      .usuarioId = usuarioId,
                                                      .observaciones = nota});
        // An absent user or note is sent through campos_api::textoONulo; "fecha" is local time as
        // is, unlike the adjustment's UTC.
        encolar(db, modulos::asignacionesRepuesto, operacion, operacion,
                Json{{"operacion_id", json::utf8(operacion)},
                     {"inventario_id", json::utf8(inventarioId)},
                     {"tecnico_id", json::utf8(tecnicoId)},
                     {"cantidad", cantidad},
                     {"usuario_id", campos_api::textoONulo(usuarioId)},
                     {"observaciones", campos_api::textoONulo(nota)},
                     {"fecha", json::utf8(ahora.aIso8601())}});
    });
}

void InventarioService::registrarRecepcionBaja(QString bajaId, QString usuarioId) {
    // Only blankness is checked; both ids are then used as given, without trimming.
    if (bajaId.trimmed().isEmpty()) throw Fallo(QStringLiteral("El registro de repuesto dañado es obligatorio."));
    if (usuarioId.trimmed().isEmpty()) throw Fallo(QStringLiteral("El usuario que recibe el repuesto es obligatorio."));
    AppDatabase& db = _baseDatos();
    // Reading the write-off, checking its state and marking it received happen in one transaction,
    // so two receptions cannot both see it pending.
    db.transaccion([&] {
        const auto& b = db.repuestosDadosDeBaja();
        const auto baja = db.seleccionarUno(b, {.donde = b.id().igual(bajaId)});
        if (!baja) throw Fallo(QStringLiteral("No se encontró el registro de repuesto dañado."));
        // A received write-off gets its own Fallo before the generic ErrorEstado for any other
        // non-pending state.
        if (baja->estado == estado_baja::recibido) throw Fallo(QStringLiteral("Este repuesto dañado ya fue recibido anteriormente."));
        if (baja->estado != estado_baja::pendiente) throw ErrorEstado(QStringLiteral("El registro de baja no está pendiente de recepción."));
        if (baja->cantidad <= 0) throw Fallo(QStringLiteral("La cantidad del repuesto dañado debe ser mayor que cero."));
        const auto& s = db.inventariosTecnicos();
        // The balance is found by the technician and part on the write-off, not by the receiving
        // user.
        const auto saldo = db.seleccionarUno(
            s, {.donde = s.tecnicoId().igual(baja->tecnicoId) && s.inventarioId().igual(baja->inventarioId)});
        if (!saldo) {
            throw Fallo(QStringLiteral("No existe una asignación de este repuesto para la persona que registró el daño."));
        }
        // Sums every pending write-off of the same technician and part, this one included; e.g. a
        // balance of 4 with pending 1 and 2 totals 3 and passes, while pending 3 and 2 total 5 and
        // are rejected.
        double total = 0;
        for (const RepuestosDadosDeBajaData& p :
             db.seleccionar(b, {.donde = b.tecnicoId().igual(baja->tecnicoId) && b.inventarioId().igual(baja->inventarioId) &&
                                         b.estado().igual(estado_baja::pendiente)})) {
            if (!valida(p.cantidad) || p.cantidad <= 0) {
                throw ErrorEstado(QStringLiteral("Hay una baja pendiente con cantidad inválida. Corríjala antes de registrar la "
                                                 "recepción."));
            }
            total += p.cantidad;
        }
        // Because this write-off is part of a total that fits the balance, the subtraction below
        // cannot go negative.
        if (!valida(saldo->cantidad) || !valida(total) || total > saldo->cantidad) {
            throw ErrorEstado(QStringLiteral("El total de bajas pendientes no coincide con el saldo asignado. Revise las bajas "
                                             "pendientes antes de registrar la recepción."));
        }
        const FechaHora ahora = FechaHora::ahora();
        const QString movimiento = QStringLiteral("BAJA_") + bajaId;
        // The balance loses only this write-off's quantity; the others stay pending and covered.
        db.actualizar(s, InventariosTecnicosCompanion{.cantidad = saldo->cantidad - baja->cantidad}, s.id().igual(saldo->id));
        MovimientosInventarioRepository(db).insertar({.id = movimiento,
                                                      .inventarioId = baja->inventarioId,
                                                      .tecnicoId = baja->tecnicoId,
                                                      .servicioId = baja->servicioId,
                                                      .tipo = tipo_movimiento::baja,
                                                      .cantidad = baja->cantidad,
                                                      .fecha = ahora,
                                                      .usuarioId = usuarioId,
                                                      .observaciones = kNotaRecepcion});
        // Marking it RECIBIDO in the same transaction makes a second call fail at the "ya fue
        // recibido" check.
        db.actualizar(b, RepuestosDadosDeBajaCompanion{.estado = estado_baja::recibido}, b.id().igual(bajaId));
        // The queue id is "RECEPCION_BAJA_" + bajaId; "fecha" is UTC ISO-8601 with the "Z" written
        // as "+00:00", e.g. ...T10:00:00Z becomes ...T10:00:00+00:00.
        encolar(db, modulos::recepcionesBaja, QStringLiteral("RECEPCION_BAJA_") + bajaId, bajaId,
                Json{{"baja_id", json::utf8(bajaId)},
                     {"movimiento_id", json::utf8(movimiento)},
                     {"usuario_id", json::utf8(usuarioId)},
                     {"fecha", json::utf8(ahora.aUtc().aIso8601().replace(QStringLiteral("Z"), QStringLiteral("+00:00")))},
                     {"observaciones", json::utf8(kNotaRecepcion)}});
    });
}

// Posts the queued payload as given and returns nothing on success; any answer whose status fails
// estadoOkEnMinusculas throws Fallo with mensajeORespuesta's text appended.
QCoro::Task<> RecibirRepuestoDadoDeBajaService::recibir(Json mapa) {
    auto envio = _cliente.post(std::move(mapa));
    const Json respuesta = co_await std::move(envio);
    if (!estadoOkEnMinusculas(respuesta)) {
        throw Fallo(QStringLiteral("No se pudo confirmar la recepción del repuesto dañado: ") + mensajeORespuesta(respuesta));
    }
}

}  // namespace korvan
