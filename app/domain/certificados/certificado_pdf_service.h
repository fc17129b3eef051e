#pragma once

// What the certificate, laboratory and tabular report documents share for their texts: the
// cleaner every variable text passes through just before it is drawn.

#include <QString>

#include <concepts>
#include <optional>

namespace korvan {

class CertificadoPdfService {
public:
    // Any value as drawable text: none is the empty text, a text stays itself, a number gives its
    // decimal text (a real at least one decimal: 2.0); then "−" (U+2212), "≤", "≥", "→" and "·"
    // become "-", "<=", ">=", "->" and "*", wherever they stand. Nothing else changes (no
    // trimming, no case, the hyphen and the en and em dashes, "°", "±" and accents stay).
    static QString t(const QString& valor);
    static QString t(const std::optional<QString>& valor) { return valor ? t(*valor) : QString(); }
    static QString t(std::nullopt_t) { return {}; }
    static QString t(const char* valor) { return valor ? t(QString::fromUtf8(valor)) : QString(); }
    template <std::integral N>
        requires(!std::same_as<N, bool>)
    static QString t(N valor) {
        return QString::number(valor);
    }
    static QString t(double valor);
};

}  // namespace korvan
