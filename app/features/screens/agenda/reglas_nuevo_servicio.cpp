/*
 * Holds the widget-free rules behind the new-service form. It supplies the fixed lists of service
 * kinds and priorities and the check that names the first missing field. It turns a
 * FormularioServicio into a ServicioTecnicoModel and provides the filters and texts the pickers
 * show. construirServicio does not validate anything itself; missing values fall back to empty
 * strings or the current moment, so primerFallo is what rejects an incomplete form.
 */
#include "screens/agenda/reglas_nuevo_servicio.h"

namespace korvan::reglas_nuevo_servicio {

const QStringList& tiposServicio() {
    static const QStringList tipos = {QStringLiteral("Diagnóstico"),
                                      QStringLiteral("Ajuste"),
                                      QStringLiteral("Verificación"),
                                      QStringLiteral("Mantenimiento Preventivo"),
                                      QStringLiteral("Mantenimiento Correctivo"),
                                      QStringLiteral("Calibración por Trazabilidad"),
                                      QStringLiteral("Calibración ONAC"),
                                      QStringLiteral("Otro")};
    return tipos;
}

const QStringList& prioridades() {
    static const QStringList lista = {QStringLiteral("Baja"), QStringLiteral("Media"), QStringLiteral("Alta"),
                                      QStringLiteral("Urgente")};
    return lista;
}

std::optional<QString> primerFallo(const FormularioServicio& f, const std::optional<UserModel>& tecnico,
                                   const std::optional<UserModel>& usuarioActual) {
    // Checks run in a fixed order and return only the first failure. A chosen technician id that
    // resolves to no user fails as "responsable" just as an empty choice does.
    if (!f.empresa) return mensaje::empresa;
    if (!f.ubicacionServicio()) return mensaje::ubicacion;
    if (!f.contactoSolicita) return mensaje::contacto;
    if (!f.contactoRecibe) return mensaje::quienRecibe;
    if (!f.tecnicoId || !tecnico) return mensaje::responsable;
    if (f.tipos.isEmpty()) return mensaje::tipo;
    if (!f.fecha) return mensaje::fecha;
    if (!usuarioActual) return mensaje::usuario;
    return std::nullopt;
}

FechaHora fechaDelServicio(QDate fecha, const std::optional<QTime>& hora) {
    // Without a time, the service is placed at 00:00 local time on the chosen day.
    return FechaHora::local(fecha.year(), fecha.month(), fecha.day(), hora ? hora->hour() : 0, hora ? hora->minute() : 0);
}

namespace {
// Text that is blank after trimming becomes an absent value rather than an empty string.
std::optional<QString> textoRecortadoNuevoServicio(const QString& texto) {
    const QString recortado = texto.trimmed();
    return recortado.isEmpty() ? std::nullopt : std::optional<QString>(recortado);
}
}  // namespace

ServicioTecnicoModel construirServicio(const FormularioServicio& f, const QString& id, const UserModel& usuarioActual) {
    ServicioTecnicoModel s;
    s.id = id;
    s.consecutivo = QString();
    // With no company, or one without an id, empresaId is left empty rather than failing.
    s.empresaId = f.empresa && f.empresa->id ? *f.empresa->id : QString();
    s.ubicacionId = f.ubicacionServicio().value_or(QString());
    s.contactoId = f.contactoSolicita.value_or(QString());
    s.quienRecibeId = f.contactoRecibe;
    s.tecnicoId = f.tecnicoId.value_or(QString());
    s.vehiculo = f.vehiculo;
    // Without a date, the service takes the current moment.
    s.fecha = f.fecha ? fechaDelServicio(*f.fecha, f.hora) : FechaHora::ahora();
    s.ots = textoRecortadoNuevoServicio(f.ots);
    // The kinds keep their selection order, joined as "Ajuste, Verificación".
    s.tipoServicio = f.tipos.join(QStringLiteral(", "));
    s.prioridad = f.prioridad;
    // Every new service starts as programado, requires a report but no certificate, and has no
    // linked equipment ids, only the planned list.
    s.estado = EstadoServicioTecnico::programado;
    s.observaciones = textoRecortadoNuevoServicio(f.observaciones);
    s.usuarioCreacion = usuarioActual.id;
    s.requiereCertificado = false;
    s.requiereInforme = true;
    s.equiposIds = {};
    s.equiposProgramados = f.equipos;
    return s;
}

// A planned instrument starts with an empty kind and a quantity of 1.
Json nuevoEquipo() { return Json{{"tipo", ""}, {"cantidad", 1}}; }

std::optional<int> leerCantidad(const QString& texto) {
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    // "3" gives 3, while " 0 ", "-2", "2.5" or "" give nothing, because toInt fails or the value
    // is not positive.
    if (!ok || valor <= 0) return std::nullopt;
    return valor;
}

std::vector<EmpresaModel> buscarEmpresas(const std::vector<EmpresaModel>& empresas, const QString& texto) {
    std::vector<EmpresaModel> encontradas;
    const QString consulta = texto.trimmed().toLower();
    // An empty query returns no companies rather than all of them; otherwise the match is a
    // case-insensitive substring of the name or the NIT.
    if (consulta.isEmpty()) return encontradas;
    for (const EmpresaModel& e : empresas) {
        if (e.nombre.toLower().contains(consulta) || e.nit.toLower().contains(consulta)) encontradas.push_back(e);
    }
    return encontradas;
}

std::vector<UbicacionModel> ubicacionesDe(const std::vector<UbicacionModel>& ubicaciones, const QString& empresaId,
                                          const QString& tipo) {
    std::vector<UbicacionModel> de;
    for (const UbicacionModel& u : ubicaciones) {
        // Inactive locations and those without an id are left out, as are other kinds and other
        // companies.
        if (u.activa && u.id && u.tipo == tipo && u.empresaId == empresaId) de.push_back(u);
    }
    return de;
}

std::vector<ContactoModel> contactosDe(const std::vector<ContactoModel>& contactos, const QString& ubicacionId,
                                       const QString& tipo) {
    std::vector<ContactoModel> de;
    for (const ContactoModel& c : contactos) {
        // Contacts are filtered by location, not company, and no active flag is checked.
        if (c.id && c.tipo == tipo && c.ubicacionId == ubicacionId) de.push_back(c);
    }
    return de;
}

QString textoPrincipal(const UbicacionModel& u) { return u.direccion + QStringLiteral(" - ") + u.ciudad; }

QString textoSede(const UbicacionModel& u) {
    // A name that is blank after trimming falls back to city and address; a non-blank name is
    // returned untrimmed.
    if (u.nombre && !u.nombre->trimmed().isEmpty()) return *u.nombre;
    return u.ciudad + QStringLiteral(" - ") + u.direccion;
}

QString direccionServicio(const UbicacionModel& u) {
    return u.direccion + QStringLiteral(", ") + u.ciudad + QStringLiteral(", ") + u.departamento;
}

QString detalleContacto(const ContactoModel& c) {
    QString detalle = QStringLiteral("Tel: ") + c.telefono;
    // The mail line is added only when a mail is present and non-empty; the phone line always
    // appears, even when empty.
    if (c.correo && !c.correo->isEmpty()) detalle += QStringLiteral("\nCorreo: ") + *c.correo;
    return detalle;
}

QString textoTecnico(const UserModel& u) { return u.nombre + QStringLiteral(" - ") + u.cargo; }

QString textoVehiculo(const VehiculoModel& v) {
    return v.tipo + QStringLiteral(" - ") + v.placa + QStringLiteral(" - ") + v.marca;
}

QString textoFecha(QDate fecha) {
    // Day and month are printed without zero padding, so day 5 of month 3 reads "5/3/" before the
    // year.
    return QStringLiteral("%1/%2/%3").arg(fecha.day()).arg(fecha.month()).arg(fecha.year());
}

}  // namespace korvan::reglas_nuevo_servicio
