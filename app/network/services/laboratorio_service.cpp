/*
 * Keeps one laboratory document per item, stored through _documentos under the laboratory module,
 * holding the item's state, its list of updates and its assigned technicians. A new update is
 * checked against the current state and the earlier updates, appended with its resulting state and
 * photo metadata, marked _pendiente and saved together with a queued operation whose payload was
 * prepared beforehand, while _equipos takes the new state in the same transaction. Downloads
 * replace the stored documents for one item or one request, and the queued operations' count and
 * errors are read back per endpoint.
 */
#include "services/laboratorio_service.h"

#include "laboratorio/estados_laboratorio.h"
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

// True when any update's "tipo" text is one of tipos; an update without a text "tipo" never
// matches.
bool hayDeTipo(const std::vector<Json>& actualizaciones, std::initializer_list<QString> tipos) {
    return std::any_of(actualizaciones.begin(), actualizaciones.end(), [&tipos](const Json& a) {
        const std::optional<QString> tipo = json::textoFormaDe(a, "tipo");
        return tipo && std::find(tipos.begin(), tipos.end(), *tipo) != tipos.end();
    });
}

// A nullopt value leaves the key out entirely instead of writing null.
void ponerSiHay(Json& objeto, const char* clave, const std::optional<QString>& valor) {
    if (valor) objeto[clave] = json::utf8(*valor);
}

}  // namespace

