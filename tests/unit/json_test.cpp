#include "utils/json.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(Json, LectoresTolerantes) {
    const Json obj = Json::parse(R"({
        "texto": "abc", "vacio": "  ", "entero": 42, "real": 2.5, "realEntero": 5.0, "grande": 1e21,
        "pequeno": 1e-7, "verdad": true, "falso": false, "uno": 1, "cero": 0, "dos": 2,
        "textoNumero": " 17 ", "textoReal": "3.25", "textoTrue": "TRUE", "textoUno": "1", "textoNo": "no",
        "nulo": null, "lista": [1], "objeto": {"a": 1}, "negativo": -3
    })");

    EXPECT_EQ(json::textoDe(obj, "texto"), QStringLiteral("abc"));
    EXPECT_EQ(json::textoDe(obj, "entero"), QStringLiteral("42"));
    EXPECT_EQ(json::textoDe(obj, "real"), QStringLiteral("2.5"));
    EXPECT_EQ(json::textoDe(obj, "realEntero"), QStringLiteral("5.0"));
    EXPECT_EQ(json::textoDe(obj, "grande"), QStringLiteral("1e+21"));
    EXPECT_EQ(json::textoDe(obj, "pequeno"), QStringLiteral("1e-7"));
    EXPECT_EQ(json::textoDe(obj, "verdad"), QStringLiteral("true"));
    EXPECT_EQ(json::textoDe(obj, "nulo"), std::nullopt);
    EXPECT_EQ(json::textoDe(obj, "lista"), std::nullopt);
    EXPECT_EQ(json::textoDe(obj, "falta"), std::nullopt);
    EXPECT_EQ(json::textoNoVacio(obj, "vacio"), std::nullopt);
    EXPECT_EQ(json::textoODefecto(obj, "falta", QStringLiteral("x")), QStringLiteral("x"));

    EXPECT_EQ(json::enteroDe(obj, "entero"), 42);
    EXPECT_EQ(json::enteroDe(obj, "realEntero"), 5);
    EXPECT_EQ(json::enteroDe(obj, "real"), std::nullopt);
    EXPECT_EQ(json::enteroDe(obj, "textoNumero"), 17);
    EXPECT_EQ(json::enteroDe(obj, "negativo"), -3);
    EXPECT_EQ(json::enteroDe(obj, "texto"), std::nullopt);
    EXPECT_EQ(json::realDe(obj, "textoReal"), 3.25);
    EXPECT_EQ(json::realDe(obj, "entero"), 42.0);
    EXPECT_EQ(json::realDe(obj, "nulo"), std::nullopt);

    struct CasoBool {
        const char* clave;
        std::optional<bool> esperado;
    };
    const CasoBool booleanos[] = {{"verdad", true}, {"falso", false}, {"uno", true},        {"cero", false},
                                  {"dos", std::nullopt}, {"textoTrue", true}, {"textoUno", true},
                                  {"textoNo", std::nullopt}, {"nulo", std::nullopt}, {"falta", std::nullopt}};
    for (const auto& c : booleanos) EXPECT_EQ(json::boolDe(obj, c.clave), c.esperado) << c.clave;
}

TEST(Json, ConservaElOrdenYDistingueEnteroDeReal) {
    const auto v = json::parsear(QStringLiteral(R"({"z":3,"a":3.0,"m":"ñandú"})"));
    ASSERT_TRUE(v);
    EXPECT_EQ(json::texto(*v), QStringLiteral(R"({"z":3,"a":3.0,"m":"ñandú"})"));
    EXPECT_FALSE(json::parsear(QStringLiteral("{roto")));
    EXPECT_EQ(json::miembro(Json::array(), "a"), nullptr);
}

TEST(Json, TextoDeNumerosReales) {
    const std::pair<double, const char*> casos[] = {
        {0.0, "0.0"}, {5.0, "5.0"}, {2.5, "2.5"}, {-0.1, "-0.1"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "100000000000000000000.0"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {123456.789, "123456.789"},
    };
    for (const auto& [valor, texto] : casos) EXPECT_EQ(json::textoNumero(valor), QString::fromUtf8(texto)) << texto;
}

TEST(Json, RechazaLosTextosAnidadosMasAllaDelLimite) {
    const auto anidado = [](int niveles, const std::string& dentro = "1") {
        return std::string(static_cast<size_t>(niveles), '[') + dentro + std::string(static_cast<size_t>(niveles), ']');
    };
    EXPECT_TRUE(json::parsear(anidado(json::kProfundidadMaxima)));
    EXPECT_FALSE(json::parsear(anidado(json::kProfundidadMaxima + 1)));
    EXPECT_FALSE(json::parsear("{\"a\":" + anidado(json::kProfundidadMaxima) + "}"));
    // Brackets inside texts, escaped quotes included, are not nesting.
    const std::string texto = "\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"";
    EXPECT_TRUE(json::parsear(anidado(json::kProfundidadMaxima - 1, "[" + texto + "]")));
}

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
        for (QStringView v : *lista) leidos << v.toString();
        EXPECT_EQ(leidos, *c.esperado) << c.texto;
        // What it reads is JSON, with the same texts.
        const auto valor = json::parsear(texto);
        ASSERT_TRUE(valor && valor->is_array()) << c.texto;
        EXPECT_EQ(valor->size(), static_cast<std::size_t>(leidos.size())) << c.texto;
    }
}

TEST(Json, TextoDeTextosEsElDelEscritorJson) {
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
        for (const QString& t : lista) esperado.push_back(json::utf8(t));
        EXPECT_EQ(json::textoDeTextos(lista), json::texto(esperado)) << json::texto(esperado).toStdString();
        EXPECT_EQ(json::textoDeTextos(QList<QString>(lista.begin(), lista.end())), json::texto(esperado));
    }
}
