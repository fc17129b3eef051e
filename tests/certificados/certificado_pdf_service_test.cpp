// The text cleaner of the documents: what each kind of value becomes, the five symbols replaced
// wherever they stand, and everything else left alone.

#include "certificados/certificado_pdf_service.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvan {
namespace {

using Pdf = CertificadoPdfService;

TEST(TextoLimpioPdf, CadaValorDaSuTextoConLosSimbolosReemplazados) {
    const struct {
        QString obtenido;
        QString esperado;
    } casos[] = {
        {Pdf::t(std::nullopt), QString()},
        {Pdf::t(std::optional<QString>()), QString()},
        {Pdf::t(QString()), QString()},
        {Pdf::t(QStringLiteral("\u2212")), QStringLiteral("-")},
        {Pdf::t(QStringLiteral("\u2264")), QStringLiteral("<=")},
        {Pdf::t(QStringLiteral("\u2265")), QStringLiteral(">=")},
        {Pdf::t(QStringLiteral("\u2192")), QStringLiteral("->")},
        {Pdf::t(QStringLiteral("\u00B7")), QStringLiteral("*")},
        // At both ends, repeated and mixed; the characters around keep their places.
        {Pdf::t(QStringLiteral("\u22120,5 g \u2264 x \u2264 2 g\u00B7h\u2192fin\u2265")),
         QStringLiteral("-0,5 g <= x <= 2 g*h->fin>=")},
        {Pdf::t(std::optional<QString>(QStringLiteral("a\u2192b"))), QStringLiteral("a->b")},
        {Pdf::t("\xE2\x89\xA5 5 \xC2\xB0" "C"), QStringLiteral(">= 5 °C")},
        // The hyphen, the en and em dashes, degrees, plus-minus, accents and case stay.
        {Pdf::t(QStringLiteral(" Ítem \u2013 «Ñ» \u2014 ±0,1 °C - º ")), QStringLiteral(" Ítem \u2013 «Ñ» \u2014 ±0,1 °C - º ")},
        {Pdf::t(3), QStringLiteral("3")},
        {Pdf::t(-12LL), QStringLiteral("-12")},
        {Pdf::t(2.0), QStringLiteral("2.0")},
        {Pdf::t(0.125), QStringLiteral("0.125")},
    };
    for (const auto& c : casos) EXPECT_EQ(c.obtenido, c.esperado) << c.esperado.toStdString();
}

}  // namespace
}  // namespace korvan
