// Portable rules of the Windows host and the registration of the platform services.

#include "plataforma/registro.h"
#include "plataforma/servicios_plataforma.h"
#include "win/argumentos.h"
#include "win/dpi.h"
#include "win/tema.h"

#include <gtest/gtest.h>

using namespace korvan::anfitrion;

TEST(Anfitrion, ArgumentosParaLaAplicacion) {
    EXPECT_TRUE(argumentosParaAplicacion({u"C:\\korvan\\korvan_app.exe"}).empty());
    EXPECT_TRUE(argumentosParaAplicacion({}).empty());
    EXPECT_EQ(argumentosParaAplicacion({u"korvan_app.exe", u"a", u"b"}), (std::vector<std::string>{"a", "b"}));
    // An invalid argument keeps its place as an empty text.
    const std::u16string solitario = {u'x', char16_t(0xD800), u'y'};
    EXPECT_EQ(argumentosParaAplicacion({u"p", u"a", solitario, u"b"}), (std::vector<std::string>{"a", "", "b"}));
}

TEST(Anfitrion, ConversionUtf16AUtf8) {
    struct Caso {
        std::u16string entrada;
        std::string salida;
    };
    const Caso casos[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"ñandú", "\xC3\xB1" "and\xC3\xBA"},
        {u"€", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},                    // surrogate pair
        {std::u16string{char16_t(0xDE00)}, ""},                 // lone low surrogate
        {std::u16string{u'a', char16_t(0xD83D)}, ""},           // high surrogate at the end
        {std::u16string{char16_t(0xD83D), u'a'}, ""},           // high surrogate without its pair
    };
    for (const auto& c : casos) EXPECT_EQ(utf16AUtf8(c.entrada), c.salida);
    EXPECT_EQ(utf16AUtf8(nullptr, 5), "");
    // Only the first 32767 units are read.
    EXPECT_EQ(utf16AUtf8(std::u16string(40000, u'a')).size(), kMaxUnidadesArgumento);
    // A pair cut by the cap leaves a lone surrogate: the whole text is invalid.
    std::u16string cortado(kMaxUnidadesArgumento - 1, u'a');
    cortado += u"\U0001F600";
    EXPECT_EQ(utf16AUtf8(cortado), "");
}

TEST(Anfitrion, VentanaEscaladaPorDpi) {
    struct Caso {
        unsigned dpi;
        Rectangulo esperado;
    };
    const Caso casos[] = {
        {96, {10, 10, 1280, 720}},
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},
        {0, {10, 10, 1280, 720}},
        {110, {11, 11, 1466, 825}},  // truncated toward zero
    };
    for (const auto& c : casos) EXPECT_EQ(rectanguloVentana(10, 10, 1280, 720, c.dpi), c.esperado) << c.dpi;
}

TEST(Anfitrion, TemaDeLaBarraDeTitulo) {
    EXPECT_EQ(barraTituloOscura(0u), true);
    EXPECT_EQ(barraTituloOscura(1u), false);
    EXPECT_EQ(barraTituloOscura(std::nullopt), std::nullopt);
}

TEST(Anfitrion, RegistraLosCuatroServiciosEnOrden) {
    const auto servicios = registrarServiciosDePlataforma();
    EXPECT_EQ(servicios->ordenDeRegistro(), (QStringList{"estado_red", "selector_archivos", "almacen_seguro", "impresion"}));
    const korvan::plataforma::ServiciosPlataforma ninguno;
    EXPECT_THROW(ninguno.impresion(), korvan::ErrorEstado);
}
