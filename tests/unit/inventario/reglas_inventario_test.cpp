// The rules of the general stock screen and its dialogs: stock states, the two number forms, the
// category lists, and what the edit and new-part forms make of their fields.

#include "screens/inventario/reglas_inventario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvan;
namespace ri = korvan::reglas_inventario;

namespace {

// The id is built from the category, so parts with the same category share an id. The default
// stock 1 over a minimum of 0 makes a part disponible.
InventarioModel parte(const QString& categoria, double stock = 1, double minimo = 0) {
    InventarioModel p;
    p.id = QStringLiteral("p-") + categoria;
    p.categoria = categoria;
    p.stock = stock;
    p.stockMinimo = minimo;
    return p;
}

TEST(ReglasInventario, EstadoDelStock) {
    struct Caso {
        double stock, minimo;
        ri::EstadoStock estado;
        const char* texto;
    };
    // Stock at or below zero is agotado before any comparison with the minimum, so -2 against -5
    // is agotado. Above zero, a stock at or below the minimum is bajo (5 against 5, 1 against 3).
    // 0 against 0 is agotado, while 0.1 against 0 is disponible.
    const Caso casos[] = {
        {5, 5, ri::EstadoStock::bajo, "Stock bajo"},       {5.5, 5, ri::EstadoStock::disponible, "Disponible"},
        {0, 0, ri::EstadoStock::agotado, "Agotado"},       {0.1, 0, ri::EstadoStock::disponible, "Disponible"},
        {-2, -5, ri::EstadoStock::agotado, "Agotado"},     {1, 3, ri::EstadoStock::bajo, "Stock bajo"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ri::estadoStock(c.stock, c.minimo), c.estado) << c.stock << "/" << c.minimo;
        EXPECT_EQ(ri::textoEstado(ri::estadoStock(c.stock, c.minimo)), QString::fromUtf8(c.texto));
    }
    // The counts cover every state once.
    const std::vector<ri::FilaRepuesto> filas = ri::filasDe({parte("a", 5, 5), parte("b", 5.5, 5), parte("c", 0, 0), parte("d", 7)});
    EXPECT_EQ(ri::resumir(filas), (ri::Resumen{.referencias = 4, .disponibles = 2, .bajos = 1, .agotados = 1}));
    // An empty list gives the zero summary.
    EXPECT_EQ(ri::resumir({}), ri::Resumen{});
}

TEST(ReglasInventario, FormasDeLosNumeros) {
    struct Caso {
        double valor;
        const char* tabla;
        const char* plano;
    };
    // numeroTabla drops decimals from whole values and otherwise rounds to two: 1/3 gives "0.33"
    // and 0.999 gives "1.00". 2.005 gives "2.00" because its double value lies just below 2.005.
    // numeroPlano keeps ".0" on whole values, uses the shortest exact form otherwise, and shows
    // -0.0 as "0.0".
    const Caso casos[] = {
        {12, "12", "12.0"},  {2.5, "2.50", "2.5"},       {3, "3", "3.0"},          {1.0 / 3, "0.33", "0.3333333333333333"},
        {0, "0", "0.0"},     {-0.0, "0", "0.0"},         {2.005, "2.00", "2.005"}, {1234567.25, "1234567.25", "1234567.25"},
        {0.999, "1.00", "0.999"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ri::numeroTabla(c.valor), QString::fromLatin1(c.tabla)) << c.valor;
        EXPECT_EQ(ri::numeroPlano(c.valor), QString::fromLatin1(c.plano)) << c.valor;
    }
}

TEST(ReglasInventario, CantidadesEscritas) {
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    };
    // leerCantidad accepts a comma or a point as the decimal mark, trims blanks and allows
    // negatives. Grouping marks, empty text, "inf", "nan", a value that overflows such as 1e400,
    // and trailing letters all give no value.
    const Caso casos[] = {
        {"3,5", 3.5},      {" 2.5 ", 2.5},    {"7", 7.0},           {"-1", -1.0},         {"-0", 0.0},
        {"abc", {}},       {"", {}},          {"1,234.5", {}},      {"inf", {}},          {"nan", {}},
        {"1e400", {}},     {"2,5x", {}},
    };
    for (const Caso& c : casos) {
        const std::optional<double> leido = ri::leerCantidad(QString::fromUtf8(c.texto));
        EXPECT_EQ(leido, c.valor) << c.texto;
        // A "-0" that is read must come back as positive zero.
        if (leido && *leido == 0) {
            EXPECT_FALSE(std::signbit(*leido)) << "sin -0: " << c.texto;
        }
    }
}

