#pragma once

// Standard Base64 read straight from text, without an intermediate Latin-1 copy: the photos of a
// report are stored as Base64 texts of several megabytes each.

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace korvan::base64 {

// The bytes of a standard Base64 text (blanks around it ignored; "=" padding as written by
// QByteArray::toBase64). None when the text holds anything else, as Qt's strict decoding refuses
// it; an empty text gives empty bytes.
std::optional<QByteArray> decodificar(QStringView texto);

}  // namespace korvan::base64
