/*
 * Routes each queued row to its endpoint's handler, and implements the shared helpers and the
 * handlers for master data and personal documents. `procesar` looks the module up by endpoint and
 * awaits its handler. A handler parses the row with `payload`, branches on the operation parsed
 * from text, and calls a module service from the shared `ServiciosEnvio` bundle, which builds each
 * service on first use. A failure is thrown with a message prefix that the push pass classifies. A
 * create answered with 409 is accepted only when the server's copy matches the queued payload, and
 * a child record is sent only once its parent appears in a fresh server list.
 */
#include "sync/despacho.h"

#include "sync/errores_api_envio.h"
#include "sync/modulos_sincronizacion.h"

#include "models/campos_api.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "services/servicio_confirmado.h"
#include "services/servicios_maestros.h"
#include "services/usuario_documento_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <algorithm>
#include <functional>

namespace korvan::despacho {

namespace {

// The payload member as text (its text form); nothing when absent or null.
std::optional<QString> texto(const Json& payload, std::string_view clave) { return json::textoFormaDe(payload, clave); }

// The server id of the record: the payload "id" as text, else the record id; trimmed.
QString idDelRegistro(const Json& payload, const SyncPendiente& p) {
    // The fallback and the trim apply to both sources, so a payload id of 42 gives "42". A blank
    // id in the payload or in the row comes back empty, and callers reject that as a permanent
    // conflict.
    return texto(payload, "id").value_or(p.registroId).trimmed();
}

// The company diff log compares untrimmed values, so quoting makes leading and trailing spaces
// visible.
QString entreComillas(const QString& t) { return u'"' + t + u'"'; }

// The id of a record of the server's lists.
const std::optional<QString>& idDe(const EmpresaRecibida& e) { return e.empresa.id; }
// These overloads let `enviarConPadreEnServidor` read the id of either list type. An absent id
// never equals a parent id.
const std::optional<QString>& idDe(const UbicacionModel& u) { return u.id; }

// Sends a create or an update once its parent is on the server: `padres` is the server's list
// of parents, read at the moment of the send, so a parent sent earlier in the pass is seen.
template <class Registro>
QCoro::Task<> enviarConPadreEnServidor(QCoro::Task<std::vector<Registro>> padres, QString nombre, QString padreId,
                                       std::function<QCoro::Task<Json>()> enviar) {
    // The list is awaited inside this coroutine, so it reflects the server after any parent that
    // was sent earlier in the same pass.
    const std::vector<Registro> lista = co_await std::move(padres);
    const bool existe = std::any_of(lista.begin(), lista.end(), [&](const Registro& r) { return idDe(r) == padreId; });
    // An empty `padreId` is caught here as a permanent conflict before the existence test counts.
    // This holds even if a server record with an empty id matched.
    validarDependenciaRemota(existe, nombre, padreId);
    // `enviar` is called only after the check passes, so nothing is sent while the parent is
    // missing.
    auto envio = enviar();
    co_await std::move(envio);
}

}  // namespace

// A module without a handler counts as pending rather than unknown, so its rows stay queued
// untouched instead of failing.
Manejo manejoDe(const QString& endpoint) {
    const ModuloSincronizacion* modulo = moduloDeEndpoint(endpoint);
    if (!modulo) return Manejo::Desconocido;
    return modulo->manejador ? Manejo::Manejado : Manejo::ManejadorPendiente;
}

QCoro::Task<> procesar(std::shared_ptr<ServiciosEnvio> servicios, SyncPendiente pendiente) {
    const ModuloSincronizacion* modulo = moduloDeEndpoint(pendiente.endpoint);
    // These are the same two tests as `manejoDe`, but as failures, for a row that reaches here
    // despite them.
    if (!modulo) throw Fallo(QStringLiteral("SYNC MANAGER: endpoint no soportado: ") + pendiente.endpoint);
    if (!modulo->manejador) throw ErrorEstado(QStringLiteral("Sin manejador de envío para ") + pendiente.endpoint);
    // The bundle and the row are moved into the handler's coroutine, which keeps the services
    // alive until it completes.
    auto envio = modulo->manejador(std::move(servicios), std::move(pendiente));
    co_await std::move(envio);
}

Json payload(const SyncPendiente& pendiente) {
    std::optional<Json> valor = json::parsear(pendiente.payload);
    // A null payload, an array or a scalar fails the same way as unparsable text, and the error
    // names the row id.
    if (!valor || !valor->is_object()) {
        throw ErrorFormato(QStringLiteral("El pendiente ") + pendiente.id +
                           QStringLiteral(" no contiene un objeto JSON válido."));
    }
    return std::move(*valor);
}

// The failure is returned, not thrown, so callers write `throw operacionNoSoportada(...)`.
Fallo operacionNoSoportada(const ModuloApi& modulo, const SyncPendiente& pendiente) {
    return Fallo(QStringLiteral("Operación no soportada para ") + modulo.endpoint + QStringLiteral(": ") + pendiente.operacion);
}

QString idEnPayload(const Json& datos, const SyncPendiente& pendiente) {
    // Unlike `idDelRegistro`, this does not trim, so spaces in the id reach the server as they
    // are.
    return json::textoFormaDe(datos, "id").value_or(pendiente.registroId);
}

QCoro::Task<> enviarConfirmado(std::shared_ptr<ServiciosEnvio> s, ServicioConfirmado& (*servicioDe)(ServiciosEnvio&),
                               const ModuloApi* modulo, SyncPendiente p) {
    // An unknown operation is rejected before the payload is parsed, so it never fails as
    // ErrorFormato.
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    if (!op) throw operacionNoSoportada(*modulo, p);
    // The payload is parsed even for a delete, so a delete whose payload is malformed fails here.
    Json datos = payload(p);
    const QString id = idEnPayload(datos, p);
    ServicioConfirmado& servicio = servicioDe(*s);
    // The delete uses the resolved id (the payload's "id", else the record id) and sends no body.
    if (*op == TipoOperacion::eliminar) {
        auto envio = servicio.eliminar(id);
        co_await std::move(envio);
        co_return;
    }
    // The update forces "id" to the resolved id, so a payload without "id" is put under the row's
    // record id.
    if (*op == TipoOperacion::actualizar) datos["id"] = json::utf8(id);
    // Only create posts; any other operation that reaches this point is put.
    auto envio = *op == TipoOperacion::crear ? servicio.crear(std::move(datos)) : servicio.actualizar(std::move(datos));
    co_await std::move(envio);
}

AppDatabase& baseViva(const QPointer<AppDatabase>& db) {
    // The QPointer turns null once the database is destroyed, so a handler that resumes after a
    // wait fails instead of touching a dead object.
    if (!db) throw ErrorEstado(QStringLiteral("La base local se cerró durante el envío."));
    return *db;
}

void validarDependenciaRemota(bool existe, const QString& nombre, const QString& id) {
    // The empty test comes first, so a blank id is permanent and is not deferred; for example, an
    // id of "  " with `existe` false is a conflict, not a pending dependency.
    if (id.trimmed().isEmpty()) {
        throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: el registro no contiene un ID válido para su dependencia ") +
                    nombre + u'.');
    }
    if (!existe) {
        throw Fallo(QStringLiteral("DEPENDENCIA_PENDIENTE: ") + nombre + u' ' + id +
                    QStringLiteral(" todavía no está disponible en el servidor."));
    }
}

