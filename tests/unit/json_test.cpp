/*
 * Exercises the json helpers: tolerant typed readers on an object, parsing and writing that keep
 * member order and the integer/real distinction, the text form of doubles and the nesting limit.
 * It also covers two fast readers, listaDeTextosSimples and the reading of lists of flat objects.
 * Each fast reader is held to the full parser, case by case. mismaForma is the strict comparison
 * these checks use, stricter than Json equality.
 */
#include "utils/json.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(Json, LectoresTolerantes) {
    // One member per case, with every JSON type present, so each reader is tried on texts,
    // integers, reals, booleans, null, arrays and objects.
    const Json obj = Json::parse(R"({
        "texto": "abc", "vacio": "  ", "entero": 42, "real": 2.5, "realEntero": 5.0, "grande": 1e21,
        "pequeno": 1e-7, "verdad": true, "falso": false, "uno": 1, "cero": 0, "dos": 2,
        "textoNumero": " 17 ", "textoReal": "3.25", "textoTrue": "TRUE", "textoUno": "1", "textoNo": "no",
        "nulo": null, "lista": [1], "objeto": {"a": 1}, "negativo": -3
    })");

    EXPECT_EQ(json::textoDe(obj, "texto"), QStringLiteral("abc"));
    // Numbers come back as text instead of being refused.
    EXPECT_EQ(json::textoDe(obj, "entero"), QStringLiteral("42"));
    EXPECT_EQ(json::textoDe(obj, "real"), QStringLiteral("2.5"));
    // A whole real keeps its ".0", so 5.0 and 5 stay distinguishable as text.
    EXPECT_EQ(json::textoDe(obj, "realEntero"), QStringLiteral("5.0"));
    // The text of a real follows textoNumero: plain up to 1e20, exponent form from 1e21 and for
    // small magnitudes.
    EXPECT_EQ(json::textoDe(obj, "grande"), QStringLiteral("1e+21"));
    EXPECT_EQ(json::textoDe(obj, "pequeno"), QStringLiteral("1e-7"));
    EXPECT_EQ(json::textoDe(obj, "verdad"), QStringLiteral("true"));
    // Null, containers and missing keys all give nullopt rather than some textual rendering.
    EXPECT_EQ(json::textoDe(obj, "nulo"), std::nullopt);
    EXPECT_EQ(json::textoDe(obj, "lista"), std::nullopt);
    EXPECT_EQ(json::textoDe(obj, "falta"), std::nullopt);
    // A text of only spaces counts as missing.
    EXPECT_EQ(json::textoNoVacio(obj, "vacio"), std::nullopt);
    EXPECT_EQ(json::textoODefecto(obj, "falta", QStringLiteral("x")), QStringLiteral("x"));

    EXPECT_EQ(json::enteroDe(obj, "entero"), 42);
    // A real is taken as an integer only without a fraction: 5.0 gives 5, while 2.5 on the next
    // line gives nullopt.
    EXPECT_EQ(json::enteroDe(obj, "realEntero"), 5);
    EXPECT_EQ(json::enteroDe(obj, "real"), std::nullopt);
    // Numeric text is trimmed before reading, so " 17 " gives 17.
    EXPECT_EQ(json::enteroDe(obj, "textoNumero"), 17);
    EXPECT_EQ(json::enteroDe(obj, "negativo"), -3);
    EXPECT_EQ(json::enteroDe(obj, "texto"), std::nullopt);
    EXPECT_EQ(json::realDe(obj, "textoReal"), 3.25);
    // Integers widen to reals.
    EXPECT_EQ(json::realDe(obj, "entero"), 42.0);
    EXPECT_EQ(json::realDe(obj, "nulo"), std::nullopt);

    struct CasoBool {
        const char* clave;
        std::optional<bool> esperado;
    };
    // Numbers are read only as 0 or 1, so 2 gives nullopt. Texts compare without regard to case
    // ("TRUE"), and "1" counts as true, but "no" is not a recognised false.
    const CasoBool booleanos[] = {{"verdad", true}, {"falso", false}, {"uno", true},        {"cero", false},
                                  {"dos", std::nullopt}, {"textoTrue", true}, {"textoUno", true},
                                  {"textoNo", std::nullopt}, {"nulo", std::nullopt}, {"falta", std::nullopt}};
    // The key is streamed into the failure message so a failing case names itself.
    for (const auto& c : booleanos) EXPECT_EQ(json::boolDe(obj, c.clave), c.esperado) << c.clave;
}

TEST(Json, ConservaElOrdenYDistingueEnteroDeReal) {
    // Member order ("z" before "a"), the 3/3.0 distinction and non-ASCII text must all survive a
    // parse and write back byte for byte.
    const auto v = json::parsear(QStringLiteral(R"({"z":3,"a":3.0,"m":"ñandú"})"));
    ASSERT_TRUE(v);
    EXPECT_EQ(json::texto(*v), QStringLiteral(R"({"z":3,"a":3.0,"m":"ñandú"})"));
    // Malformed text gives an empty optional instead of throwing.
    EXPECT_FALSE(json::parsear(QStringLiteral("{roto")));
    // Looking up a member on a non-object gives nullptr.
    EXPECT_EQ(json::miembro(Json::array(), "a"), nullptr);
}

