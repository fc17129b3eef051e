/*
 * Pure helpers behind the laboratory's item list and traceability views. filasEquipos joins each
 * item with its client, taken from the admission requests, and with its technician's name. The
 * coincide functions then filter those rows by a query from consultaNormalizada, and the
 * traceability view also filters by state. Other helpers count items per state, give each state a
 * color or icon, and format dates and short summary lines.
 */
#include "screens/laboratorio/reglas_equipos_laboratorio.h"

#include "providers/equipo_en_servicio_provider.h"
#include "utils/formato.h"

namespace korvan::reglas_equipos_lab {

namespace {

// Whether the lower-case `valor` holds `consulta` (already in lower case); a missing value
// matches nothing.
bool contieneEquiposLab(const std::optional<QString>& valor, const QString& consulta) {
    return valor && valor->contains(consulta, Qt::CaseInsensitive);
}

bool contieneEquiposLab(const QString& valor, const QString& consulta) {
    return !valor.isEmpty() && valor.contains(consulta, Qt::CaseInsensitive);
}

}  // namespace

// Both a missing technician id and an id with no known name give kSinAsignar.
QString responsable(const std::optional<QString>& tecnicoId, const QHash<QString, QString>& nombres) {
    if (!tecnicoId) return kSinAsignar;
    const auto it = nombres.constFind(*tecnicoId);
    return it == nombres.constEnd() ? kSinAsignar : *it;
}

std::vector<FilaEquipoLab> filasEquipos(const std::vector<EquipoEnServicioModel>& equipos,
                                        const std::vector<SolicitudIngresoModel>& solicitudes,
                                        const std::vector<UserModel>& usuarios) {
    const IndiceSolicitudes indice(solicitudes);
    QHash<QString, QString> nombres;
    nombres.reserve(static_cast<qsizetype>(usuarios.size()));
    for (const UserModel& u : usuarios) {
        // When two users share an id, the first one's name is kept.
        if (!nombres.contains(u.id)) nombres.insert(u.id, u.nombre);
    }
    std::vector<FilaEquipoLab> filas;
    filas.reserve(equipos.size());
    for (const EquipoEnServicioModel& e : equipos) {
        ClienteEquipo cliente = clienteDeEquipo(e, indice);
        filas.push_back({e, std::move(cliente.nombre), std::move(cliente.nit), responsable(e.tecnicoId, nombres)});
    }
    return filas;
}

ContadoresEquipos contarEquipos(const EquipoEnServicioProvider& equipos) {
    return {.total = static_cast<int>(equipos.equipos().size()),
            .ingresados = equipos.cantidadPorEstado(kIngresado),
            .enIntervencion = equipos.cantidadPorEstado(kEnIntervencion),
            .listos = equipos.cantidadPorEstado(kListoParaEntrega)};
}

// Trims and lowercases the search text. An empty result matches every row in both coincide
// functions.
QString consultaNormalizada(const QString& texto) { return texto.trimmed().toLower(); }

bool coincideListaEquipos(const FilaEquipoLab& fila, const QString& consulta) {
    // An empty query matches every row. Otherwise a row matches when any of the listed fields
    // contains the query, ignoring case.
    if (consulta.isEmpty()) return true;
    const EquipoEnServicioModel& e = fila.equipo;
    return contieneEquiposLab(e.consecutivo, consulta) || contieneEquiposLab(fila.cliente, consulta) ||
           contieneEquiposLab(e.tipoEquipo, consulta) || contieneEquiposLab(e.serial, consulta) ||
           contieneEquiposLab(e.marca, consulta) || contieneEquiposLab(e.estado, consulta);
}

QColor colorEstadoEquipo(const QString& estado) {
    static const QHash<QString, QRgb> colores{
        {QStringLiteral("Ingresado al laboratorio"), 0x2196F3}, {QStringLiteral("En diagnóstico"), 0xFF9800},
        {QStringLiteral("En intervención"), 0x673AB7},          {QStringLiteral("En espera"), 0xFF8F00},
        {QStringLiteral("Intervenido"), 0x009688},              {QStringLiteral("Listo para entrega"), 0x4CAF50},
        {QStringLiteral("Entregado"), 0x9E9E9E},                {QStringLiteral("Cancelado"), 0xF44336},
    };
    // The lookup is exact, so case and surrounding spaces matter. An unknown state gets the
    // fallback color.
    return QColor(colores.value(estado, 0x607D8B));
}

QString fechaIngreso(const EquipoEnServicioModel& equipo) { return formatoFecha(equipo.fechaIngreso); }

QString oGuion(const QString& valor) {
    const QString t = valor.trimmed();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

QString oGuion(const std::optional<QString>& valor) { return oGuion(valor.value_or(QString())); }

const std::array<QString, 6>& estadosTrazabilidad() {
    static const std::array<QString, 6> estados{QStringLiteral("Ingresado al laboratorio"), QStringLiteral("Recibido"),
                                                QStringLiteral("En diagnóstico"),           QStringLiteral("En intervención"),
                                                QStringLiteral("Finalizado"),               QStringLiteral("Entregado")};
    return estados;
}

AparienciaEstado apariencia(const QString& estado) {
    // Trims and lowercases the state first, and accepts the diagnosis and intervention states both
    // with and without accents. Any other text gets the circle icon.
    const QString e = estado.trimmed().toLower();
    if (e == QStringLiteral("ingresado al laboratorio")) return {QColor(0x2196F3), IconoEstadoTraz::entrada};
    if (e == QStringLiteral("recibido")) return {QColor(0x9C27B0), IconoEstadoTraz::caja};
    if (e == QStringLiteral("en diagnóstico") || e == QStringLiteral("en diagnostico")) return {QColor(0xFF5722), IconoEstadoTraz::lupa};
    if (e == QStringLiteral("en intervención") || e == QStringLiteral("en intervencion")) {
        return {QColor(0xFFA000), IconoEstadoTraz::herramienta};
    }
    if (e == QStringLiteral("finalizado")) return {QColor(0x4CAF50), IconoEstadoTraz::hecho};
    if (e == QStringLiteral("entregado")) return {QColor(0x424242), IconoEstadoTraz::camion};
    return {QColor(0x9E9E9E), IconoEstadoTraz::circulo};
}

bool mismoEstado(const QString& estado, const QString& filtro) {
    // kTodos lets every state through; otherwise the comparison is trimmed and ignores case.
    if (filtro == kTodos) return true;
    return estado.trimmed().compare(filtro.trimmed(), Qt::CaseInsensitive) == 0;
}

// Counts the items in each of the six traceability states, in the order of estadosTrazabilidad.
// Each item counts at most once, and an item in any other state is not counted. For example,
// states " Recibido", "recibido" and "Cancelado" give {0, 2, 0, 0, 0, 0}.
std::array<int, 6> contarPorEstadoTrazabilidad(std::span<const EquipoEnServicioModel> equipos) {
    std::array<QString, 6> claves;
    for (std::size_t i = 0; i < claves.size(); ++i) claves[i] = estadosTrazabilidad()[i].toLower();
    std::array<int, 6> cuentas{};
    for (const EquipoEnServicioModel& e : equipos) {
        const QString estado = e.estado.trimmed().toLower();
        for (std::size_t i = 0; i < claves.size(); ++i) {
            if (estado == claves[i]) {
                ++cuentas[i];
                break;
            }
        }
    }
    return cuentas;
}

// Pressing the filter that is already active returns to kTodos; any other state becomes the new
// filter.
QString alternarFiltro(const QString& actual, const QString& estado) { return actual == estado ? kTodos : estado; }

bool coincideTrazabilidad(const FilaEquipoLab& fila, const QString& filtro, const QString& consulta) {
    const EquipoEnServicioModel& e = fila.equipo;
    // The state filter is applied first, and only rows that pass it are searched for the query.
    if (!mismoEstado(e.estado, filtro)) return false;
    if (consulta.isEmpty()) return true;
    return contieneEquiposLab(e.consecutivo, consulta) || contieneEquiposLab(fila.cliente, consulta) ||
           contieneEquiposLab(fila.nit, consulta) || contieneEquiposLab(e.serial, consulta) ||
           contieneEquiposLab(e.tipoEquipo, consulta) || contieneEquiposLab(e.marca, consulta) ||
           contieneEquiposLab(e.modelo, consulta);
}

QString fechaEntrada(const TrazabilidadEquipoModel& entrada) { return formatoFecha(entrada.fecha.aLocal(), true); }

// A missing or empty type becomes "Equipo". For example, with no type and serial "A12", the line
// is "Equipo • Serial: A12".
QString lineaEquipoHistorial(const EquipoEnServicioModel& equipo) {
    const QString tipo = equipo.tipoEquipo.value_or(QString());
    QString linea = tipo.isEmpty() ? QStringLiteral("Equipo") : tipo;
    const QString serial = equipo.serial.value_or(QString());
    if (!serial.isEmpty()) linea += QStringLiteral(" • Serial: ") + serial;
    return linea;
}

}  // namespace korvan::reglas_equipos_lab
