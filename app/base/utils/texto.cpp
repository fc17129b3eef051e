/*
 * Cuts text to a length without splitting a surrogate pair.
 */
#include "utils/texto.h"

namespace korvan::texto {

QString prefijoSinPartir(QStringView valor, qsizetype maximo) {
    if (valor.size() <= maximo) return valor.toString();
    qsizetype corte = maximo;
    // With maximo 5, "abcd😀" (6 units) gives "abcd", four units.
    if (corte > 0 && valor.at(corte - 1).isHighSurrogate() && valor.at(corte).isLowSurrogate()) --corte;
    return valor.left(corte).toString();
}

}  // namespace korvan::texto