LaboratorioService::LaboratorioService(AppDatabase& db, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(db), _documentos(db), _equipos(db), _api(SesionActual::de(db), limites) {}

LaboratorioService::~LaboratorioService() = default;

// An item never stored gets DocumentoLaboratorio::vacio's document, so callers always have a
// document to extend.
Json LaboratorioService::documento(const QString& equipoId) {
    std::optional<Json> guardado = _documentos.obtener(kModuloLaboratorio, equipoId);
    return guardado ? std::move(*guardado) : DocumentoLaboratorio::vacio(equipoId);
}

// Returns the rejection message, or nullopt when the update is allowed; the rules run in order and
// the first failing one decides.
std::optional<QString> LaboratorioService::validar(const QString& tipo, const QString& estadoActual,
                                                   const std::vector<Json>& actualizaciones,
                                                   const std::optional<QString>& diagnostico, bool enLogistica,
                                                   const std::optional<QString>& observaciones,
                                                   const std::optional<QString>& trabajoRealizado) {
    namespace t = tipo_actualizacion;
    if (!t::esValido(tipo)) return QStringLiteral("Tipo de actualización no válido.");
    if (estadoActual == QStringLiteral("Entregado") || estadoActual == QStringLiteral("Enviado")) {
        return QStringLiteral("El equipo ya fue enviado/entregado: no admite nuevas intervenciones.");
    }
    // Once ready for delivery or in logistics, only t::actualizacion passes; every other type
    // stops here.
    if (tipo != t::actualizacion && (EstadosLaboratorio::esListoParaEntrega(estadoActual) || enLogistica)) {
        return QStringLiteral("El equipo está listo para entrega o en Logística: solo admite anotaciones.");
    }
    const bool describe = tipo == t::diagnostico || tipo == t::intervencion || tipo == t::continuidad || tipo == t::finalizacion;
    // The four descriptive types need at least one of diagnosis, work done or remarks to be
    // non-blank.
    if (describe && campos_api::enBlanco(diagnostico) && campos_api::enBlanco(trabajoRealizado) &&
        campos_api::enBlanco(observaciones)) {
        return QStringLiteral("Describa el diagnóstico o el trabajo realizado.");
    }
    // The list holds only earlier updates, so a finalization needs a previous diagnosis,
    // intervention or continuity.
    if (tipo == t::finalizacion && !hayDeTipo(actualizaciones, {t::diagnostico, t::intervencion, t::continuidad})) {
        return QStringLiteral("Registre al menos un diagnóstico o intervención antes de finalizar.");
    }
    // Certification needs both an earlier finalization and the current state "Finalizado"; either
    // one missing rejects it.
    if (tipo == t::certificacion &&
        (!hayDeTipo(actualizaciones, {t::finalizacion}) || estadoActual != QStringLiteral("Finalizado"))) {
        return QStringLiteral("La certificación requiere que la intervención esté finalizada.");
    }
    return std::nullopt;
}

// Fields shared by the server payload and the local entry; registrarPreparada adds states, names
// and files, and "ocurrido_en" is local time.
Json LaboratorioService::datosDe(const RegistroActualizacion& r, const QString& entradaId) {
    Json datos = Json::object();
    datos["id"] = json::utf8(entradaId);
    datos["equipo_en_servicio_id"] = json::utf8(r.equipoId);
    datos["tipo"] = json::utf8(r.tipo);
    ponerSiHay(datos, "tecnico_id", r.tecnicoId);
    ponerSiHay(datos, "diagnostico", r.diagnostico);
    ponerSiHay(datos, "trabajo_realizado", r.trabajoRealizado);
    ponerSiHay(datos, "observaciones", r.observaciones);
    datos["ocurrido_en"] = json::utf8(r.ocurridoEn.aLocal().aIso8601());
    return datos;
}

// Photos reach the server payload as "evidencias" via toPayload, while the local entry keeps
// metadatoLocal instead; the payload is turned into UTF-8 bytes once, so the queued text is fixed
// here.
ActualizacionPreparada LaboratorioService::preparar(QString entradaId, QString operacionId, Json datos, const std::vector<Adjunto>& fotos) {
    if (!fotos.empty()) {
        Json evidencias = Json::array();
        for (const Adjunto& foto : fotos) evidencias.push_back(foto.toPayload());
        datos["evidencias"] = std::move(evidencias);
    }
    const Json payload{{"accion", json::utf8(kRegistrar)}, {"op_id", json::utf8(operacionId)}, {"datos", std::move(datos)}};
    return {.entradaId = std::move(entradaId), .operacionId = std::move(operacionId),
            .payload = QByteArray::fromStdString(json::textoUtf8(payload))};
}

Json LaboratorioService::registrar(const RegistroActualizacion& r) {
    // A given non-empty entradaId is reused, so repeating a registration with it lands on the
    // already-saved path; otherwise a fresh "lab" id is drawn.
    const QString entradaId = r.entradaId && !r.entradaId->isEmpty() ? *r.entradaId : Ids::nuevo(QStringLiteral("lab"));
    return registrarPreparada(r, preparar(entradaId, Ids::operacion(), datosDe(r, entradaId), r.fotos)).documento;
}

LaboratorioService::Registrada LaboratorioService::registrarPreparada(const RegistroActualizacion& r, const ActualizacionPreparada& p) {
    Registrada hecho;
    // Read, extend and write with no wait in between, and the item's new state in the same
    // transaction as the document and its queued operation.
    _db.transaccion([&] {
        const Json actual = documento(r.equipoId);
        std::vector<Json> entradas = actualizaciones(actual);
        // An entry already carrying the prepared id returns the stored document with the flag
        // true, with nothing validated, written or queued.
        const bool guardada = std::any_of(entradas.begin(), entradas.end(), [&p](const Json& e) {
            return json::textoFormaDe(e, "id") == p.entradaId;
        });
        if (guardada) {
            hecho = {actual, true};
            return;
        }
        // Validation runs after the duplicate check, against the stored updates, so repeating an
        // accepted update is never rejected.
        if (const std::optional<QString> rechazo = validar(r.tipo, r.estadoActual, entradas, r.diagnostico, r.enLogistica,
                                                           r.observaciones, r.trabajoRealizado)) {
            throw ErrorEstado(*rechazo);
        }
        // A type with no proposed state keeps the current one, so its "estado_anterior" and
        // "estado_resultante" are equal and the item's state is left alone.
        const std::optional<QString> propuesto = tipo_actualizacion::estadoPropuesto(r.tipo);
        const std::optional<QString> resultante =
            propuesto ? std::optional<QString>(EstadosLaboratorio::resultante(r.estadoActual, *propuesto)) : std::nullopt;

        Json entrada = datosDe(r, p.entradaId);
        entrada["estado_anterior"] = json::utf8(r.estadoActual);
        entrada["estado_resultante"] = json::utf8(resultante.value_or(r.estadoActual));
        entrada["tecnico_nombre"] = json::utf8(r.tecnicoNombre.value_or(r.usuarioNombre));
        entrada["usuario_id"] = json::utf8(r.usuarioId);
        entrada["usuario_nombre"] = json::utf8(r.usuarioNombre);
        Json archivos = Json::array();
        for (const Adjunto& foto : r.fotos) archivos.push_back(foto.metadatoLocal(QStringLiteral("evidencia")));
        entrada["archivos"] = std::move(archivos);
        // Both the entry and the document carry "_pendiente" true until the stored document is
        // replaced.
        entrada["_pendiente"] = true;

        entradas.push_back(std::move(entrada));
        // A copy of the stored document, so fields this update does not touch are kept.
        Json nuevo = actual;
        nuevo["estado"] = json::utf8(resultante.value_or(r.estadoActual));
        nuevo["actualizaciones"] = Json(std::move(entradas));
        nuevo["_pendiente"] = true;

        _documentos.guardarYEncolar({.accion = kRegistrar,
                                     .datos = {},  // written into the prepared payload
                                     .documento = nuevo,
                                     .endpoint = modulos::laboratorio.endpoint,
                                     .modulo = kModuloLaboratorio,
                                     .operacionId = p.operacionId,
                                     .registroId = r.equipoId,
                                     .payloadTexto = p.payload});
        // The item's state is written only when the resulting state differs from the current one.
        if (resultante && *resultante != r.estadoActual) _equipos.cambiarEstado(r.equipoId, *resultante);
        hecho = {std::move(nuevo), false};
    });
    return hecho;
}

// Replaces the whole technician list: the document keeps id and name pairs, the queued data only
// the ids, and an empty vector clears the list.
Json LaboratorioService::asignarTecnicos(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos) {
    Json nuevo;
    _db.transaccion([&] {
        nuevo = documento(equipoId);
        Json lista = Json::array();
        Json ids = Json::array();
        for (const auto& [id, nombre] : tecnicos) {
            lista.push_back(Json{{"tecnico_id", json::utf8(id)}, {"nombre", json::utf8(nombre)}});
            ids.push_back(json::utf8(id));
        }
        nuevo["tecnicos"] = std::move(lista);
        nuevo["_pendiente"] = true;
        _documentos.guardarYEncolar({.accion = kAsignarTecnicos,
                                     .datos = Json{{"id", json::utf8(equipoId)}, {"tecnicos", std::move(ids)}},
                                     .documento = nuevo,
                                     .endpoint = modulos::laboratorio.endpoint,
                                     .modulo = kModuloLaboratorio,
                                     .operacionId = Ids::operacion(),
                                     .registroId = equipoId});
    });
    return nuevo;
}

// With uno a single obtener result is wrapped in a one-element vector, otherwise listar's list is
// used; both feed reemplazarDesdeServidor for the laboratory endpoint and module, and every await
// goes through yo.
QCoro::Task<> LaboratorioService::_reemplazarRemotos(ParametrosApi parametros, bool uno) {
    const Dueno<LaboratorioService> yo(this);
    std::function<QCoro::Task<std::vector<Json>>()> pedir = [yo, parametros, uno]() -> QCoro::Task<std::vector<Json>> {
        ModuloApiService servicio(yo->_api);
        if (uno) {
            auto consulta = servicio.obtener(modulos::laboratorio.endpoint, parametros);
            Json documento = co_await yo(std::move(consulta));
            co_return std::vector<Json>{std::move(documento)};
        }
        auto consulta = servicio.listar(modulos::laboratorio.endpoint, parametros);
        std::vector<Json> documentos = co_await yo(std::move(consulta));
        co_return documentos;
    };
    auto descarga = ModuloDocumentoRepository::reemplazarDesdeServidor(&_db, std::move(pedir), modulos::laboratorio.endpoint,
                                                                       kModuloLaboratorio);
    co_await yo(std::move(descarga));
}

// Downloads the single document of one item, filtered by "equipo_en_servicio_id".
QCoro::Task<> LaboratorioService::sincronizarEquipo(QString equipoId) {
    return _reemplazarRemotos({{QStringLiteral("equipo_en_servicio_id"), equipoId}}, true);
}

// Downloads the list of documents of one request, filtered by "solicitud_id".
QCoro::Task<> LaboratorioService::sincronizarSolicitud(QString solicitudId) {
    return _reemplazarRemotos({{QStringLiteral("solicitud_id"), solicitudId}}, false);
}

// Counts the queued operations of the laboratory endpoint.
std::int64_t LaboratorioService::pendientes() { return _documentos.contarPendientes(modulos::laboratorio.endpoint); }

QHash<QString, QString> LaboratorioService::errores() { return _documentos.erroresPendientes(modulos::laboratorio.endpoint); }

}  // namespace korvan
