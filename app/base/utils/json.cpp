#include "utils/json.h"
#include "utils/json_lista.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QByteArrayView>

namespace korvan::json {

std::string utf8(const QString& texto) { return texto.toStdString(); }
QString qs(const std::string& texto) { return QString::fromStdString(texto); }
QString qs(std::string_view texto) { return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())); }

namespace {

// Whether the arrays and objects of the text nest deeper than the limit (brackets inside strings
// do not count). Only a guard: the text need not be valid JSON.
bool anidaDemasiado(std::string_view texto) {
    int profundidad = 0;
    bool enTexto = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (enTexto) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                enTexto = false;
            }
        } else if (c == '"') {
            enTexto = true;
        } else if (c == '[' || c == '{') {
            if (++profundidad > kProfundidadMaxima) return true;
        } else if (c == ']' || c == '}') {
            --profundidad;
        }
    }
    return false;
}

// A list of flat objects (string keys; plain strings, whole numbers, true, false and null as
// values), the shape of the small lists stored in text columns, read without nlohmann's parser:
// its setup and its growing members cost more than the values themselves. The value is the one
// the parser gives (a non-negative number unsigned, a negative one signed, members in order).
// Nothing when the text has any other shape, valid or not: escapes, fractions, exponents,
// numbers of more than 18 digits, nested values, a key twice in an object, objects of more than
// kMiembrosMaximos members. Then the parser reads it.
class ListaDeObjetosPlanos {
public:
    static constexpr std::size_t kMiembrosMaximos = 64;

    explicit ListaDeObjetosPlanos(std::string_view texto) : _t(texto) {}

    std::optional<Json> leer() {
        Json lista = Json::array();
        auto& elementos = lista.get_ref<Json::array_t&>();
        blancos();
        if (!tomar('[')) return std::nullopt;
        blancos();
        if (!tomar(']')) {
            do {
                blancos();
                std::optional<Json> objeto = leerObjeto();
                if (!objeto) return std::nullopt;
                elementos.push_back(std::move(*objeto));
                blancos();
            } while (tomar(','));
            if (!tomar(']')) return std::nullopt;
        }
        blancos();
        if (_i != _t.size()) return std::nullopt;
        return lista;
    }

private:
    std::optional<Json> leerObjeto() {
        if (!tomar('{')) return std::nullopt;
        _miembros.clear();
        blancos();
        if (!tomar('}')) {
            do {
                blancos();
                const std::optional<std::string_view> clave = leerTexto();
                if (!clave) return std::nullopt;
                if (_miembros.size() >= kMiembrosMaximos) return std::nullopt;
                for (const auto& [otra, valor] : _miembros) {
                    if (otra == *clave) return std::nullopt;
                }
                blancos();
                if (!tomar(':')) return std::nullopt;
                blancos();
                std::optional<Json> valor = leerEscalar();
                if (!valor) return std::nullopt;
                _miembros.emplace_back(*clave, std::move(*valor));
                blancos();
            } while (tomar(','));
            if (!tomar('}')) return std::nullopt;
        }
        Json objeto = Json::object();
        auto& miembros = objeto.get_ref<Json::object_t&>();
        miembros.reserve(_miembros.size());
        for (auto& [clave, valor] : _miembros) miembros.emplace_back(std::string(clave), std::move(valor));
        return objeto;
    }

    std::optional<Json> leerEscalar() {
        if (_i >= _t.size()) return std::nullopt;
        const char c = _t[_i];
        if (c == '"') {
            const std::optional<std::string_view> texto = leerTexto();
            if (!texto) return std::nullopt;
            return Json(std::string(*texto));
        }
        if (c == '-' || (c >= '0' && c <= '9')) return leerNumero();
        if (palabra("true")) return Json(true);
        if (palabra("false")) return Json(false);
        if (palabra("null")) return Json(nullptr);
        return std::nullopt;
    }

    // A whole number: "0" or a digit 1-9 and at most 17 more, with an optional minus in front,
    // not followed by a fraction or an exponent.
    std::optional<Json> leerNumero() {
        const bool negativo = tomar('-');
        const std::size_t inicio = _i;
        while (_i < _t.size() && _t[_i] >= '0' && _t[_i] <= '9') ++_i;
        const std::size_t cifras = _i - inicio;
        if (cifras == 0 || cifras > 18 || (cifras > 1 && _t[inicio] == '0')) return std::nullopt;
        if (_i < _t.size() && (_t[_i] == '.' || _t[_i] == 'e' || _t[_i] == 'E')) return std::nullopt;
        std::uint64_t valor = 0;
        std::from_chars(_t.data() + inicio, _t.data() + _i, valor);
        if (negativo) return Json(-static_cast<std::int64_t>(valor));
        return Json(valor);
    }

