/*
 * Keeps the local store of accredited-calibration requests and the server queue in step. crear
 * checks the request data, then builds two JSON forms: the payload the server receives and a
 * fuller local document that gives each instrument an item number, a stage, empty data and no
 * files. It stores both with one guardarYEncolar call. actualizarEquipo and marcarEnLogistica each
 * run inside one database transaction: they reread the stored copy through _vigente, rewrite one
 * instrument in it and store the whole document again, but only actualizarEquipo queues an
 * operation. Stage moves are checked against the static graph of transicionesCalibracion and the
 * field rules of requisitosFaltantes.
 */
#include "services/calibracion_acreditada_service.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "services/modulo_api_service.h"
#include "utils/errores.h"
#include "utils/ids.h"
#include "utils/tareas.h"

#include <algorithm>

namespace korvan {

namespace {

// Action names sent with each queued operation; crear uses the first and actualizarEquipo the
// second.
const QString kAccionCrearCalibracion = QStringLiteral("crear");
const QString kAccionActualizarEquipoCalibracion = QStringLiteral("actualizar_equipo");
// The first is the stage every new instrument starts at. The second is the stage marcarEnLogistica
// sets, which no transition entry lists, so actualizarEquipo can never move an instrument into it.
const QString kEtapaSolicitado = QStringLiteral("solicitado");
const QString kEtapaEntregadoLogistica = QStringLiteral("entregado_logistica");

// Local time as ISO-8601 text; it fills creado_en and actualizado_en of the local document.
QString ahoraCalibracion() { return FechaHora::ahora().aLocal().aIso8601(); }

// A value is filled when its text form, trimmed, is not empty (absent and null are not).
bool llenoCalibracion(const Json& datos, std::string_view clave) {
    const std::optional<QString> v = json::textoFormaDe(datos, clave);
    return v && !v->trimmed().isEmpty();
}

// Absent keys give an empty string, so stage and aptitude comparisons against a key such as "apto"
// simply fail instead of needing a separate absent check.
QString textoDeCalibracion(const Json& datos, std::string_view clave) { return json::textoFormaDe(datos, clave).value_or(QString()); }

// An entry that is not an object has an empty stage and so counts as open, which keeps the whole
// request "en_proceso".
bool etapaCerrada(const Json& equipo) {
    const QString etapa = equipo.is_object() ? textoDeCalibracion(equipo, "etapa") : QString();
    return etapa == QStringLiteral("finalizado") || etapa == QStringLiteral("no_apto_devuelto");
}

}  // namespace

// Built once on first call and kept in the order shown; etiqueta scans it linearly, so a stage key
// missing here is shown as the raw key.
const QList<QPair<QString, QString>>& etiquetasEtapaCalibracion() {
    static const QList<QPair<QString, QString>> etiquetas = {
        {QStringLiteral("solicitado"), QStringLiteral("Solicitado")},
        {QStringLiteral("entregado_laboratorio"), QStringLiteral("Entregado al laboratorio")},
        {QStringLiteral("certificado_recibido"), QStringLiteral("Certificado recibido")},
        {QStringLiteral("recibido_luxandrivo"), QStringLiteral("Recibido en Luxandrivo")},
        {QStringLiteral("no_apto_devuelto"), QStringLiteral("No apto — devuelto")},
        {QStringLiteral("enviado_laboratorio"), QStringLiteral("Enviado al laboratorio")},
        {QStringLiteral("recibido_laboratorio"), QStringLiteral("Recibido por el laboratorio")},
        {QStringLiteral("retornado"), QStringLiteral("Retornado del laboratorio")},
        {QStringLiteral("entregado_logistica"), QStringLiteral("En Logística para entrega")},
        {QStringLiteral("enviado_cliente"), QStringLiteral("Enviado al cliente")},
        {QStringLiteral("finalizado"), QStringLiteral("Finalizado")},
    };
    return etiquetas;
}

// Each entry is one (modality, stage) pair, and siguientes returns the first match. Stages that
// are no entry's etapa, such as "finalizado" or "retornado", have no next stage. crear treats any
// modality named here as known.
const std::vector<TransicionCalibracion>& transicionesCalibracion() {
    using namespace modalidad_calibracion;
    static const std::vector<TransicionCalibracion> transiciones = {
        {entregaDirecta, QStringLiteral("solicitado"), {QStringLiteral("entregado_laboratorio")}},
        {entregaDirecta, QStringLiteral("entregado_laboratorio"), {QStringLiteral("certificado_recibido")}},
        {entregaDirecta, QStringLiteral("certificado_recibido"), {QStringLiteral("finalizado")}},
        {recepcionLuxandrivo, QStringLiteral("solicitado"), {QStringLiteral("recibido_luxandrivo")}},
        {recepcionLuxandrivo, QStringLiteral("recibido_luxandrivo"),
         {QStringLiteral("enviado_laboratorio"), QStringLiteral("no_apto_devuelto")}},
        {recepcionLuxandrivo, QStringLiteral("enviado_laboratorio"), {QStringLiteral("recibido_laboratorio")}},
        {recepcionLuxandrivo, QStringLiteral("recibido_laboratorio"), {QStringLiteral("retornado")}},
    };
    return transiciones;
}

// The repository and the API client are both built over the same database; the client takes its
// session from SesionActual of that database.
CalibracionAcreditadaService::CalibracionAcreditadaService(AppDatabase& db, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(db), _documentos(db), _api(SesionActual::de(db), limites) {}

CalibracionAcreditadaService::~CalibracionAcreditadaService() = default;

std::vector<CalibracionAcreditadaModel> CalibracionAcreditadaService::listarLocal() {
    std::vector<CalibracionAcreditadaModel> r;
    // Each stored document is moved into its model, keeping the order listar returns.
    for (Json& d : _documentos.listar(kModuloCalibracion)) r.push_back(CalibracionAcreditadaModel::fromMap(std::move(d)));
    return r;
}

// Counts and error texts are looked up by the calibration endpoint in the queue.
std::int64_t CalibracionAcreditadaService::pendientes() { return _documentos.contarPendientes(modulos::calibraciones.endpoint); }

QHash<QString, QString> CalibracionAcreditadaService::errores() {
    return _documentos.erroresPendientes(modulos::calibraciones.endpoint);
}

QCoro::Task<> CalibracionAcreditadaService::sincronizarDesdeApi() {
    const Dueno<CalibracionAcreditadaService> yo(this);
    // The fetch is passed as a function so the repository decides when to call it; each call
    // builds a fresh ModuloApiService over _api and lists the endpoint.
    std::function<QCoro::Task<std::vector<Json>>()> pedir = [yo]() -> QCoro::Task<std::vector<Json>> {
        ModuloApiService servicio(yo->_api);
        auto consulta = servicio.listar(modulos::calibraciones.endpoint);
        std::vector<Json> solicitudes = co_await yo(std::move(consulta));
        co_return solicitudes;
    };
    // The repository stores the fetched requests under kModuloCalibracion; which requests it keeps
    // or skips is decided there.
    auto descarga = ModuloDocumentoRepository::reemplazarDesdeServidor(&_db, std::move(pedir), modulos::calibraciones.endpoint,
                                                                       kModuloCalibracion);
    co_await yo(std::move(descarga));
}

// Example: "retornado" gives "Retornado del laboratorio", while an unknown "xyz" comes back
// unchanged as "xyz".
QString CalibracionAcreditadaService::etiqueta(const QString& etapa) {
    for (const auto& [clave, texto] : etiquetasEtapaCalibracion()) {
        if (clave == etapa) return texto;
    }
    return etapa;
}

// Example: entregaDirecta at "solicitado" gives ["entregado_laboratorio"], and any modality at
// "finalizado" gives an empty list because no entry starts there.
QStringList CalibracionAcreditadaService::siguientes(const QString& modalidad, const QString& etapa) {
    for (const TransicionCalibracion& t : transicionesCalibracion()) {
        if (t.modalidad == modalidad && t.etapa == etapa) return t.siguientes;
    }
    return {};
}

// Adds one message per unmet rule of the target stage, in the order checked. Target stages with no
// branch below, such as "finalizado", require nothing and return an empty list.
QStringList CalibracionAcreditadaService::requisitosFaltantes(const QString& etapa, const Json& datos,
                                                              const CalibracionEquipoModel& equipo,
                                                              const QSet<QString>& categoriasNuevas) {
    QStringList faltan;
    const auto exigir = [&](bool cumple, const char* texto) {
        if (!cumple) faltan << QString::fromUtf8(texto);
    };
    const QString aptitud = textoDeCalibracion(datos, "aptitud");
    // The certificate counts as present when the instrument already holds a file of that category
    // or one is being added with this move.
    const bool certificado = equipo.tieneArchivo(QStringLiteral("certificado")) || categoriasNuevas.contains(QStringLiteral("certificado"));
    if (etapa == QStringLiteral("recibido_luxandrivo")) {
        exigir(aptitud == QStringLiteral("apto") || aptitud == QStringLiteral("no_apto"), "verificación de aptitud (apto/no apto)");
        exigir(llenoCalibracion(datos, "fecha_recepcion"), "fecha de recepción");
        exigir(llenoCalibracion(datos, "responsable_recepcion"), "responsable");
        exigir(llenoCalibracion(datos, "estado_fisico"), "estado físico");
        const Json* usado = json::miembro(datos, "usado");
        // datos_usado is demanded only when "usado" is a JSON true; a text "true" or the number 1
        // does not trigger it.
        if (usado && usado->is_boolean() && usado->get<bool>()) exigir(llenoCalibracion(datos, "datos_usado"), "datos del equipo usado");
    } else if (etapa == QStringLiteral("no_apto_devuelto")) {
        exigir(aptitud == QStringLiteral("no_apto"), "el equipo debe estar marcado como NO APTO");
    } else if (etapa == QStringLiteral("enviado_laboratorio")) {
        exigir(aptitud == QStringLiteral("apto"), "el equipo debe estar marcado como APTO");
        exigir(llenoCalibracion(datos, "laboratorio"), "laboratorio acreditado");
        exigir(llenoCalibracion(datos, "fecha_envio_laboratorio"), "fecha de envío al laboratorio");
    } else if (etapa == QStringLiteral("recibido_laboratorio")) {
        exigir(llenoCalibracion(datos, "fecha_recepcion_laboratorio"), "fecha de recepción por el laboratorio");
    } else if (etapa == QStringLiteral("retornado")) {
        exigir(llenoCalibracion(datos, "fecha_retorno"), "fecha de retorno");
        exigir(certificado, "certificado de calibración (PDF)");
    } else if (etapa == QStringLiteral("entregado_laboratorio")) {
        exigir(llenoCalibracion(datos, "laboratorio"), "laboratorio acreditado");
        exigir(llenoCalibracion(datos, "fecha_entrega_laboratorio"), "fecha de entrega");
    } else if (etapa == QStringLiteral("certificado_recibido")) {
        exigir(certificado, "certificado de calibración (PDF)");
    }
    return faltan;
}

// All checks run before an id is made or anything is stored, so a refusal leaves no trace. The
// modality passes when any transition entry names it.
CalibracionAcreditadaModel CalibracionAcreditadaService::crear(const DatosSolicitudCalibracion& d) {
    const bool modalidadConocida = std::any_of(transicionesCalibracion().begin(), transicionesCalibracion().end(),
                                               [&d](const TransicionCalibracion& t) { return t.modalidad == d.modalidad; });
    if (!modalidadConocida) throw ErrorEstado(QStringLiteral("Seleccione la modalidad de recepción."));
    if (d.empresaId.isEmpty()) throw ErrorEstado(QStringLiteral("Seleccione la empresa."));
    if (d.equipos.empty()) throw ErrorEstado(QStringLiteral("Agregue al menos un equipo."));
    // Instruments are counted from 1 in messages; a blank serial in the second one reports "Equipo
    // 2".
    for (std::size_t i = 0; i < d.equipos.size(); ++i) {
        const QString* serial = d.equipos[i].buscar(u"serial");
        if (!serial || serial->trimmed().isEmpty()) {
            throw ErrorEstado(QStringLiteral("Equipo %1: el serial es obligatorio.").arg(i + 1));
        }
    }

    // Instrument ids derive from the request id in list order, e.g. X-1, X-2. Because "id" is set
    // after the given keys are copied, an "id" in the caller's map is overwritten.
    const QString id = Ids::nuevo(QStringLiteral("cal"));
    Json equipos = Json::array();
    for (std::size_t i = 0; i < d.equipos.size(); ++i) {
        Json e = Json::object();
        for (const auto& [clave, valor] : d.equipos[i]) e[json::utf8(clave)] = json::utf8(valor);
        e["id"] = json::utf8(id + u'-' + QString::number(i + 1));
        equipos.push_back(std::move(e));
    }
    // Absent optional values become JSON null, so the keys are always present in the payload.
    const auto textoONulo = [](const std::optional<QString>& v) { return v ? Json(json::utf8(*v)) : Json(nullptr); };
    Json datos = Json::object();
    datos["id"] = json::utf8(id);
    datos["modalidad"] = json::utf8(d.modalidad);
    datos["empresa_id"] = json::utf8(d.empresaId);
    datos["empresa_nombre"] = json::utf8(d.empresaNombre);
    datos["nit"] = json::utf8(d.nit);
    datos["ubicacion_id"] = textoONulo(d.ubicacionId);
    datos["sede"] = textoONulo(d.sede);
    datos["contacto_id"] = nullptr;
    datos["laboratorio"] = json::utf8(d.laboratorio);
    datos["laboratorio_info"] = json::utf8(d.laboratorioInfo);
    datos["observaciones"] = json::utf8(d.observaciones);
    datos["equipos"] = equipos;

    // One timestamp fills both creado_en and actualizado_en, so they match exactly on creation.
    const QString ahora = ahoraCalibracion();
    // The local document starts as a copy of the server payload. The request's consecutivo is
    // stored empty, and each instrument carries the placeholder "(pendiente).n".
    Json documento = datos;
    documento["consecutivo"] = "";
    documento["estado"] = "solicitada";
    documento["solicitado_por_id"] = json::utf8(d.usuarioId);
    documento["creado_en"] = json::utf8(ahora);
    documento["actualizado_en"] = json::utf8(ahora);
    Json guardados = Json::array();
    // Example: the third instrument gets item 3, consecutivo "(pendiente).3", stage "solicitado",
    // an empty data object and an empty file list.
    for (std::size_t i = 0; i < equipos.size(); ++i) {
        Json e = equipos[i];
        e["item"] = static_cast<std::int64_t>(i + 1);
        e["consecutivo"] = json::utf8(QStringLiteral("(pendiente).") + QString::number(i + 1));
        e["etapa"] = json::utf8(kEtapaSolicitado);
        e["datos"] = Json::object();
        e["archivos"] = Json::array();
        guardados.push_back(std::move(e));
    }
    documento["equipos"] = std::move(guardados);
    documento["_pendiente"] = true;

    // documento is copied here, not moved, so it can still be turned into the returned model
    // below.
    _documentos.guardarYEncolar({.accion = kAccionCrearCalibracion,
                                 .datos = std::move(datos),
                                 .documento = documento,
                                 .endpoint = modulos::calibraciones.endpoint,
                                 .modulo = kModuloCalibracion,
                                 .operacionId = Ids::operacion(),
                                 .registroId = id});
    return CalibracionAcreditadaModel::fromMap(std::move(documento));
}

// Prefers the document stored under the same id, so later steps work on the latest saved state;
// the caller's copy is used only when nothing is stored.
CalibracionAcreditadaModel CalibracionAcreditadaService::_vigente(const CalibracionAcreditadaModel& solicitud) {
    std::optional<Json> guardado = _documentos.obtener(kModuloCalibracion, solicitud.id());
    return guardado ? CalibracionAcreditadaModel::fromMap(std::move(*guardado)) : solicitud;
}

CalibracionAcreditadaModel CalibracionAcreditadaService::actualizarEquipo(const CalibracionAcreditadaModel& solicitudDada,
                                                                          const CalibracionEquipoModel& equipoDado,
                                                                          const ActualizacionEquipoCalibracion& cambio) {
    std::optional<CalibracionAcreditadaModel> resultado;
    // The reread, the checks and the store share one transaction; every refusal is thrown before
    // guardarYEncolar, so nothing is stored or queued for it.
    _db.transaccion([&] {
        // The request as it is stored now, and the instrument within it.
        const CalibracionAcreditadaModel solicitud = _vigente(solicitudDada);
        const std::optional<CalibracionEquipoModel> hallado = solicitud.equipo(equipoDado.id());
        if (!hallado) throw ErrorEstado(QStringLiteral("El equipo ya no pertenece a la solicitud."));
        const CalibracionEquipoModel& equipo = *hallado;

        // The new stage data is the stored data with each given field laid over it by key. A field
        // given as null replaces the old value with null; it does not remove the key.
        Json fusion = equipo.campos();
        if (cambio.campos.is_object()) {
            for (auto it = cambio.campos.begin(); it != cambio.campos.end(); ++it) fusion[it.key()] = it.value();
        }
        // Checks run only for a real move; staying at the same stage records data and files with
        // no transition or requirement check.
        if (cambio.etapa != equipo.etapa()) {
            // The target must be among the next stages of the current stage in the request's
            // modality; e.g. entregaDirecta at "solicitado" accepts only "entregado_laboratorio".
            if (!siguientes(solicitud.modalidad(), equipo.etapa()).contains(cambio.etapa)) {
                throw ErrorEstado(QStringLiteral("No se puede pasar de \"") + etiqueta(equipo.etapa()) + QStringLiteral("\" a \"") +
                                  etiqueta(cambio.etapa) + QStringLiteral("\"."));
            }
            // Only categories with at least one file count as being added, so an empty
            // "certificado" list does not satisfy the certificate rule.
            QSet<QString> categorias;
            for (const auto& [categoria, adjuntos] : cambio.archivos) {
                if (!adjuntos.empty()) categorias.insert(categoria);
            }
            const QStringList faltan = requisitosFaltantes(cambio.etapa, fusion, equipo, categorias);
            if (!faltan.isEmpty()) throw ErrorEstado(QStringLiteral("Falta: ") + faltan.join(QStringLiteral(", ")) + u'.');
        }

        // The payload carries only the new files, grouped by category. Empty categories are
        // skipped, and a repeated category appends to the same array.
        Json archivosPayload = Json::object();
        for (const auto& [categoria, adjuntos] : cambio.archivos) {
            if (adjuntos.empty()) continue;
            Json& lista = archivosPayload[json::utf8(categoria)];
            if (!lista.is_array()) lista = Json::array();
            for (const Adjunto& a : adjuntos) lista.push_back(a.toPayload());
        }
        Json datos = Json::object();
        datos["id"] = json::utf8(solicitud.id());
        datos["item_id"] = json::utf8(equipo.id());
        datos["etapa"] = json::utf8(cambio.etapa);
        // The server receives the given fields, not the merged data; a non-object is sent as an
        // empty object.
        datos["campos"] = cambio.campos.is_object() ? cambio.campos : Json::object();
        datos["archivos"] = std::move(archivosPayload);
        if (cambio.magnitud) datos["magnitud"] = json::utf8(*cambio.magnitud);
        if (cambio.detalleTipo) datos["detalle_tipo"] = json::utf8(*cambio.detalleTipo);

        Json documento = solicitud.mapa();
        Json equipos = Json::array();
        const Json* previos = json::miembro(documento, "equipos");
        // Rebuilds the instrument list in stored order, replacing only the entry whose id matches
        // and copying every other one unchanged. A missing or non-array list gives an empty one.
        for (const Json& e : previos && previos->is_array() ? *previos : Json::array()) {
            if (!e.is_object() || textoDeCalibracion(e, "id") != equipo.id()) {
                equipos.push_back(e);
                continue;
            }
            Json nuevo = e;
            nuevo["etapa"] = json::utf8(cambio.etapa);
            nuevo["datos"] = fusion;
            if (cambio.magnitud) nuevo["magnitud"] = json::utf8(*cambio.magnitud);
            if (cambio.detalleTipo) nuevo["detalle_tipo"] = json::utf8(*cambio.detalleTipo);
            Json registros = Json::array();
            // Stored file records are kept, and each new file is appended as local metadata tagged
            // with its category, in category order.
            for (const Json& a : equipo.archivos()) registros.push_back(a);
            for (const auto& [categoria, adjuntos] : cambio.archivos) {
                for (const Adjunto& a : adjuntos) registros.push_back(a.metadatoLocal(categoria));
            }
            nuevo["archivos"] = std::move(registros);
            equipos.push_back(std::move(nuevo));
        }
        // The request is "finalizada" only when every instrument is closed. An empty list also
        // yields "finalizada", because all_of over no elements is true.
        const bool finalizada = std::all_of(equipos.begin(), equipos.end(), [](const Json& e) { return etapaCerrada(e); });
        documento["equipos"] = std::move(equipos);
        documento["estado"] = finalizada ? "finalizada" : "en_proceso";
        documento["actualizado_en"] = json::utf8(ahoraCalibracion());
        documento["_pendiente"] = true;

        _documentos.guardarYEncolar({.accion = kAccionActualizarEquipoCalibracion,
                                     .datos = std::move(datos),
                                     .documento = documento,
                                     .endpoint = modulos::calibraciones.endpoint,
                                     .modulo = kModuloCalibracion,
                                     .operacionId = Ids::operacion(),
                                     .registroId = solicitud.id()});
        resultado = CalibracionAcreditadaModel::fromMap(std::move(documento));
    });
    // resultado is assigned at the end of the transaction body, so it holds a value whenever that
    // body finishes without throwing.
    return *resultado;
}

// Sets "entregado_logistica" on every entry carrying the instrument's id, without the transition
// or requirement checks. An id that is not in the request changes nothing, but the document is
// still stored again.
CalibracionAcreditadaModel CalibracionAcreditadaService::marcarEnLogistica(const CalibracionAcreditadaModel& solicitudDada,
                                                                           const CalibracionEquipoModel& equipo) {
    std::optional<CalibracionAcreditadaModel> resultado;
    _db.transaccion([&] {
        const CalibracionAcreditadaModel solicitud = _vigente(solicitudDada);
        Json documento = solicitud.mapa();
        Json* lista = documento.contains("equipos") ? &documento["equipos"] : nullptr;
        if (lista && lista->is_array()) {
            for (Json& e : *lista) {
                if (e.is_object() && textoDeCalibracion(e, "id") == equipo.id()) e["etapa"] = json::utf8(kEtapaEntregadoLogistica);
            }
        }
        // Stored with guardar rather than guardarYEncolar, so no operation is queued for this
        // change.
        _documentos.guardar(kModuloCalibracion, solicitud.id(), documento, true);
        resultado = CalibracionAcreditadaModel::fromMap(std::move(documento));
    });
    return *resultado;
}

}  // namespace korvan
