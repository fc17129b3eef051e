#include "models/lecturas_api.h"

#include <QByteArrayView>

namespace korvan::lectura {

namespace {

// The member when present and not null.
const Json* presente(const Json& objeto, std::string_view clave) {
    const Json* valor = json::miembro(objeto, clave);
    return valor && !valor->is_null() ? valor : nullptr;
}

// The text of a member that may hold a JSON list, without the blanks around it; none when the
// member is not a text or is blank.
std::optional<std::string_view> textoDeLista(const Json& valor) {
    // Only a text can hold a list (the text of a number, a flag or an object never is one).
    if (!valor.is_string()) return std::nullopt;
    std::string_view texto = valor.get_ref<const std::string&>();
    const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!texto.empty() && blanco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && blanco(texto.back())) texto.remove_suffix(1);
    if (texto.empty()) return std::nullopt;
    return texto;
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
    const Json* valor = presente(objeto, clave);
    if (!valor) return textos;
    if (valor->is_array()) {
        for (const Json& e : *valor) textos.push_back(json::textoForma(e));
        return textos;
    }
    // A text of plain texts (valid UTF-8, nothing escaped), as the server sends a list of ids,
    // is read without building a JSON value; any other text is parsed.
    const std::optional<std::string_view> texto = textoDeLista(*valor);
    if (!texto) return textos;
    const QByteArrayView bytes(texto->data(), static_cast<qsizetype>(texto->size()));
    if (bytes.isValidUtf8()) {
        const QString decodificado = QString::fromUtf8(bytes);
        if (const std::optional<std::vector<QStringView>> simples = json::listaDeTextosSimples(decodificado)) {
            textos.reserve(simples->size());
            for (const QStringView e : *simples) textos.push_back(e.toString());
            return textos;
        }
    }
    const std::optional<Json> leida = json::parsear(*texto);
    if (!leida || !leida->is_array()) return textos;
    for (const Json& e : *leida) textos.push_back(json::textoForma(e));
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
    const Json* valor = presente(objeto, clave);
    if (!valor) return {};
    if (valor->is_array()) return mapasDe(*valor);
    // A list read from a text is this call's own: its objects move out of it.
    const std::optional<std::string_view> texto = textoDeLista(*valor);
    if (!texto) return {};
    std::optional<Json> leida = json::parsear(*texto);
    if (!leida || !leida->is_array()) return {};
    std::vector<Json> mapas;
    for (Json& e : *leida) {
        if (e.is_object()) mapas.push_back(std::move(e));
    }
    return mapas;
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
