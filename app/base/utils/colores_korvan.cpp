/*
 * Picks a display colour for a status string by case-insensitive substring matching against an
 * ordered rule table, with a grey fallback.
 */
#include "utils/colores_korvan.h"

#include <QStringList>

#include <array>

namespace korvan {

namespace {

struct ReglaColor {
    QStringList fragmentos;
    QRgb color;
};

}  // namespace

QColor ColoresKorvan::estado(const QString& estado) {
    // The order matters: "enviado_cliente" is green before "enviado" is blue, and
    // "laboratorio" wins over "recibido".
    static const std::array<ReglaColor, 5> reglas{{
        {{QStringLiteral("final"), QStringLiteral("entregado"), QStringLiteral("emitido"), QStringLiteral("enviado_cliente"), QStringLiteral("aprob")}, 0x2E7D32},
        {{QStringLiteral("enviado"), QStringLiteral("retornado"), QStringLiteral("laboratorio")}, 0x1565C0},
        {{QStringLiteral("pendiente"), QStringLiteral("solicit")}, 0xEF6C00},
        {{QStringLiteral("recibido"), QStringLiteral("proceso"), QStringLiteral("editado")}, 0x00838F},
        {{QStringLiteral("no_apto"), QStringLiteral("anul"), QStringLiteral("error"), QStringLiteral("fall")}, 0xC62828},
    }};
    // The first rule with a fragment anywhere in the lowercased text wins. "Error_en_laboratorio"
    // contains "laboratorio" in the second rule and is blue, never reaching "error" in the last
    // rule.
    const QString minusculas = estado.toLower();
    for (const auto& regla : reglas) {
        for (const QString& fragmento : regla.fragmentos) {
            if (minusculas.contains(fragmento)) return QColor(regla.color);
        }
    }
    // Text that matches no fragment, including an empty string, gets this fallback.
    return QColor(0x607D8B);
}

}  // namespace korvan