TEST(Json, TextoDeNumerosReales) {
    // Whole values keep ".0". Digits are the shortest that round-trip (0.1 + 0.2 gives
    // 0.30000000000000004). The exponent has no padding ("1.5e-7") and gets a "+" when positive.
    const std::pair<double, const char*> casos[] = {
        {0.0, "0.0"}, {5.0, "5.0"}, {2.5, "2.5"}, {-0.1, "-0.1"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000.0"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {123456.789, "123456.789"},
    };
    for (const auto& [valor, texto] : casos) EXPECT_EQ(json::textoNumero(valor), QString::fromUtf8(texto)) << texto;
}

TEST(Json, RechazaLosTextosAnidadosMasAllaDelLimite) {
    // Wraps dentro in the given number of brackets: anidado(2) is "[[1]]".
    const auto anidado = [](int niveles, const std::string& dentro = "1") {
        return std::string(static_cast<size_t>(niveles), '[') + dentro + std::string(static_cast<size_t>(niveles), ']');
    };
    // The limit is inclusive: exactly kProfundidadMaxima levels parse, one more is refused.
    EXPECT_TRUE(json::parsear(anidado(json::kProfundidadMaxima)));
    EXPECT_FALSE(json::parsear(anidado(json::kProfundidadMaxima + 1)));
    // The enclosing object counts as a level, so kProfundidadMaxima arrays inside it go over.
    EXPECT_FALSE(json::parsear("{\"a\":" + anidado(json::kProfundidadMaxima) + "}"));
    // Brackets inside texts, escaped quotes included, are not nesting.
    const std::string texto = "\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"";
    // The outer kProfundidadMaxima - 1 arrays plus the "[" around the text reach the limit
    // exactly. If a single bracket inside the string were counted, the text would be refused.
    EXPECT_TRUE(json::parsear(anidado(json::kProfundidadMaxima - 1, "[" + texto + "]")));
}

// Only a top-level array of plain strings is accepted: whitespace between tokens, no escapes, no
// control characters, nothing after the closing bracket. Any other shape gives nullopt.
TEST(Json, ListaDeTextosSimplesSoloConEsaFormaYSiempreValida) {
    const struct {
        const char* texto;
        std::optional<QStringList> esperado;
    } casos[] = {
        {"[]", QStringList{}},
        {" \n[ \"QUJD\" ,\t\"\", \"ñ/+=\" ]\r\n", QStringList{"QUJD", "", "ñ/+="}},
        {"[\"a\\\"b\"]", std::nullopt},  // an escape: the full reader
        {"[\"a\", 1]", std::nullopt},
        {"[\"a\",]", std::nullopt},
        {"[\"a\"] x", std::nullopt},
        {"[\"a\"", std::nullopt},
        {"[\"a\nb\"]", std::nullopt},  // a control character
        {"\"a\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        const auto lista = json::listaDeTextosSimples(texto);
        ASSERT_EQ(lista.has_value(), c.esperado.has_value()) << c.texto;
        if (!lista) continue;
        QStringList leidos;
        // The elements are views into texto, which stays alive for this whole iteration, so they
        // are copied out here.
        for (QStringView v : *lista) leidos << v.toString();
        EXPECT_EQ(leidos, *c.esperado) << c.texto;
        // What it reads is JSON, with the same texts.
        const auto valor = json::parsear(texto);
        // Only the element count is compared with the full parser; the texts themselves were
        // checked just above.
        ASSERT_TRUE(valor && valor->is_array()) << c.texto;
        EXPECT_EQ(valor->size(), static_cast<std::size_t>(leidos.size())) << c.texto;
    }
}

TEST(Json, TextoDeTextosEsElDelEscritorJson) {
    // The cases cover the empty list, an empty string, non-ASCII, DEL, quotes, backslashes,
    // newlines and other control characters, and a lone surrogate.
    const std::vector<QString> listas[] = {
        {},
        {QString()},
        {"eq-1", "eq-2"},
        {"ñandú", "a/b", QString(QChar(0x7f))},
        {"comilla \"", "barra \\", "línea\nnueva", QString(QChar(0x01))},
        {QString(QChar(0xd800)) + QStringLiteral("x")},  // a lone surrogate
    };
    for (const std::vector<QString>& lista : listas) {
        Json esperado = Json::array();
        // The expected text is whatever the full writer produces for the same strings, so the two
        // must escape every character alike.
        for (const QString& t : lista) esperado.push_back(json::utf8(t));
        EXPECT_EQ(json::textoDeTextos(lista), json::texto(esperado)) << json::texto(esperado).toStdString();
        // The QList overload must agree with the vector one.
        EXPECT_EQ(json::textoDeTextos(QList<QString>(lista.begin(), lista.end())), json::texto(esperado));
    }
}

namespace {

// The same value with the same types all the way down (an unsigned 2 and a signed 2 compare
// equal as JSON values) and the members in the same order.
bool mismaForma(const Json& a, const Json& b) {
    // Checking the type first separates signed, unsigned and real numbers, which compare equal
    // under Json's ==.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // The equal sizes checked above let y advance in step with x, and members are compared by
        // position, so order matters.
        for (auto x = a.items().begin(), y = b.items().begin(); x != a.items().end(); ++x, ++y) {
            if (x.key() != y.key() || !mismaForma(x.value(), y.value())) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!mismaForma(a[i], b[i])) return false;
        }
        return true;
    }
    // Only scalars reach this point, and their types already match.
    return a == b;
}

}  // namespace

