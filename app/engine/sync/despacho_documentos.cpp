// The generic and the module-document push handlers.

#include "sync/despacho.h"

#include "database/tablas/evidencias_fotograficas.h"
#include "repositories/cola_offline.h"
#include "repositories/modulo_documento_repository.h"
#include "services/api/api_exception.h"
#include "services/modulo_api_service.h"
#include "sync/errores_api_envio.h"
#include "sync/modulos_sincronizacion.h"
#include "utils/errores.h"
#include "utils/imagenes.h"

#include <memory>

namespace korvan::despacho {

namespace {

// An API client of the handlers' session for one call.
std::unique_ptr<ApiClient> clienteDe(const ServiciosEnvio& s) {
    // Checked on every call, so a session closed between queued sends fails here with ErrorEstado
    // instead of building a client without one; the client takes the session and the bundle's
    // limits.
    if (!s.sesion) throw ErrorEstado(QStringLiteral("La sesión de la aplicación se cerró durante el envío."));
    return std::make_unique<ApiClient>(*s.sesion, s.limites);
}

// The photo's create as the server takes it, from the local row; the queued map is not used.
QCoro::Task<Json> mapaDeFoto(std::shared_ptr<ServiciosEnvio> s, QString registroId) {
    std::optional<EvidenciasFotografica> fila;
    {
        // The database is used only inside this block, so the reference returned by baseViva is
        // not held across the co_await on the image compaction below.
        AppDatabase& base = baseViva(s->db);
        const EvidenciasFotograficasTable& t = base.evidenciasFotograficas();
        fila = base.seleccionarUno(t, {.donde = t.id().igual(registroId)});
    }
    // A missing local row fails with the CONFLICTO_PERMANENTE prefix, and its message states that
    // the pending entry was kept and not deleted.
    if (!fila) {
        throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: FOTO_NO_ENCONTRADA: la fotografía ") + registroId +
                    QStringLiteral(" no está en la base local del dispositivo. El pendiente se conserva para revisión; "
                                   "no se borró."));
    }
    // The stored image is compacted before it is base64-encoded into the "foto" field. The task is
    // kept in a variable and then moved into the co_await.
    auto compactacion = compactarImagen(fila->foto);
    const QByteArray foto = co_await std::move(compactacion);
    co_return Json{{"id", json::utf8(fila->id)},
                   {"equipoIntervenidoId", json::utf8(fila->equipoIntervenidoId)},
                   {"intervencionId", json::utf8(fila->intervencionId)},
                   {"foto", foto.toBase64().toStdString()},
                   {"fecha", json::utf8(ColaOffline::fecha(fila->fecha))}};
}

// Only 4xx statuses count, minus four that are treated as transient. For example 403 or 404 gives
// true, while 401, 408, 413, 429, 399 and 500 all give false.
bool esConflictoPermanenteDeModulo(int estado) {
    return estado >= 400 && estado <= 499 && estado != 401 && estado != 408 && estado != 413 && estado != 429;
}

// A 409 whose body carries the server's document under another id: that copy is kept beside
// the local one. Anything unreadable is left alone.
void guardarCopiaDelServidor(AppDatabase& db, const QString& modulo, const SyncPendiente& p, const ApiException& error) {
    // Every exception is swallowed, so a failure while storing the copy never replaces the
    // conflict error that the caller throws next.
    try {
        // A missing body is parsed as "{}", which has no "data" member and returns without storing
        // anything.
        const std::optional<Json> cuerpo = json::parsear(error.body().value_or(QStringLiteral("{}")));
        if (!cuerpo || !cuerpo->is_object()) return;
        const Json* datos = json::miembro(*cuerpo, "data");
        if (!datos || !datos->is_object()) return;
        const Json* id = json::miembro(*datos, "id");
        if (!id || id->is_null()) return;
        const QString idServidor = json::textoForma(*id);
        // When the server's copy has the queued record's own id (say both are "abc"), nothing is
        // saved, so the local document is not overwritten.
        if (idServidor == p.registroId) return;
        ModuloDocumentoRepository(db).guardar(modulo, idServidor, *datos);
    } catch (...) {
    }
}

// The module of an endpoint that `manejador` serves; ErrorEstado (the endpoint and `noServido`)
// for any other.
const ModuloApi& moduloServidoPor(ManejadorEnvio manejador, const QString& endpoint, const QString& noServido) {
    // The endpoint must be registered and must name this very handler. Otherwise ErrorEstado is
    // thrown before anything is sent.
    const ModuloSincronizacion* descriptor = moduloDeEndpoint(endpoint);
    if (!descriptor || descriptor->manejador != manejador) {
        throw ErrorEstado(QStringLiteral("El endpoint ") + endpoint + noServido);
    }
    return *descriptor->modulo;
}

}  // namespace

