/*
 * Stores each logistics process locally and queues its operation for the logistics endpoint in one
 * database transaction, so the document and its queue entry change together. `liberar` opens a
 * process, or returns the origin's open one. `recibir`, `enviar` and `finalizar` run their own
 * checks and then go through `_avanzar`. `_avanzar` finds the action's transition, tests the
 * stored state against its starting state, merges the non-null fields into the document, appends
 * attachment metadata and moves the state. `sincronizarDesdeApi` hands the server's list to the
 * repository, and `pendientes` and `errores` report this module's queue.
 */
#include "services/logistica_service.h"

#include "cola/modulos_api.h"
#include "models/campos_api.h"
#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "services/modulo_api_service.h"
#include "utils/errores.h"
#include "utils/ids.h"
#include "utils/tareas.h"

#include <algorithm>

namespace korvan {

namespace {

// Every timestamp this file stores or sends goes through here, so documents and payloads carry
// dates in the same local ISO 8601 form.
QString textoFechaLocal(const FechaHora& fecha) { return fecha.aLocal().aIso8601(); }

}  // namespace

// The API client is built on the session read from the same database that stores the processes.
LogisticaService::LogisticaService(AppDatabase& db, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _api(SesionActual::de(db), limites) {}

LogisticaService::~LogisticaService() = default;

// Both reports are filtered by the logistics endpoint, so other modules' queued operations are not
// counted here.
std::int64_t LogisticaService::pendientes() { return _repositorio.documentos().contarPendientes(modulos::logistica.endpoint); }

QHash<QString, QString> LogisticaService::errores() {
    return _repositorio.documentos().erroresPendientes(modulos::logistica.endpoint);
}

QCoro::Task<> LogisticaService::sincronizarDesdeApi() {
    const Dueno<LogisticaService> yo(this);
    // The listing is wrapped in a callable and handed to the repository rather than started here,
    // so the request is made only when the repository calls it.
    std::function<QCoro::Task<std::vector<Json>>()> pedir = [yo]() -> QCoro::Task<std::vector<Json>> {
        ModuloApiService servicio(yo->_api);
        auto consulta = servicio.listar(modulos::logistica.endpoint);
        // An answer without a "data" list reaches the repository as an empty list, not as an
        // error.
        std::vector<Json> procesos = co_await yo(std::move(consulta));
        co_return procesos;
    };
    auto descarga = ModuloDocumentoRepository::reemplazarDesdeServidor(&_db, std::move(pedir), modulos::logistica.endpoint,
                                                                       kModuloLogistica);
    co_await yo(std::move(descarga));
}

std::optional<QString> LogisticaService::siguienteAccion(const QString& estado) {
    // The first transition in `transicionesLogistica()` order whose starting state matches wins.
    for (const TransicionLogistica& t : transicionesLogistica()) {
        if (t.desde == estado) return t.accion;
    }
    return std::nullopt;
}

ProcesoLogisticaModel LogisticaService::liberar(const DatosLiberacion& d) {
    // Either reference is enough. Both blank is refused before the transaction, so nothing is read
    // or written.
    if (campos_api::enBlanco(d.informeRef) && campos_api::enBlanco(d.certificadoRef)) {
        throw ErrorEstado(QStringLiteral("Debe relacionar el informe o el certificado antes de enviar a Logística."));
    }
    // The trimmed serial is what is both checked and stored.
    const QString serial = d.serial.trimmed();
    if (serial.isEmpty()) throw ErrorEstado(QStringLiteral("El equipo no tiene serial: regístrelo antes de enviarlo a Logística."));

    // Filled inside the transaction on both paths, so it can be dereferenced once the call
    // returns.
    std::optional<ProcesoLogisticaModel> resultado;
    _db.transaccion([&] {
        // One open process per origin: the one there is comes back unchanged.
        resultado = _repositorio.abiertoDe(d.origenTipo, d.origenId);
        // An origin that already has an open process gets no new id, and nothing is stored or
        // queued.
        if (resultado) return;
        // The same id is the payload's "id", the document's "id" and the queued operation's
        // `registroId`, so the server and the local store name the same process.
        const QString id = Ids::nuevo(QStringLiteral("log"));
        const QString ahora = textoFechaLocal(FechaHora::ahora());
        // `datos` is what the server receives. The document copies it and adds local-only fields:
        // state, releasing user, empty attachments, timestamps and the pending flag.
        Json datos = Json::object();
        datos["id"] = json::utf8(id);
        datos["tipo_proceso"] = json::utf8(d.tipoProceso);
        datos["origen_tipo"] = json::utf8(d.origenTipo);
        datos["origen_id"] = json::utf8(d.origenId);
        datos["solicitud_id"] = campos_api::textoONulo(d.solicitudId);
        datos["servicio_id"] = campos_api::textoONulo(d.servicioId);
        datos["empresa_id"] = campos_api::textoONulo(d.empresaId);
        datos["empresa_nombre"] = json::utf8(d.empresaNombre);
        datos["serial"] = json::utf8(serial);
        datos["equipo_descripcion"] = json::utf8(d.equipoDescripcion);
        datos["informe_ref"] = campos_api::textoONulo(d.informeRef);
        datos["certificado_ref"] = campos_api::textoONulo(d.certificadoRef);
        datos["observaciones"] = campos_api::textoONulo(d.observaciones);
        // `fecha_liberacion`, `creado_en` and `actualizado_en` share one `ahora`, so the three
        // texts are identical.
        datos["fecha_liberacion"] = json::utf8(ahora);

        Json documento = datos;
        documento["estado"] = json::utf8(estado_logistica::pendienteRecepcion);
        documento["liberado_por"] = json::utf8(d.usuarioId);
        documento["archivos"] = Json::array();
        documento["creado_en"] = json::utf8(ahora);
        documento["actualizado_en"] = json::utf8(ahora);
        documento["_pendiente"] = true;
        // Each call gets a fresh operation id from `Ids::operacion()`.
        _repositorio.documentos().guardarYEncolar({.accion = kLiberar,
                                                   .datos = std::move(datos),
                                                   .documento = documento,
                                                   .endpoint = modulos::logistica.endpoint,
                                                   .modulo = kModuloLogistica,
                                                   .operacionId = Ids::operacion(),
                                                   .registroId = id});
        resultado = ProcesoLogisticaModel::fromMap(std::move(documento));
    });
    return *resultado;
}

ProcesoLogisticaModel LogisticaService::recibir(const ProcesoLogisticaModel& proceso, const QString& observaciones,
                                                const QString& personaRecibe) {
    // The receiver's name is trimmed for both the check and the stored value. The observations
    // pass as given, and only the note line built in `_avanzar` is trimmed.
    if (personaRecibe.trimmed().isEmpty()) throw ErrorEstado(QStringLiteral("Indique la persona que recibe."));
    return _avanzar(proceso, QStringLiteral("recibir"),
                    Json{{"persona_recibe", json::utf8(personaRecibe.trimmed())},
                         {"observaciones", json::utf8(observaciones)},
                         {"fecha_recepcion", json::utf8(textoFechaLocal(FechaHora::ahora()))}});
}

ProcesoLogisticaModel LogisticaService::enviar(const ProcesoLogisticaModel& proceso, const DatosEnvio& e) {
    // The modality is matched by exact text. Any other value, blank included, is refused.
    const bool directa = e.modalidad == QStringLiteral("mensajeria_directa");
    const bool transportadora = e.modalidad == QStringLiteral("transportadora");
    if (directa) {
        if (e.mensajero.trimmed().isEmpty()) throw ErrorEstado(QStringLiteral("Indique el nombre del mensajero."));
    } else if (transportadora) {
        if (e.transportadora.trimmed().isEmpty() || e.numeroGuia.trimmed().isEmpty()) {
            throw ErrorEstado(QStringLiteral("Transportadora y número de guía son obligatorios."));
        }
        // A guide already attached counts: the attachments come from the stored copy when there is
        // one, so a guide stored by an earlier attempt satisfies the check even if the caller's
        // copy lacks it.
        const std::vector<Json> archivos = _vigente(proceso).archivos();
        const bool guiaGuardada = std::any_of(archivos.begin(), archivos.end(), [](const Json& a) {
            return json::textoFormaDe(a, "categoria") == QStringLiteral("guia");
        });
        if (!e.guia && !guiaGuardada) throw ErrorEstado(QStringLiteral("Adjunte el PDF o la imagen de la guía."));
    } else {
        throw ErrorEstado(QStringLiteral("Seleccione la modalidad de envío."));
    }
    const QString fecha = textoFechaLocal(e.fecha);
    // `fecha_envio` and `fecha_despacho` carry the same text. The fields of the other modality are
    // null, and `_avanzar` drops nulls. For example, a direct dispatch sends no "transportadora"
    // or "numero_guia" and leaves any stored values of them untouched.
    const Json datos{{"modalidad_envio", json::utf8(e.modalidad)},
                     {"fecha_envio", json::utf8(fecha)},
                     {"fecha_despacho", json::utf8(fecha)},
                     {"mensajero", directa ? Json(json::utf8(e.mensajero.trimmed())) : Json(nullptr)},
                     {"transportadora", transportadora ? Json(json::utf8(e.transportadora.trimmed())) : Json(nullptr)},
                     {"numero_guia", transportadora ? Json(json::utf8(e.numeroGuia.trimmed())) : Json(nullptr)},
                     {"observaciones", json::utf8(e.observaciones)}};
    // Each group becomes a payload key holding a list, and its attachments are added to the
    // document's "archivos".
    GruposAdjuntos grupos;
    if (e.guia) grupos.push_back({QStringLiteral("guia"), {*e.guia}});
    if (!e.evidencias.empty()) grupos.push_back({QStringLiteral("evidencias"), e.evidencias});
    return _avanzar(proceso, QStringLiteral("enviar"), datos, grupos);
}

ProcesoLogisticaModel LogisticaService::finalizar(const ProcesoLogisticaModel& proceso, const DatosFinalizacion& f) {
    // Finishing has no checks of its own, so only the state test in `_avanzar` can refuse it.
    GruposAdjuntos grupos;
    if (!f.evidencias.empty()) grupos.push_back({QStringLiteral("evidencias"), f.evidencias});
    return _avanzar(proceso, QStringLiteral("finalizar"),
                    Json{{"fecha_entrega", json::utf8(textoFechaLocal(f.fecha))},
                         {"recibido_por_cliente", json::utf8(f.recibidoPorCliente)},
                         {"observaciones", json::utf8(f.observaciones)}},
                    grupos);
}

ProcesoLogisticaModel LogisticaService::_vigente(const ProcesoLogisticaModel& proceso) {
    // When nothing is stored under the id, the caller's copy stands in for the current state.
    std::optional<Json> guardado = _repositorio.documentos().obtener(kModuloLogistica, proceso.id());
    return guardado ? ProcesoLogisticaModel::fromMap(std::move(*guardado)) : proceso;
}

ProcesoLogisticaModel LogisticaService::_avanzar(const ProcesoLogisticaModel& proceso, const QString& accion, Json datos,
                                                 const GruposAdjuntos& archivos) {
    // Unknown actions are refused before the transaction is opened.
    const TransicionLogistica* transicion = transicionDe(accion);
    if (!transicion) throw ErrorArgumento(QStringLiteral("Acción de logística desconocida: ") + accion);

    std::optional<ProcesoLogisticaModel> resultado;
    _db.transaccion([&] {
        // The stored copy when there is one, read in this transaction: a step taken on a copy held
        // since before an earlier step (or before the server's copy arrived) is tested and merged
        // against what is stored now, not against that older copy.
        const ProcesoLogisticaModel actual = _vigente(proceso);
        // A refusal reads, for example, `El proceso está "<label>": no se puede enviar.` It is
        // thrown inside the transaction before anything is stored or queued.
        if (actual.estado() != transicion->desde) {
            throw ErrorEstado(QStringLiteral("El proceso está \"") + ProcesoLogisticaModel::etiquetaEstado(actual.estado()) +
                              QStringLiteral("\": no se puede ") + accion + u'.');
        }
        // Null fields are dropped, so they neither reach the payload nor overwrite what the
        // document holds.
        Json limpios = Json::object();
        for (auto it = datos.begin(); it != datos.end(); ++it) {
            if (!it.value().is_null()) limpios[it.key()] = it.value();
        }
        Json payload = Json::object();
        payload["id"] = json::utf8(proceso.id());
        for (auto it = limpios.begin(); it != limpios.end(); ++it) payload[it.key()] = it.value();
        for (const auto& [grupo, adjuntos] : archivos) {
            Json lista = Json::array();
            for (const Adjunto& a : adjuntos) lista.push_back(a.toPayload());
            payload[json::utf8(grupo)] = std::move(lista);
        }

        // Observations are not copied onto the document. The trimmed note is appended as a new
        // line "[acción] nota". For example, a stored "[recibir] Caja abierta" plus an `enviar`
        // note of " sin guía " becomes "[recibir] Caja abierta\n[enviar] sin guía". A blank note
        // leaves the field unchanged, while the payload still carries the raw text.
        const std::optional<QString> registro = actual.observaciones();
        const QString nota = json::textoDe(limpios, "observaciones").value_or(QString()).trimmed();
        Json documento = actual.mapa();
        for (auto it = limpios.begin(); it != limpios.end(); ++it) {
            if (it.key() != "observaciones") documento[it.key()] = it.value();
        }
        documento["estado"] = json::utf8(transicion->hasta);
        if (!nota.isEmpty()) {
            const QString linea = u'[' + accion + QStringLiteral("] ") + nota;
            documento["observaciones"] = json::utf8(registro ? *registro + u'\n' + linea : linea);
        }
        // New attachments are appended after the existing ones. The "evidencias" group is recorded
        // under category "evidencia", and "guia" stays "guia", which is the category `enviar`
        // looks for.
        Json registros = Json(actual.archivos());
        for (const auto& [grupo, adjuntos] : archivos) {
            const QString categoria = grupo == QStringLiteral("evidencias") ? QStringLiteral("evidencia") : grupo;
            for (const Adjunto& a : adjuntos) registros.push_back(a.metadatoLocal(categoria));
        }
        documento["archivos"] = std::move(registros);
        documento["actualizado_en"] = json::utf8(textoFechaLocal(FechaHora::ahora()));
        documento["_pendiente"] = true;

        // The operation is queued under the step's name and the caller's process id.
        _repositorio.documentos().guardarYEncolar({.accion = accion,
                                                   .datos = std::move(payload),
                                                   .documento = documento,
                                                   .endpoint = modulos::logistica.endpoint,
                                                   .modulo = kModuloLogistica,
                                                   .operacionId = Ids::operacion(),
                                                   .registroId = proceso.id()});
        resultado = ProcesoLogisticaModel::fromMap(std::move(documento));
    });
    return *resultado;
}

}  // namespace korvan
