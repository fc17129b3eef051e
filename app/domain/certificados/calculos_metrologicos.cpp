#include "certificados/calculos_metrologicos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace korvan {

namespace {

bool esDigitoAscii(char16_t c) { return c >= u'0' && c <= u'9'; }

// Optional sign, digits with an optional point (digits on at least one side), optional exponent.
bool tieneFormaDecimal(const std::string& texto) {
    std::size_t i = 0;
    const std::size_t n = texto.size();
    const auto digitos = [&] {
        const std::size_t inicio = i;
        while (i < n && esDigitoAscii(static_cast<char16_t>(texto[i]))) ++i;
        return i - inicio;
    };
    if (i < n && (texto[i] == '+' || texto[i] == '-')) ++i;
    std::size_t mantisa = digitos();
    if (i < n && texto[i] == '.') {
        ++i;
        mantisa += digitos();
    }
    if (mantisa == 0) return false;
    if (i < n && (texto[i] == 'e' || texto[i] == 'E')) {
        ++i;
        if (i < n && (texto[i] == '+' || texto[i] == '-')) ++i;
        if (digitos() == 0) return false;
    }
    return i == n;
}

// Locale-free reading of a text already in decimal form; nothing beyond the range of a real.
std::optional<double> leerDecimal(const std::string& texto) {
    if (!tieneFormaDecimal(texto)) return std::nullopt;
    // from_chars takes a minus sign but not a plus sign.
    const char* inicio = texto.data() + (texto[0] == '+' ? 1 : 0);
    const char* fin = texto.data() + texto.size();
    double valor = 0;
    const auto [resto, error] = std::from_chars(inicio, fin, valor);
    if (error != std::errc() || resto != fin || !std::isfinite(valor)) return std::nullopt;
    return valor;
}

double sinCeroNegativo(double valor) { return valor == 0 ? 0.0 : valor; }

}  // namespace

std::optional<double> CalculosMetrologicos::numero(std::optional<QStringView> texto) {
    if (!texto) return std::nullopt;
    std::string limpio;
    limpio.reserve(static_cast<std::size_t>(texto->size()));
    for (const QChar c : texto->trimmed()) {
        if (c == u' ') continue;
        // Only ASCII can be part of a number; anything else (another script's digits) fails.
        if (c.unicode() > 0x7f) return std::nullopt;
        limpio.push_back(static_cast<char>(c.unicode()));
    }
    if (limpio.empty()) return std::nullopt;
    const std::size_t coma = limpio.rfind(',');
    const std::size_t punto = limpio.rfind('.');
    if (coma != std::string::npos && punto != std::string::npos) {
        // The separator that comes last is the decimal one; the other groups thousands.
        const char agrupador = coma > punto ? '.' : ',';
        std::erase(limpio, agrupador);
    }
    std::replace(limpio.begin(), limpio.end(), ',', '.');
    return leerDecimal(limpio);
}

double CalculosMetrologicos::redondear(int decimales, double valor) {
    if (!std::isfinite(valor) || decimales > kMaxDecimales) return sinCeroNegativo(valor);
    double factor = 1;
    if (decimales >= 0) {
        std::int64_t potencia = 1;
        for (int i = 0; i < decimales; ++i) potencia *= 10;
        factor = static_cast<double>(potencia);  // exact up to 10^22
    } else {
        factor = std::pow(10.0, decimales);
        if (factor == 0) return 0.0;  // rounding to more places than a real has: nothing is left
    }
    const double escalado = valor * factor + (valor >= 0 ? 1e-9 : -1e-9);
    constexpr double kDosA53 = 9007199254740992.0;
    if (!(std::fabs(escalado) < kDosA53)) return sinCeroNegativo(valor);
    return sinCeroNegativo(static_cast<double>(std::llround(escalado)) / factor);
}

QString CalculosMetrologicos::formatear(int decimales, double valor) {
    QString texto = QString::number(redondear(decimales, valor), 'f', std::max(0, decimales));
    // A value left unrounded (more than kMaxDecimales decimals) may be a tiny negative that
    // prints as zero: no "-0.000...".
    if (texto.startsWith(u'-') && std::all_of(texto.begin() + 1, texto.end(), [](QChar c) { return c == u'0' || c == u'.'; })) {
        texto.remove(0, 1);
    }
    return texto;
}

std::optional<bool> CalculosMetrologicos::conforme(std::optional<double> emp, double error) {
    if (!emp) return std::nullopt;
    if (std::isnan(*emp) || std::isnan(error)) return false;
    return std::fabs(error) <= std::fabs(*emp) + 1e-12;
}

std::optional<double> CalculosMetrologicos::maximoAbsoluto(const std::vector<std::optional<double>>& valores) {
    std::optional<double> maximo;
    for (const auto& valor : valores) {
        if (valor && (!maximo || std::fabs(*valor) > std::fabs(*maximo))) maximo = valor;
    }
    return maximo;
}

std::optional<double> CalculosMetrologicos::desviacionEstandar(const std::vector<double>& valores) {
    if (valores.size() < 2) return std::nullopt;
    const double n = static_cast<double>(valores.size());
    double suma = 0;
    for (const double x : valores) suma += x;
    const double media = suma / n;
    double cuadrados = 0;
    for (const double x : valores) cuadrados += (x - media) * (x - media);
    return std::sqrt(cuadrados / (n - 1));
}

int CalculosMetrologicos::decimalesDeResolucion(std::optional<QStringView> resolucion) {
    constexpr int kSinResolucion = 3;
    if (!resolucion) return kSinResolucion;
    const QStringView texto = *resolucion;
    const qsizetype n = texto.size();
    const auto finDigitos = [&](qsizetype desde) {
        while (desde < n && esDigitoAscii(texto[desde].unicode())) ++desde;
        return desde;
    };
    bool hayDigito = false;
    int mayor = -1;
    // Groups "digits, separator, digits" from left to right, without overlap.
    for (qsizetype i = 0; i < n;) {
        if (!esDigitoAscii(texto[i].unicode())) {
            ++i;
            continue;
        }
        hayDigito = true;
        const qsizetype separador = finDigitos(i);
        if (separador + 1 < n && (texto[separador] == u'.' || texto[separador] == u',') &&
            esDigitoAscii(texto[separador + 1].unicode())) {
            const qsizetype fin = finDigitos(separador + 1);
            mayor = std::max(mayor, static_cast<int>(fin - separador - 1));
            i = fin;
        } else {
            i = separador;
        }
    }
    if (mayor >= 0) return mayor;
    return hayDigito ? 0 : kSinResolucion;
}

}  // namespace korvan
