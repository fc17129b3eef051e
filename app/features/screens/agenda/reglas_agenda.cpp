/*
 * Turns the list of services into what the agenda's month grid and day list show.
 * IndiceAgenda::reconstruir reads the services, user and companies once into compact entries
 * (Julian day, technician place, company place) and gives each technician a colour. calcularMes
 * then filters by the search and fills the day flags, dots and legend for one month without
 * reading the models again. The free functions supply the grid arithmetic (Monday-first offset,
 * row count, cell to day) and the texts. momentoDe, diaDe and esVisible are shared by the index
 * and serviciosDelDia, so the grid's dots and the day list agree on which day a service stands and
 * who sees it.
 */
#include "screens/agenda/reglas_agenda.h"

#include <QSet>

#include <algorithm>

namespace korvan::reglas_agenda {

FechaHora momentoDe(const ServicioTecnicoModel& servicio) {
    return servicio.fechaReprogramacion ? *servicio.fechaReprogramacion : servicio.fecha;
}

QDate diaDe(const ServicioTecnicoModel& servicio) {
    // The date parts are read after aLocal, so the day is the local calendar day rather than that
    // of the stored representation.
    const FechaHora local = momentoDe(servicio).aLocal();
    return QDate(local.anio(), local.mes(), local.dia());
}

bool esVisible(const ServicioTecnicoModel& servicio, const std::optional<UserModel>& usuario) {
    // The id comparison is exact, without the trimming the index applies to technician keys.
    if (!usuario || usuario->rol != UserRole::tecnico) return true;
    return servicio.tecnicoId == usuario->id;
}

QString textoBusqueda(const QString& campo) { return campo.trimmed().toLower(); }

QDate primerDiaDelMes(QDate dia) { return QDate(dia.year(), dia.month(), 1); }
QDate mesAnterior(QDate mes) { return primerDiaDelMes(mes).addMonths(-1); }
QDate mesSiguiente(QDate mes) { return primerDiaDelMes(mes).addMonths(1); }

// dayOfWeek runs 1 for Monday to 7 for Sunday, so a month starting on a Wednesday gets 2 blank
// cells.
int desplazamiento(QDate mes) { return primerDiaDelMes(mes).dayOfWeek() - 1; }

int semanas(QDate mes) {
    const int celdas = desplazamiento(mes) + mes.daysInMonth();
    // Ceiling division of the cells by 7: offset 5 plus 31 days gives 36 cells, which is 5 full
    // rows and a remainder, so 6 rows; offset 0 with 28 days gives exactly 4.
    return celdas / 7 + (celdas % 7 ? 1 : 0);
}

QDate diaDeCelda(QDate mes, int posicion) {
    // With offset 2, cells 0 and 1 give days -1 and 0 and are blank, and cell 2 is day 1; cells
    // past the last day are blank too.
    const int dia = posicion + 1 - desplazamiento(mes);
    if (dia < 1 || dia > mes.daysInMonth()) return {};
    return QDate(mes.year(), mes.month(), dia);
}

const QStringList& nombresMeses() {
    static const QStringList nombres = {QStringLiteral("Enero"),   QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                                        QStringLiteral("Abril"),   QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                                        QStringLiteral("Julio"),   QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                                        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    return nombres;
}

// month() runs 1 to 12, hence the -1 into the twelve names.
QString tituloMes(QDate mes) { return nombresMeses()[mes.month() - 1] + QLatin1Char(' ') + QString::number(mes.year()); }

const QStringList& inicialesSemana() {
    static const QStringList iniciales = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                                          QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};
    return iniciales;
}

// ---- IndiceAgenda ----

void IndiceAgenda::reconstruir(const std::vector<ServicioTecnicoModel>& servicios, const std::optional<UserModel>& usuario,
                               const std::vector<EmpresaModel>& empresas) {
    // Every table is cleared first, so a rebuild never mixes old places with new ones.
    _servicios.clear();
    _tecnicos.clear();
    _colores.clear();
    _nombresEmpresas.clear();
    _empresaDeId.clear();

    // Companies sharing a name are searched once.
    QHash<QString, int> lugarDeNombre;
    _empresaDeId.reserve(static_cast<qsizetype>(empresas.size()));
    for (const EmpresaModel& e : empresas) {
        // Companies without an id, or whose id was already seen, are skipped, so the first
        // occurrence of an id decides its name.
        if (!e.id || _empresaDeId.contains(*e.id)) continue;
        // Names are lower-cased once here so the search can compare directly; two companies whose
        // names differ only in case share one place and match or miss together.
        const QString nombre = e.nombre.toLower();
        auto lugar = lugarDeNombre.constFind(nombre);
        if (lugar == lugarDeNombre.constEnd()) {
            lugar = lugarDeNombre.insert(nombre, static_cast<int>(_nombresEmpresas.size()));
            _nombresEmpresas << nombre;
        }
        _empresaDeId.insert(*e.id, *lugar);
    }

    QHash<QString, int> lugarTecnico;
    _servicios.reserve(servicios.size());
    for (const ServicioTecnicoModel& s : servicios) {
        // Hidden services are dropped before anything is counted, so visibles(), the colours and
        // the legend reflect only what this user may see.
        if (!esVisible(s, usuario)) continue;
        // Trimming makes " T1" and "T1" one technician; an id that is blank after trimming gets -1
        // and never receives a colour or dot.
        const QString tecnico = s.tecnicoId.trimmed();
        int t = -1;
        if (!tecnico.isEmpty()) {
            auto lugar = lugarTecnico.constFind(tecnico);
            if (lugar == lugarTecnico.constEnd()) {
                lugar = lugarTecnico.insert(tecnico, static_cast<int>(_tecnicos.size()));
                _tecnicos << tecnico;
            }
            t = *lugar;
        }
        // A company id missing from the map yields -1, which a non-empty search treats as never
        // matching.
        _servicios.push_back({diaDe(s).toJulianDay(), t, _empresaDeId.value(s.empresaId, -1)});
    }

    // Colours by the place of each id among the sorted ids, over every visible service.
    std::vector<int> orden(static_cast<std::size_t>(_tecnicos.size()));
    for (std::size_t i = 0; i < orden.size(); ++i) orden[i] = static_cast<int>(i);
    // Colours go by sorted id, not by first appearance, so a technician keeps his colour whatever
    // the order of the services. Sorting indices keeps _colores aligned with _tecnicos: ids B then
    // A get places 0 and 1, the sorted order is [1, 0], so A takes palette entry 0 and B entry 1.
    // From the thirteenth id on, the colours repeat.
    std::sort(orden.begin(), orden.end(), [this](int a, int b) { return _tecnicos[a] < _tecnicos[b]; });
    _colores.resize(orden.size());
    for (std::size_t lugar = 0; lugar < orden.size(); ++lugar) {
        _colores[static_cast<std::size_t>(orden[lugar])] = QColor::fromRgb(kPaletaTecnicos[lugar % kPaletaTecnicos.size()]);
    }
}

QColor IndiceAgenda::colorDe(const QString& tecnicoId) const {
    // Trimmed like the stored ids, then looked up by a linear search.
    const qsizetype lugar = _tecnicos.indexOf(tecnicoId.trimmed());
    return lugar < 0 ? QColor() : _colores[static_cast<std::size_t>(lugar)];
}

std::vector<char> IndiceAgenda::coincidencias(const QString& busqueda) const {
    std::vector<char> si(static_cast<std::size_t>(_nombresEmpresas.size()), 0);
    // contains is case-sensitive, so the search must already be lower-cased.
    for (qsizetype i = 0; i < _nombresEmpresas.size(); ++i) si[static_cast<std::size_t>(i)] = _nombresEmpresas[i].contains(busqueda);
    return si;
}

MesAgenda IndiceAgenda::calcularMes(QDate mes, const QString& busqueda) const {
    MesAgenda m;
    m.mes = primerDiaDelMes(mes);
    m.desplazamiento = desplazamiento(m.mes);
    m.semanas = semanas(m.mes);
    m.dias.resize(static_cast<std::size_t>(m.mes.daysInMonth()));
    // Comparing the stored Julian days against these bounds avoids building a QDate for each
    // service.
    const std::int64_t primero = m.mes.toJulianDay();
    const std::int64_t ultimo = primero + m.mes.daysInMonth() - 1;
    const bool filtrar = !busqueda.isEmpty();
    // With an empty search no matching is computed and the filter step is skipped.
    const std::vector<char> pasa = filtrar ? coincidencias(busqueda) : std::vector<char>{};

    // The legend in order of first appearance; each day's dots likewise, up to four distinct
    // technicians (two of one colour, the first and the thirteenth, are still two dots).
    std::vector<char> enLeyenda(static_cast<std::size_t>(_tecnicos.size()), 0);
    std::vector<std::array<int, kPuntosPorDia>> tecnicosDia(m.dias.size());
    for (const Servicio& s : _servicios) {
        // Under a search, services with no known company are dropped along with those whose
        // company name lacks the text.
        if (filtrar && (s.empresa < 0 || !pasa[static_cast<std::size_t>(s.empresa)])) continue;
        // The legend is filled before the month check, so it lists every technician of the
        // matching services in any month, not only in the shown one.
        if (s.tecnico >= 0 && !enLeyenda[static_cast<std::size_t>(s.tecnico)]) {
            enLeyenda[static_cast<std::size_t>(s.tecnico)] = 1;
            m.leyenda.push_back({_tecnicos[s.tecnico], _colores[static_cast<std::size_t>(s.tecnico)]});
        }
        if (s.dia < primero || s.dia > ultimo) continue;
        const auto d = static_cast<std::size_t>(s.dia - primero);
        DiaAgenda& dia = m.dias[d];
        // A day is marked even when it gets no dot, so services without a technician, or beyond
        // the fourth distinct technician, still light the day.
        dia.conServicios = true;
        const std::size_t puestos = dia.puntos.size();
        // tecnicosDia[d] holds the places already dotted that day, with the dot count as its
        // length. Services by T1, T1 and T2 give two dots, and comparing places rather than
        // colours lets two technicians sharing a palette colour both appear.
        if (s.tecnico < 0 || puestos >= static_cast<std::size_t>(kPuntosPorDia)) continue;
        auto& tecnicos = tecnicosDia[d];
        if (std::find(tecnicos.begin(), tecnicos.begin() + static_cast<std::ptrdiff_t>(puestos), s.tecnico) !=
            tecnicos.begin() + static_cast<std::ptrdiff_t>(puestos)) {
            continue;
        }
        tecnicos[puestos] = s.tecnico;
        dia.puntos.push_back(_colores[static_cast<std::size_t>(s.tecnico)]);
    }
    return m;
}

// ---- the day list ----

std::vector<ServicioTecnicoModel> serviciosDelDia(const std::vector<ServicioTecnicoModel>& servicios,
                                                  const std::optional<UserModel>& usuario, QDate dia) {
    std::vector<ServicioTecnicoModel> delDia;
    for (const ServicioTecnicoModel& s : servicios) {
        // Uses the same visibility and local-day rules as the index, so the list agrees with the
        // dots.
        if (esVisible(s, usuario) && diaDe(s) == dia) delDia.push_back(s);
    }
    // stable_sort keeps the input order of services at the same moment.
    std::stable_sort(delDia.begin(), delDia.end(),
                     [](const ServicioTecnicoModel& a, const ServicioTecnicoModel& b) { return momentoDe(a) < momentoDe(b); });
    return delDia;
}

QString tituloDia(QDate dia) {
    static const QStringList dias = {QStringLiteral("Lunes"),  QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                                     QStringLiteral("Jueves"), QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                                     QStringLiteral("Domingo")};
    // dayOfWeek 1 to 7 indexes Lunes to Domingo, and the month name is lower-cased inside the
    // title.
    return dias[dia.dayOfWeek() - 1] + QStringLiteral(", ") + QString::number(dia.day()) + QStringLiteral(" de ") +
           nombresMeses()[dia.month() - 1].toLower();
}

QString resumenDia(QDate dia, int cuantos) {
    // Only exactly 1 takes the singular, so 0 reads "servicios".
    return QString::number(dia.year()) + QStringLiteral(" · ") + QString::number(cuantos) +
           (cuantos == 1 ? QStringLiteral(" servicio") : QStringLiteral(" servicios"));
}

QString horaDe(const ServicioTecnicoModel& servicio) {
    const FechaHora local = momentoDe(servicio).aLocal();
    return QStringLiteral("%1:%2").arg(local.hora(), 2, 10, QLatin1Char('0')).arg(local.minuto(), 2, 10, QLatin1Char('0'));
}

QString textoEstado(const QString& estado) { return estado.isEmpty() ? QStringLiteral("Sin estado") : estado; }

QColor colorEstado(const QString& estado) {
    // Substrings are checked in a fixed order, so a state holding both "proceso" and "pend" takes
    // the proceso colour.
    const QString e = estado.toLower();
    if (e.contains(u"final")) return QColor(0x2E7D32);
    if (e.contains(u"proceso")) return QColor(0x1565C0);
    if (e.contains(u"pend")) return QColor(0xEF6C00);
    if (e.contains(u"cancel")) return QColor(0xC62828);
    return QColor(0x757575);
}

}  // namespace korvan::reglas_agenda
