/*
 * Converts UTF-16 text to Windows-1252 with one output byte per kept character. byteDe maps each
 * code unit, and aWindows1252 drops carriage returns and turns each surrogate pair into a single
 * "?".
 */
#include "pdf/texto_pdf.h"

namespace korvan::pdf {

namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the encoding has none.
constexpr char16_t kAltos[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char byteDe(char16_t c) {
    if (c == u'\n') return '\n';
    if (c == u'\t') return ' ';
    if (c < 0x20 || c == 0x7F) return '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // A code unit outside Latin-1 is looked up in kAltos, and a match at index i gives byte 0x80 +
    // i. The zero entries never match, because a zero code unit has already returned "?" above.
    for (int i = 0; i < 32; ++i) {
        if (kAltos[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

QByteArray aWindows1252(QStringView texto) {
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (c == u'\r') continue;
        // A lone high surrogate with no low half after it falls through to byteDe, which gives "?"
        // as for any unmapped unit.
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && QChar::isLowSurrogate(texto[i + 1].unicode())) {
            ++i;
            bytes.append('?');
            continue;
        }
        bytes.append(byteDe(c));
    }
    return bytes;
}

}  // namespace korvan::pdf
