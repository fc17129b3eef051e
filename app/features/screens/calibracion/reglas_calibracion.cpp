/*
 * Holds the tables and pure helpers behind the accredited-calibration screens. The tables map each
 * stage key to its ordered input fields and attachment categories. The helpers cover filtering
 * requests by state, permission checks for stage actions and logistics release, display strings
 * for requests, instruments, companies, locations and catalogue entries, and building the release
 * data. For the stage dialog, `valoresIniciales` seeds the working JSON, `valoresEnviados` cuts it
 * down to the stage's keys, and `textoBotonCategoria` and `textoOpcion` produce button and option
 * text.
 */
#include "screens/calibracion/reglas_calibracion.h"

#include "utils/formato.h"

#include <algorithm>

namespace korvan {

namespace {

// These strings must equal the literals the stage dialog compares against ("bool", "opciones",
// "fecha", "numero"); any other value falls through to a plain text input there.
const QString kTipoTexto = QStringLiteral("texto");
const QString kTipoFecha = QStringLiteral("fecha");
const QString kTipoBool = QStringLiteral("bool");
const QString kTipoNumero = QStringLiteral("numero");
const QString kTipoOpciones = QStringLiteral("opciones");

// Keys and labels are UTF-8 literals because labels carry accents.
CampoEtapa campoEtapa(const char* clave, const char* etiqueta, const QString& tipo, QStringList opciones = {}) {
    return {QString::fromUtf8(clave), QString::fromUtf8(etiqueta), tipo, std::move(opciones)};
}

// A missing or non-text key yields an empty string, which the prefill rules treat as "not yet
// filled".
QString textoCampoCal(const Json& mapa, std::string_view clave) { return json::textoFormaDe(mapa, clave).value_or(QString()); }

}  // namespace

// The fields are function-local statics built once on first call, so the pointers in the table
// stay valid for the program's life. Some fields are shared by several stages, such as
// `laboratorio` and the certificate, invoice and cost trio. `motivo` and `cierre` both use the key
// "observaciones" with different labels, in different stages.
const std::vector<std::pair<QString, std::vector<const CampoEtapa*>>>& camposPorEtapa() {
    static const CampoEtapa aptitud =
        campoEtapa("aptitud", "Verificación de aptitud *", kTipoOpciones, {QStringLiteral("apto"), QStringLiteral("no_apto")});
    static const CampoEtapa fechaRecepcion = campoEtapa("fecha_recepcion", "Fecha de recepción *", kTipoFecha);
    static const CampoEtapa responsable = campoEtapa("responsable_recepcion", "Responsable *", kTipoTexto);
    static const CampoEtapa estadoFisico = campoEtapa("estado_fisico", "Estado físico *", kTipoTexto);
    static const CampoEtapa condicion = campoEtapa("condicion", "Condición del equipo", kTipoTexto);
    static const CampoEtapa usado = campoEtapa("usado", "Equipo usado", kTipoBool);
    static const CampoEtapa datosUsado = campoEtapa("datos_usado", "Datos del equipo usado (si aplica)", kTipoTexto);
    static const CampoEtapa accesorios = campoEtapa("accesorios", "Accesorios recibidos", kTipoTexto);
    static const CampoEtapa obsRecepcion = campoEtapa("observaciones_recepcion", "Observaciones de recepción", kTipoTexto);
    static const CampoEtapa motivo = campoEtapa("observaciones", "Motivo / observaciones", kTipoTexto);
    static const CampoEtapa laboratorio = campoEtapa("laboratorio", "Laboratorio acreditado *", kTipoTexto);
    static const CampoEtapa fechaEntregaLog = campoEtapa("fecha_entrega_logistica", "Fecha de entrega a Logística", kTipoFecha);
    static const CampoEtapa fechaEnvio = campoEtapa("fecha_envio_laboratorio", "Fecha de envío al laboratorio *", kTipoFecha);
    static const CampoEtapa formulario = campoEtapa("formulario_enviado", "Formulario enviado", kTipoBool);
    static const CampoEtapa cotizacion = campoEtapa("cotizacion", "Cotización (número / referencia)", kTipoTexto);
    static const CampoEtapa fechaRecLab =
        campoEtapa("fecha_recepcion_laboratorio", "Fecha de recepción por el laboratorio *", kTipoFecha);
    static const CampoEtapa fechaRetorno = campoEtapa("fecha_retorno", "Fecha de retorno *", kTipoFecha);
    static const CampoEtapa certificado = campoEtapa("numero_certificado_externo", "N.º del certificado del laboratorio", kTipoTexto);
    static const CampoEtapa factura = campoEtapa("numero_factura", "N.º de factura", kTipoTexto);
    static const CampoEtapa costo = campoEtapa("costo_calibracion", "Costo de la calibración", kTipoNumero);
    static const CampoEtapa reentrega =
        campoEtapa("fecha_reentrega_logistica", "Fecha de entrega nuevamente a Logística", kTipoFecha);
    static const CampoEtapa fechaEntregaLab = campoEtapa("fecha_entrega_laboratorio", "Fecha de entrega *", kTipoFecha);
    static const CampoEtapa recogida = campoEtapa("fecha_recogida", "Fecha estimada / programada de recogida", kTipoFecha);
    static const CampoEtapa labInfo = campoEtapa("laboratorio_info", "Información adicional del laboratorio", kTipoTexto);
    static const CampoEtapa cierre = campoEtapa("observaciones", "Observaciones de cierre", kTipoTexto);
    static const std::vector<std::pair<QString, std::vector<const CampoEtapa*>>> tabla = {
        {QStringLiteral("recibido_luxandrivo"),
         {&aptitud, &fechaRecepcion, &responsable, &estadoFisico, &condicion, &usado, &datosUsado, &accesorios, &obsRecepcion}},
        {QStringLiteral("no_apto_devuelto"), {&motivo}},
        {QStringLiteral("enviado_laboratorio"), {&laboratorio, &fechaEntregaLog, &fechaEnvio, &formulario, &cotizacion}},
        {QStringLiteral("recibido_laboratorio"), {&fechaRecLab}},
        {QStringLiteral("retornado"), {&fechaRetorno, &certificado, &factura, &costo, &reentrega}},
        {QStringLiteral("entregado_laboratorio"), {&laboratorio, &fechaEntregaLab, &recogida, &labInfo}},
        {QStringLiteral("certificado_recibido"), {&certificado, &factura, &costo}},
        {QStringLiteral("finalizado"), {&cierre}},
    };
    return tabla;
}

// Linear search over eight stages; an unknown stage gets an empty list, so the dialog shows no
// fields and `valoresEnviados` returns an empty object.
std::vector<const CampoEtapa*> camposDeEtapa(const QString& etapa) {
    for (const auto& [clave, campos] : camposPorEtapa()) {
        if (clave == etapa) return campos;
    }
    return {};
}

// Stages missing here, such as "no_apto_devuelto", "recibido_laboratorio" and
// "entregado_laboratorio", get no attachment buttons.
QStringList adjuntosPorEtapa(const QString& etapa) {
    static const std::vector<std::pair<QString, QStringList>> tabla = {
        {QStringLiteral("recibido_luxandrivo"), {QStringLiteral("evidencia")}},
        {QStringLiteral("enviado_laboratorio"), {QStringLiteral("formulario"), QStringLiteral("cotizacion")}},
        {QStringLiteral("retornado"), {QStringLiteral("certificado"), QStringLiteral("factura")}},
        {QStringLiteral("certificado_recibido"), {QStringLiteral("certificado"), QStringLiteral("factura")}},
        {QStringLiteral("finalizado"), {QStringLiteral("evidencia")}},
    };
    for (const auto& [clave, categorias] : tabla) {
        if (clave == etapa) return categorias;
    }
    return {};
}

namespace reglas_calibracion {

// The first entry's empty key means "no filter", which is how `filtradas` treats an empty filter.
const std::vector<std::pair<QString, QString>>& filtros() {
    static const std::vector<std::pair<QString, QString>> lista = {
        {QStringLiteral("Todas"), QString()},
        {humanizar(QStringLiteral("solicitada")), QStringLiteral("solicitada")},
        {humanizar(QStringLiteral("en_proceso")), QStringLiteral("en_proceso")},
        {humanizar(QStringLiteral("finalizada")), QStringLiteral("finalizada")},
    };
    return lista;
}

// Exact match on the request state; an empty filter returns a copy of the whole list.
std::vector<CalibracionAcreditadaModel> filtradas(const std::vector<CalibracionAcreditadaModel>& todas, const QString& filtro) {
    if (filtro.isEmpty()) return todas;
    std::vector<CalibracionAcreditadaModel> r;
    for (const CalibracionAcreditadaModel& s : todas) {
        if (s.estado() == filtro) r.push_back(s);
    }
    return r;
}

// Managers get stage buttons on any request. Creators get them only on direct-delivery requests.
bool conBotonesEtapa(const Permisos& p, const CalibracionAcreditadaModel& s) {
    return p.gestionar || (p.crear && s.modalidad() == modalidad_calibracion::entregaDirecta);
}

// All three must hold: release permission, the reception modality, and the instrument back at the
// "retornado" stage.
bool conEntregaLogistica(const Permisos& p, const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e) {
    return p.liberar && s.modalidad() == modalidad_calibracion::recepcionLuxandrivo && e.etapa() == QStringLiteral("retornado");
}

// Empty values are dropped, so a request without NIT shows no NIT row. The rows keep this fixed
// order.
std::vector<std::pair<QString, QString>> paresSolicitud(const CalibracionAcreditadaModel& s) {
    std::vector<std::pair<QString, QString>> r;
    const auto par = [&r](const char* etiqueta, const QString& valor) {
        if (!valor.isEmpty()) r.emplace_back(QString::fromUtf8(etiqueta), valor);
    };
    par("Empresa", s.empresaNombre());
    par("NIT", s.nit());
    par("Sede", s.sede());
    par("Modalidad", CalibracionAcreditadaModel::etiquetaModalidad(s.modalidad()));
    par("Laboratorio", s.laboratorio());
    par("Fecha", formatoFecha(s.creadoEn()));
    return r;
}

// There is no trimming here, so an empty brand or model leaves extra spaces, unlike the
// description in `liberacionDe`.
QString encabezadoEquipo(const CalibracionEquipoModel& e) {
    return e.consecutivo() + QStringLiteral("  ·  ") + e.equipo() + u' ' + e.marca() + u' ' + e.modelo();
}

// For example, serial A1 with magnitude "Presión" and no type detail gives "Serial A1 · Presión".
QString lineaSerial(const CalibracionEquipoModel& e) {
    QString linea = QStringLiteral("Serial ") + e.serial();
    if (!e.magnitud().isEmpty()) linea += QStringLiteral(" · ") + e.magnitud();
    if (!e.detalleTipo().isEmpty()) linea += QStringLiteral(" · ") + e.detalleTipo();
    return linea;
}

// `rfind(..., 0) == 0` is a prefix test, so every key starting with "fecha" is shown as a date.
// Booleans become Sí/No, and everything else its text form.
QString valorMostrado(const std::string& clave, const Json& valor) {
    if (valor.is_boolean()) return valor.get<bool>() ? QStringLiteral("Sí") : QStringLiteral("No");
    if (clave.rfind("fecha", 0) == 0) return formatoFecha(valor);
    return json::textoForma(valor);
}

QStringList lineasDatos(const CalibracionEquipoModel& e) {
    QStringList r;
    const Json datos = e.campos();
    for (auto it = datos.begin(); it != datos.end(); ++it) {
        // Null values and values whose text form is empty are skipped, so unfilled fields do not
        // show as blank lines.
        if (it.value().is_null() || json::textoForma(it.value()).isEmpty()) continue;
        r << humanizar(json::qs(it.key())) + QStringLiteral(": ") + valorMostrado(it.key(), it.value());
    }
    return r;
}

// Starts from everything already saved for the instrument. It fills only two gaps: the receiving
// user's name in the reception stage, and the request's laboratory in both laboratory stages, each
// only when the saved value is empty.
Json valoresIniciales(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e, const QString& etapa,
                      const QString& nombreUsuario) {
    Json trabajo = e.campos();
    const Json guardados = e.campos();
    if (etapa == QStringLiteral("recibido_luxandrivo") && textoCampoCal(guardados, "responsable_recepcion").isEmpty()) {
        trabajo["responsable_recepcion"] = json::utf8(nombreUsuario);
    }
    if ((etapa == QStringLiteral("enviado_laboratorio") || etapa == QStringLiteral("entregado_laboratorio")) &&
        textoCampoCal(guardados, "laboratorio").isEmpty()) {
        trabajo["laboratorio"] = json::utf8(s.laboratorio());
    }
    return trabajo;
}

// For stage "recibido_laboratorio", a working object with `fecha_recepcion_laboratorio` and
// `aptitud` sends only the first. Fields never set are absent rather than null.
Json valoresEnviados(const QString& etapa, const Json& trabajo) {
    Json r = Json::object();
    for (const CampoEtapa* c : camposDeEtapa(etapa)) {
        const std::string clave = json::utf8(c->clave);
        if (trabajo.is_object() && trabajo.contains(clave)) r[clave] = trabajo[clave];
    }
    return r;
}

// For example, "certificado" at stage "retornado" with 2 new files and one already stored gives
// the humanized name followed by " * (2 + guardado)". The star is left off only in "finalizado".
QString textoBotonCategoria(const QString& categoria, const QString& etapa, int nuevos, bool guardado) {
    QString texto = humanizar(categoria);
    if (categoria == QStringLiteral("certificado") && etapa != QStringLiteral("finalizado")) texto += QStringLiteral(" *");
    texto += QStringLiteral(" (") + QString::number(nuevos);
    if (guardado) texto += QStringLiteral(" + guardado");
    return texto + u')';
}

// "no_apto" gets a space instead of the underscore; any other option is upper-cased as is, so
// "apto" becomes "APTO".
QString textoOpcion(const QString& opcion) {
    return opcion == QStringLiteral("no_apto") ? QStringLiteral("NO APTO") : opcion.toUpper();
}

DatosLiberacion liberacionDe(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e, const QString& usuarioId) {
    const std::optional<QString> externo = json::textoFormaDe(e.campos(), "numero_certificado_externo");
    // The laboratory's certificate number takes precedence; when it is missing or empty the
    // instrument's consecutive is used.
    const QString referencia = externo && !externo->isEmpty() ? *externo : e.consecutivo();
    // Missing company id stays an empty optional in the release data rather than an empty string.
    const std::optional<QString> empresaId = json::textoFormaDe(s.mapa(), "empresa_id");
    return {.tipoProceso = QStringLiteral("calibracion_acreditada"),
            .origenTipo = QStringLiteral("calibracion_equipo"),
            .origenId = e.id(),
            .serial = e.serial(),
            .empresaNombre = s.empresaNombre(),
            .equipoDescripcion = (e.equipo() + u' ' + e.marca() + u' ' + e.modelo()).trimmed(),
            .usuarioId = usuarioId,
            .empresaId = empresaId,
            .certificadoRef = referencia,
            .solicitudId = s.id()};
}

// Only active companies are offered. The stable sort keeps the original order among equal names.
std::vector<EmpresaModel> empresasOfrecidas(const std::vector<EmpresaModel>& empresas) {
    std::vector<EmpresaModel> r;
    for (const EmpresaModel& e : empresas) {
        if (e.activa) r.push_back(e);
    }
    // Plain code order: upper case before lower case, no locale collation.
    std::stable_sort(r.begin(), r.end(),
                     [](const EmpresaModel& a, const EmpresaModel& b) { return a.nombre.toUcs4() < b.nombre.toUcs4(); });
    return r;
}

QString textoEmpresa(const EmpresaModel& e) { return e.nombre + QStringLiteral(" · NIT ") + e.nit; }

// The address stands in when the name is missing or empty.
QString textoUbicacion(const UbicacionModel& u) {
    const QString nombre = u.nombre && !u.nombre->isEmpty() ? *u.nombre : u.direccion;
    return nombre + QStringLiteral(" · ") + u.ciudad;
}

// With no name the leading space is trimmed away, leaving just the city.
QString sedeDe(const UbicacionModel& u) { return (u.nombre.value_or(QString()) + u' ' + u.ciudad).trimmed(); }

// Includes "equipo_id", which `camposVisiblesEquipo` leaves out, so the catalogue id travels with
// the instrument without an input of its own.
const QStringList& clavesEquipo() {
    static const QStringList claves = {QStringLiteral("equipo"),   QStringLiteral("marca"),        QStringLiteral("modelo"),
                                       QStringLiteral("serial"),   QStringLiteral("magnitud"),     QStringLiteral("detalle_tipo"),
                                       QStringLiteral("equipo_id")};
    return claves;
}

const std::vector<std::pair<QString, QString>>& camposVisiblesEquipo() {
    static const std::vector<std::pair<QString, QString>> campos = {
        {QStringLiteral("equipo"), QStringLiteral("Equipo")},
        {QStringLiteral("marca"), QStringLiteral("Marca")},
        {QStringLiteral("modelo"), QStringLiteral("Modelo")},
        {QStringLiteral("serial"), QStringLiteral("Serial *")},
        {QStringLiteral("magnitud"), QStringLiteral("Magnitud")},
        {QStringLiteral("detalle_tipo"), QStringLiteral("Detalle del tipo de equipo")},
    };
    return campos;
}

// A catalogue entry fills only identity keys; magnitude and type detail stay for the user. A
// missing serial or id becomes an empty string.
MapaTextos valoresDeCatalogo(const EquipoModel& e) {
    return MapaTextos{{QStringLiteral("equipo"), e.nombre},
                      {QStringLiteral("marca"), e.marca},
                      {QStringLiteral("modelo"), e.modelo},
                      {QStringLiteral("serial"), e.serial.value_or(QString())},
                      {QStringLiteral("equipo_id"), e.id.value_or(QString())}};
}

QString tituloCatalogo(const EquipoModel& e) { return e.nombre + u' ' + e.marca + u' ' + e.modelo; }

// An em dash stands in when the serial is missing or empty.
QString subtituloCatalogo(const EquipoModel& e) {
    return QStringLiteral("Serial ") + (e.serial && !e.serial->isEmpty() ? *e.serial : QStringLiteral("—"));
}

}  // namespace reglas_calibracion
}  // namespace korvan
