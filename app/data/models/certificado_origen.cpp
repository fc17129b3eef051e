/*
 * Cleans origin ids by walking a copy of the text and overwriting each disallowed UTF-16 unit in
 * place, so the caller's text is left as it was.
 */
#include "models/certificado_origen.h"

namespace korvan {

QString CertificadoOrigen::limpiarId(const QString& texto) {
    QString limpio = texto;
    for (QChar& c : limpio) {
        const char16_t u = c.unicode();
        const bool permitido = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                               u == u':' || u == u'_' || u == u'.' || u == u'-';
        // A character beyond 16 bits becomes "__", because each half of its surrogate pair fails
        // the test on its own.
        if (!permitido) c = u'_';
    }
    return limpio;
}

}  // namespace korvan
