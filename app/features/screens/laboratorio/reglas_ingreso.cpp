/*
 * Rules of the admission request form, kept apart from widgets. They cover the quantity limits per
 * request type, the draft JSON of the header and of each item card, the serial rules, the item
 * check and the models a submit creates. A header goes to a draft through datosBorradorInicial and
 * comes back through cabeceraDeBorrador; each item card does the same through datosBorradorEquipo
 * and aplicarBorradorEquipo. construirSolicitud builds the request, validarEquipos reports the
 * first faulty card, and construirEquipo makes one service item per card from that request.
 * corregirEquipo copies the editable fields of an edited item onto a stored one.
 */
#include "screens/laboratorio/reglas_ingreso.h"

#include "utils/errores.h"

#include <cmath>

namespace korvan::reglas_ingreso {

// A mass request needs at least 5 items; every other type, individual included, needs at least 1.
int minimoCantidad(const QString& tipo) { return tipo == kMasiva ? 5 : 1; }

// Only an individual request has an upper bound (4); a mass or any other type has none.
std::optional<int> maximoCantidad(const QString& tipo) {
    if (tipo == kIndividual) return 4;
    return std::nullopt;
}

// Keeps the count inside the new type's range when the type changes. Example: switching to mass
// with 2 gives 5; switching to individual with 7 resets to 1, not 4; 3 is kept either way.
std::int64_t cantidadAlElegirTipo(const QString& tipo, std::int64_t cantidad) {
    if (tipo == kMasiva && cantidad < 5) return 5;
    if (tipo == kIndividual && cantidad > 4) return 1;
    return cantidad;
}

// Minus works only above the minimum. With mass at 5 it is off, and cantidadTrasMenos leaves 5.
bool menosHabilitado(const QString& tipo, std::int64_t cantidad) { return cantidad > minimoCantidad(tipo); }

std::int64_t cantidadTrasMenos(const QString& tipo, std::int64_t cantidad) {
    return menosHabilitado(tipo, cantidad) ? cantidad - 1 : cantidad;
}

// Plus stops at 4 for an individual request; other types grow without bound.
std::int64_t cantidadTrasMas(const QString& tipo, std::int64_t cantidad) {
    if (tipo == kIndividual && cantidad >= 4) return cantidad;
    return cantidad + 1;
}

// A typed value is taken only when it parses as a whole number inside the type's range; otherwise
// the previous count stays. Example: individual with "6" or "abc" keeps the count, "3" gives 3;
// mass with "4" keeps it.
std::int64_t cantidadTecleada(const QString& tipo, std::int64_t cantidad, const QString& texto) {
    bool ok = false;
    const qlonglong valor = texto.toLongLong(&ok);
    if (!ok) return cantidad;
    const std::optional<int> maximo = maximoCantidad(tipo);
    if (valor < minimoCantidad(tipo) || (maximo && valor > *maximo)) return cantidad;
    return valor;
}

namespace {

// The header's texts under their draft keys, in the draft's order.
struct TextoCabecera {
    const char* clave;
    QString CabeceraSolicitud::*miembro;
};
// One table drives both writing and reading of the draft, so a header text added here is saved and
// restored under the same key.
constexpr TextoCabecera kTextosCabecera[] = {
    {"empresa", &CabeceraSolicitud::empresa},
    {"nit", &CabeceraSolicitud::nit},
    {"centroCostos", &CabeceraSolicitud::centroCostos},
    {"correoFacturacion", &CabeceraSolicitud::correoFacturacion},
    {"observacionesFacturacion", &CabeceraSolicitud::observacionesFacturacion},
    {"aNombreDe", &CabeceraSolicitud::aNombreDe},
    {"direccionInforme", &CabeceraSolicitud::direccionInforme},
    {"telefonoInforme", &CabeceraSolicitud::telefonoInforme},
    {"ciudadInforme", &CabeceraSolicitud::ciudadInforme},
    {"correoInforme", &CabeceraSolicitud::correoInforme},
};

}  // namespace

// Absent ids are written as JSON null rather than omitted, and the quantity is stored as a JSON
// number.
Json datosBorradorInicial(const CabeceraSolicitud& c) {
    const auto opcional = [](const std::optional<QString>& v) { return v ? Json(json::utf8(*v)) : Json(nullptr); };
    Json datos{{"solicitudId", json::utf8(c.solicitudId)}, {"empresaId", opcional(c.empresaId)}, {"ubicacionId", opcional(c.ubicacionId)}};
    for (const TextoCabecera& t : kTextosCabecera) datos[t.clave] = json::utf8(c.*t.miembro);
    datos["tipoSolicitud"] = json::utf8(c.tipoSolicitud);
    datos["cantidadEquipos"] = c.cantidadEquipos;
    return datos;
}

// A missing text falls back to empty and a missing type to an individual request. The quantity
// goes through cantidadDeBorrador, so a missing or non-numeric value gives 1.
CabeceraSolicitud cabeceraDeBorrador(const Json& datos) {
    CabeceraSolicitud c;
    c.solicitudId = json::textoFormaDe(datos, "solicitudId").value_or(QString());
    c.empresaId = json::textoFormaDe(datos, "empresaId");
    c.ubicacionId = json::textoFormaDe(datos, "ubicacionId");
    for (const TextoCabecera& t : kTextosCabecera) c.*t.miembro = json::textoFormaDe(datos, t.clave).value_or(QString());
    c.tipoSolicitud = json::textoFormaDe(datos, "tipoSolicitud").value_or(kIndividual);
    c.cantidadEquipos = cantidadDeBorrador(datos);
    return c;
}

// The consecutive starts empty and the state is "SOLICITADA". The single moment stamps the
// request, creation and update dates, and the billing and report texts are trimmed.
SolicitudIngresoModel construirSolicitud(const CabeceraSolicitud& c, const QString& solicitadoPorId, const FechaHora& momento) {
    SolicitudIngresoModel s;
    s.id = c.solicitudId;
    s.consecutivo = QString();
    s.estado = QStringLiteral("SOLICITADA");
    s.fechaSolicitud = momento;
    s.fechaCreacion = momento;
    s.fechaActualizacion = momento;
    s.solicitadoPorId = solicitadoPorId;
    s.empresaId = c.empresaId;
    s.ubicacionId = c.ubicacionId;
    s.nit = c.nit.trimmed();
    s.centroCostos = c.centroCostos.trimmed();
    s.correoFacturacion = c.correoFacturacion.trimmed();
    s.observacionesFacturacion = c.observacionesFacturacion.trimmed();
    s.aNombreDe = c.aNombreDe.trimmed();
    s.direccionInforme = c.direccionInforme.trimmed();
    s.telefonoInforme = c.telefonoInforme.trimmed();
    s.ciudadInforme = c.ciudadInforme.trimmed();
    s.correoInforme = c.correoInforme.trimmed();
    s.tipoSolicitud = c.tipoSolicitud;
    s.cantidadEquipos = c.cantidadEquipos;
    return s;
}

// A whole number is taken as is and a fractional one is truncated toward zero, so 3.9 gives 3 and
// -2.5 gives -2. A value that is absent or not numeric gives 1.
std::int64_t cantidadDeBorrador(const Json& datos) {
    const Json* valor = json::miembro(datos, "cantidadEquipos");
    if (!valor || !valor->is_number()) return 1;
    if (valor->is_number_integer()) return valor->get<std::int64_t>();
    const double real = std::trunc(valor->get<double>());
    // A number beyond what a count can be gives the default as well.
    if (!std::isfinite(real) || std::fabs(real) > 9.0e15) return 1;
    return static_cast<std::int64_t>(real);
}

QString textoBusqueda(const QString& texto) { return texto.trimmed().toLower(); }

// An empty search matches no company, and an inactive company never matches. Only the company's
// texts are lowered here, so the search is expected to have passed through textoBusqueda.
bool coincideEmpresa(const EmpresaModel& empresa, const QString& busqueda) {
    if (busqueda.isEmpty() || !empresa.activa) return false;
    return empresa.nombre.toLower().contains(busqueda) || empresa.nit.toLower().contains(busqueda);
}

// The catalogue id is written as null when the card is not linked to a catalogue item.
Json datosBorradorEquipo(const EntradaEquipo& e) {
    Json servicios = Json::array();
    for (const QString& s : e.servicios) servicios.push_back(json::utf8(s));
    return Json{{"serial", json::utf8(e.serial)},
                {"serialInterno", json::utf8(e.serialInterno)},
                {"nombre", json::utf8(e.nombre)},
                {"marca", json::utf8(e.marca)},
                {"modelo", json::utf8(e.modelo)},
                {"capacidad", json::utf8(e.capacidad)},
                {"ubicacion", json::utf8(e.ubicacion)},
                {"observacionesSolicitud", json::utf8(e.observacionesSolicitud)},
                {"otroServicio", json::utf8(e.otroServicio)},
                {"equipoId", e.equipoId ? Json(json::utf8(*e.equipoId)) : Json(nullptr)},
                {"servicios", std::move(servicios)}};
}

// A non-object is rejected with ErrorFormato before the card is touched. Missing texts become
// empty, but the services are replaced only when the draft holds an array; a draft without one
// leaves the card's current services.
void aplicarBorradorEquipo(const Json& datos, EntradaEquipo& e) {
    if (!datos.is_object()) throw ErrorFormato(QStringLiteral("Los datos del borrador del equipo no son un objeto JSON."));
    const auto texto = [&](std::string_view clave) { return json::textoFormaDe(datos, clave).value_or(QString()); };
    e.serial = texto("serial");
    e.serialInterno = texto("serialInterno");
    e.nombre = texto("nombre");
    e.marca = texto("marca");
    e.modelo = texto("modelo");
    e.capacidad = texto("capacidad");
    e.ubicacion = texto("ubicacion");
    e.observacionesSolicitud = texto("observacionesSolicitud");
    e.equipoId = json::textoFormaDe(datos, "equipoId");
    e.otroServicio = texto("otroServicio");
    if (const Json* servicios = json::miembro(datos, "servicios"); servicios && servicios->is_array()) {
        e.servicios.clear();
        for (const Json& s : *servicios) e.servicios << json::textoForma(s);
    }
}

// The card's list ends with the other word (kOtro), whose text servicioRequerido puts in its
// place.
const QStringList& serviciosTarjeta() {
    static const QStringList lista{QStringLiteral("Diagnóstico"), QStringLiteral("Mantenimiento preventivo"),
                                   QStringLiteral("Mantenimiento correctivo"), QStringLiteral("Calibración por Trazabilidad"),
                                   QStringLiteral("Garantía"), kOtro};
    return lista;
}

const QStringList& serviciosMasivos() {
    static const QStringList lista{QStringLiteral("Calibración por Trazabilidad"), QStringLiteral("Calibración Acreditada"),
                                   QStringLiteral("Mantenimiento Preventivo"), QStringLiteral("Mantenimiento Correctivo"),
                                   QStringLiteral("Verificación"), QStringLiteral("Ajuste")};
    return lista;
}

// Case and surrounding spaces are ignored, so " NO APLICA " counts.
bool esNoAplica(const QString& serialInterno) {
    return serialInterno.trimmed().compare(QStringLiteral("no aplica"), Qt::CaseInsensitive) == 0;
}

namespace {
// An internal serial counts only when it is nonblank and is not the no-applies marker.
bool conSerialInterno(const QString& serialInterno) {
    return !serialInterno.trimmed().isEmpty() && !esNoAplica(serialInterno);
}
}  // namespace

bool ambosSeriales(const EntradaEquipo& e) { return !e.serial.trimmed().isEmpty() && conSerialInterno(e.serialInterno); }

// On the card the serial stays editable while the internal one is empty or exactly kNoAplica, the
// value alCambiarSerialEnTarjeta puts there. It is also editable when both are filled.
bool serialHabilitadoEnTarjeta(const EntradaEquipo& e) {
    const QString interno = e.serialInterno.trimmed();
    return interno.isEmpty() || interno == kNoAplica || ambosSeriales(e);
}

bool serialInternoHabilitadoEnTarjeta(const EntradaEquipo& e) { return e.serial.trimmed().isEmpty() || ambosSeriales(e); }

// The table has no marker rule: each serial is editable while the other is blank, and both are
// editable when both are filled.
bool serialHabilitadoEnTabla(const EntradaEquipo& e) { return e.serialInterno.trimmed().isEmpty() || ambosSeriales(e); }

bool serialInternoHabilitadoEnTabla(const EntradaEquipo& e) { return e.serial.trimmed().isEmpty() || ambosSeriales(e); }

// Typing a serial on the card fills the internal one with the marker; clearing the serial removes
// only that marker and leaves any other internal text. Example: serial "A1" sets kNoAplica, then
// serial "" clears it back to empty.
void alCambiarSerialEnTarjeta(EntradaEquipo& e, const QString& serial) {
    e.serial = serial;
    if (!serial.trimmed().isEmpty()) {
        e.serialInterno = kNoAplica;
    } else if (e.serialInterno == kNoAplica) {
        e.serialInterno.clear();
    }
}

// Cards are checked in order, and the first fault is returned with the card numbered from 1.
// Exactly one serial must be present, the marker counting as none: serial "A1" with internal "No
// aplica" passes, while both filled or both empty fail. The location is required only for an
// individual request.
std::optional<QString> validarEquipos(const std::vector<EntradaEquipo>& entradas, const QString& tipoSolicitud) {
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const EntradaEquipo& e = entradas[i];
        const QString equipo = QStringLiteral("Equipo ") + QString::number(i + 1) + QStringLiteral(": ");
        const bool conSerial = !e.serial.trimmed().isEmpty();
        if (conSerial == conSerialInterno(e.serialInterno)) {
            return equipo + QStringLiteral("debe ingresar exactamente uno de los dos seriales: Serial o Serial interno LUXANDRIVO.");
        }
        if (e.nombre.trimmed().isEmpty()) return equipo + QStringLiteral("complete Equipo / Instrumento.");
        if (e.marca.trimmed().isEmpty()) return equipo + QStringLiteral("complete Marca.");
        if (tipoSolicitud == kIndividual && e.ubicacion.trimmed().isEmpty()) {
            return equipo + QStringLiteral("complete Ubicación del Equipo.");
        }
        if (e.servicios.isEmpty()) return equipo + QStringLiteral("seleccione al menos un tipo de servicio.");
    }
    return std::nullopt;
}