QCoro::Task<> procesarGenerico(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    const QString token = moduloServidoPor(&procesarGenerico, p.endpoint, QStringLiteral(" no es genérico.")).token();
    Json mapa = payload(p);
    // Operation text that does not parse fails with ErrorNoSoportado and is marked as a permanent
    // conflict.
    const std::optional<TipoOperacion> operacion = operacionDesdeTexto(p.operacion);
    if (!operacion) {
        throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: operación ") + p.operacion +
                               QStringLiteral(" no soportada en ") + p.endpoint);
    }
    // Only creates on the photo-evidence endpoint replace the queued payload, using the map
    // rebuilt from the local row. Updates and deletes send the queue's map.
    if (*operacion == TipoOperacion::crear && p.endpoint == modulos::evidencias.endpoint) {
        auto foto = mapaDeFoto(s, p.registroId);
        mapa = co_await std::move(foto);
    }

    auto api = clienteDe(*s);
    // crear is sent with post and actualizar with put. Anything else reaching here is eliminar,
    // which calls delete_ with the record id both as the "id" parameter and in the body.
    QCoro::Task<Json> peticion = *operacion == TipoOperacion::crear      ? api->post(mapa, p.endpoint, token)
                                 : *operacion == TipoOperacion::actualizar ? api->put(mapa, p.endpoint, token)
                                                                           : api->delete_(p.endpoint,
                                                                                          {{QStringLiteral("id"), p.registroId}},
                                                                                          token, Json{{"id", json::utf8(p.registroId)}});
    // errorApiDe returns the API failure as an optional value instead of throwing, so its status
    // can be inspected below.
    auto envio = errorApiDe(std::move(peticion));
    const std::optional<ApiException> error = co_await std::move(envio);
    if (!error) co_return;
    // The status may be absent. Comparing an empty optional with 404, 400 or 422 is false, so such
    // an error falls through to the rethrow.
    const std::optional<int> estado = error->statusCode();
    // Already gone from the server.
    if (*operacion == TipoOperacion::eliminar && estado == 404) co_return;
    // 400 and 422 become permanent conflicts. Any other status rethrows the original ApiException
    // unchanged.
    if (estado == 400 || estado == 422) throw Fallo(QStringLiteral("CONFLICTO_PERMANENTE: ") + error->message());
    throw *error;
}

QCoro::Task<> procesarModulo(std::shared_ptr<ServiciosEnvio> s, SyncPendiente p) {
    // Its documents are kept under the module's name, the entity of its queued rows.
    const QString modulo =
        moduloServidoPor(&procesarModulo, p.endpoint, QStringLiteral(" no es de un módulo de documentos.")).entidad;
    const Json datos = payload(p);

    auto api = clienteDe(*s);
    ModuloApiService servicio(*api);
    // resultadoApiDe captures an ApiException into resultado.error instead of throwing it. The
    // queued payload is sent as stored.
    auto envio = resultadoApiDe(servicio.enviarOperacion(p.endpoint, datos));
    const ResultadoApi<std::optional<Json>> resultado = co_await std::move(envio);
    const std::optional<ApiException>& error = resultado.error;

    if (error) {
        const std::optional<int> estado = error->statusCode();
        if (estado == 409) {
            // The server's copy is stored only while the database is still open. The conflict
            // error below is thrown whether or not it was stored.
            if (s->db) guardarCopiaDelServidor(*s->db, modulo, p, *error);
            throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: ") + error->code().value_or(QStringLiteral("conflicto")) +
                                   QStringLiteral(": ") + error->message() +
                                   QStringLiteral(" El registro local se conservó; revise y concilie con la versión del "
                                                  "servidor."));
        }
        // For example, a 403 becomes a permanent conflict, while a 429, a 500 or an error without
        // a status rethrows the original exception.
        if (estado && esConflictoPermanenteDeModulo(*estado)) {
            throw ErrorNoSoportado(QStringLiteral("CONFLICTO_PERMANENTE: ") + error->message());
        }
        throw *error;
    }

    // When there is no error, valor holds the optional document returned by the API.
    const std::optional<Json>& documento = *resultado.valor;
    if (!documento) {
        throw Fallo(QStringLiteral("La API no devolvió los datos del registro ") + p.registroId +
                    QStringLiteral(". El pendiente se conserva."));
    }
    // The id is read in its text form and trimmed. A missing or blank id fails with a message that
    // keeps the pending entry.
    const QString idServidor = json::textoFormaDe(*documento, "id").value_or(QString()).trimmed();
    if (idServidor.isEmpty()) {
        throw Fallo(QStringLiteral("La API no confirmó un ID válido para el registro ") + p.registroId +
                    QStringLiteral(". El pendiente se conserva."));
    }
    ModuloDocumentoRepository documentos(baseViva(s->db));
    documentos.guardar(modulo, idServidor, *documento);
    // The document was saved under the server's id just above. Only when the payload's "accion" is
    // "liberar" and that id differs is the copy under the queued id removed.
    if (json::textoDe(datos, "accion") == QStringLiteral("liberar") && idServidor != p.registroId) {
        // The released document now lives under the server's id.
        documentos.eliminar(modulo, p.registroId);
    }
}

}  // namespace korvan::despacho