// Lists of flat objects (the lists stored in text columns) are read apart from the JSON parser:
// valid or not, every text must read as the parser reads it.
TEST(Json, LasListasDeObjetosPlanosSeLeenComoLasLeeElParser) {
    // Valid and invalid texts are mixed; for each one, both readers must agree on whether it is
    // accepted.
    const char* const casos[] = {
        "[]",
        " [ ] ",
        "[{}]",
        R"([{"tipo":"Balanza","cantidad":2}])",
        " \n[ {\"tipo\" : \"Termómetro\" , \"cantidad\":0,\"activo\":true,\"x\":false,\"n\":null} ,\t{\"a\":-7} ]\r\n",
        R"([{"a":-0},{"b":123456789012345678},{"c":-123456789012345678}])",
        R"([{"a":1234567890123456789}])",   // 19 digits
        R"([{"a":18446744073709551616}])",  // past the unsigned range: a real
        R"([{"a":1.5},{"b":1e3},{"c":2E-1}])",
        R"([{"a":01}])",
        R"([{"a":-}])",
        R"([{"a":"x\"y"}])",
        R"([{"a":"\u00f1"}])",
        "[{\"a\":\"b\nc\"}]",
        R"([{"a":1,"a":2}])",
        R"([{"a":{"b":1}}])",
        R"([{"a":[1,2]}])",
        R"([1,2])",
        R"(["a","b"])",
        R"([{"a":1},])",
        R"([{"a":1}] x)",
        R"([{"a":1})",
        R"([{"a" 1}])",
        R"([{a:1}])",
        R"([{"a":tru}])",
        R"([{"a":True}])",
        R"({"a":1})",
        "[{\"a\":\"\xED\xA0\x80\"}]",      // a surrogate written in UTF-8
        "[{\"a\":\"\xC0\xAF\"}]",          // an overlong form
        "[{\"a\":\"\xF4\x90\x80\x80\"}]",  // past U+10FFFF
        "[{\"a\":\"\xC3\"}]",              // cut short
        "[{\"\xC3\xB1\":\"\xF0\x9F\x98\x80\"}]",
        "",
    };
    for (const char* caso : casos) {
        const std::string texto(caso);
        // The library's non-throwing parse marks a failure as discarded instead of throwing.
        const Json esperado = Json::parse(texto, nullptr, false);
        const std::optional<Json> leido = json::parsear(std::string_view(texto));
        // ASSERT stops the case before leido is dereferenced when the two readers disagree.
        ASSERT_EQ(leido.has_value(), !esperado.is_discarded()) << texto;
        if (leido) {
            EXPECT_TRUE(mismaForma(*leido, esperado)) << texto << " → " << leido->dump();
        }
        // The same through the text form the tables store.
        const std::optional<Json> desdeQString = json::parsear(QString::fromUtf8(texto));
        // Texts that change in a UTF-8 round trip through QString are skipped here, since the
        // QString overload would read different bytes.
        if (leido && QString::fromUtf8(texto).toStdString() == texto) {
            ASSERT_TRUE(desdeQString) << texto;
            EXPECT_TRUE(mismaForma(*desdeQString, esperado)) << texto;
        }
    }
    // An object of more members than the fast reading takes, and a long list, read whole.
    std::string ancho = "[{";
    // Builds [{"k0":0,"k1":1,…,"k99":99}].
    for (int i = 0; i < 100; ++i) ancho += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    ancho += "}]";
    std::string largo = "[";
    // Builds 1000 objects of the form {"n":i,"t":"vi"}.
    for (int i = 0; i < 1000; ++i) largo += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"t\":\"v" + std::to_string(i) + "\"}";
    largo += "]";
    for (const std::string& texto : {ancho, largo}) {
        const std::optional<Json> leido = json::parsear(std::string_view(texto));
        ASSERT_TRUE(leido);
        // The throwing parse serves as the reference here, since both texts are valid.
        EXPECT_TRUE(mismaForma(*leido, Json::parse(texto)));
    }
}
