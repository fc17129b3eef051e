/*
 * Percent-encodes text for form bodies and queries, working on its UTF-8 bytes, so each non-ASCII
 * character becomes several %XX triples.
 */
#include "utils/codificacion_url.h"

namespace korvan::url {

QString codificarComponente(const QString& texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = texto.toUtf8();
    QString salida;
    // Three output characters is the most a single byte can need, so the string never has to grow
    // inside the loop.
    salida.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~') {
            salida += QChar(b);
        } else if (b == ' ') {
            salida += u'+';
        } else {
            salida += u'%';
            // The high nibble comes first: "é" is UTF-8 C3 A9 and comes out as %C3%A9.
            salida += QChar(kHex[b >> 4]);
            salida += QChar(kHex[b & 0x0F]);
        }
    }
    return salida;
}

QString codificarFormulario(const QList<QPair<QString, QString>>& campos) {
    QString salida;
    for (const auto& [clave, valor] : campos) {
        if (!salida.isEmpty()) salida += u'&';
        salida += codificarComponente(clave);
        salida += u'=';
        salida += codificarComponente(valor);
    }
    return salida;
}

}  // namespace korvan::url
