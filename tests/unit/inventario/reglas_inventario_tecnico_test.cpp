// The rules of the technicians' balance screens: the number forms, who is listed and whose
// balances a screen shows, a balance's row with its part from the stock copy, the tiles, the parts
// offered and what "Asignar" makes of the dialog.

#include "screens/inventario/reglas_inventario_tecnico.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvan;
namespace rt = korvan::reglas_inventario_tecnico;
using rt::EstadoStock;

namespace {

// Builds a stock part whose text fields derive from the id, so "a" gives code "C-a" and name
// "Parte a" in category "Pesaje". The brand is set only when one is passed, which lets rows tell
// an unset brand from a given or empty one.
InventarioModel parte(const char* id, double stock, double minimo = 0, const char* marca = nullptr) {
    InventarioModel p;
    p.id = QString::fromUtf8(id);
    p.codigo = QStringLiteral("C-") + QString::fromUtf8(id);
    p.nombre = QStringLiteral("Parte ") + QString::fromUtf8(id);
    p.categoria = QStringLiteral("Pesaje");
    if (marca) p.marca = QString::fromUtf8(marca);
    p.stock = stock;
    p.stockMinimo = minimo;
    return p;
}

// Builds a balance of technician t1 for one part. Its id is "t1_" plus the part id, so the row key
// can be checked against it. The fixed assignment time is what every row must show as its
// day/month/year date.
InventarioTecnicoModel saldo(const char* inventarioId, double cantidad) {
    return {.id = QStringLiteral("t1_") + QString::fromUtf8(inventarioId),
            .inventarioId = QString::fromUtf8(inventarioId),
            .tecnicoId = QStringLiteral("t1"),
            .cantidad = cantidad,
            .fechaAsignacion = FechaHora::local(2025, 3, 7, 16, 45)};
}

// Builds a directory entry named "Persona " plus its id, active unless told otherwise. Only the
// id, role and active flag matter to the listing rules.
UserModel persona(const char* id, UserRole rol, bool activo = true) {
    UserModel u;
    u.id = QString::fromUtf8(id);
    u.nombre = QStringLiteral("Persona ") + u.id;
    u.rol = rol;
    u.activo = activo;
    return u;
}

// Pins the two number forms. numeroEntero rounds halves away from zero (2.5 gives "3", -2.5 gives
// "-3", 0.5 gives "1"), shows -0.4 and -0.0 as "0" rather than "-0", and shows "-" for NaN and
// infinity. numeroCantidad prints the shortest exact decimal without a trailing ".0", and spells
// out NaN and Infinity.
TEST(ReglasInventarioTecnico, NumerosEnterosYCantidades) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        double valor;
        const char* entero;    // the table's and the tiles' form
        const char* cantidad;  // the dialogs' form
    };
    const Caso casos[] = {
        {2.5, "3", "2.5"},        {3.5, "4", "3.5"},         {-2.5, "-3", "-2.5"},   {0.5, "1", "0.5"},
        {0.49, "0", "0.49"},      {-0.4, "0", "-0.4"},       {2, "2", "2"},          {0, "0", "0"},
        {-0.0, "0", "0"},         {1234567, "1234567", "1234567"},                  {1.0 / 3, "0", "0.3333333333333333"},
        {nan, "-", "NaN"},        {inf, "-", "Infinity"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(rt::numeroEntero(c.valor), QString::fromLatin1(c.entero)) << c.valor;
        EXPECT_EQ(rt::numeroCantidad(c.valor), QString::fromLatin1(c.cantidad)) << c.valor;
    }
}

