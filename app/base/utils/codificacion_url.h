#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace korvan::url {

// Percent-encodes one form or query component: letters, digits and "-._~" stay, a blank
// becomes "+", everything else (also "+" and "&") becomes %XX of its UTF-8 bytes.
QString codificarComponente(const QString& texto);

// "clave=valor&clave=valor" with both sides encoded as above, in the given order.
QString codificarFormulario(const QList<QPair<QString, QString>>& campos);

}  // namespace korvan::url