// "8:5:00" splits into ["8","5","00"]: each of the first two parts is padded to two digits, giving
// "08:05", and the seconds are dropped. "8" has one part and is returned as it is. Padding never
// truncates, so "123:4" gives "123:04".
QString normalizarHora(const std::optional<QString>& valor) {
    const QString t = valor.value_or(QString()).trimmed();
    const QStringList partes = t.split(u':');
    if (partes.size() < 2) return t;
    return partes[0].rightJustified(2, u'0') + u':' + partes[1].rightJustified(2, u'0');
}

// ---- companies ----

namespace {

// Whether the company on the server is the one the queued create describes.
bool mismaEmpresa(const EmpresaModel& servidor, const Json& payload, const QString& registroId) {
    // Text fields are compared trimmed, and an absent optional counts as empty. The id is compared
    // untrimmed against the row's record id, and "activa" goes through `bandera`.
    const auto delPayload = [&](std::string_view clave) { return texto(payload, clave).value_or(QString()).trimmed(); };
    return servidor.id.value_or(QString()) == registroId && servidor.nombre.trimmed() == delPayload("nombre") &&
           servidor.nit.trimmed() == delPayload("nit") &&
           servidor.codigoCliente.value_or(QString()).trimmed() == delPayload("codigoCliente") &&
           servidor.nombreComercial.value_or(QString()).trimmed() == delPayload("nombreComercial") &&
           servidor.activa == campos_api::bandera(payload, "activa");
}

// This is written only when a 409 found a differing copy: each field is shown as server value,
// then payload value, both untrimmed.
void registrarDiferenciasEmpresa(const EmpresaModel& servidor, const Json& payload, const QString& registroId) {
    const QString prefijo = QStringLiteral("EMPRESA DEBUG ");
    const auto delPayload = [&](std::string_view clave) { return texto(payload, clave).value_or(QString()); };
    diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("id: ") + servidor.id.value_or(QString()) + QStringLiteral(" / ") + registroId);
    const std::pair<const char*, QString> campos[] = {
        {"nombre", servidor.nombre},
        {"nit", servidor.nit},
        {"codigoCliente", servidor.codigoCliente.value_or(QString())},
        {"nombreComercial", servidor.nombreComercial.value_or(QString())},
    };
    for (const auto& [clave, valor] : campos) {
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QString::fromLatin1(clave) + QStringLiteral(": ") + entreComillas(valor) +
                                           QStringLiteral(" / ") + entreComillas(delPayload(clave)));
    }
    // The payload's "activa" is logged in its text form, or "null" when it is absent, so a missing
    // flag can be told apart from false.
    diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("activa: ") + (servidor.activa ? QStringLiteral("true") : QStringLiteral("false")) +
                                       QStringLiteral(" / ") + json::textoFormaDe(payload, "activa").value_or(QStringLiteral("null")));
}

