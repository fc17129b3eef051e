/*
 * Pure functions behind the logistics screen turn a ProcesoLogisticaModel into its row cells,
 * detail lines, step button and tile counts, and turn failures into dialog text. The only state is
 * the two static lists, each built on its first call. The step button comes from
 * LogisticaService::siguienteAccion on the process's state, mapped through textoBotonPaso, so an
 * action without a label gives no button. Every error text passes through textoFormaError, which
 * prefers an ErrorKorvan's own text and otherwise falls back to textoParaUsuario.
 */
#include "screens/logistica/reglas_logistica.h"

#include "services/logistica_service.h"
#include "utils/errores.h"
#include "utils/formato.h"
#include "utils/nombre_archivo.h"

#include <algorithm>

namespace korvan::reglas_logistica {

namespace {

// The dash is both the placeholder for missing values and the value that lineasDetalle drops.
const QString kGuionLogistica = QStringLiteral("—");

// Formats the model's date stored under `clave`, and `conHora` decides whether the time is
// included.
QString fechaDeProceso(const ProcesoLogisticaModel& p, std::string_view clave, bool conHora) {
    return formatoFecha(p.fecha(clave), conHora);
}

}  // namespace

const std::vector<std::pair<QString, QString>>& pestanas() {
    // The list is built once, and its order is the tabs' order.
    static const std::vector<std::pair<QString, QString>> r = {
        {QStringLiteral("Equipos intervenidos"), kIntervenido},
        {QStringLiteral("Calibración acreditada"), kCalibracionAcreditada},
    };
    return r;
}

const std::vector<std::pair<QString, QString>>& filtros() {
    static const std::vector<std::pair<QString, QString>> r = [] {
        std::vector<std::pair<QString, QString>> v{{QStringLiteral("Todos"), QString()}};
        // The source pairs are (key, label), so they are swapped to match this list's (text, key)
        // order.
        for (const auto& [clave, etiqueta] : etiquetasEstadoLogistica()) v.emplace_back(etiqueta, clave);
        return v;
    }();
    return r;
}

std::optional<ProcesoLogisticaModel> porId(const std::vector<ProcesoLogisticaModel>& procesos, const QString& id) {
    const auto it = std::find_if(procesos.begin(), procesos.end(), [&id](const ProcesoLogisticaModel& p) { return p.id() == id; });
    // The result is a copy of the first process whose id matches, so a duplicate id later in the
    // list is never returned.
    return it == procesos.end() ? std::nullopt : std::optional<ProcesoLogisticaModel>(*it);
}

QString textoConsecutivo(const ProcesoLogisticaModel& p) { return p.consecutivo().value_or(kPendienteSincronizar); }

QString tituloDetalle(const ProcesoLogisticaModel& p) {
    return p.consecutivo().value_or(QStringLiteral("Proceso pendiente de sincronizar"));
}

QString oGuion(const QString& texto) { return texto.isEmpty() ? kGuionLogistica : texto; }

QString textoEnvio(const ProcesoLogisticaModel& p) {
    // The carrier is checked before the courier, so a process with both shows the carrier form;
    // with a carrier "X" and no waybill the cell reads "X · Guía ".
    if (!p.modalidadEnvio()) return kGuionLogistica;
    if (const std::optional<QString> transportadora = p.transportadora()) {
        return *transportadora + QStringLiteral(" · Guía ") + p.numeroGuia().value_or(QString());
    }
    return QStringLiteral("Mensajero: ") + p.mensajero().value_or(QString());
}

std::vector<std::pair<QString, QString>> lineasDetalle(const ProcesoLogisticaModel& p) {
    // Every value is built up front, and a missing optional becomes an empty string; any type
    // other than kCalibracionAcreditada reads as "Equipo intervenido".
    const std::pair<QString, QString> todas[] = {
        {QStringLiteral("Tipo de proceso"), p.tipoProceso() == kCalibracionAcreditada ? QStringLiteral("Calibración acreditada")
                                                                                      : QStringLiteral("Equipo intervenido")},
        {QStringLiteral("Empresa"), p.empresaNombre()},
        {QStringLiteral("Equipo"), p.equipoDescripcion()},
        {QStringLiteral("Serial"), p.serial()},
        {QStringLiteral("Informe relacionado"), p.informeRef().value_or(QString())},
        {QStringLiteral("Certificado relacionado"), p.certificadoRef().value_or(QString())},
        {QStringLiteral("Liberado"), fechaDeProceso(p, "fecha_liberacion", true)},
        {QStringLiteral("Recibido por"), p.personaRecibe().value_or(QString())},
        {QStringLiteral("Fecha de recepción"), fechaDeProceso(p, "fecha_recepcion", true)},
        {QStringLiteral("Modalidad de envío"), humanizar(p.modalidadEnvio().value_or(QString()))},
        {QStringLiteral("Mensajero"), p.mensajero().value_or(QString())},
        {QStringLiteral("Transportadora"), p.transportadora().value_or(QString())},
        {QStringLiteral("Número de guía"), p.numeroGuia().value_or(QString())},
        {QStringLiteral("Fecha de envío"), fechaDeProceso(p, "fecha_envio", true)},
        {QStringLiteral("Fecha de entrega"), fechaDeProceso(p, "fecha_entrega", false)},
        {QStringLiteral("Observaciones"), p.observaciones().value_or(QString())},
    };
    std::vector<std::pair<QString, QString>> r;
    for (const auto& linea : todas) {
        // Drops lines whose value is empty or exactly "—", whatever produced it, and keeps the
        // rest in the table's order.
        if (!linea.second.isEmpty() && linea.second != kGuionLogistica) r.push_back(linea);
    }
    return r;
}

bool puedeActuar(const std::optional<UserModel>& usuario, const AppPermissions& permisos) {
    // Gives false when nobody is signed in, and the role decision is left to AppPermissions.
    return usuario && permisos.puedeGestionarLogistica(usuario->rol);
}

QString textoBotonPaso(const QString& accion) {
    if (accion == QStringLiteral("recibir")) return QStringLiteral("Aceptar recepción");
    if (accion == QStringLiteral("enviar")) return QStringLiteral("Registrar envío");
    if (accion == QStringLiteral("finalizar")) return QStringLiteral("Finalizar entrega");
    // An empty result means "no button", and pasoPara relies on it.
    return {};
}

std::optional<PasoLogistica> pasoPara(const ProcesoLogisticaModel& p, bool puede) {
    if (!puede) return std::nullopt;
    const std::optional<QString> accion = LogisticaService::siguienteAccion(p.estado());
    if (!accion) return std::nullopt;
    const QString texto = textoBotonPaso(*accion);
    // An action the service returns but that has no label here gives no step rather than a blank
    // button.
    if (texto.isEmpty()) return std::nullopt;
    return PasoLogistica{*accion, texto};
}

ConteoEstados contar(const std::vector<ProcesoLogisticaModel>& procesos) {
    ConteoEstados c;
    // States outside the four known ones are not counted, so the four totals can add up to less
    // than the list's size.
    for (const ProcesoLogisticaModel& p : procesos) {
        const QString& e = p.estado();
        if (e == estado_logistica::pendienteRecepcion) {
            ++c.pendientes;
        } else if (e == estado_logistica::recibido) {
            ++c.recibidos;
        } else if (e == estado_logistica::enviado) {
            ++c.enviados;
        } else if (e == estado_logistica::finalizado) {
            ++c.finalizados;
        }
    }
    return c;
}

bool informeLabHabilitado(const ProcesoLogisticaModel& p) { return p.origenTipo() == kOrigenEquipo; }

std::vector<EquipoEnServicioModel> equiposDelInforme(const std::vector<EquipoEnServicioModel>& cargados,
                                                     const EquipoEnServicioModel& equipo) {
    std::vector<EquipoEnServicioModel> r;
    const QString solicitud = equipo.solicitudId.value_or(QString());
    // A blank or whitespace-only request id skips the search, so the result is just the item
    // itself.
    if (!solicitud.trimmed().isEmpty()) {
        for (const EquipoEnServicioModel& e : cargados) {
            if (e.solicitudId && *e.solicitudId == solicitud) r.push_back(e);
        }
    }
    // The item is matched by id and appended last when missing; for a request with loaded items A
    // and B and an unloaded item C, the result is [A, B, C].
    const bool esta = std::any_of(r.begin(), r.end(), [&equipo](const EquipoEnServicioModel& e) { return e.id == equipo.id; });
    if (!esta) r.push_back(equipo);
    return r;
}

QString nombreInformeLab(const QString& consecutivo) {
    // The whole name, prefix and extension included, goes through sanearNombreArchivo.
    return sanearNombreArchivo(QStringLiteral("Informe_LAB_") + consecutivo + QStringLiteral(".pdf"));
}

QString textoFormaError(std::exception_ptr error) {
    try {
        // A null pointer is not rethrown, so it falls straight through to
        // textoParaUsuario(nullptr).
        if (error) std::rethrow_exception(error);
    } catch (const ErrorKorvan& e) {
        return e.texto();
    } catch (...) {
    }
    return textoParaUsuario(error);
}

QString textoFalloPaso(std::exception_ptr error) {
    QString texto = textoFormaError(error);
    const QString prefijo = QStringLiteral("Bad state: ");
    // Only the first occurrence is removed, wherever it is; "Bad state: Proceso ya enviado"
    // becomes "Proceso ya enviado".
    const qsizetype donde = texto.indexOf(prefijo);
    if (donde >= 0) texto.remove(donde, prefijo.size());
    return texto;
}

QString textoFalloInformeLab(std::exception_ptr error) {
    return QStringLiteral("No fue posible abrir el informe LAB: ") + textoFormaError(error);
}

}  // namespace korvan::reglas_logistica