TEST(ReglasInventario, ListasDeCategorias) {
    // The parts mix a blank and an empty category, an exact duplicate "b", its capital "B", an
    // accented letter, a fullwidth letter and an emoji.
    const std::vector<InventarioModel> partes = {parte("b"), parte("   "), parte("Z"), parte(""), parte("á"), parte("b"),
                                                 parte("B"), parte(QStringLiteral("😀")), parte(QStringLiteral("Ａ"))};
    // Code-point order: capitals, small letters, accented ones, then U+FF21 before U+1F600 (a
    // UTF-16 comparison would put the latter first).
    EXPECT_EQ(ri::categoriasFiltro(partes), (QStringList{"B", "Z", "b", "á", QStringLiteral("Ａ"), QStringLiteral("😀")}));
    // The edit dialog: the part's own first, then the list's in order, blank and empty ones kept.
    EXPECT_EQ(ri::categoriasEdicion(parte("Z"), partes),
              (QStringList{"Z", "b", "   ", "", "á", "B", QStringLiteral("😀"), QStringLiteral("Ａ")}));
    // With no other parts, the list is just the part's own category, even a blank one.
    EXPECT_EQ(ri::categoriasEdicion(parte("   "), {}), QStringList{"   "});
}

TEST(ReglasInventario, LaEdicionLeeSusCampos) {
    InventarioModel original = parte("Filtros", 10, 2);
    original.codigo = QStringLiteral("F-1");
    original.nombre = QStringLiteral("Filtro");
    original.usoGeneral = true;
    original.marca = QStringLiteral("Bosch");
    const ri::DatosEdicion base{.codigo = QStringLiteral(" F-1 "),
                                .nombre = QStringLiteral(" Filtro de aceite "),
                                .marca = QStringLiteral("  "),
                                .categoria = QStringLiteral("Lubricación"),
                                .unidad = QStringLiteral(" Caja "),
                                .stock = QStringLiteral("3,5"),
                                .stockMinimo = QStringLiteral(" 1 "),
                                .ubicacion = QStringLiteral(" Estante 4 "),
                                .observaciones = QString()};
    // The edit keeps the original's id and usoGeneral and trims every text field. A blank brand
    // and an empty note become unset, and the stock "3,5" is read as 3.5.
    const std::optional<InventarioModel> editado = ri::editar(original, base);
    ASSERT_TRUE(editado);
    EXPECT_EQ(editado->id, original.id);
    EXPECT_TRUE(editado->usoGeneral);
    EXPECT_EQ(editado->codigo, "F-1");
    EXPECT_EQ(editado->nombre, "Filtro de aceite");
    EXPECT_EQ(editado->marca, std::nullopt);
    EXPECT_EQ(editado->categoria, "Lubricación");
    EXPECT_EQ(editado->unidad, "Caja");
    EXPECT_EQ(editado->stock, 3.5);
    EXPECT_EQ(editado->stockMinimo, 1.0);
    EXPECT_EQ(editado->ubicacion, QStringLiteral("Estante 4"));
    EXPECT_EQ(editado->observaciones, std::nullopt);

    ri::DatosEdicion sinUnidad = base;
    sinUnidad.unidad = QStringLiteral("   ");
    // A blank unit falls back to "Unidad".
    EXPECT_EQ(ri::editar(original, sinUnidad)->unidad, "Unidad");

    struct Rechazo {
        const char* que;
        void (*cambiar)(ri::DatosEdicion&);
    };
    // Each change alone makes the whole edit give no part. A negative, unreadable, empty or
    // infinite stock or minimum, a blank code or an empty name is enough.
    const Rechazo rechazos[] = {
        {"stock -1", [](ri::DatosEdicion& d) { d.stock = QStringLiteral("-1"); }},
        {"stock con letras", [](ri::DatosEdicion& d) { d.stock = QStringLiteral("tres"); }},
        {"stock vacío", [](ri::DatosEdicion& d) { d.stock.clear(); }},
        {"mínimo -0.5", [](ri::DatosEdicion& d) { d.stockMinimo = QStringLiteral("-0,5"); }},
        {"mínimo infinito", [](ri::DatosEdicion& d) { d.stockMinimo = QStringLiteral("inf"); }},
        {"código en blanco", [](ri::DatosEdicion& d) { d.codigo = QStringLiteral("  "); }},
        {"descripción vacía", [](ri::DatosEdicion& d) { d.nombre.clear(); }},
    };
    for (const Rechazo& r : rechazos) {
        ri::DatosEdicion d = base;
        r.cambiar(d);
        EXPECT_EQ(ri::editar(original, d), std::nullopt) << r.que;
    }
}