// Without a ticked other word, or with a blank other text, the services are joined as they stand,
// the word itself included. Example: ["Garantía", kOtro] with " Pintura " gives "Garantía,
// Pintura", with the other text always placed last.
QString servicioRequerido(const QStringList& servicios, const QString& otroServicio) {
    const QString otro = otroServicio.trimmed();
    if (!servicios.contains(kOtro) || otro.isEmpty()) return servicios.join(QStringLiteral(", "));
    QStringList partes;
    for (const QString& s : servicios) {
        if (s != kOtro) partes << s;
    }
    partes << otro;
    return partes.join(QStringLiteral(", "));
}

// Overwrites the card's identity fields from the catalogue, and missing optionals become empty.
// The catalogue range fills the capacity and the catalogue site id fills the location. Services
// and observations keep their current values.
void cargarDesdeCatalogo(EntradaEquipo& e, const EquipoModel& equipo) {
    e.equipoId = equipo.id;
    e.serial = equipo.serial.value_or(QString());
    e.serialInterno = equipo.serialInterno.value_or(QString());
    e.nombre = equipo.nombre;
    e.marca = equipo.marca;
    e.modelo = equipo.modelo;
    e.capacidad = equipo.rango.value_or(QString());
    e.ubicacion = equipo.ubicacionId;
}