    // A string without escapes or control characters; its UTF-8 must be valid.
    std::optional<std::string_view> leerTexto() {
        if (!tomar('"')) return std::nullopt;
        const std::size_t inicio = _i;
        bool ascii = true;
        while (_i < _t.size() && _t[_i] != '"') {
            const auto c = static_cast<unsigned char>(_t[_i]);
            if (c == '\\' || c < 0x20) return std::nullopt;
            ascii = ascii && c < 0x80;
            ++_i;
        }
        if (_i >= _t.size()) return std::nullopt;
        const std::string_view texto = _t.substr(inicio, _i - inicio);
        ++_i;
        if (!ascii && !QByteArrayView(texto.data(), static_cast<qsizetype>(texto.size())).isValidUtf8()) return std::nullopt;
        return texto;
    }

    bool palabra(std::string_view p) {
        if (_t.substr(_i, p.size()) != p) return false;
        _i += p.size();
        return true;
    }
    bool tomar(char c) {
        if (_i < _t.size() && _t[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }
    void blancos() {
        while (_i < _t.size() && (_t[_i] == ' ' || _t[_i] == '\t' || _t[_i] == '\n' || _t[_i] == '\r')) ++_i;
    }

    std::string_view _t;
    std::size_t _i = 0;
    std::vector<std::pair<std::string_view, Json>> _miembros;  // the members of the object being read
};

}  // namespace

std::optional<Json> parsear(std::string_view textoUtf8) {
    if (std::optional<Json> lista = ListaDeObjetosPlanos(textoUtf8).leer()) return lista;
    if (anidaDemasiado(textoUtf8)) return std::nullopt;
    Json valor = Json::parse(textoUtf8.begin(), textoUtf8.end(), nullptr, false);
    if (valor.is_discarded()) return std::nullopt;
    return std::optional<Json>(std::move(valor));
}

namespace {

// The events of nlohmann's SAX parser, passed on to its own DOM builder, but the elements of
// the list under the root object's member `clave` are handed over one by one and taken out of it.
class EntregaDeLista {
public:
    static constexpr std::size_t kMiembrosReservados = 256;

    EntregaDeLista(Json& raiz, std::string_view clave, const std::function<void(Json&)>& alElemento)
        : _dom(raiz, false), _raiz(raiz), _clave(clave), _alElemento(alElemento) {}

    bool entregada() const { return _entregada && !_repetida; }

