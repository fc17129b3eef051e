#include "utils/fecha_hora.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

namespace korvan {

namespace {

constexpr std::int64_t kUsPorSegundo = 1000000;
constexpr std::int64_t kUsPorDia = 86400 * kUsPorSegundo;

std::int64_t moduloPiso(std::int64_t a, std::int64_t b) { return a - divisionPiso(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, any day count).
std::int64_t diasDesdeCivil(std::int64_t y, int m, std::int64_t d) {
    y -= m <= 2;
    const std::int64_t era = divisionPiso(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t anio;
    int mes;
    int dia;
};

Civil civilDesdeDias(std::int64_t z) {
    z += 719468;
    const std::int64_t era = divisionPiso(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool esBisiesto(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int diasDelMes(std::int64_t y, int m) {
    static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && esBisiesto(y) ? 29 : kDias[m - 1];
}

// The instants of 1971-01-01 and 3000-01-01 UTC: the years every C library covers.
constexpr std::int64_t kSegundosDesde1971 = 31536000;
constexpr std::int64_t kSegundosHasta3000 = 32503680000;

// Offset of the local zone, in seconds, at a UTC instant. In the usual years one call of
// localtime_r, which reads the zone once per process and again whenever anyone sets the zone
// (Qt's local time asks tzset twice per conversion, and glibc then checks the zone file on disk
// each time: thousands of dates formatted in a row held the window); Qt's own reading elsewhere.
std::int64_t desfaseLocalEn(std::int64_t segundosUtc) {
    if (segundosUtc >= kSegundosDesde1971 && segundosUtc < kSegundosHasta3000) {
        const std::time_t t = static_cast<std::time_t>(segundosUtc);
        std::tm campos{};
        if (localtime_r(&t, &campos)) return campos.tm_gmtoff;
    }
    return QDateTime::fromSecsSinceEpoch(segundosUtc, Qt::LocalTime).offsetFromUtc();
}

// UTC seconds of a wall-clock time of the local zone by one call of the C library, as Qt's
// local time reads it (the library picks the offset); none outside the years every library
// covers and for a time that does not exist (a daylight-saving gap, which the library moves).
// Qt asks the library twice per conversion (validity, then value); this asks once.
std::optional<std::int64_t> utcPorBibliotecaC(const Civil& c, std::int64_t s) {
    if (c.anio < 1971 || c.anio > 2999) return std::nullopt;
    std::tm campos{};
    campos.tm_year = static_cast<int>(c.anio - 1900);
    campos.tm_mon = c.mes - 1;
    campos.tm_mday = c.dia;
    campos.tm_hour = static_cast<int>(s / 3600);
    campos.tm_min = static_cast<int>(s / 60 % 60);
    campos.tm_sec = static_cast<int>(s % 60);
    campos.tm_isdst = -1;
    const std::tm pedidos = campos;
    const std::time_t t = std::mktime(&campos);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    if (campos.tm_year != pedidos.tm_year || campos.tm_mon != pedidos.tm_mon || campos.tm_mday != pedidos.tm_mday ||
        campos.tm_hour != pedidos.tm_hour || campos.tm_min != pedidos.tm_min || campos.tm_sec != pedidos.tm_sec) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

// The wall-clock times (naive seconds) around the last one read far from any change of the
// zone's offset, per thread: within a day of it the same offset gives the instant. The zone's
// names (tzname) tell a zone set since apart, and every use checks the offset once more.
struct TramoSinCambios {
    std::int64_t desde = 0;
    std::int64_t hasta = -1;
    std::int64_t desfase = 0;
    const char* nombres[2] = {nullptr, nullptr};
};
thread_local TramoSinCambios tramoSinCambios;

// UTC seconds of a wall-clock time of the local zone far from any change of the zone's offset:
// the offset read at the wall-clock time holds two days before and two days after the instant it
// gives (no zone changes its offset twice within two days), so that instant is the only one, and
// so is the same offset's for every wall-clock time within a day of it (the stretch kept for the
// next dates: a list of thousands of dates mostly falls on few days). Through localtime_r alone
// (mktime checks the zone file on disk on every call: a list of thousands of dates spent most of
// its time there). None near a change, or outside the years every library covers.
std::optional<std::int64_t> utcLejosDeCambios(std::int64_t segundosIngenuos) {
    constexpr std::int64_t kDia = 86400;
    if (segundosIngenuos < kSegundosDesde1971 + 3 * kDia || segundosIngenuos >= kSegundosHasta3000 - 3 * kDia) return std::nullopt;
    TramoSinCambios& tramo = tramoSinCambios;
    if (segundosIngenuos >= tramo.desde && segundosIngenuos <= tramo.hasta && tramo.nombres[0] == tzname[0] &&
        tramo.nombres[1] == tzname[1] && desfaseLocalEn(segundosIngenuos - tramo.desfase) == tramo.desfase) {
        return segundosIngenuos - tramo.desfase;
    }
    const std::int64_t desfase = desfaseLocalEn(segundosIngenuos);
    const std::int64_t utc = segundosIngenuos - desfase;
    if (desfaseLocalEn(utc - 2 * kDia) != desfase || desfaseLocalEn(utc + 2 * kDia) != desfase) {
        return std::nullopt;
    }
    tramo = {segundosIngenuos - kDia, segundosIngenuos + kDia, desfase, {tzname[0], tzname[1]}};
    return utc;
}

// UTC seconds of a wall-clock time of the local zone given as seconds of a naive calendar.
std::int64_t utcDesdeLocalIngenuo(std::int64_t segundosIngenuos) {
    if (const std::optional<std::int64_t> utc = utcLejosDeCambios(segundosIngenuos)) return *utc;
    const Civil c = civilDesdeDias(divisionPiso(segundosIngenuos, 86400));
    const std::int64_t s = moduloPiso(segundosIngenuos, 86400);
    if (const std::optional<std::int64_t> utc = utcPorBibliotecaC(c, s)) return *utc;
    const QDateTime dt(QDate(static_cast<int>(c.anio), c.mes, c.dia),
                       QTime(static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)),
                       Qt::LocalTime);
    if (dt.isValid()) return dt.toSecsSinceEpoch();
    // A wall-clock time inside a daylight-saving gap: take the offset in force just before it.
    return segundosIngenuos - desfaseLocalEn(segundosIngenuos - 86400);
}

std::mutex& mutexReloj() {
    static std::mutex m;
    return m;
}
std::function<std::int64_t()>& fuenteReloj() {
    static std::function<std::int64_t()> fuente;
    return fuente;
}
// The last value `microsegundosUnicos` gave; guarded by the clock's mutex.
std::int64_t& ultimoUnico() {
    static std::int64_t ultimo = 0;
    return ultimo;
}

QString dosDigitos(int v) { return QString::number(v).rightJustified(2, u'0'); }

}  // namespace

namespace reloj {
std::int64_t microsegundosActuales() {
    {
        std::lock_guard bloqueo(mutexReloj());
        if (fuenteReloj()) return fuenteReloj()();
    }
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
std::int64_t microsegundosUnicos() {
    const std::int64_t ahora = microsegundosActuales();
    std::lock_guard bloqueo(mutexReloj());
    ultimoUnico() = std::max(ahora, ultimoUnico() + 1);
    return ultimoUnico();
}
void fijar(std::function<std::int64_t()> fuente) {
    std::lock_guard bloqueo(mutexReloj());
    fuenteReloj() = std::move(fuente);
    // Values of another clock say nothing about this one.
    ultimoUnico() = 0;
}
void restablecer() { fijar(nullptr); }
}  // namespace reloj

FechaHora FechaHora::desdeMicrosegundos(std::int64_t microsegundos, bool utc) { return FechaHora(microsegundos, utc); }
FechaHora FechaHora::desdeMilisegundos(std::int64_t milisegundos, bool utc) {
    return FechaHora(milisegundos * 1000, utc);
}
FechaHora FechaHora::desdeSegundos(std::int64_t segundos, bool utc) {
    return FechaHora(segundos * kUsPorSegundo, utc);
}

FechaHora FechaHora::desdeCampos(std::int64_t anio, std::int64_t mes, std::int64_t dia, std::int64_t hora,
                                 std::int64_t minuto, std::int64_t segundo, std::int64_t microsegundo, bool utc) {
    anio += divisionPiso(mes - 1, 12);
    const int m = static_cast<int>(moduloPiso(mes - 1, 12) + 1);
    const std::int64_t dias = diasDesdeCivil(anio, m, 1) + (dia - 1);
    const std::int64_t usIngenuos = dias * kUsPorDia + ((hora * 60 + minuto) * 60 + segundo) * kUsPorSegundo + microsegundo;
    if (utc) return FechaHora(usIngenuos, true);
    const std::int64_t segIngenuos = divisionPiso(usIngenuos, kUsPorSegundo);
    const std::int64_t resto = moduloPiso(usIngenuos, kUsPorSegundo);
    return FechaHora(utcDesdeLocalIngenuo(segIngenuos) * kUsPorSegundo + resto, false);
}

FechaHora FechaHora::local(int anio, int mes, int dia, int hora, int minuto, int segundo, int milisegundo,
                           int microsegundo) {
    return desdeCampos(anio, mes, dia, hora, minuto, segundo, std::int64_t(milisegundo) * 1000 + microsegundo, false);
}

FechaHora FechaHora::utc(int anio, int mes, int dia, int hora, int minuto, int segundo, int milisegundo,
                         int microsegundo) {
    return desdeCampos(anio, mes, dia, hora, minuto, segundo, std::int64_t(milisegundo) * 1000 + microsegundo, true);
}

FechaHora FechaHora::desdeQDateTime(const QDateTime& valor) {
    return FechaHora(valor.toMSecsSinceEpoch() * 1000, valor.timeSpec() == Qt::UTC);
}

FechaHora FechaHora::ahora() { return FechaHora(reloj::microsegundosActuales(), false); }
FechaHora FechaHora::ahoraUtc() { return FechaHora(reloj::microsegundosActuales(), true); }

FechaHora::Campos FechaHora::campos() const {
    std::int64_t seg = divisionPiso(_us, kUsPorSegundo);
    const int us = static_cast<int>(moduloPiso(_us, kUsPorSegundo));
    if (!_utc) seg += desfaseLocalEn(seg);
    const Civil c = civilDesdeDias(divisionPiso(seg, 86400));
    const std::int64_t s = moduloPiso(seg, 86400);
    return {c.anio, c.mes, c.dia, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60), us};
}

int FechaHora::anio() const { return static_cast<int>(campos().anio); }
int FechaHora::mes() const { return campos().mes; }
int FechaHora::dia() const { return campos().dia; }
int FechaHora::hora() const { return campos().hora; }
int FechaHora::minuto() const { return campos().minuto; }
int FechaHora::segundo() const { return campos().segundo; }
int FechaHora::milisegundo() const { return campos().microsegundo / 1000; }
int FechaHora::microsegundo() const { return campos().microsegundo % 1000; }

int FechaHora::diaSemana() const {
    const Campos c = campos();
    const std::int64_t dias = diasDesdeCivil(c.anio, c.mes, c.dia);
    // 1970-01-01 was a Thursday (4).
    return static_cast<int>(moduloPiso(dias + 3, 7) + 1);
}

QString FechaHora::aTextoPlano() const {
    const auto dos = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QString::number(anio()) + u'-' + dos(mes()) + u'-' + dos(dia()) + u' ' + dos(hora()) + u':' + dos(minuto()) +
           u':' + dos(segundo());
}

QString FechaHora::aIso8601() const {
    const Campos c = campos();
    QString anio;
    if (c.anio >= 0 && c.anio <= 9999) {
        anio = QString::number(c.anio).rightJustified(4, u'0');
    } else {
        anio = QString(c.anio < 0 ? u'-' : u'+') + QString::number(c.anio < 0 ? -c.anio : c.anio).rightJustified(6, u'0');
    }
    QString texto = anio + u'-' + dosDigitos(c.mes) + u'-' + dosDigitos(c.dia) + u'T' + dosDigitos(c.hora) + u':' +
                    dosDigitos(c.minuto) + u':' + dosDigitos(c.segundo) + u'.' +
                    QString::number(c.microsegundo / 1000).rightJustified(3, u'0');
    if (c.microsegundo % 1000 != 0) texto += QString::number(c.microsegundo % 1000).rightJustified(3, u'0');
    if (_utc) texto += u'Z';
    return texto;
}

QDateTime FechaHora::aQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(milisegundosDesdeEpoca(), _utc ? Qt::UTC : Qt::LocalTime);
}

namespace {

// The pieces of an ISO-8601 text, as the pattern below numbers its groups (1 year ... 7 fraction,
// 8 zone, 9 its sign, 10 and 11 its hours and minutes); an absent piece is empty.
struct PartesIso {
    std::array<QStringView, 12> grupo{};
};

bool digitosIso(QStringView t, qsizetype desde, qsizetype cuantos) {
    if (desde < 0 || desde + cuantos > t.size()) return false;
    for (qsizetype i = desde; i < desde + cuantos; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
    }
    return true;
}

// The forms the system writes ("2024-03-05", "2024-03-05T08:09", "2024-03-05 08:09:10.123"
// with "Z" or an offset after the time) read by hand: thousands of dates in a row spent most of
// their time in the pattern. Anything else answers false and goes to the pattern, which reads
// these forms the same way.
bool partesComunes(QStringView t, PartesIso& p) {
    const qsizetype n = t.size();
    if (!digitosIso(t, 0, 4) || n < 10 || t[4] != u'-' || !digitosIso(t, 5, 2) || t[7] != u'-' || !digitosIso(t, 8, 2)) return false;
    p.grupo[1] = t.sliced(0, 4);
    p.grupo[2] = t.sliced(5, 2);
    p.grupo[3] = t.sliced(8, 2);
    if (n == 10) return true;
    if ((t[10] != u'T' && t[10] != u' ') || !digitosIso(t, 11, 2) || n < 16 || t[13] != u':' || !digitosIso(t, 14, 2)) return false;
    p.grupo[4] = t.sliced(11, 2);
    p.grupo[5] = t.sliced(14, 2);
    qsizetype i = 16;
    if (i < n && t[i] == u':') {
        if (!digitosIso(t, i + 1, 2)) return false;
        p.grupo[6] = t.sliced(i + 1, 2);
        i += 3;
        if (i < n && (t[i] == u'.' || t[i] == u',')) {
            qsizetype j = i + 1;
            while (j < n && t[j] >= u'0' && t[j] <= u'9') ++j;
            if (j == i + 1) return false;
            p.grupo[7] = t.sliced(i + 1, j - i - 1);
            i = j;
        }
    }
    if (i == n) return true;
    const qsizetype z = t[i] == u' ' ? i + 1 : i;
    if (z < n && (t[z] == u'Z' || t[z] == u'z') && z + 1 == n) {
        p.grupo[8] = t.sliced(i);
        return true;
    }
    if (z >= n || (t[z] != u'+' && t[z] != u'-') || !digitosIso(t, z + 1, 2)) return false;
    p.grupo[8] = t.sliced(i);
    p.grupo[9] = t.sliced(z, 1);
    p.grupo[10] = t.sliced(z + 1, 2);
    qsizetype m = z + 3;
    if (m == n) return true;
    if (t[m] == u':') ++m;
    if (!digitosIso(t, m, 2) || m + 2 != n) return false;
    p.grupo[11] = t.sliced(m, 2);
    return true;
}

bool partesPorPatron(QStringView t, PartesIso& p) {
    static const QRegularExpression patron(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = patron.match(t);
    if (!m.hasMatch()) return false;
    p = {};
    for (int g = 1; g < static_cast<int>(p.grupo.size()); ++g) {
        if (m.capturedLength(g) > 0) p.grupo[static_cast<std::size_t>(g)] = t.sliced(m.capturedStart(g), m.capturedLength(g));
    }
    return true;
}

}  // namespace

std::optional<FechaHora> FechaHora::parsear(QStringView texto, SinZona sinZona) { return _leer(texto, sinZona, true); }

std::optional<FechaHora> FechaHora::parsearComoEscrita(QStringView texto) { return _leer(texto, SinZona::Utc, false); }

std::optional<FechaHora> FechaHora::_leer(QStringView texto, SinZona sinZona, bool aplicarZona) {
    const QStringView t = texto.trimmed();
    PartesIso partes;
    if (!partesComunes(t, partes) && !partesPorPatron(t, partes)) return std::nullopt;

    // The groups hold ASCII digits (the year an optional sign before them): read by hand.
    const auto entero = [&](std::size_t grupo) -> std::int64_t {
        const QStringView v = partes.grupo[grupo];
        std::int64_t n = 0;
        const bool negativo = !v.isEmpty() && v.front() == u'-';
        for (const QChar c : v) {
            if (c >= u'0' && c <= u'9') n = n * 10 + (c.unicode() - u'0');
        }
        return negativo ? -n : n;
    };
    const std::int64_t anio = entero(1);
    const std::int64_t mes = entero(2);
    const std::int64_t dia = entero(3);
    const std::int64_t hora = entero(4);
    const std::int64_t minuto = entero(5);
    const std::int64_t segundo = entero(6);
    // The fraction's first six digits, as microseconds.
    std::int64_t micro = 0;
    for (qsizetype i = 0; i < 6; ++i) micro = micro * 10 + (i < partes.grupo[7].size() ? partes.grupo[7][i].unicode() - u'0' : 0);
    // Reject impossible calendars instead of rolling them over.
    if (mes < 1 || mes > 12) return std::nullopt;
    if (dia < 1 || dia > diasDelMes(anio, static_cast<int>(mes))) return std::nullopt;
    if (hora > 24 || minuto > 59 || segundo > 59) return std::nullopt;
    if (hora == 24 && (minuto != 0 || segundo != 0 || micro != 0)) return std::nullopt;

    const bool conZona = !partes.grupo[8].isEmpty();
    if (!conZona) {
        return desdeCampos(anio, mes, dia, hora, minuto, segundo, micro, sinZona == SinZona::Utc);
    }
    std::int64_t desfaseMin = 0;
    if (!partes.grupo[9].isEmpty()) {
        const std::int64_t h = entero(10);
        const std::int64_t mi = entero(11);
        if (h > 23 || mi > 59) return std::nullopt;
        desfaseMin = (h * 60 + mi) * (partes.grupo[9] == u"-" ? -1 : 1);
    }
    const FechaHora ingenua = desdeCampos(anio, mes, dia, hora, minuto, segundo, micro, true);
    if (!aplicarZona) return ingenua;
    return FechaHora(ingenua._us - desfaseMin * 60 * kUsPorSegundo, true);
}

}  // namespace korvan
