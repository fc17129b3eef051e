/*
 * Turns dates and internal codes into text for screens. Each formatoFecha overload narrows its
 * input to an optional FechaHora and ends in the first one, which converts the zone once and
 * writes the fields from that result. humanizar and unirPresentes build labels from codes and from
 * lists of values.
 */
#include "utils/formato.h"

namespace korvan {

QString formatoFecha(const std::optional<FechaHora>& valor, bool conHora) {
    if (!valor) return QStringLiteral("—");
    // One zone conversion for all the fields; long lists format thousands of dates.
    const FechaHora::Campos c = valor->campos();
    const auto dosCifras = [](QString& t, int n) {
        // Two digits only for 0 to 99 (5 gives "05"); any other value is written in full (123
        // gives "123") rather than cut short.
        if (n >= 0 && n < 100) {
            t += QChar(u'0' + n / 10);
            t += QChar(u'0' + n % 10);
        } else {
            t += QString::number(n);
        }
    };
    QString texto;
    texto.reserve(conHora ? 16 : 10);
    dosCifras(texto, c.dia);
    texto += u'/';
    dosCifras(texto, c.mes);
    texto += u'/';
    texto += QString::number(static_cast<int>(c.anio));
    if (conHora) {
        texto += u' ';
        dosCifras(texto, c.hora);
        texto += u':';
        dosCifras(texto, c.minuto);
    }
    return texto;
}

QString formatoFecha(const QString& valor, bool conHora) {
    return formatoFecha(FechaHora::parsear(valor, FechaHora::SinZona::Local), conHora);
}

QString formatoFecha(const Json& valor, bool conHora) {
    if (valor.is_null()) return formatoFecha(std::optional<FechaHora>{}, conHora);
    // A JSON string is read as it is. Any other kind is read from its JSON text.
    if (valor.is_string()) return formatoFecha(json::qs(valor.get_ref<const std::string&>()), conHora);
    return formatoFecha(json::texto(valor), conHora);
}

QString humanizar(const QString& texto) {
    if (texto.isEmpty()) return texto;
    QString resultado = texto;
    resultado.replace(u'_', u' ');
    // The first character may be a surrogate pair; its upper case may be longer ("ß" -> "SS").
    const qsizetype largo = resultado.at(0).isHighSurrogate() && resultado.size() > 1 ? 2 : 1;
    return resultado.left(largo).toUpper() + resultado.mid(largo);
}

QString unirPresentes(std::initializer_list<QString> valores, QStringView separador) {
    QString resultado;
    for (const QString& valor : valores) {
        // A value of blanks only is skipped, but a kept value is added untrimmed.
        if (valor.trimmed().isEmpty()) continue;
        if (!resultado.isEmpty()) resultado += separador;
        resultado += valor;
    }
    return resultado;
}

}  // namespace korvan
