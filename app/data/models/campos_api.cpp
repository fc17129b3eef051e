/*
 * Helper readers that turn members of the server's JSON records into texts, flags, numbers and
 * dates, each with a fixed rule for absent and bad input. textoEstricto and fechaEstricta throw
 * ErrorFormato on a wrong type or unreadable value, while the others fall back to nothing, 0 or
 * the current time, so a caller picks its strictness by picking the reader.
 */
#include "models/campos_api.h"

#include "utils/errores.h"

namespace korvan::campos_api {

std::optional<QString> textoEstricto(const Json& objeto, std::string_view clave) {
    const Json* v = json::miembro(objeto, clave);
    if (!v || v->is_null()) return std::nullopt;
    // A number or boolean is refused rather than converted; the message quotes the value's text
    // form.
    if (!v->is_string()) {
        throw ErrorFormato(QStringLiteral("El valor de \"%1\" no es un texto: %2")
                               .arg(json::qs(clave), json::textoForma(*v)));
    }
    return json::qs(v->get_ref<const std::string&>());
}

bool bandera(const Json& objeto, std::string_view clave) {
    const Json* v = json::miembro(objeto, clave);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    // Only a number equal to exactly 1 counts: 1.0 is true, while 2 and 0.5 are false.
    if (v->is_number()) return v->get<double>() == 1.0;
    if (v->is_string()) return v->get_ref<const std::string&>() == "1";
    return false;
}

std::optional<QString> textoFormaDeAlguna(const Json& objeto, std::initializer_list<std::string_view> claves) {
    for (const std::string_view clave : claves) {
        // A present key whose text is empty still wins over later keys.
        if (auto t = json::textoFormaDe(objeto, clave)) return t;
    }
    return std::nullopt;
}

std::optional<FechaHora> fechaEstricta(const Json& objeto, std::string_view clave) {
    const std::optional<QString> texto = json::textoFormaDe(objeto, clave);
    if (!texto) return std::nullopt;
    auto fecha = FechaHora::parsear(*texto);
    // An empty text is not skipped; it goes to the parser like any other.
    if (!fecha) {
        throw ErrorFormato(QStringLiteral("Fecha no válida en \"%1\": %2").arg(json::qs(clave), *texto));
    }
    return fecha;
}

std::optional<QString> textoFormaNoVacia(const Json& objeto, std::string_view clave) {
    auto t = json::textoFormaDe(objeto, clave);
    if (t && t->isEmpty()) return std::nullopt;
    return t;
}

std::optional<double> decimal(const QString& texto) {
    bool ok = false;
    const double valor = texto.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return valor;
}

double cantidad(const Json& objeto, std::string_view clave) {
    const Json* v = json::miembro(objeto, clave);
    if (v && v->is_number()) return v->get<double>();
    // E.g. the text " 12.5 " gives 12.5 and "abc" gives 0.
    return decimal(json::textoFormaDe(objeto, clave).value_or(QString())).value_or(0.0);
}

FechaHora fechaOAhora(const Json& objeto, std::string_view clave) {
    const QString texto = json::textoFormaDe(objeto, clave).value_or(QString()).trimmed();
    if (!texto.isEmpty()) {
        if (auto fecha = FechaHora::parsear(texto)) return *fecha;
    }
    return FechaHora::ahora();
}

Json textoONulo(const std::optional<QString>& texto) { return texto ? Json(json::utf8(*texto)) : Json(nullptr); }

}  // namespace korvan::campos_api
