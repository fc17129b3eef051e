#include "models/lecturas_api.h"

namespace korvan::lectura {

namespace {

// The member when present and not null.
const Json* presente(const Json& objeto, std::string_view clave) {
    const Json* valor = json::miembro(objeto, clave);
    return valor && !valor->is_null() ? valor : nullptr;
}

// The elements of a JSON list given as a list or as a text holding one; none otherwise.
std::optional<Json> lista(const Json& objeto, std::string_view clave) {
    const Json* valor = presente(objeto, clave);
    if (!valor) return std::nullopt;
    if (valor->is_array()) return *valor;
    // Only a text can hold a list (the text of a number, a flag or an object never is one).
    if (!valor->is_string()) return std::nullopt;
    std::string_view texto = valor->get_ref<const std::string&>();
    const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!texto.empty() && blanco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && blanco(texto.back())) texto.remove_suffix(1);
    if (texto.empty()) return std::nullopt;
    std::optional<Json> leida = json::parsear(texto);
    if (!leida || !leida->is_array()) return std::nullopt;
    return leida;
}

}  // namespace

std::optional<QString> texto(const Json& objeto, std::string_view clave) {
    std::optional<QString> t = json::textoFormaDe(objeto, clave);
    if (!t || t->isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> textoRecortado(const Json& objeto, std::string_view clave) {
    std::optional<QString> t = json::textoFormaDe(objeto, clave);
    if (!t) return std::nullopt;
    QString recortado = t->trimmed();
    if (recortado.isEmpty()) return std::nullopt;
    return recortado;
}

std::optional<FechaHora> fecha(const Json& objeto, std::string_view clave) {
    const std::optional<QString> t = textoRecortado(objeto, clave);
    if (!t) return std::nullopt;
    return FechaHora::parsear(*t);
}

bool booleano(const Json& objeto, std::string_view clave, bool defecto) {
    const Json* valor = presente(objeto, clave);
    if (!valor) return defecto;
    if (valor->is_boolean()) return valor->get<bool>();
    if (valor->is_number()) return valor->get<double>() != 0.0;
    const QString t = json::textoForma(*valor).trimmed().toLower();
    if (t == u"1" || t == u"true" || t == u"yes") return true;
    if (t == u"0" || t == u"false" || t == u"no") return false;
    return defecto;
}

std::vector<QString> listaDeTextos(const Json& objeto, std::string_view clave) {
    std::vector<QString> textos;
    if (const std::optional<Json> elementos = lista(objeto, clave)) {
        for (const Json& e : *elementos) textos.push_back(json::textoForma(e));
    }
    return textos;
}

namespace {
std::vector<Json> mapasDe(const Json& elementos) {
    std::vector<Json> mapas;
    for (const Json& e : elementos) {
        if (e.is_object()) mapas.push_back(e);
    }
    return mapas;
}
}  // namespace

std::vector<Json> listaDeMapas(const Json& objeto, std::string_view clave) {
    const std::optional<Json> elementos = lista(objeto, clave);
    return elementos ? mapasDe(*elementos) : std::vector<Json>();
}

std::vector<Json> mapasDeLista(const Json& objeto, std::string_view clave) {
    const Json* elementos = json::miembro(objeto, clave);
    return elementos && elementos->is_array() ? mapasDe(*elementos) : std::vector<Json>();
}

std::optional<QByteArray> bytesBase64(const Json& objeto, std::string_view clave) {
    const Json* valor = presente(objeto, clave);
    if (!valor) return std::nullopt;
    if (valor->is_binary()) {
        const auto& bytes = valor->get_binary();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    const QString t = json::textoForma(*valor).trimmed();
    if (t.isEmpty()) return std::nullopt;
    QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(t.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return std::move(r.decoded);
}

}  // namespace korvan::lectura