TEST(ReglasInventarioTecnico, PersonasListadasYPersonaDeLaPantalla) {
    // The directory mixes an inactive technician with one active person of each other role. These
    // are the people the listing has to include or drop.
    const std::vector<UserModel> directorio = {
        persona("t1", UserRole::tecnico),          persona("t2", UserRole::tecnico, false),
        persona("i1", UserRole::ingenieraJunior),  persona("d1", UserRole::directorServicios),
        persona("s1", UserRole::supervisorServicios), persona("g1", UserRole::gerencia),
        persona("c1", UserRole::comercial),        persona("a1", UserRole::superAdministrador),
    };
    // Collects the listed ids in order, so each comparison also checks the order of the directory.
    const auto ids = [&](const UserModel& actual) {
        QStringList r;
        for (const UserModel& u : rt::personasListadas(directorio, actual)) r << u.id;
        return r;
    };
    struct Caso {
        UserModel actual;
        QStringList listados;
    };
    // A technician or ingenieraJunior sees only their own entry, even when it is inactive, and
    // nothing if absent from the directory. Gerencia, the supervisor and the super administrator
    // all see the active t1, i1, d1 and s1 in directory order. The inactive t2, the comercial and
    // the super administrator's own entry are left out.
    const Caso casos[] = {
        {persona("t1", UserRole::tecnico), {"t1"}},
        {persona("t2", UserRole::tecnico), {"t2"}},  // the own entry, inactive as it is
        {persona("t9", UserRole::tecnico), {}},      // not in the directory
        {persona("i1", UserRole::ingenieraJunior), {"i1"}},
        {persona("g1", UserRole::gerencia), {"t1", "i1", "d1", "s1"}},
        {persona("s1", UserRole::supervisorServicios), {"t1", "i1", "d1", "s1"}},
        {persona("a1", UserRole::superAdministrador), {"t1", "i1", "d1", "s1"}},
    };
    for (const Caso& c : casos) EXPECT_EQ(ids(c.actual), c.listados) << c.actual.id.toStdString();

    // A technician's screen shows their own balances whatever id was asked for. An ingenieraJunior
    // or a director gets the asked id, and no current user gives no id at all.
    EXPECT_EQ(rt::personaDeLaPantalla(persona("t1", UserRole::tecnico), QStringLiteral("t2")), QStringLiteral("t1"));
    EXPECT_EQ(rt::personaDeLaPantalla(persona("i1", UserRole::ingenieraJunior), QStringLiteral("t2")), QStringLiteral("t2"));
    EXPECT_EQ(rt::personaDeLaPantalla(persona("d1", UserRole::directorServicios), QStringLiteral("t2")), QStringLiteral("t2"));
    EXPECT_EQ(rt::personaDeLaPantalla(std::nullopt, QStringLiteral("t2")), std::nullopt);
}

TEST(ReglasInventarioTecnico, FilasDeLosSaldosConSuRepuesto) {
    // The stock copy repeats the id "a" with a different stock and brand, so the index has to
    // settle which entry wins.
    auto copia = std::make_shared<const std::vector<InventarioModel>>(std::vector<InventarioModel>{
        parte("a", 10, 2, "Marca A"), parte("b", 3, 5, ""), parte("a", 99, 0, "Repetida")});
    const rt::IndiceRepuestos indice(copia);
    // lugar gives the position in the copy and buscar gives null for an absent id. The repeated
    // "a" resolves to position 0, so its rows use stock 10 and "Marca A", not the later entry.
    EXPECT_EQ(indice.lugar(QStringLiteral("a")), 0) << "the first part of a repeated id";
    EXPECT_EQ(indice.buscar(QStringLiteral("zz")), nullptr);

    const std::vector<rt::FilaSaldo> filas =
        rt::filasSaldos({saldo("a", 2), saldo("a", 2.5), saldo("b", 0), saldo("zz", 4), saldo("zz", 0), saldo("b", -1)}, indice);
    struct Esperada {
        const char *codigo, *nombre, *marca, *categoria, *cantidad;
        EstadoStock estado;
    };
    // The row state is judged from the balance's quantity against the part's minimum. 2 against a
    // minimum of 2 is bajo, while 2.5 is shown as "3" and is disponible. Zero and -1 are agotado
    // even though part b's minimum is 5. An unknown part shows "-" in place of code, brand and
    // category, and its state follows the quantity alone: 4 gives disponible, 0 gives agotado.
    const Esperada esperadas[] = {
        {"C-a", "Parte a", "Marca A", "Pesaje", "2", EstadoStock::bajo},  // 2 against the minimum 2
        {"C-a", "Parte a", "Marca A", "Pesaje", "3", EstadoStock::disponible},
        {"C-b", "Parte b", "-", "Pesaje", "0", EstadoStock::agotado},  // a blank brand shows "-"
        {"-", "Repuesto no encontrado", "-", "-", "4", EstadoStock::disponible},
        {"-", "Repuesto no encontrado", "-", "-", "0", EstadoStock::agotado},
        {"C-b", "Parte b", "-", "Pesaje", "-1", EstadoStock::agotado},
    };
    ASSERT_EQ(filas.size(), std::size(esperadas));
    for (std::size_t i = 0; i < filas.size(); ++i) {
        const rt::FilaSaldo& f = filas[i];
        const Esperada& e = esperadas[i];
        EXPECT_EQ(QStringList({f.codigo(), f.nombre(), f.marca(), f.categoria(), f.cantidad()}),
                  QStringList({e.codigo, e.nombre, e.marca, e.categoria, e.cantidad}))
            << i;
        EXPECT_EQ(f.estado(), e.estado) << i;
        // Each row shows the balance's assignment day, and every balance here shares the same
        // assignment time.
        EXPECT_EQ(f.fecha(), QStringLiteral("07/03/2025"));
    }
    // The key is the balance's own id when it has one.
    EXPECT_EQ(filas[0].clave(), QStringLiteral("t1_a"));
    InventarioTecnicoModel sinId = saldo("b", 1);
    // With the id cleared, the key still comes out as the technician id, an underscore and the
    // part id.
    sinId.id.reset();
    EXPECT_EQ(rt::filasSaldos({sinId}, indice).front().clave(), QStringLiteral("t1_b"));
}

