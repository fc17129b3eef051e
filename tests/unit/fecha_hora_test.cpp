/*
 * Checks the FechaHora value type through its text forms and conversions: ISO output always
 * carries milliseconds and shows microseconds only when they are nonzero, parsing takes the ISO
 * forms with a chosen zone for zoneless text, local fields convert to UTC and back, instants
 * before the epoch round down, and the clock can be replaced. Several tests depend on the process
 * time zone: the Bogotá cases expect TZ to be America/Bogota, and the Madrid test sets TZ itself
 * and puts the earlier value back at its end, so its setenv and tzset calls must stay paired.
 * Tests that fix the clock call reloj::restablecer before anything later reads the real time.
 */
#include "utils/fecha_hora.h"

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

using namespace korvan;

namespace {
// Turns a parse result into comparable text, the ISO form of the value or the marker "<nada>" when
// parsing gave nothing, so rejected inputs sit in the same table as accepted ones.
QString iso(const std::optional<FechaHora>& f) { return f ? f->aIso8601() : QStringLiteral("<nada>"); }
}  // namespace

// Years below 1000 are padded to four digits, while years past 9999 and negative years take a sign
// and six digits; local values end with no zone letter, UTC ones with Z.
TEST(FechaHora, EscribeIsoConMilisegundosSiempreYMicrosegundosCuandoHay) {
    struct Caso {
        FechaHora valor;
        const char* esperado;
    };
    // Worked carry-over: month 13 of 2023 becomes January 2024, and day 0 of March is the last day
    // of February, the 29th in the leap year 2024.
    const Caso casos[] = {
        {FechaHora::utc(2024, 3, 5, 8, 9, 10), "2024-03-05T08:09:10.000Z"},
        {FechaHora::utc(2024, 3, 5, 8, 9, 10, 123), "2024-03-05T08:09:10.123Z"},
        {FechaHora::utc(2024, 3, 5, 8, 9, 10, 123, 456), "2024-03-05T08:09:10.123456Z"},
        {FechaHora::utc(2024, 3, 5, 8, 9, 10, 0, 7), "2024-03-05T08:09:10.000007Z"},
        {FechaHora::local(2024, 3, 5, 8, 9, 10, 5), "2024-03-05T08:09:10.005"},
        {FechaHora::utc(987, 1, 2), "0987-01-02T00:00:00.000Z"},
        {FechaHora::utc(12345, 1, 1), "+012345-01-01T00:00:00.000Z"},
        {FechaHora::utc(-1, 12, 31), "-000001-12-31T00:00:00.000Z"},
        // Fields out of range carry over.
        {FechaHora::utc(2023, 13, 1), "2024-01-01T00:00:00.000Z"},
        {FechaHora::utc(2024, 3, 0), "2024-02-29T00:00:00.000Z"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.valor.aIso8601(), QString::fromUtf8(c.esperado));
}

// The second field says how text with no zone is read: Z::Utc gives a UTC value and Z::Local a
// local one, which shows in whether the result ends in Z; in every case here text with an offset
// comes out as UTC.
TEST(FechaHora, LeeLasFormasIsoQueUsaElSistema) {
    using Z = FechaHora::SinZona;
    struct Caso {
        const char* texto;
        Z sinZona;
        const char* esperado;  // ISO of the result, or "<nada>"
    };
    // Worked offsets: 03:09:10 at -05:00 and 13:39:10 at +05:30 are both 08:09:10 UTC; a seventh
    // fractional digit is dropped, 24:00:00 is midnight of the next day, and outer blanks or a
    // blank before the zone are accepted. The rejected texts include 2023-02-29, hour 25, minute
    // 60, offset +25:00, a trailing word, a fraction on minutes, a bare trailing dot, a
    // three-digit offset and a zone after a date with no time.
    const Caso casos[] = {
        {"2024-03-05T08:09:10Z", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T08:09:10z", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T08:09:10.123456Z", Z::Local, "2024-03-05T08:09:10.123456Z"},
        {"2024-03-05T08:09:10.1234567Z", Z::Local, "2024-03-05T08:09:10.123456Z"},
        {"2024-03-05T08:09:10,5Z", Z::Local, "2024-03-05T08:09:10.500Z"},
        {"2024-03-05T03:09:10-05:00", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T13:39:10+05:30", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T10:09:10+0200", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T10:09:10+02", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05 08:09:10", Z::Utc, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05 08:09:10", Z::Local, "2024-03-05T08:09:10.000"},
        {"2024-03-05T08:09", Z::Utc, "2024-03-05T08:09:00.000Z"},
        {"2024-03-05", Z::Local, "2024-03-05T00:00:00.000"},
        {"20240305T080910Z", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"20240305", Z::Utc, "2024-03-05T00:00:00.000Z"},
        {"2024-03-05T24:00:00Z", Z::Local, "2024-03-06T00:00:00.000Z"},
        {" 2024-03-05T08:09:10Z ", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-02-29", Z::Utc, "2024-02-29T00:00:00.000Z"},
        {"2024-03-05 03:09:10 -05:00", Z::Utc, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T08:09:10 Z", Z::Local, "2024-03-05T08:09:10.000Z"},
        {"2024-03-05T08:09:10.5", Z::Utc, "2024-03-05T08:09:10.500Z"},
        {"2024-03-05T08", Z::Utc, "2024-03-05T08:00:00.000Z"},
        {"2024-03-05T0809", Z::Utc, "2024-03-05T08:09:00.000Z"},
        // Not dates.
        {"", Z::Utc, "<nada>"},
        {"hoy", Z::Utc, "<nada>"},
        {"2024-13-01", Z::Utc, "<nada>"},
        {"2023-02-29", Z::Utc, "<nada>"},
        {"2024-03-05T25:00:00", Z::Utc, "<nada>"},
        {"2024-03-05T08:60:00", Z::Utc, "<nada>"},
        {"2024-03-05T08:09:10+25:00", Z::Utc, "<nada>"},
        {"2024-03-05T08:09:10 hola", Z::Utc, "<nada>"},
        {"05/03/2024", Z::Utc, "<nada>"},
        {"2024-03-05T08:09.5", Z::Utc, "<nada>"},
        {"2024-03-05T08:09:10.", Z::Utc, "<nada>"},
        {"2024-03-05T08:09:10+05:3", Z::Utc, "<nada>"},
        {"2024-03-05 Z", Z::Utc, "<nada>"},
    };
    for (const auto& c : casos) {
        // The input text is streamed so that a failing case names itself.
        EXPECT_EQ(iso(FechaHora::parsear(QString::fromUtf8(c.texto), c.sinZona)), QString::fromUtf8(c.esperado))
            << c.texto;
    }
}

TEST(FechaHora, LaHoraLocalEsLaDeBogota) {
    // Tests run with TZ=America/Bogota (UTC-5, no daylight saving).
    const FechaHora local = FechaHora::local(2024, 3, 5, 8, 9, 10);
    EXPECT_EQ(local.aUtc().aIso8601(), QStringLiteral("2024-03-05T13:09:10.000Z"));
    // 02:00 UTC on New Year's Day minus five hours is 21:00 on 2023-12-31, so year, month and day
    // all change at once; diaSemana numbers that Sunday as 7.
    const FechaHora deUtc = FechaHora::utc(2024, 1, 1, 2, 0, 0).aLocal();
    EXPECT_EQ(deUtc.anio(), 2023);
    EXPECT_EQ(deUtc.mes(), 12);
    EXPECT_EQ(deUtc.dia(), 31);
    EXPECT_EQ(deUtc.hora(), 21);
    EXPECT_EQ(deUtc.diaSemana(), 7);  // Sunday
    // The local value and its UTC form are the same instant, yet == tells them apart, so equality
    // is no test for the same instant; mismoInstante is.
    EXPECT_TRUE(local.mismoInstante(local.aUtc()));
    EXPECT_NE(local, local.aUtc());

    // Bogotá kept daylight saving from 1992-05-03 to 1993-04-04: a wall-clock time of that year
    // takes its offset, one inside the skipped hour the offset in force just before it, and the
    // years every C library covers agree with the others.
    const struct {
        FechaHora local;
        const char* utc;
    } casos[] = {
        {FechaHora::local(1992, 6, 1, 12, 0), "1992-06-01T16:00:00.000Z"},
        {FechaHora::local(1992, 5, 3, 0, 30), "1992-05-03T05:30:00.000Z"},
        {FechaHora::local(1993, 4, 4, 12, 0), "1993-04-04T17:00:00.000Z"},
        {FechaHora::local(1950, 7, 1, 8, 0), "1950-07-01T13:00:00.000Z"},
        {FechaHora::local(3100, 7, 1, 8, 0), "3100-07-01T13:00:00.000Z"},
    };
    // Worked offsets: June 1992 is UTC-4 (12:00 local is 16:00 UTC), 00:30 on 1992-05-03 lies in
    // the skipped hour and keeps -5 (05:30 UTC), and April 1993 after the change, 1950 and 3100
    // all take -5.
    for (const auto& c : casos) EXPECT_EQ(c.local.aUtc().aIso8601(), QString::fromLatin1(c.utc));

    // Instants read as local fields agree with Qt's local time, on both sides of that daylight
    // saving and outside the years every C library covers.
    for (const char* utc : {"1992-05-03T04:59:59Z", "1992-05-03T05:00:00Z", "1993-04-04T03:59:59Z", "1993-04-04T04:00:00Z",
                            "1950-07-01T13:00:00Z", "2025-01-01T04:59:59Z", "3100-07-01T13:00:00Z"}) {
        // Every text here has a zone, so the dereference always finds a value; aLocal then gives
        // the wall-clock fields that are compared with Qt's own local reading of the same second.
        const FechaHora instante = FechaHora::parsear(QString::fromLatin1(utc))->aLocal();
        const QDateTime qt = QDateTime::fromSecsSinceEpoch(instante.segundosDesdeEpoca(), Qt::LocalTime);
        EXPECT_EQ(QDate(instante.anio(), instante.mes(), instante.dia()), qt.date()) << utc;
        EXPECT_EQ(QTime(instante.hora(), instante.minuto(), instante.segundo()), qt.time()) << utc;
    }
}

// Minus one microsecond is in the last second of 1969, so seconds and milliseconds since the epoch
// come out as -1 (floored) rather than 0 (truncated), and the fields read 23:59:59.999999.
TEST(FechaHora, LosInstantesAntesDe1970RedondeanHaciaAbajo) {
    const FechaHora f = FechaHora::desdeMicrosegundos(-1, true);
    EXPECT_EQ(f.aIso8601(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
    EXPECT_EQ(f.segundosDesdeEpoca(), -1);
    EXPECT_EQ(f.milisegundosDesdeEpoca(), -1);
}

TEST(FechaHora, ElRelojSePuedeFijar) {
    // The replacement clock returns microseconds since the epoch; this value is
    // 2024-03-05T08:09:10 UTC plus one microsecond, as the next check shows.
    reloj::fijar([] { return std::int64_t{1709626150000001}; });
    EXPECT_EQ(FechaHora::ahoraUtc().aIso8601(), QStringLiteral("2024-03-05T08:09:10.000001Z"));
    // ahora reads the same fixed clock but gives a local value.
    EXPECT_FALSE(FechaHora::ahora().esUtc());
    reloj::restablecer();
    // After restablecer the real clock is back, shown by a year later than 2024.
    EXPECT_GT(FechaHora::ahora().anio(), 2024);
}

TEST(FechaHora, LaHoraLocalCoincideConLaBibliotecaCCercaYLejosDeLosCambiosDeHora) {
    // A zone with daylight saving: every half hour of the days around its two changes of 2025,
    // and of ordinary days, gives the instant the C library gives (a time it moves, inside the
    // skipped hour, is left out: the earlier test covers that rule).
    const std::string antes = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "Europe/Madrid", 1);
    ::tzset();
    const struct {
        int mes, dia;
    } dias[] = {{3, 29}, {3, 30}, {3, 31}, {10, 25}, {10, 26}, {10, 27}, {1, 15}, {7, 15}};
    int comparados = 0;
    for (const auto& d : dias) {
        for (int minutos = 0; minutos < 24 * 60; minutos += 30) {
            std::tm campos{};
            campos.tm_year = 2025 - 1900;
            campos.tm_mon = d.mes - 1;
            campos.tm_mday = d.dia;
            campos.tm_hour = minutos / 60;
            campos.tm_min = minutos % 60;
            // A tm_isdst of -1 lets mktime decide whether daylight saving applies.
            campos.tm_isdst = -1;
            const std::time_t t = std::mktime(&campos);
            // mktime normalises the fields; a changed hour or minute means the wall-clock time did
            // not exist, and it is left out.
            if (campos.tm_hour != minutos / 60 || campos.tm_min != minutos % 60) continue;
            ++comparados;
            // For each time that exists, FechaHora::local must give the same epoch second as the C
            // library.
            EXPECT_EQ(FechaHora::local(2025, d.mes, d.dia, minutos / 60, minutos % 60).segundosDesdeEpoca(), static_cast<std::int64_t>(t))
                << d.mes << "-" << d.dia << " " << minutos;
        }
    }
    // The eight days hold 8 × 48 = 384 half hours, so the bound fails the test if more than 16 of
    // them were skipped.
    EXPECT_GT(comparados, 8 * 46);
    ::setenv("TZ", antes.c_str(), 1);
    ::tzset();
}
