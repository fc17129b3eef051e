#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

class QDateTime;

namespace korvan {

// a / b rounded toward minus infinity.
inline std::int64_t divisionPiso(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// An instant with microsecond precision and a flag that says whether its fields are read in
// UTC or in the local zone. Two values are equal only when they name the same instant and carry
// the same flag; `mismoInstante` ignores the flag.
class FechaHora {
public:
    // How the parser reads a text that carries no zone designator.
    enum class SinZona { Local, Utc };

    FechaHora() = default;  // 1970-01-01T00:00:00Z

    static FechaHora desdeMicrosegundos(std::int64_t microsegundos, bool utc = false);
    static FechaHora desdeMilisegundos(std::int64_t milisegundos, bool utc = false);
    static FechaHora desdeSegundos(std::int64_t segundos, bool utc = false);
    // Fields out of range are carried over (month 13 is January of the next year), as the
    // calendar arithmetic of the screens expects.
    static FechaHora local(int anio, int mes = 1, int dia = 1, int hora = 0, int minuto = 0,
                           int segundo = 0, int milisegundo = 0, int microsegundo = 0);
    static FechaHora utc(int anio, int mes = 1, int dia = 1, int hora = 0, int minuto = 0,
                         int segundo = 0, int milisegundo = 0, int microsegundo = 0);
    static FechaHora desdeQDateTime(const QDateTime& valor);

    // The current time from the process clock (see reloj.h).
    static FechaHora ahora();
    static FechaHora ahoraUtc();

    // ISO-8601 reading: "2024-03-05", "2024-03-05T08:09:10", "2024-03-05 08:09:10.123456",
    // "20240305T080910", with "Z", "+hh:mm", "-hh:mm", "+hhmm" or "+hh" after the time. A text
    // with a zone gives a UTC value; one without a zone is read as `sinZona` says.
    static std::optional<FechaHora> parsear(QStringView texto, SinZona sinZona = SinZona::Local);
    // The same reading, with the day and time as written: a zone designator is checked but not
    // applied ("2025-03-14T23:30:00-05:00" is 14 March at 23:30). A UTC value, so its fields read
    // back as written.
    static std::optional<FechaHora> parsearComoEscrita(QStringView texto);

    std::int64_t microsegundosDesdeEpoca() const { return _us; }
    // Rounded toward minus infinity. Inline: a typed write converts every date it binds.
    std::int64_t milisegundosDesdeEpoca() const { return divisionPiso(_us, 1000); }
    std::int64_t segundosDesdeEpoca() const { return divisionPiso(_us, 1000000); }
    bool esUtc() const { return _utc; }

    FechaHora aUtc() const { return desdeMicrosegundos(_us, true); }
    FechaHora aLocal() const { return desdeMicrosegundos(_us, false); }

    // Fields in the value's own zone: all of them with one conversion, or one by one.
    struct Campos {
        std::int64_t anio;
        int mes, dia, hora, minuto, segundo, microsegundo;
    };
    Campos campos() const;
    int anio() const;
    int mes() const;
    int dia() const;
    int hora() const;
    int minuto() const;
    int segundo() const;
    int milisegundo() const;
    int microsegundo() const;
    int diaSemana() const;  // 1 Monday ... 7 Sunday

    // "yyyy-MM-ddTHH:mm:ss.mmm", then three more digits when the microseconds are not zero,
    // then "Z" for a UTC value.
    QString aIso8601() const;
    // "yyyy-MM-dd HH:mm:ss" from the value's own fields (no zone conversion): the form payloads
    // carry dates in.
    QString aTextoPlano() const;
    QDateTime aQDateTime() const;

    FechaHora sumarMicrosegundos(std::int64_t microsegundos) const {
        return desdeMicrosegundos(_us + microsegundos, _utc);
    }
    FechaHora sumarSegundos(std::int64_t segundos) const { return sumarMicrosegundos(segundos * 1000000); }
    std::int64_t microsegundosHasta(const FechaHora& otra) const { return otra._us - _us; }

    bool mismoInstante(const FechaHora& otra) const { return _us == otra._us; }
    bool operator==(const FechaHora& otra) const = default;
    // Order is the order of the instants.
    std::strong_ordering operator<=>(const FechaHora& otra) const { return _us <=> otra._us; }

private:
    FechaHora(std::int64_t us, bool utc) : _us(us), _utc(utc) {}

    static std::optional<FechaHora> _leer(QStringView texto, SinZona sinZona, bool aplicarZona);
    static FechaHora desdeCampos(std::int64_t anio, std::int64_t mes, std::int64_t dia, std::int64_t hora,
                                 std::int64_t minuto, std::int64_t segundo, std::int64_t microsegundo, bool utc);

    std::int64_t _us = 0;
    bool _utc = true;
};

// The process clock. Everything that asks for "now" goes through it so that tests can fix time.
namespace reloj {
std::int64_t microsegundosActuales();
// The current microseconds, but never a value given before in this process: when the clock has
// not moved on (two calls in one microsecond, a clock set back) the last value + 1. Ids of
// records made on this device come from here. Replacing the clock starts it afresh.
std::int64_t microsegundosUnicos();
// Replaces the clock until `restablecer`; the function answers microseconds since the epoch.
void fijar(std::function<std::int64_t()> fuente);
void restablecer();
}  // namespace reloj

}  // namespace korvan
