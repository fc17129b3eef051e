#include "certificados/certificado_pdf_service.h"

#include "utils/json.h"

namespace korvan {

QString CertificadoPdfService::t(const QString& valor) {
    static constexpr struct {
        char16_t simbolo;
        const char16_t* reemplazo;
    } kReemplazos[] = {{u'\u2212', u"-"}, {u'\u2264', u"<="}, {u'\u2265', u">="}, {u'\u2192', u"->"}, {u'\u00B7', u"*"}};
    QString texto = valor;
    for (const auto& [simbolo, reemplazo] : kReemplazos) {
        if (texto.contains(QChar(simbolo))) texto.replace(QChar(simbolo), QString::fromUtf16(reemplazo));
    }
    return texto;
}

QString CertificadoPdfService::t(double valor) { return t(json::textoNumero(valor)); }

}  // namespace korvan
