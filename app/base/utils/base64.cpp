#include "utils/base64.h"

#include <array>
#include <cstdint>

namespace korvan::base64 {

namespace {

// The value of each Base64 letter, 0xFF for any other code unit below 128.
constexpr std::array<std::uint8_t, 128> kValoresBase64 = [] {
    std::array<std::uint8_t, 128> t{};
    t.fill(0xFF);
    const char* alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(alfabeto[i])] = i;
    return t;
}();

// The 24 bits of four letters; `malo` gains bits above 63 when one of the four is no letter.
// Without a branch per letter: a text is checked once it is read.
inline std::uint32_t cuarteto(const char16_t* c, std::uint32_t& malo) {
    const std::uint32_t u0 = c[0], u1 = c[1], u2 = c[2], u3 = c[3];
    malo |= (u0 | u1 | u2 | u3) & ~0x7Fu;
    const std::uint32_t v0 = kValoresBase64[u0 & 0x7F], v1 = kValoresBase64[u1 & 0x7F], v2 = kValoresBase64[u2 & 0x7F],
                        v3 = kValoresBase64[u3 & 0x7F];
    malo |= v0 | v1 | v2 | v3;
    return (v0 << 18) | (v1 << 12) | (v2 << 6) | v3;
}

// Qt's strict decoding, for the shapes the fast path leaves (no padding, letters after "=").
std::optional<QByteArray> decodificarConQt(QStringView texto) {
    const QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return r.decoded;
}

}  // namespace

std::optional<QByteArray> decodificar(QStringView texto) {
    texto = texto.trimmed();
    const qsizetype n = texto.size();
    if (n == 0) return QByteArray();
    if (n % 4 != 0) return decodificarConQt(texto);
    const auto* c = reinterpret_cast<const char16_t*>(texto.utf16());
    const int relleno = c[n - 1] == u'=' ? (c[n - 2] == u'=' ? 2 : 1) : 0;
    QByteArray bytes(n / 4 * 3 - relleno, Qt::Uninitialized);
    auto* salida = reinterpret_cast<unsigned char*>(bytes.data());
    const qsizetype completos = relleno ? n - 4 : n;
    std::uint32_t malo = 0;
    for (qsizetype i = 0; i < completos; i += 4) {
        const std::uint32_t v = cuarteto(c + i, malo);
        salida[0] = static_cast<unsigned char>(v >> 16);
        salida[1] = static_cast<unsigned char>(v >> 8);
        salida[2] = static_cast<unsigned char>(v);
        salida += 3;
    }
    if (relleno) {
        // The last four: two or three letters, then the padding.
        const char16_t ultimo[4] = {c[n - 4], c[n - 3], relleno == 2 ? u'A' : c[n - 2], u'A'};
        const std::uint32_t v = cuarteto(ultimo, malo);
        *salida++ = static_cast<unsigned char>(v >> 16);
        if (relleno == 1) *salida = static_cast<unsigned char>(v >> 8);
    }
    if (malo > 63) return std::nullopt;
    return bytes;
}

}  // namespace korvan::base64
