#pragma once

// The text of the standard PDF fonts: Helvetica with the WinAnsi encoding, which is Windows-1252.
// Every text drawn in a document goes through this one mapping.

#include <QByteArray>
#include <QStringView>

namespace korvan::pdf {

// `texto` as Windows-1252 bytes. A character the encoding lacks becomes one "?" (a character
// written with a surrogate pair too), so no text ever fails a document. Line feeds are kept, a
// tab becomes a blank, a carriage return is dropped and any other control character is a "?".
QByteArray aWindows1252(QStringView texto);

}  // namespace korvan::pdf
