/*
 * Builds identifiers from a prefix, a time in microseconds and six random bytes in hexadecimal.
 * nuevo gathers these parts, and componer only joins them, so fixed parts give a fixed text.
 */
#include "utils/ids.h"

#include "utils/fecha_hora.h"

#include <QRandomGenerator>

namespace korvan::Ids {

QString componer(const QString& prefijo, std::int64_t microsegundos, const std::array<std::uint8_t, 6>& aleatorios) {
    static constexpr char kHex[] = "0123456789abcdef";
    QString aleatorio;
    aleatorio.reserve(12);
    for (const std::uint8_t byte : aleatorios) {
        // High half of the byte first: 0x3F gives "3f".
        aleatorio += QChar(kHex[byte >> 4]);
        aleatorio += QChar(kHex[byte & 0x0F]);
    }
    return prefijo + u'-' + QString::number(microsegundos) + u'-' + aleatorio;
}

QString nuevo(const QString& prefijo) {
    std::array<std::uint8_t, 6> aleatorios{};
    auto* generador = QRandomGenerator::system();
    for (auto& byte : aleatorios) byte = static_cast<std::uint8_t>(generador->bounded(256));
    // Two ids made in the same microsecond share the time part and differ only in their random
    // digits.
    return componer(prefijo, reloj::microsegundosActuales(), aleatorios);
}

QString operacion() { return nuevo(QStringLiteral("op")); }

}  // namespace korvan::Ids