Fallo nitDuplicado(const QString& registroId) {
    return Fallo(QStringLiteral("CONFLICTO_PERMANENTE: EMPRESA_NIT_DUPLICADO: El NIT de la empresa ") + registroId +
                 QStringLiteral(" ya está registrado en otra empresa."));
}

// This matches the API error code exactly, whatever the HTTP status.
bool esNitDuplicado(const ApiException& e) { return e.code() == QStringLiteral("EMPRESA_NIT_DUPLICADO"); }

}  // namespace

QCoro::Task<> procesarEmpresa(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    // The payload is parsed before the operation is checked, so a malformed row fails as
    // ErrorFormato even when its operation is unknown.
    const Json datos = payload(p);
    if (op == TipoOperacion::crear) {
        // Wrapping with `errorApiDe` makes the API failure come back as a value, so its code and
        // status can be examined instead of being thrown.
        auto envio = errorApiDe(s->servicio<EmpresaService>().crear(datos));
        const std::optional<ApiException> error = co_await std::move(envio);
        if (!error) co_return;
        // A duplicate tax id is tested before the status, so it is permanent whatever status
        // carries it.
        if (esNitDuplicado(*error)) throw nitDuplicado(p.registroId);
        // Any non-409 failure is rethrown unchanged for the push pass to classify.
        if (error->statusCode() != 409) throw *error;

        // The create may have reached the server before and lost its answer: it is done when the
        // server's copy is the one the queue holds.
        auto lectura = s->servicio<EmpresaService>().obtenerTodos();
        // The whole company list is read back, and the match is on the row's record id, not on the
        // payload's "id".
        const std::vector<EmpresaRecibida> empresas = co_await std::move(lectura);
        const auto enServidor = std::find_if(empresas.begin(), empresas.end(),
                                             [&](const EmpresaRecibida& e) { return e.empresa.id == p.registroId; });
        // A 409 with no company under that id cannot be reconciled, so it is a permanent conflict.
        if (enServidor == empresas.end()) {
            throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: Empresa ") + p.registroId +
                        QStringLiteral(" ya existe en el servidor, pero no se pudo verificar."));
        }
        if (mismaEmpresa(enServidor->empresa, datos, p.registroId)) {
            diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC MANAGER: "),
                                  QStringLiteral("Empresa ") + p.registroId +
                                      QStringLiteral(" ya estaba creada con los mismos datos. Se acepta como sincronizada."));
            co_return;
        }
        // The diff is logged before the failure, so the conflicting fields can be reviewed.
        registrarDiferenciasEmpresa(enServidor->empresa, datos, p.registroId);
        throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: La Empresa ") + p.registroId +
                    QStringLiteral(" existe en el servidor con datos diferentes."));
    }
    if (op == TipoOperacion::actualizar) {
        auto envio = errorApiDe(s->servicio<EmpresaService>().actualizar(datos));
        const std::optional<ApiException> error = co_await std::move(envio);
        if (!error) co_return;
        // An update gets the same tax-id mapping but has no 409 recovery; every other failure
        // passes unchanged.
        if (esNitDuplicado(*error)) throw nitDuplicado(p.registroId);
        throw *error;
    }
    if (op == TipoOperacion::eliminar) {
        const QString id = idDelRegistro(datos, p);
        // The id is trimmed, so a blank id is rejected before any request is made.
        if (id.isEmpty()) {
            throw ErrorNoSoportado(
                QStringLiteral("CONFLICTO_PERMANENTE: el pendiente de eliminación no contiene un ID válido de empresa."));
        }
        auto envio = s->servicio<EmpresaService>().eliminar(id);
        co_await std::move(envio);
        diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC EMPRESAS: "),
                              QStringLiteral("empresa ") + id +
                                  QStringLiteral(" y sus dependencias eliminadas correctamente en el servidor."));
        co_return;
    }
    // This is reached by an unknown operation and also by one that did not parse, where `op` is
    // empty and equals none of the three.
    throw Fallo(QStringLiteral("Operación no soportada para empresas.php: ") + p.operacion);
}