TEST(ReglasInventarioTecnico, LasTarjetasDelResumen) {
    struct Caso {
        std::vector<double> cantidades;
        int repuestos;
        const char* unidades;
    };
    // repuestos counts every balance, zero quantities included, and unidades sums the raw
    // quantities before rounding. {1, 2.5, 0} sums to 3.5 and shows "4". {0.2, 0.2} sums to 0.4
    // and shows "0". {1.25, 1.25} sums to 2.5 and shows "3", although each quantity alone would
    // round to 1.
    const Caso casos[] = {{{1, 2.5, 0}, 3, "4"}, {{2.5}, 1, "3"}, {{}, 0, "0"}, {{0.2, 0.2}, 2, "0"}, {{1.25, 1.25}, 2, "3"}};
    for (const Caso& c : casos) {
        std::vector<InventarioTecnicoModel> saldos;
        for (double q : c.cantidades) saldos.push_back(saldo("a", q));
        const rt::ResumenSaldos r = rt::resumirSaldos(saldos);
        EXPECT_EQ(r.repuestos, c.repuestos);
        EXPECT_EQ(rt::numeroEntero(r.unidades), QString::fromLatin1(c.unidades));
    }
}

TEST(ReglasInventarioTecnico, LaAsignacionDelDialogo) {
    const std::vector<InventarioModel> copia = {parte("a", 2.5), parte("b", 0), parte("c", -1), parte("d", 4)};
    // Parts with stock 0 or -1 are dropped and the rest keep their order, so index 0 is "a" with
    // stock 2.5 and index 1 is "d" with stock 4.
    const std::vector<InventarioModel> ofrecidos = rt::repuestosOfrecidos(copia);
    ASSERT_EQ(ofrecidos.size(), 2u) << "stock 0 or less is not offered";
    // An entry reads code, " - ", name, then the stock in quantity form inside "(Stock: …)".
    EXPECT_EQ(rt::entradaRepuesto(ofrecidos[0]), QStringLiteral("C-a - Parte a (Stock: 2.5)"));
    EXPECT_EQ(rt::entradaRepuesto(ofrecidos[1]), QStringLiteral("C-d - Parte d (Stock: 4)"));
    EXPECT_EQ(rt::lineaStock(ofrecidos[0]), QStringLiteral("Stock disponible: 2.5"));

    const FechaHora ahora = FechaHora::local(2025, 3, 7, 9, 0);
    struct Caso {
        bool conParte;
        const char* texto;
        const char* error;  // none: assigned
        double cantidad;
        bool advertencia;
    };
    // A comma is read as the decimal mark and surrounding blanks are trimmed. Unreadable, empty,
    // zero, negative, grouped ("1,000,5") and "inf" texts all give the same greater-than-zero
    // message. A quantity above the 2.5 in stock, even 2.51, gives the stock message. superaStock
    // is true only for those over-stock cases, and false with no part or with an unreadable text.
    const Caso casos[] = {
        {false, "1", "Seleccione un repuesto.", 0, false},
        {true, "1,5", nullptr, 1.5, false},
        {true, " 2.5 ", nullptr, 2.5, false},
        {true, "abc", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "0", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "-1", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "1,000,5", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "inf", "La cantidad debe ser mayor que cero.", 0, false},
        {true, "3", "Stock insuficiente. Disponible: 2.5.", 0, true},
        {true, "2,51", "Stock insuficiente. Disponible: 2.5.", 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Only the first case has no part chosen. Every other case uses part a with stock 2.5.
        const std::optional<InventarioModel> elegida = c.conParte ? std::optional(ofrecidos[0]) : std::nullopt;
        const auto leido = rt::leerAsignacion(elegida, QString::fromUtf8(c.texto), QStringLiteral("t1"), ahora);
        EXPECT_EQ(rt::superaStock(elegida, QString::fromUtf8(c.texto)), c.advertencia);
        if (c.error) {
            ASSERT_TRUE(std::holds_alternative<QString>(leido));
            EXPECT_EQ(std::get<QString>(leido), QString::fromUtf8(c.error));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<InventarioTecnicoModel>(leido));
        // A valid assignment is a balance with no id that carries the part's id, the given
        // technician, the read quantity and the passed time.
        EXPECT_EQ(std::get<InventarioTecnicoModel>(leido),
                  (InventarioTecnicoModel{.inventarioId = "a", .tecnicoId = "t1", .cantidad = c.cantidad, .fechaAsignacion = ahora}));
    }
    // A whole stock is refused whole.
    EXPECT_EQ(std::get<QString>(rt::leerAsignacion(ofrecidos[1], QStringLiteral("5"), QStringLiteral("t1"), ahora)),
              QStringLiteral("Stock insuficiente. Disponible: 4."));
}

TEST(ReglasInventarioTecnico, TextosDeLaRecepcionYDelError) {
    // The question shows the quantity in its plain form, 3 as "3" and 0.5 as "0.5", followed by
    // the unit and the name.
    RepuestoDadoDeBajaModel baja;
    baja.nombre = QStringLiteral("Celda de carga");
    baja.unidad = QStringLiteral("und");
    baja.cantidad = 3;
    EXPECT_EQ(rt::preguntaRecepcion(baja), QStringLiteral("¿Confirma que recibió físicamente 3 und de Celda de carga?"));
    baja.cantidad = 0.5;
    EXPECT_EQ(rt::preguntaRecepcion(baja), QStringLiteral("¿Confirma que recibió físicamente 0.5 und de Celda de carga?"));

    // Only the first "Exception: " is cut and any later one stays. Other prefixes such as "Bad
    // state: " are left as they are. Inside "ApiException (500): …" the kind's name is kept and
    // only the standalone "Exception: " after it is removed.
    EXPECT_EQ(rt::sinPrimeraExcepcion(QStringLiteral("Exception: Stock insuficiente. Exception: x")),
              QStringLiteral("Stock insuficiente. Exception: x"));
    EXPECT_EQ(rt::sinPrimeraExcepcion(QStringLiteral("Bad state: La cantidad asignada local no es válida.")),
              QStringLiteral("Bad state: La cantidad asignada local no es válida."));
    EXPECT_EQ(rt::sinPrimeraExcepcion(QStringLiteral("ApiException (500): Exception: algo")),
              QStringLiteral("ApiException (500): algo"))
        << "a kind's name is not cut";
}

}  // namespace