// Matches only catalogue items that have a serial; the consulta is expected to be trimmed and in
// lower case already.
bool coincideSerial(const EquipoModel& equipo, const QString& consulta) {
    if (consulta.isEmpty() || !equipo.serial) return false;
    return equipo.serial->trimmed().toLower().contains(consulta);
}

// The id and consecutive come from the request and the zero-based index plus one. Example: request
// id "R" with consecutive "7" at index 0 gives id "R-1" and consecutive "7.1". The request's
// aNombreDe fills both cliente and aNombreDe. Blank optional texts and the internal-serial marker
// are stored as none.
EquipoEnServicioModel construirEquipo(const SolicitudIngresoModel& s, const EntradaEquipo& e, int indice,
                                      const FechaHora& fechaIngreso) {
    const auto recortado = [](const QString& t) { return t.trimmed(); };
    const auto opcional = [](const QString& t) -> std::optional<QString> {
        const QString r = t.trimmed();
        if (r.isEmpty()) return std::nullopt;
        return r;
    };
    const QString numero = QString::number(indice + 1);
    EquipoEnServicioModel m;
    m.id = s.id + u'-' + numero;
    m.solicitudId = s.id;
    m.consecutivo = s.consecutivo + u'.' + numero;
    m.fechaIngreso = fechaIngreso;
    m.estado = kEstadoIngresado;
    m.estadoRecepcion = kPendienteRecepcion;
    m.estadoEntrega = QStringLiteral("Conforme");
    m.accesorios = {};
    m.empresaId = s.empresaId;
    m.ubicacionId = s.ubicacionId;
    m.contactoId = s.contactoId;
    m.cliente = s.aNombreDe;
    m.nit = s.nit;
    m.centroCostos = s.centroCostos;
    m.correoFacturacion = s.correoFacturacion;
    m.observacionesFacturacion = s.observacionesFacturacion;
    m.aNombreDe = s.aNombreDe;
    m.direccionInforme = s.direccionInforme;
    m.ciudadInforme = s.ciudadInforme;
    m.telefonoInforme = s.telefonoInforme;
    m.correoInforme = s.correoInforme;
    m.tipoEquipo = recortado(e.nombre);
    m.marca = recortado(e.marca);
    m.ubicacionEquipo = recortado(e.ubicacion);
    m.serial = opcional(e.serial);
    m.modelo = opcional(e.modelo);
    m.intervaloMedicion = opcional(e.capacidad);
    m.observacionesSolicitud = opcional(e.observacionesSolicitud);
    m.serialInterno = esNoAplica(e.serialInterno) ? std::nullopt : opcional(e.serialInterno);
    m.equipoId = e.equipoId;
    m.servicioRequerido = servicioRequerido(e.servicios, e.otroServicio);
    return m;
}

// Copies only the fields the admission form edits. The stored item's ids, consecutive, dates,
// states, cliente and billing fields (NIT, cost centre, billing email and notes) stay as they
// were.
void corregirEquipo(EquipoEnServicioModel& guardado, const EquipoEnServicioModel& equipo) {
    for (auto miembro : {&EquipoEnServicioModel::aNombreDe, &EquipoEnServicioModel::direccionInforme,
                         &EquipoEnServicioModel::ciudadInforme, &EquipoEnServicioModel::telefonoInforme,
                         &EquipoEnServicioModel::correoInforme, &EquipoEnServicioModel::tipoEquipo,
                         &EquipoEnServicioModel::marca, &EquipoEnServicioModel::ubicacionEquipo,
                         &EquipoEnServicioModel::serial, &EquipoEnServicioModel::modelo,
                         &EquipoEnServicioModel::intervaloMedicion, &EquipoEnServicioModel::observacionesSolicitud,
                         &EquipoEnServicioModel::serialInterno, &EquipoEnServicioModel::equipoId,
                         &EquipoEnServicioModel::servicioRequerido}) {
        guardado.*miembro = equipo.*miembro;
    }
}

}  // namespace korvan::reglas_ingreso
