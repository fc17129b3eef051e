/*
 * Cleans the name in a fixed order: each unsafe character becomes an underscore, dot runs
 * collapse, dots and blanks are trimmed from both ends, an overlong name is cut, and a reserved
 * device name gets a leading underscore. The reserved check runs last so it sees the final name.
 */
#include "utils/nombre_archivo.h"

#include <QRegularExpression>

namespace korvan {

namespace {
constexpr qsizetype kLongitudMaxima = 150;

bool esNombreReservado(const QString& nombre) {
    // Anchored on the whole name with an optional extension: "CON.txt" and "lpt1" match, "console"
    // does not.
    static const QRegularExpression reservado(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return reservado.match(nombre).hasMatch();
}
}  // namespace

QString sanearNombreArchivo(const QString& nombre, const QString& respaldo) {
    QString limpio;
    limpio.reserve(nombre.size());
    for (const QChar c : nombre) {
        const char16_t u = c.unicode();
        // The C1 range 0x80–0x9F and Unicode format characters, such as zero-width or direction
        // marks, count as control too.
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.category() == QChar::Other_Format;
        const bool reservado = u == u'/' || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' ||
                               u == u'<' || u == u'>' || u == u'|';
        limpio += (control || reservado) ? QChar(u'_') : c;
    }
    // No ".." anywhere: a run of dots collapses to one.
    static const QRegularExpression puntos(QStringLiteral("\\.{2,}"));
    limpio.replace(puntos, QStringLiteral("."));
    // No leading dot or blank (hidden files, relative tricks); no trailing dot or blank.
    while (!limpio.isEmpty() && (limpio.front() == u'.' || limpio.front().isSpace())) limpio.remove(0, 1);
    while (!limpio.isEmpty() && (limpio.back() == u'.' || limpio.back().isSpace())) limpio.chop(1);

    if (limpio.size() > kLongitudMaxima) {
        const qsizetype punto = limpio.lastIndexOf(u'.');
        // Example: a 200-character name ending ".pdf" has largoExt 4, so its first 146 characters
        // are kept and ".pdf" is appended. An extension over 16 characters is cut like the rest.
        const qsizetype largoExt = punto > 0 ? limpio.size() - punto : 0;
        if (largoExt > 0 && largoExt <= 16) {
            limpio = limpio.left(kLongitudMaxima - largoExt) + limpio.mid(punto);
        } else {
            limpio = limpio.left(kLongitudMaxima);
        }
        while (!limpio.isEmpty() && (limpio.back() == u'.' || limpio.back().isSpace())) limpio.chop(1);
    }
    if (esNombreReservado(limpio)) limpio.prepend(u'_');

    if (limpio.isEmpty()) return respaldo;
    return limpio;
}

}  // namespace korvan