    bool null() { return escalar(_dom.null()); }
    bool boolean(bool v) { return escalar(_dom.boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return escalar(_dom.number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return escalar(_dom.number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return escalar(_dom.number_float(v, s)); }
    bool string(Json::string_t& v) { return escalar(_dom.string(v)); }
    bool binary(Json::binary_t& v) { return escalar(_dom.binary(v)); }
    bool start_object(std::size_t n) {
        ++_nivel;
        const bool seguir = _dom.start_object(n);
        // An element of the list gets room for as many members as the largest one before it (up
        // to a bound a record never reaches). Members are kept in a vector whose pairs cannot be
        // moved (their key is const): each time it grew, every member already read was copied,
        // its texts with it.
        if (seguir && _lista && _nivel == 3 && _miembros > 0) {
            _lista->back().get_ref<Json::object_t&>().reserve(std::min(_miembros, kMiembrosReservados));
        }
        return seguir;
    }
    bool key(Json::string_t& k) {
        if (_nivel == 1) {
            _esLaClave = k == _clave;
            if (_esLaClave) {
                // A second member of that name replaces the first, as `parsear` does: the list
                // already handed over no longer counts.
                _repetida = _vista;
                _vista = true;
            }
        }
        return _dom.key(k);
    }
    bool end_object() {
        --_nivel;
        return cerrado(_dom.end_object());
    }
    bool start_array(std::size_t n) {
        const bool seguir = _dom.start_array(n);
        ++_nivel;
        if (seguir && _nivel == 2 && _esLaClave && !_repetida && _raiz.is_object()) {
            _lista = &_raiz.find(_clave)->get_ref<Json::array_t&>();
            _entregada = true;
        }
        return seguir;
    }
    bool end_array() {
        --_nivel;
        if (_lista && _nivel == 1) {
            _lista = nullptr;
            return _dom.end_array();
        }
        return cerrado(_dom.end_array());
    }
    bool parse_error(std::size_t posicion, const std::string& ultimo, const nlohmann::detail::exception& e) {
        return _dom.parse_error(posicion, ultimo, e);
    }

private:
    // A scalar that is an element of the list: dropped.
    bool escalar(bool seguir) {
        if (_lista && _nivel == 2) _lista->pop_back();
        return seguir;
    }
    // An object or list closed: when it is an element of the list, handed over if an object,
    // then dropped.
    bool cerrado(bool seguir) {
        if (_lista && _nivel == 2) {
            if (_lista->back().is_object()) {
                _miembros = std::max(_miembros, _lista->back().size());
                _alElemento(_lista->back());
            }
            _lista->pop_back();
        }
        return seguir;
    }

    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    Json& _raiz;
    std::string_view _clave;
    const std::function<void(Json&)>& _alElemento;
    int _nivel = 0;
    std::size_t _miembros = 0;  // the most members an element of the list has had
    bool _esLaClave = false, _vista = false, _repetida = false, _entregada = false;
    Json::array_t* _lista = nullptr;
};

}  // namespace

std::optional<ObjetoConLista> parsearEntregandoLista(std::string_view textoUtf8, std::string_view clave,
                                                     const std::function<void(Json&)>& alElemento) {
    if (anidaDemasiado(textoUtf8)) return std::nullopt;
    ObjetoConLista resultado;
    EntregaDeLista entrega(resultado.objeto, clave, alElemento);
    if (!Json::sax_parse(textoUtf8.begin(), textoUtf8.end(), &entrega)) return std::nullopt;
    resultado.entregada = entrega.entregada();
    return resultado;
}

std::optional<std::vector<QStringView>> listaDeTextosSimples(QStringView texto) {
    const qsizetype n = texto.size();
    const QChar* c = texto.data();
    qsizetype i = 0;
    const auto blancos = [&] {
        while (i < n && (c[i] == u' ' || c[i] == u'\n' || c[i] == u'\r' || c[i] == u'\t')) ++i;
    };
    blancos();
    if (i >= n || c[i] != u'[') return std::nullopt;
    ++i;
    std::vector<QStringView> elementos;
    blancos();
    if (i < n && c[i] == u']') {
        ++i;
    } else {
        while (true) {
            if (i >= n || c[i] != u'"') return std::nullopt;
            const qsizetype inicio = ++i;
            while (i < n && c[i] != u'"') {
                if (c[i] == u'\\' || c[i].unicode() < 0x20) return std::nullopt;
                ++i;
            }
            if (i >= n) return std::nullopt;
            elementos.push_back(texto.sliced(inicio, i - inicio));
            ++i;
            blancos();
            if (i < n && c[i] == u',') {
                ++i;
                blancos();
                continue;
            }
            if (i < n && c[i] == u']') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    blancos();
    if (i != n) return std::nullopt;
    return elementos;
}

namespace {

// Whether a text goes into JSON as it is: nothing to escape (quotes, backslashes, control
// characters) and nothing the UTF-8 writer would replace (a lone surrogate).
bool sinEscapes(const QString& texto) {
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'"' || u == u'\\' || c.isSurrogate()) return false;
    }
    return true;
}

QString textoDeTextos(const QString* textos, qsizetype cuantos) {
    if (std::all_of(textos, textos + cuantos, sinEscapes)) {
        qsizetype largo = 2;
        for (qsizetype i = 0; i < cuantos; ++i) largo += textos[i].size() + 3;
        QString lista;
        lista.reserve(largo);
        lista += u'[';
        for (qsizetype i = 0; i < cuantos; ++i) {
            if (i > 0) lista += u',';
            lista += u'"';
            lista += textos[i];
            lista += u'"';
        }
        lista += u']';
        return lista;
    }
    Json lista = Json::array();
    for (qsizetype i = 0; i < cuantos; ++i) lista.push_back(utf8(textos[i]));
    return texto(lista);
}

}  // namespace

QString textoDeTextos(const std::vector<QString>& textos) {
    return textoDeTextos(textos.data(), static_cast<qsizetype>(textos.size()));
}

QString textoDeTextos(const QList<QString>& textos) { return textoDeTextos(textos.constData(), textos.size()); }

std::optional<Json> parsear(const QString& texto) { return parsear(std::string_view(texto.toStdString())); }

QString texto(const Json& valor) { return qs(textoUtf8(valor)); }

std::string textoUtf8(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json* miembro(const Json& objeto, std::string_view clave) {
    if (!objeto.is_object()) return nullptr;
    const auto it = objeto.find(clave);
    return it == objeto.end() ? nullptr : &*it;
}

QString textoNumero(double valor) {
    if (std::isnan(valor)) return QStringLiteral("NaN");
    if (std::isinf(valor)) return valor > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double abs = std::fabs(valor);
    const bool exponencial = abs != 0 && (abs >= 1e21 || abs < 1e-6);
    const auto r = std::to_chars(buf, buf + sizeof buf, valor,
                                 exponencial ? std::chars_format::scientific : std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (exponencial) {
        // "1e-07" -> "1e-7", as the peers print exponents.
        const auto e = s.find('e');
        std::string mantisa = s.substr(0, e);
        std::string signo(1, s[e + 1]);
        std::string digitos = s.substr(e + 2);
        while (digitos.size() > 1 && digitos.front() == '0') digitos.erase(0, 1);
        return QString::fromStdString(mantisa + "e" + signo + digitos);
    }
    if (s.find('.') == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

std::optional<QString> textoDe(const Json& valor) {
    switch (valor.type()) {
    case Json::value_t::string:
        return qs(valor.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(valor.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(valor.get<std::uint64_t>());
    case Json::value_t::number_float:
        return textoNumero(valor.get<double>());
    case Json::value_t::boolean:
        return valor.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

std::optional<QString> textoDe(const Json& objeto, std::string_view clave) {
    const Json* v = miembro(objeto, clave);
    return v ? textoDe(*v) : std::nullopt;
}

std::optional<QString> textoNoVacio(const Json& objeto, std::string_view clave) {
    auto t = textoDe(objeto, clave);
    if (!t || t->trimmed().isEmpty()) return std::nullopt;
    return t;
}

QString textoODefecto(const Json& objeto, std::string_view clave, const QString& defecto) {
    return textoDe(objeto, clave).value_or(defecto);
}

QString textoForma(const Json& valor) {
    // The JSON text is made only for what has no plain text form (it costs a dump).
    if (std::optional<QString> t = textoDe(valor)) return std::move(*t);
    return texto(valor);
}

std::optional<QString> textoFormaDe(const Json& objeto, std::string_view clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || v->is_null()) return std::nullopt;
    return textoForma(*v);
}

std::optional<std::int64_t> enteroDe(const Json& valor) {
    if (valor.is_number_integer()) return valor.get<std::int64_t>();
    if (valor.is_number_float()) {
        const double d = valor.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (valor.is_string()) {
        bool ok = false;
        const QString t = qs(valor.get_ref<const std::string&>()).trimmed();
        const qint64 n = t.toLongLong(&ok);
        if (ok) return n;
        const double d = t.toDouble(&ok);
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> enteroDe(const Json& objeto, std::string_view clave) {
    const Json* v = miembro(objeto, clave);
    return v ? enteroDe(*v) : std::nullopt;
}

std::optional<double> realDe(const Json& valor) {
    if (valor.is_number()) return valor.get<double>();
    if (valor.is_string()) {
        bool ok = false;
        const double d = qs(valor.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

std::optional<double> realDe(const Json& objeto, std::string_view clave) {
    const Json* v = miembro(objeto, clave);
    return v ? realDe(*v) : std::nullopt;
}

std::optional<bool> boolDe(const Json& valor) {
    if (valor.is_boolean()) return valor.get<bool>();
    if (valor.is_number()) {
        const double d = valor.get<double>();
        if (d == 1) return true;
        if (d == 0) return false;
        return std::nullopt;
    }
    if (valor.is_string()) {
        const QString t = qs(valor.get_ref<const std::string&>()).trimmed().toLower();
        if (t == u"true" || t == u"1") return true;
        if (t == u"false" || t == u"0") return false;
    }
    return std::nullopt;
}

std::optional<bool> boolDe(const Json& objeto, std::string_view clave) {
    const Json* v = miembro(objeto, clave);
    return v ? boolDe(*v) : std::nullopt;
}

}  // namespace korvan::json
