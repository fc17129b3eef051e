#include "utils/formato.h"

namespace korvan {

QString formatoFecha(const std::optional<FechaHora>& valor, bool conHora) {
    if (!valor) return QStringLiteral("—");
    const auto dosCifras = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString texto = dosCifras(valor->dia()) + u'/' + dosCifras(valor->mes()) + u'/' + QString::number(valor->anio());
    if (conHora) texto += u' ' + dosCifras(valor->hora()) + u':' + dosCifras(valor->minuto());
    return texto;
}

QString formatoFecha(const QString& valor, bool conHora) {
    return formatoFecha(FechaHora::parsear(valor, FechaHora::SinZona::Local), conHora);
}

QString formatoFecha(const Json& valor, bool conHora) {
    if (valor.is_null()) return formatoFecha(std::optional<FechaHora>{}, conHora);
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

}  // namespace korvan