TEST(ReglasInventario, ElRepuestoNuevoTomaLosCamposComoSeEscribieron) {
    // The form as it opens has only the unit and zero quantities filled in.
    const ri::DatosNuevoRepuesto comoAbre{.unidad = QStringLiteral("Unidad"), .stock = QStringLiteral("0"), .stockMinimo = QStringLiteral("0")};
    // The given id is stored unchanged as the new part's id.
    const auto nuevo = ri::nuevoRepuesto(QStringLiteral("1740000000000000"), comoAbre);
    ASSERT_TRUE(std::holds_alternative<InventarioModel>(nuevo));
    const InventarioModel& p = std::get<InventarioModel>(nuevo);
    EXPECT_EQ(p.id, QStringLiteral("1740000000000000"));
    EXPECT_EQ(p.codigo, "");
    EXPECT_EQ(p.nombre, "");
    EXPECT_EQ(p.categoria, "");
    EXPECT_EQ(p.unidad, "Unidad");
    EXPECT_EQ(p.stock, 0.0);
    EXPECT_EQ(p.stockMinimo, 0.0);
    EXPECT_EQ(p.marca, std::nullopt);
    EXPECT_EQ(p.ubicacion, std::nullopt);
    EXPECT_EQ(p.observaciones, std::nullopt);
    EXPECT_FALSE(p.usoGeneral);

    struct Caso {
        ri::DatosNuevoRepuesto datos;
        const char* que;
        std::optional<double> stock;  // none: refused
        // Because the minimum defaults to zero, a case that sets only the stock expects a zero
        // minimum. A stock of none marks a case that must be refused.
        std::optional<double> minimo{0.0};
    };
    const auto con = [&](auto cambiar) {
        ri::DatosNuevoRepuesto d = comoAbre;
        cambiar(d);
        return d;
    };
    // Unlike leerCantidad, empty or blank quantities are read here as zero. A negative, lettered
    // or overflowing quantity gives kErrorCantidadesNuevo.
    const Caso casos[] = {
        {con([](auto& d) { d.stock = QStringLiteral("2,5"); }), "coma decimal", 2.5},
        {con([](auto& d) { d.stock = QStringLiteral("2.5"); }), "punto decimal", 2.5},
        {con([](auto& d) { d.stock.clear(); d.stockMinimo = QStringLiteral("  "); }), "vacíos", 0.0, 0.0},
        {con([](auto& d) { d.stockMinimo = QStringLiteral("1,25"); }), "mínimo con coma", 0.0, 1.25},
        {con([](auto& d) { d.stock = QStringLiteral("-1"); }), "stock negativo", {}},
        {con([](auto& d) { d.stock = QStringLiteral("dos"); }), "stock con letras", {}},
        {con([](auto& d) { d.stock = QStringLiteral("1e999"); }), "stock infinito", {}},
        {con([](auto& d) { d.stockMinimo = QStringLiteral("-0.1"); }), "mínimo negativo", {}},
    };
    for (const Caso& c : casos) {
        const auto r = ri::nuevoRepuesto(QStringLiteral("1"), c.datos);
        // A case is expected to be refused when either quantity is none.
        if (!c.stock || !c.minimo) {
            ASSERT_TRUE(std::holds_alternative<QString>(r)) << c.que;
            EXPECT_EQ(std::get<QString>(r), ri::kErrorCantidadesNuevo) << c.que;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<InventarioModel>(r)) << c.que;
        EXPECT_EQ(std::get<InventarioModel>(r).stock, *c.stock) << c.que;
        EXPECT_EQ(std::get<InventarioModel>(r).stockMinimo, *c.minimo) << c.que;
    }

    // Texts as typed: a trailing blank kept, a cleared unit stored empty, blanks not trimmed.
    const auto tal = ri::nuevoRepuesto(QStringLiteral("2"), con([](auto& d) {
                                           d.codigo = QStringLiteral("F-9 ");
                                           d.unidad.clear();
                                           d.marca = QStringLiteral(" ");
                                       }));
    // std::get throws if this part were refused, so the test fails loudly instead of reading a
    // wrong value.
    const InventarioModel& t = std::get<InventarioModel>(tal);
    EXPECT_EQ(t.codigo, "F-9 ");
    EXPECT_EQ(t.unidad, "");
    EXPECT_EQ(t.marca, QStringLiteral(" "));
}

}  // namespace