// ---- locations ----

QCoro::Task<> procesarUbicacion(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    const Json datos = payload(p);
    if (op == TipoOperacion::crear || op == TipoOperacion::actualizar) {
        // Either key spelling is accepted, and the value is trimmed before the emptiness test.
        const QString empresaId = campos_api::textoFormaDeAlguna(datos, {"empresaId", "empresa_id"}).value_or(QString()).trimmed();
        if (empresaId.isEmpty()) {
            throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: la ubicación ") + p.registroId +
                                   QStringLiteral(" no contiene un ID válido de empresa."));
        }
        // The lambda captures the bundle, a copy of the payload and the operation by value,
        // because it is called only after the company list has been awaited.
        auto envio = enviarConPadreEnServidor(s->servicio<EmpresaService>().obtenerTodos(), QStringLiteral("Empresa"),
                                              empresaId, [s, datos, op] {
                                                  UbicacionService& ubicaciones = s->servicio<UbicacionService>();
                                                  return op == TipoOperacion::crear ? ubicaciones.crear(datos)
                                                                                    : ubicaciones.actualizar(datos);
                                              });
        co_await std::move(envio);
        co_return;
    }
    if (op == TipoOperacion::eliminar) {
        // A location is never deleted on the server, only deactivated.
        const QString id = idDelRegistro(datos, p);
        if (id.isEmpty()) {
            throw ErrorNoSoportado(
                QStringLiteral("CONFLICTO_PERMANENTE: la operación ELIMINAR no contiene un ID de ubicación válido."));
        }
        // Deactivation starts from the server's current record, so the whole location list is
        // fetched and filtered by id.
        auto lectura = s->servicio<UbicacionService>().obtenerTodos();
        const std::vector<UbicacionModel> ubicaciones = co_await std::move(lectura);
        std::vector<UbicacionModel> coincidentes;
        std::copy_if(ubicaciones.begin(), ubicaciones.end(), std::back_inserter(coincidentes),
                     [&](const UbicacionModel& u) { return u.id == id; });
        // Zero matches or several both block the delete, and the row is kept for manual review.
        if (coincidentes.size() != 1) {
            throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: no se pudo identificar de forma única la ubicación remota ") +
                                   id + QStringLiteral(". Se conserva el pendiente para revisión manual."));
        }
        // A location already inactive on the server is done with no request, so a repeated delete
        // is harmless.
        if (!coincidentes.front().activa) co_return;
        // The update map is built from the server's copy with only "activa" changed, so the other
        // fields keep their server values, not the queued ones.
        const Json desactivada = coincidentes.front().copyWith({.activa = false}).mapaActualizacion();
        auto envio = s->servicio<UbicacionService>().actualizar(desactivada);
        co_await std::move(envio);
        co_return;
    }
    throw Fallo(QStringLiteral("Operación no soportada para ubicaciones.php: ") + p.operacion);
}

