/*
 * Holds the widget-free rules of the own-equipment screen and its form: the fixed category and
 * state lists, filtering records into index lists, the responsible user's label, calibration due
 * dates and their texts, state colours, brand/model and date texts, the users the form offers and
 * the form's checks. The calibration functions build on each other. vencimientoCalibracion gives
 * the due midnight, diasParaVencer measures from today's local midnight to it, and
 * textoCalibracion and calibracionProxima both read that count.
 */
#include "screens/inventario/reglas_equipos_propios.h"

#include <algorithm>

namespace korvan::reglas_equipos_propios {

namespace {

// 24 × 3600 × 1,000,000 = 86,400,000,000 does not fit in 32 bits, hence the 64-bit literal.
constexpr std::int64_t kMicrosegundosPorDia = 24LL * 3600 * 1000000;

// Converts the value to local time first, so "today" is the local calendar day and not the stored
// zone's day.
FechaHora medianocheLocal(const FechaHora& f) {
    const FechaHora local = f.aLocal();
    return FechaHora::local(local.anio(), local.mes(), local.dia());
}

// An absent field never matches. The query must already be lower-cased, since only the field is
// lowered here.
bool contieneEquipo(const std::optional<QString>& campo, const QString& consulta) {
    return campo && campo->toLower().contains(consulta);
}

}  // namespace

const QStringList& categorias() {
    static const QStringList lista{QStringLiteral("Todas"), QStringLiteral("Pesaje"), QStringLiteral("Comunicación"),
                                   QStringLiteral("Temperatura"), QStringLiteral("Humedad")};
    return lista;
}

const QStringList& estados() {
    static const QStringList lista{QStringLiteral("OK"),       QStringLiteral("Dañado"),        QStringLiteral("Disponible"),
                                   QStringLiteral("Asignado"), QStringLiteral("En uso"),        QStringLiteral("Mantenimiento"),
                                   QStringLiteral("Fuera de servicio")};
    return lista;
}

bool pasaFiltro(const InventarioEquipoModel& e, const QString& categoria, const QString& busqueda) {
    // The category match is exact and case-sensitive, so "pesaje" keeps nothing unless a record
    // stores it that way.
    if (categoria != QLatin1String("Todas") && e.categoria != categoria) return false;
    const QString q = busqueda.trimmed().toLower();
    if (q.isEmpty()) return true;
    return e.codigoInterno.toLower().contains(q) || e.nombre.toLower().contains(q) || contieneEquipo(e.marca, q) ||
           contieneEquipo(e.modelo, q) || contieneEquipo(e.serial, q) || e.categoria.toLower().contains(q);
}

// Returns positions and not copies, so callers index back into the same vector. The order stays
// that of the input.
std::vector<std::size_t> filtrar(const std::vector<InventarioEquipoModel>& equipos, const QString& categoria,
                                 const QString& busqueda) {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < equipos.size(); ++i) {
        if (pasaFiltro(equipos[i], categoria, busqueda)) r.push_back(i);
    }
    return r;
}

// The first user with the id wins. An id that no user has is shown raw instead of a name.
QString nombreResponsable(const std::optional<QString>& id, const std::vector<UserModel>& usuarios) {
    if (!id || id->isEmpty()) return QStringLiteral("Sin asignar");
    for (const UserModel& u : usuarios) {
        if (u.id == *id) return u.nombre;
    }
    return *id;
}

FechaHora vencimientoCalibracion(const FechaHora& calibracion) {
    const FechaHora local = calibracion.aLocal();
    // Fields out of range carry over: 29 February of the next year is 1 March.
    return FechaHora::local(local.anio() + 1, local.mes(), local.dia());
}

// Both ends are local midnights, so the count is normally whole. With a due date two midnights
// after today's, it is 2, which gives "Vence en 2 días".
std::int64_t diasParaVencer(const FechaHora& calibracion, const FechaHora& ahora) {
    const std::int64_t diferencia =
        vencimientoCalibracion(calibracion).microsegundosDesdeEpoca() - medianocheLocal(ahora).microsegundosDesdeEpoca();
    return diferencia / kMicrosegundosPorDia;  // truncated toward zero
}

