/*
 * Issues and edits calibration certificates locally and keeps them in step with the server.
 * guardar runs the certificate engine over the template and the entered values and refuses when
 * fields are missing. Inside one transaction it then merges the key fields into the stored
 * document, increments its version and stores it with an "emitir" or "editar" operation.
 * sincronizarDesdeApi holds the push engine, downloads the list, turns each document into UTF-8
 * JSON text off the GUI thread and writes them in batches, skipping ids with queued changes.
 * desdeEquipo and desdeEquipoLaboratorio build a CertificadoOrigen, which valoresIniciales and
 * filasIniciales use to prefill a template.
 */
#include "services/certificado_service.h"

#include "certificados/motor_certificados.h"
#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/ids.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <memory>

namespace korvan {

namespace {

// Prefix of the diagnostic line written after a download is stored.
const QString kEtiquetaCertificados = QStringLiteral("CERTIFICADOS: ");

// A downloaded document, ready to store.
struct DocumentoRecibido {
    // The document's "id" text form, never blank; it is matched against ids that have queued
    // changes.
    QString id;
    QByteArray texto;  // JSON, UTF-8
};

// Absent text becomes JSON null, so the key is still written.
Json textoJson(const std::optional<QString>& texto) { return texto ? Json(json::utf8(*texto)) : Json(nullptr); }

Json jsonDeTextos(const MapaTextos& mapa) {
    Json objeto = Json::object();
    for (const auto& [clave, valor] : mapa) objeto[json::utf8(clave)] = json::utf8(valor);
    return objeto;
}

// Each table key maps to an array of row objects, kept in row order.
Json jsonDeTablas(const TablasTexto& tablas) {
    Json objeto = Json::object();
    for (const auto& [clave, filas] : tablas) {
        Json lista = Json::array();
        for (const MapaTextos& fila : filas) lista.push_back(jsonDeTextos(fila));
        objeto[json::utf8(clave)] = std::move(lista);
    }
    return objeto;
}

// Keeps an absent key (nullopt) apart from an empty value; textoJson turns the first into null and
// the second into "".
std::optional<QString> valorDe(const MapaTextos& mapa, QStringView clave) {
    const QString* valor = mapa.buscar(clave);
    return valor ? std::optional<QString>(*valor) : std::nullopt;
}

// A value of only spaces counts as empty; e.g. a fabricante of " " falls back to the default.
QString textoNoVacioO(const std::optional<QString>& valor, const QString& defecto) {
    return valor && !valor->trimmed().isEmpty() ? *valor : defecto;
}

// The consecutive the stored document carries: its "consecutivo" when present and not null (even
// empty), else its general value "consecutivo_korvan".
std::optional<QString> consecutivoPrevio(const std::optional<Json>& existente) {
    if (!existente) return std::nullopt;
    // The value is returned trimmed, so " 12 " comes back as "12".
    if (const std::optional<QString> c = json::textoFormaDe(*existente, "consecutivo")) return c->trimmed();
    const Json* datos = json::miembro(*existente, "datos");
    const Json* general = datos ? json::miembro(*datos, "general") : nullptr;
    if (!general || !general->is_object()) return std::nullopt;
    if (const std::optional<QString> c = json::textoFormaDe(*general, "consecutivo_korvan")) return c->trimmed();
    return std::nullopt;
}

// Whether a stored document names another template or origin than the one being saved: a key
// it carries with another value (a key it lacks names nothing).
bool nombraOtro(const Json& documento, const CertificadoOrigen& origen, const QString& codigo) {
    const auto distinto = [&documento](std::string_view clave, const QString& esperado) {
        const std::optional<QString> valor = json::textoFormaDe(documento, clave);
        return valor && *valor != esperado;
    };
    return distinto("plantilla", codigo) || distinto("origen_tipo", origen.origenTipo) ||
           distinto("origen_id", origen.origenId);
}

// The first ten characters of the current time's ISO-8601 text, its date part.
QString hoyLocal() { return FechaHora::ahora().aIso8601().left(10); }

// Absent and blank both give an empty string, so callers test a single case.
QString recortado(const std::optional<QString>& valor) { return valor.value_or(QString()).trimmed(); }

}  // namespace

// The repository and the API client are built over the same database; the client takes its session
// from SesionActual of that database.
CertificadoService::CertificadoService(AppDatabase& db, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _api(SesionActual::de(db), limites) {}

CertificadoService::~CertificadoService() = default;

std::vector<CertificadoEmitidoModel> CertificadoService::listarLocal() {
    std::vector<CertificadoEmitidoModel> modelos;
    // Each stored document becomes a model, in the order listar returns.
    for (const Json& documento : _repositorio.documentos().listar(kModuloCertificado)) {
        modelos.push_back(CertificadoEmitidoModel::fromMap(documento));
    }
    return modelos;
}

std::int64_t CertificadoService::pendientes() { return _repositorio.documentos().contarPendientes(modulos::certificados.endpoint); }

QHash<QString, QString> CertificadoService::errores() {
    return _repositorio.documentos().erroresPendientes(modulos::certificados.endpoint);
}

QCoro::Task<> CertificadoService::sincronizarDesdeApi() {
    const Dueno<CertificadoService> yo(this);
    // Held until the last batch is written: a pass that sent a document after the list was read
    // would otherwise have its stored answer overwritten by the older copy of the list.
    const int retenidasAntes = ContextoSincronizacion::de(_db).suspension().retenidas();
    auto retencion = ContextoSincronizacion::de(_db).suspension().suspenderYEsperar();
    Suspension motorRetenido = co_await yo(std::move(retencion));

    // The whole list is fetched in one request with no parameters.
    auto consulta = yo->_api.getSesionConParametros(modulos::certificados.endpoint, {});
    Json respuesta = co_await yo(std::move(consulta));
    // The documents' ids and texts, made off the GUI thread (the answer is freed there too).
    auto preparacion = enSegundoPlano([respuesta = std::move(respuesta)]() mutable {
        const Json cuerpo = std::move(respuesta);
        std::vector<DocumentoRecibido> documentos;
        const Json* datos = json::miembro(cuerpo, "data");
        // An answer without a "data" array yields no documents, and the batch write then stores
        // nothing.
        if (!datos || !datos->is_array()) return documentos;
        documentos.reserve(datos->size());
        for (const Json& documento : *datos) {
            if (!documento.is_object()) continue;
            const QString id = json::textoFormaDe(documento, "id").value_or(QString());
            // Documents without a usable id are dropped, since they have no key to be stored
            // under.
            if (id.trimmed().isEmpty()) continue;
            documentos.push_back({id, QByteArray::fromStdString(json::textoUtf8(documento))});
        }
        return documentos;
    });
    // Shared and const, so every batch callback reads the same list without copying it.
    const auto recibidos = std::make_shared<const std::vector<DocumentoRecibido>>(co_await yo(std::move(preparacion)));

    auto escribirUno = [yo, recibidos](std::size_t i, const QSet<QString>& conPendientes) {
        const DocumentoRecibido& d = (*recibidos)[i];
        // A document with a queued change keeps its local copy until the change is sent.
        if (conPendientes.contains(d.id)) return;
        yo->_repositorio.documentos().guardarTexto(kModuloCertificado, d.id, d.texto, false);
    };
    // Writes recibidos->size() documents in batches; the set of ids with queued changes handed to
    // escribirUno is supplied by lotesProtegidos.
    auto escritura = escribirPorLotes(&yo.objeto(), &yo->_db, recibidos->size(),
                                      lotesProtegidos(&yo->_db, modulos::certificados, std::move(escribirUno)));
    co_await yo(std::move(escritura));
    motorRetenido.cerrar();
    diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados,
                          QStringLiteral("descarga guardada"), {{QStringLiteral("DOCUMENTOS"), QString::number(recibidos->size())}});
    // A pass asked for while the engine was held is asked for again.
    ContextoSincronizacion& contexto = ContextoSincronizacion::de(yo->_db);
    // Example: 0 holds counted before and 1 now means a pass was held back, so avisarEncolado asks
    // for it again.
    if (contexto.suspension().retenidas() != retenidasAntes) contexto.avisarEncolado();
}

// The id derives from origin type, origin id and template code. A document under that id that
// names another template or origin is treated as absent.
std::optional<CertificadoEmitidoModel> CertificadoService::obtenerPara(const CertificadoOrigen& origen, const QString& codigo) {
    const std::optional<Json> documento =
        _repositorio.obtener(CertificadoEmitidoModel::idPara(origen.origenTipo, origen.origenId, codigo));
    if (!documento || nombraOtro(*documento, origen, codigo)) return std::nullopt;
    return CertificadoEmitidoModel::fromMap(*documento);
}

CertificadoEmitidoModel CertificadoService::guardar(const TablasTexto& filas, const MapaTextos& general,
                                                    const std::optional<QString>& motivo, const CertificadoOrigen& origen,
                                                    const PlantillaCertificado& plantilla) {
    // The engine computes the results and the missing fields before any storage; all missing
    // fields refuse together, e.g. "Complete: a, b.".
    const ResultadoCertificado resultado = MotorCertificados::calcular(plantilla, general, filas);
    if (!resultado.faltantes.isEmpty()) {
        throw ErrorEstado(QStringLiteral("Complete: ") + resultado.faltantes.join(QStringLiteral(", ")) + u'.');
    }
    const QString id = CertificadoEmitidoModel::idPara(origen.origenTipo, origen.origenId, plantilla.codigo);

    return _db.transaccion([&] {
        const std::optional<Json> existente = _repositorio.obtener(id);
        // An id shared with another template or origin refuses instead of overwriting that
        // certificate.
        if (existente && nombraOtro(*existente, origen, plantilla.codigo)) throw ErrorEstado(kIdDeOtroCertificado);
        const bool edicion = existente.has_value();

        // Consecutive precedence: the origin's value, then the entered general value, then the
        // stored document's. The first non-blank one is also written back into the stored general
        // values.
        QString consecutivo = recortado(valorDe(origen.valores, u"consecutivo_korvan"));
        if (consecutivo.isEmpty()) consecutivo = recortado(valorDe(general, u"consecutivo_korvan"));
        if (consecutivo.isEmpty()) consecutivo = consecutivoPrevio(existente).value_or(QString());
        MapaTextos generalGuardado = general;
        if (!consecutivo.isEmpty()) generalGuardado.poner(QStringLiteral("consecutivo_korvan"), consecutivo);

        QStringList descripcion;
        // The description joins the non-blank instrumento, marca and modelo with single spaces; a
        // blank marca is just left out.
        for (const QStringView clave : {u"instrumento", u"marca", u"modelo"}) {
            const QString valor = recortado(valorDe(general, clave));
            if (!valor.isEmpty()) descripcion << valor;
        }
        const Json datos{{"general", jsonDeTextos(generalGuardado)}, {"tablas", jsonDeTablas(filas)}};
        const Json resultados = resultado.toMap();
        const QString ahora = FechaHora::ahora().aIso8601();
        // Key fields shared by the first-issue payload and the local document; absent optional
        // values are stored as null.
        const Json claves{{"id", json::utf8(id)},
                          {"plantilla", json::utf8(plantilla.codigo)},
                          {"origen_tipo", json::utf8(origen.origenTipo)},
                          {"origen_id", json::utf8(origen.origenId)},
                          {"servicio_id", textoJson(origen.servicioId)},
                          {"informe_ref", textoJson(origen.informeRef)},
                          {"consecutivo", json::utf8(consecutivo)},
                          {"equipo_id", textoJson(origen.equipoId)},
                          {"serial", textoJson(valorDe(general, u"serial"))},
                          {"equipo_descripcion", json::utf8(descripcion.join(u' '))},
                          {"empresa_nombre", textoJson(valorDe(general, u"cliente"))},
                          {"responsable_nombre", textoJson(valorDe(general, u"elaboro"))},
                          {"empresa_id", textoJson(origen.empresaId)},
                          {"numero_certificado", json::utf8(resultado.numero)},
                          {"datos", datos},
                          {"resultados", resultados}};

        // An edit needs a non-blank reason. This check runs after the collision check, so a
        // collision is the error reported first.
        if (edicion && (!motivo || motivo->trimmed().isEmpty())) throw ErrorEstado(kSinMotivo);

        Json payload;
        // An edit sends only the fields that may change plus the reason; a first issue sends every
        // key field and the issue time.
        if (edicion) {
            payload = Json{{"id", json::utf8(id)},
                           {"datos", datos},
                           {"resultados", resultados},
                           {"numero_certificado", json::utf8(resultado.numero)},
                           {"consecutivo", json::utf8(consecutivo)},
                           {"motivo", json::utf8(*motivo)}};
        } else {
            payload = claves;
            payload["fecha_emision"] = json::utf8(ahora);
        }

        // The stored document keeps its other fields, and the key fields are laid over them.
        Json documento = existente.value_or(Json::object());
        for (auto it = claves.begin(); it != claves.end(); ++it) documento[it.key()] = it.value();
        documento["estado"] = edicion ? "editado" : "emitido";
        // The version counts saves: 1 on first issue and the stored version plus 1 on each edit. A
        // stored document without a version counts as 0, so it becomes 1.
        documento["version"] = (existente ? json::enteroDe(*existente, "version").value_or(0) : 0) + 1;
        const Json* fechaEmision = existente ? json::miembro(*existente, "fecha_emision") : nullptr;
        // The first issue time is kept across edits; only a missing or null value takes the
        // current time.
        documento["fecha_emision"] = fechaEmision && !fechaEmision->is_null() ? *fechaEmision : Json(json::utf8(ahora));
        documento["actualizado_en"] = json::utf8(ahora);
        documento["_pendiente"] = true;

        _repositorio.documentos().guardarYEncolar({.accion = edicion ? QStringLiteral("editar") : QStringLiteral("emitir"),
                                                  .datos = payload,
                                                  .documento = documento,
                                                  .endpoint = modulos::certificados.endpoint,
                                                  .modulo = kModuloCertificado,
                                                  .operacionId = Ids::operacion(),
                                                  .registroId = id});
        return CertificadoEmitidoModel::fromMap(documento);
    });
}

// The origin id is the instrument's id, or its internal code when the id is absent or empty. With
// a service it becomes "service id:instrument id" before limpiarId.
CertificadoOrigen CertificadoService::desdeEquipo(const EquipoModel& equipo, const std::optional<EmpresaModel>& empresa,
                                                  const std::optional<UbicacionModel>& ubicacion,
                                                  const std::optional<ServicioDelOrigen>& servicio) {
    const QString equipoId = equipo.id && !equipo.id->isEmpty() ? *equipo.id : equipo.codigoInterno;
    CertificadoOrigen origen;
    origen.origenTipo = servicio ? TipoOrigenCertificado::servicio : TipoOrigenCertificado::equipo;
    origen.origenId = CertificadoOrigen::limpiarId(servicio ? servicio->id + u':' + equipoId : equipoId);
    if (servicio) {
        origen.servicioId = servicio->id;
        origen.informeRef = servicio->consecutivo;
    }
    origen.equipoId = equipoId;
    // The given company's id wins over the instrument's own empresaId; with neither, empresaId
    // stays unset.
    if (empresa) {
        origen.empresaId = empresa->id;
    } else if (!equipo.empresaId.isEmpty()) {
        origen.empresaId = equipo.empresaId;
    }
    // The location name fills both "sede" and "ubicacion".
    const QString sede = ubicacion ? ubicacion->nombre.value_or(QString()) : QString();
    MapaTextos& v = origen.valores;
    v.poner(QStringLiteral("cliente"), empresa ? empresa->nombre : QString());
    v.poner(QStringLiteral("nit"), empresa ? empresa->nit : QString());
    v.poner(QStringLiteral("direccion"), ubicacion ? ubicacion->direccion : QString());
    v.poner(QStringLiteral("ciudad"), ubicacion ? ubicacion->ciudad : QString());
    v.poner(QStringLiteral("sede"), sede);
    v.poner(QStringLiteral("ubicacion"), sede);
    v.poner(QStringLiteral("instrumento"), equipo.nombre);
    v.poner(QStringLiteral("tipo"), equipo.tipo);
    v.poner(QStringLiteral("marca"), textoNoVacioO(equipo.fabricante, equipo.marca));
    v.poner(QStringLiteral("modelo"), equipo.modelo);
    v.poner(QStringLiteral("serial"), equipo.serial.value_or(QString()));
    v.poner(QStringLiteral("codigo_interno"), equipo.codigoInterno);
    // rango takes the range whenever it is present, even empty, and the capacity otherwise.
    v.poner(QStringLiteral("rango"), equipo.rango ? *equipo.rango : equipo.capacidad.value_or(QString()));
    v.poner(QStringLiteral("resolucion"), equipo.resolucion.value_or(QString()));
    return origen;
}

CertificadoOrigen CertificadoService::desdeEquipoLaboratorio(const EquipoLaboratorioDelOrigen& equipo) {
    CertificadoOrigen origen;
    origen.origenTipo = TipoOrigenCertificado::equipoEnServicio;
    // A blank id falls back to the consecutive as origin id.
    origen.origenId = CertificadoOrigen::limpiarId(equipo.id.trimmed().isEmpty() ? equipo.consecutivo : equipo.id);
    origen.informeRef = equipo.consecutivo;
    origen.equipoId = equipo.equipoId;
    origen.empresaId = equipo.empresaId;
    MapaTextos& v = origen.valores;
    v.poner(QStringLiteral("consecutivo_korvan"), equipo.consecutivo.trimmed());
    v.poner(QStringLiteral("cliente"), recortado(equipo.clienteNombre));
    v.poner(QStringLiteral("nit"), recortado(equipo.clienteNit));
    v.poner(QStringLiteral("direccion"), recortado(equipo.clienteDireccion));
    v.poner(QStringLiteral("ciudad"), recortado(equipo.clienteCiudad));
    v.poner(QStringLiteral("instrumento"), recortado(equipo.tipoEquipo));
    v.poner(QStringLiteral("marca"), recortado(equipo.marca));
    v.poner(QStringLiteral("modelo"), recortado(equipo.modelo));
    v.poner(QStringLiteral("serial"), recortado(equipo.serial));
    v.poner(QStringLiteral("codigo_interno"), recortado(equipo.serialInterno));
    v.poner(QStringLiteral("rango"), recortado(equipo.intervaloMedicion));
    v.poner(QStringLiteral("ubicacion"), recortado(equipo.ubicacionEquipo));
    // Only the date part of the intake time in local time is kept.
    v.poner(QStringLiteral("fecha_recepcion"),
            equipo.fechaIngreso ? equipo.fechaIngreso->aLocal().aIso8601().left(10) : QString());
    return origen;
}

// Fixed defaults come first, then each non-blank origin value is laid over them trimmed. A blank
// origin value therefore keeps the default, e.g. an "instrumento" of "  " keeps the template's
// instrument.
MapaTextos CertificadoService::valoresIniciales(const PlantillaCertificado& plantilla, const CertificadoOrigen& origen,
                                                const std::optional<QString>& aprobo,
                                                const std::optional<UserModel>& usuario) {
    MapaTextos valores{{QStringLiteral("fecha"), hoyLocal()},
                       {QStringLiteral("instrumento"), plantilla.instrumento},
                       {QStringLiteral("elaboro"), usuario ? usuario->nombre : QString()},
                       {QStringLiteral("elaboro_cargo"), usuario ? usuario->cargo : QString()},
                       {QStringLiteral("aprobo"), recortado(aprobo)},
                       {QStringLiteral("aprobo_cargo"), QStringLiteral("Director de Servicios")}};
    for (const auto& [clave, valor] : origen.valores) {
        const QString limpio = valor.trimmed();
        if (!limpio.isEmpty()) valores.poner(clave, limpio);
    }
    // For the "phmetro" template, a blank "patrones" takes the marca when the marca is not blank.
    if (plantilla.codigo == u"phmetro") {
        const QString marca = recortado(valorDe(valores, u"marca"));
        if (recortado(valorDe(valores, u"patrones")).isEmpty() && !marca.isEmpty()) valores.poner(QStringLiteral("patrones"), marca);
    }
    // An origin never decides the calibration date.
    valores.poner(QStringLiteral("fecha"), hoyLocal());
    return valores;
}

// One entry per template table holding its default rows, in the template's table order.
TablasTexto CertificadoService::filasIniciales(const PlantillaCertificado& plantilla) {
    TablasTexto filas;
    for (const TablaDef& tabla : plantilla.tablas) filas.poner(tabla.clave, tabla.filasPorDefecto);
    return filas;
}

}  // namespace korvan
