#pragma once

#include <QString>
#include <QStringView>

namespace korvan::texto {

// The first `maximo` UTF-16 units of `valor`, one fewer when the cut would fall between the two
// halves of a surrogate pair (so no piece ever holds half a character).
QString prefijoSinPartir(QStringView valor, qsizetype maximo);

}  // namespace korvan::texto