// ---- contacts ----

QCoro::Task<> procesarContacto(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    Json datos = payload(p);
    if (op == TipoOperacion::crear || op == TipoOperacion::actualizar) {
        // There is no emptiness test here; `validarDependenciaRemota` turns a blank location id
        // into a permanent conflict.
        const QString ubicacionId =
            campos_api::textoFormaDeAlguna(datos, {"ubicacionId", "ubicacion_id"}).value_or(QString()).trimmed();
        auto envio = enviarConPadreEnServidor(s->servicio<UbicacionService>().obtenerTodos(), QStringLiteral("Ubicación"),
                                              ubicacionId, [s, datos, op] {
                                                  ContactoService& contactos = s->servicio<ContactoService>();
                                                  return op == TipoOperacion::crear ? contactos.crear(datos)
                                                                                    : contactos.actualizar(datos);
                                              });
        co_await std::move(envio);
        co_return;
    }
    if (op == TipoOperacion::eliminar) {
        // A contact is deactivated, never deleted.
        const QString id = idDelRegistro(datos, p);
        if (id.isEmpty()) {
            throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: pendiente antiguo de contacto sin ID válido."));
        }
        // The delete reuses the queued payload as an update, forcing the trimmed id and "activo" =
        // 0; every other field goes as it was queued.
        datos["id"] = json::utf8(id);
        datos["activo"] = 0;
        auto envio = s->servicio<ContactoService>().actualizar(datos);
        co_await std::move(envio);
        co_return;
    }
    throw Fallo(QStringLiteral("Operación no soportada para contactos.php: ") + p.operacion);
}

// ---- opening hours ----

namespace {

// The payload's "activo" as the server keeps it: absent is true; true, 1 or "1" is true.
bool activoDelPayload(const Json& payload) {
    return !json::miembro(payload, "activo") || campos_api::bandera(payload, "activo");
}

// The location id is compared untrimmed, and "diaSemana" must be an integer that is present. Times
// are compared through `normalizarHora`, so "08:00:00" on the server matches "8:00" in the
// payload.
bool mismoHorario(const HorarioEmpresaModel& servidor, const Json& payload, const QString& id) {
    const std::optional<std::int64_t> dia = json::enteroDe(payload, "diaSemana");
    return servidor.id.value_or(QString()) == id && servidor.ubicacionId == texto(payload, "ubicacionId").value_or(QString()) &&
           dia && servidor.diaSemana == *dia &&
           normalizarHora(servidor.horaInicio) == normalizarHora(texto(payload, "horaInicio")) &&
           normalizarHora(servidor.horaFin) == normalizarHora(texto(payload, "horaFin")) &&
           servidor.activo == activoDelPayload(payload);
}

}  // namespace