QString textoCalibracion(const std::optional<FechaHora>& calibracion, const FechaHora& ahora) {
    if (!calibracion) return QStringLiteral("No aplica");
    const std::int64_t dias = diasParaVencer(*calibracion, ahora);
    // A due date that has passed gives a negative count, so any overdue calibration reads
    // "Vencida".
    if (dias < 0) return QStringLiteral("Vencida");
    if (dias == 0) return QStringLiteral("Vence hoy");
    if (dias == 1) return QStringLiteral("Vence mañana");
    if (dias <= 3) return QStringLiteral("Vence en %1 días").arg(dias);
    const FechaHora v = vencimientoCalibracion(*calibracion);
    // Beyond 3 days the due date is shown with day and month padded to two digits; the year is not
    // padded.
    return QStringLiteral("%1/%2/%3").arg(v.dia(), 2, 10, QChar(u'0')).arg(v.mes(), 2, 10, QChar(u'0')).arg(v.anio());
}

bool calibracionProxima(const std::optional<FechaHora>& calibracion, const FechaHora& ahora) {
    // Overdue counts as near, since any negative count is at most 3.
    return calibracion && diasParaVencer(*calibracion, ahora) <= 3;
}

// The comparison is case-insensitive. States such as "OK" or "Dañado" fall through to the last
// colour.
QColor colorEstado(const QString& estado) {
    const QString e = estado.toLower();
    if (e == QLatin1String("disponible")) return QColor(0x2e, 0x7d, 0x32);
    if (e == QLatin1String("en uso") || e == QLatin1String("asignado")) return QColor(0x15, 0x65, 0xc0);
    if (e == QLatin1String("mantenimiento")) return QColor(0xef, 0x6c, 0x00);
    if (e == QLatin1String("fuera de servicio")) return QColor(0xc6, 0x28, 0x28);
    return QColor(0x75, 0x75, 0x75);
}

// Gives an empty string when both fields are absent or empty, and no separator when only one is
// present.
QString marcaModelo(const InventarioEquipoModel& e) {
    QStringList partes;
    if (e.marca && !e.marca->isEmpty()) partes << *e.marca;
    if (e.modelo && !e.modelo->isEmpty()) partes << *e.modelo;
    return partes.join(QStringLiteral(" / "));
}

// Unlike the calibration text, this uses the value's fields without converting to local time, and
// pads the year to four digits.
QString fechaCorta(const FechaHora& f) {
    return QStringLiteral("%1/%2/%3").arg(f.dia(), 2, 10, QChar(u'0')).arg(f.mes(), 2, 10, QChar(u'0')).arg(f.anio(), 4, 10, QChar(u'0'));
}

// Each pair is the user id and a label. Users are not filtered by whether they are active.
std::vector<std::pair<QString, QString>> candidatosResponsable(const std::vector<UserModel>& usuarios) {
    std::vector<std::pair<QString, QString>> r;
    for (const UserModel& u : usuarios) {
        if (u.rol == UserRole::tecnico || u.rol == UserRole::directorServicios || u.rol == UserRole::ingenieraJunior) {
            r.emplace_back(u.id, u.nombre + QStringLiteral(" (") + nombreRol(u.rol) + u')');
        }
    }
    return r;
}

std::variant<std::int64_t, QString> validarFormulario(const QString& codigo, const QString& nombre, const QString& cantidad) {
    if (codigo.trimmed().isEmpty() || nombre.trimmed().isEmpty()) return QStringLiteral("Código y nombre son obligatorios.");
    const QString limpio = cantidad.trimmed();
    bool ok = !limpio.isEmpty();
    // Only ASCII digits are allowed, so "+5", "-1", "1.0" and digits from other scripts are
    // rejected. "007" is read as 7.
    for (const QChar c : limpio) ok = ok && c.isDigit() && c.unicode() < 128;
    // toLongLong can still fail on an overflowing run of digits, and that gives the same quantity
    // error.
    const qlonglong n = ok ? limpio.toLongLong(&ok) : 0;
    if (!ok || n < 1) return QStringLiteral("La cantidad debe ser mayor que cero.");
    return static_cast<std::int64_t>(n);
}

std::optional<QString> textoNulo(const QString& texto) {
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    return limpio;
}

QDate inicioSelectorCalibracion(const std::optional<QDate>& fecha, const QDate& hoy) {
    static const QDate kPrimero(2000, 1, 1);
    static const QDate kUltimo(2100, 1, 1);
    const QDate inicio = fecha ? *fecha : hoy;
    // An out-of-range date is moved to the nearest bound. For example, a stored date in 1995 opens
    // the picker at 1 January 2000.
    return std::clamp(inicio, kPrimero, kUltimo);
}

}  // namespace korvan::reglas_equipos_propios