QCoro::Task<> procesarHorarioEmpresa(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    const Json datos = payload(p);
    if (op == TipoOperacion::crear) {
        // As for companies, the create's API failure is taken as a value, so only a 409 goes on to
        // the reconciliation.
        auto envio = errorApiDe(s->servicio<HorarioEmpresaService>().crear(datos));
        const std::optional<ApiException> error = co_await std::move(envio);
        if (!error) co_return;
        if (error->statusCode() != 409) throw *error;

        // The id is resolved only after a 409, so a successful create never needs one.
        const QString id = idDelRegistro(datos, p);
        if (id.isEmpty()) throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: el horario no contiene un ID válido."));
        // The check fetches that single schedule by id rather than listing them all.
        auto lectura = s->servicio<HorarioEmpresaService>().obtenerPorId(id);
        const HorarioEmpresaModel enServidor = co_await std::move(lectura);
        // The payload must hold the same id, location, day, normalised times and "activo" flag as
        // the server's copy, where an absent "activo" counts as true.
        if (mismoHorario(enServidor, datos, id)) {
            diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC MANAGER: "),
                                  QStringLiteral("HorarioEmpresa ") + id +
                                      QStringLiteral(" ya existe con los mismos datos. Se acepta como sincronizado."));
            co_return;
        }
        throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: el horario ") + id +
                    QStringLiteral(" ya existe en el servidor con datos diferentes. Se conserva el pendiente para revisión."));
    }
    // An update has no conflict handling; its failures pass unchanged.
    if (op == TipoOperacion::actualizar) {
        auto envio = s->servicio<HorarioEmpresaService>().actualizar(datos);
        co_await std::move(envio);
        co_return;
    }
    if (op == TipoOperacion::eliminar) {
        // A delete is never sent, neither as a deletion nor as a deactivation; the row stays for
        // review.
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: existe un pendiente antiguo ELIMINAR para HorarioEmpresa ") +
                               p.registroId +
                               QStringLiteral(". No se eliminará ni desactivará el registro. Se conserva el pendiente para "
                                              "revisión manual."));
    }
    throw Fallo(QStringLiteral("Operación no soportada para horarios_empresas.php: ") + p.operacion);
}

// ---- personal documents ----

QCoro::Task<> procesarUsuarioDocumento(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const std::optional<TipoOperacion> op = operacionDesdeTexto(p.operacion);
    // The payload is parsed only for create and update, so a delete is rejected without reading
    // it.
    if (op == TipoOperacion::crear || op == TipoOperacion::actualizar) {
        UsuarioDocumentoModel documento = UsuarioDocumentoModel::fromMap(payload(p));
        // The documents go through the bundle's externally owned `documentos` service rather than
        // through `servicio<S>()`.
        auto envio = op == TipoOperacion::crear ? s->documentos.crearDocumento(std::move(documento))
                                           : s->documentos.actualizarDocumento(std::move(documento));
        co_await std::move(envio);
        co_return;
    }
    if (op == TipoOperacion::eliminar) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: los documentos de perfil solo se pueden reemplazar. No se "
                                              "ejecutará DELETE. Pendiente conservado para revisión manual."));
    }
    // Unlike the other handlers, the unknown operation here is ErrorNoSoportado and has no
    // conflict prefix.
    throw ErrorNoSoportado(QStringLiteral("Operación no soportada para usuarios_documentos.php: ") + p.operacion);
}

}  // namespace korvan::despacho
