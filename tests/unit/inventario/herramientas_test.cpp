// The tool record as the server sends it and as it is sent, and the rules of the tools screen and
// its form: the state normalisation, the filter and the counts, the pill's symbol, the
// responsible user's name and candidates, and what the form makes of its fields.

#include "models/inventario_herramienta_model.h"
#include "screens/inventario/reglas_herramientas.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvan;
namespace rh = korvan::reglas_herramientas;

namespace {

// Fixture that pins the clock to the member ahora, 4 March 2025 15:06:07 local time; the test
// bodies read ahora to build expected values.
class RelojFijoHerramientas : public ::testing::Test {
protected:
    void SetUp() override {
        // Captures this and reads ahora on every clock call. ahora is already initialised when
        // SetUp runs, because member initialisers run at construction.
        reloj::fijar([this] { return ahora.microsegundosDesdeEpoca(); });
    }
    void TearDown() override { reloj::restablecer(); }
    FechaHora ahora = FechaHora::local(2025, 3, 4, 15, 6, 7);
};

using HerramientaDesdeApi = RelojFijoHerramientas;

// Starts from a valid base map, applies each case's changes, parses the result and renders one
// field as text for comparison.
TEST_F(HerramientaDesdeApi, CadaCampoSegunLoQueTraeElMapa) {
    using M = InventarioHerramientaModel;
    const Json base = {{"id", "h1"}, {"codigoInterno", "C-1"}, {"nombre", "Llave"}, {"estado", "OK"}, {"cantidad", 2}};
    // A discarded JSON value serves as the marker for "remove this key"; it is never put into a
    // map.
    const Json quitar(Json::value_t::discarded);
    // Shows a missing optional as "<ninguno>", so none and an empty text give different strings.
    const auto opcional = [](const std::optional<QString>& t) { return t.value_or(QStringLiteral("<ninguno>")); };
    // Caso stores a reference to one of these extractors, so they are named locals that outlive
    // the case array.
    const std::function<QString(const M&)> cantidad = [](const M& h) { return QString::number(h.cantidad); };
    const std::function<QString(const M&)> estado = [](const M& h) { return h.estado; };
    const std::function<QString(const M&)> codigo = [](const M& h) { return h.codigoInterno; };
    const std::function<QString(const M&)> id = [&opcional](const M& h) { return opcional(h.id); };
    const std::function<QString(const M&)> marca = [&opcional](const M& h) { return opcional(h.marca); };
    const std::function<QString(const M&)> serial = [&opcional](const M& h) { return opcional(h.serial); };
    const std::function<QString(const M&)> responsable = [&opcional](const M& h) { return opcional(h.responsableUsuarioId); };
    // The date is compared as local ISO text, so the expected values are built the same way.
    const std::function<QString(const M&)> fecha = [](const M& h) { return h.fechaActualizacion.aLocal().aIso8601(); };
    // Expected text for an unreadable or missing update date: the fixed clock instant.
    const QString ahoraTexto = ahora.aLocal().aIso8601();
    // Both the camelCase value with 'T' and the snake_case value with a space must parse to this
    // local time.
    const QString leidaTexto = FechaHora::local(2025, 1, 2, 3, 4, 5).aLocal().aIso8601();
    struct Caso {
        std::vector<std::pair<const char*, Json>> cambios;  // a discarded value removes its key
        const std::function<QString(const M&)>& campo;
        QString esperado;
    };
    // Unlike the equipment record, where 2.9 truncates to 2, any JSON double here gives 1, even
    // 3.0. Negative integers and their trimmed text are kept as they are, while a boolean or a
    // number too large to parse gives 1.
    const Caso casos[] = {
        // "cantidad" in its own JSON form: a whole number or its text; anything else 1.
        {{{"cantidad", quitar}}, cantidad, "1"},
        {{{"cantidad", nullptr}}, cantidad, "1"},
        {{{"cantidad", "siete"}}, cantidad, "1"},
        {{{"cantidad", 2.5}}, cantidad, "1"},
        {{{"cantidad", "2.5"}}, cantidad, "1"},
        {{{"cantidad", 3.0}}, cantidad, "1"},
        {{{"cantidad", 7}}, cantidad, "7"},
        {{{"cantidad", "7"}}, cantidad, "7"},
        {{{"cantidad", " 7 "}}, cantidad, "7"},
        {{{"cantidad", -3}}, cantidad, "-3"},
        {{{"cantidad", "-2"}}, cantidad, "-2"},
        {{{"cantidad", true}}, cantidad, "1"},
        {{{"cantidad", "99999999999999999999"}}, cantidad, "1"},
        // "Activo" without a state; an empty one stays empty.
        {{{"estado", quitar}}, estado, "Activo"},
        {{{"estado", ""}}, estado, ""},
        {{{"estado", nullptr}}, estado, "Activo"},
        // The snake_case code when the camelCase one is absent or null, untrimmed; neither gives "".
        {{{"codigoInterno", quitar}, {"codigo_interno", " S-9 "}}, codigo, " S-9 "},
        {{{"codigoInterno", nullptr}, {"codigo_interno", " S-9 "}}, codigo, " S-9 "},
        {{{"codigoInterno", quitar}}, codigo, ""},
        // Ids and optional texts trimmed; blank ones are none.
        {{{"id", "   "}}, id, "<ninguno>"},
        {{{"id", 42}}, id, "42"},
        {{{"marca", "  Stanley "}}, marca, "Stanley"},
        {{{"serial", "  "}}, serial, "<ninguno>"},
        {{{"responsable_usuario_id", " u7 "}}, responsable, "u7"},
        // Dates: local without a zone; the snake_case key; an unreadable or missing one is now.
        {{{"fechaActualizacion", "2025-01-02T03:04:05"}}, fecha, leidaTexto},
        {{{"fecha_actualizacion", "2025-01-02 03:04:05"}}, fecha, leidaTexto},
        {{{"fechaActualizacion", "ayer"}}, fecha, ahoraTexto},
        {{}, fecha, ahoraTexto},
    };
    // Each case starts from a fresh copy of base, so changes never leak from one case into the
    // next.
    for (const Caso& c : casos) {
        Json mapa = base;
        for (const auto& [clave, valor] : c.cambios) {
            // A discarded marker deletes the key; any other value, null included, replaces or adds
            // it.
            if (valor.is_discarded()) {
                mapa.erase(clave);
            } else {
                mapa[clave] = valor;
            }
        }
        // The dumped map in the failure message shows exactly which input produced the wrong
        // field.
        EXPECT_EQ(c.campo(M::fromApiMap(mapa)), c.esperado) << mapa.dump();
    }
}

// The sent map is compared as exact text, so key order, null for empty optionals and number
// formatting all count.
TEST_F(HerramientaDesdeApi, ElMapaDeEnvioLlevaLasOnceClavesEnOrden) {
    InventarioHerramientaModel h{.id = QStringLiteral("h1"),
                                 .codigoInterno = QStringLiteral("C-1"),
                                 .nombre = QStringLiteral("Llave"),
                                 .serial = QStringLiteral("S1"),
                                 .estado = QStringLiteral("OK"),
                                 .cantidad = 5,
                                 .fechaActualizacion = ahora};
    // Eleven keys: unset optionals such as marca and responsableUsuarioId are sent as null, not
    // left out.
    EXPECT_EQ(json::texto(h.mapaParaApi()),
              QStringLiteral(R"({"id":"h1","codigoInterno":"C-1","nombre":"Llave","marca":null,"modelo":null,"serial":"S1",)"
                             R"("estado":"OK","cantidad":5,"responsableUsuarioId":null,"observaciones":null,)"
                             R"("fechaActualizacion":"2025-03-04T15:06:07.000"})"));
    // A round trip through the sent map must yield an equal model; ahora has no sub-second part,
    // so the milliseconds in the text lose nothing.
    const InventarioHerramientaModel leida = InventarioHerramientaModel::fromApiMap(h.mapaParaApi());
    EXPECT_EQ(leida, h);
}

// normalizarEstado trims and lowercases, maps feminine forms to masculine and drops "En " only
// before mantenimiento. The symbol, by contrast, depends on the raw text: " asignado ",
// "MANTENIMIENTO" and lowercase "inactivo" get pregunta, while "INACTIVO" gets archivo.
TEST(ReglasHerramientas, NormalizacionYSimboloDelEstado) {
    struct Caso {
        const char* estado;
        const char* normalizado;
        rh::SimboloEstado simbolo;
    };
    using S = rh::SimboloEstado;
    const Caso casos[] = {
        {" asignado ", "asignado", S::pregunta},     {"Asignada", "asignado", S::persona},
        {"Asignado", "asignado", S::persona},        {"En mantenimiento", "mantenimiento", S::llave},
        {"MANTENIMIENTO", "mantenimiento", S::pregunta}, {"Dañada", "dañado", S::advertencia},
        {"OK", "ok", S::correcto},                   {"Disponible", "disponible", S::correcto},
        {"En uso", "en uso", S::llave},              {"Fuera de servicio", "fuera de servicio", S::menos},
        {"INACTIVO", "inactivo", S::archivo},        {"inactivo", "inactivo", S::pregunta},
        {"Activo", "activo", S::pregunta},           {"", "", S::pregunta},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(rh::normalizarEstado(QString::fromUtf8(c.estado)), QString::fromUtf8(c.normalizado)) << c.estado;
        EXPECT_EQ(rh::simboloEstado(QString::fromUtf8(c.estado)), c.simbolo) << c.estado;
    }
}

// Builds a tool whose code and serial derive from its id ("C-1", "SN-1"), so the search cases can
// reach each tool by either.
InventarioHerramientaModel herramientaDePrueba(const char* id, const char* estado, const char* nombre = "Llave",
                                               std::optional<QString> responsable = std::nullopt) {
    return {.id = QString::fromUtf8(id),
            .codigoInterno = QStringLiteral("C-") + QString::fromUtf8(id),
            .nombre = QString::fromUtf8(nombre),
            .serial = QStringLiteral("SN-") + QString::fromUtf8(id),
            .estado = QString::fromUtf8(estado),
            .responsableUsuarioId = std::move(responsable)};
}

TEST(ReglasHerramientas, FiltroYRecuentos) {
    auto lista = std::make_shared<const std::vector<InventarioHerramientaModel>>(std::vector<InventarioHerramientaModel>{
        herramientaDePrueba("1", " asignado ", "Llave inglesa"), herramientaDePrueba("2", "Asignada"),
        herramientaDePrueba("3", "En mantenimiento"), herramientaDePrueba("4", "Disponible", "Destornillador de PALA"),
        herramientaDePrueba("5", "INACTIVO"), herramientaDePrueba("6", "Dañado")});
    // clave() yields the tool id, as the expected strings such as "1,2" show.
    const std::vector<rh::FilaHerramienta> filas = rh::filasDe(lista, nullptr);
    // Joins the keys of the rows that pass the criterion, in list order, into a comma-separated
    // string.
    const auto pasan = [&filas](const rh::Criterio& c) {
        QStringList ids;
        for (const rh::FilaHerramienta& f : filas) {
            if (rh::pasa(f, c)) ids << f.clave();
        }
        return ids.join(u',');
    };
    struct Caso {
        rh::Criterio criterio;
        const char* ids;
    };
    // The state filter compares normalised states, so "Asignado" matches " asignado " and
    // "Asignada". Search text goes through textoBusqueda, which trims and matches
    // case-insensitively over name and serial; a blank search passes everything. In the last case
    // the code matches tool 2, but its state is not Disponible, so nothing passes: both criteria
    // must hold.
    const Caso casos[] = {
        {{}, "1,2,3,4,5,6"},
        {{.estado = QStringLiteral("Asignado")}, "1,2"},
        {{.estado = QStringLiteral("Mantenimiento")}, "3"},
        {{.estado = QStringLiteral("INACTIVO")}, "5"},
        {{.busqueda = rh::textoBusqueda(QStringLiteral("  PALA "))}, "4"},
        {{.busqueda = rh::textoBusqueda(QStringLiteral("INGLESA")), .estado = QStringLiteral("Asignado")}, "1"},
        {{.busqueda = rh::textoBusqueda(QStringLiteral("sn-6"))}, "6"},
        {{.busqueda = rh::textoBusqueda(QStringLiteral("   "))}, "1,2,3,4,5,6"},
        {{.busqueda = QStringLiteral("c-2"), .estado = QStringLiteral("Disponible")}, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(pasan(c.criterio), QString::fromUtf8(c.ids)) << c.ids;
    // The inactive tool counts nowhere, not even in the total.
    EXPECT_EQ(rh::resumir(filas), (rh::Resumen{.total = 5, .disponibles = 1, .asignadas = 2, .mantenimiento = 1}));
}

UserModel usuarioDeDirectorio(const char* id, const char* nombre, UserRole rol, bool activo = true) {
    UserModel u;
    u.id = QString::fromUtf8(id);
    u.nombre = QString::fromUtf8(nombre);
    u.rol = rol;
    u.activo = activo;
    return u;
}

// Candidates leave out the comercial user and the inactive junior engineer, and keep the directory
// order.
TEST(ReglasHerramientas, ResponsablesYSusNombres) {
    const std::vector<UserModel> directorio{usuarioDeDirectorio("u1", "Ana", UserRole::tecnico),
                                            usuarioDeDirectorio("u2", "Beto", UserRole::comercial),
                                            usuarioDeDirectorio("u3", "Caro", UserRole::directorServicios),
                                            usuarioDeDirectorio("u4", "Dani", UserRole::ingenieraJunior, false),
                                            usuarioDeDirectorio("u5", "Eva", UserRole::ingenieraJunior)};
    QStringList candidatos;
    for (const UserModel& u : rh::responsablesDisponibles(directorio)) candidatos << u.id;
    EXPECT_EQ(candidatos, (QStringList{"u1", "u3", "u5"}));
    // The name map covers the whole directory, so u2 resolves to Beto even though u2 is not a
    // candidate.
    const auto nombres = rh::nombresPorId(directorio);
    EXPECT_EQ(rh::nombreResponsable(std::nullopt, nombres), QStringLiteral("Sin asignar"));
    EXPECT_EQ(rh::nombreResponsable(QStringLiteral("u2"), nombres), QStringLiteral("Beto"));
    // Unlike the equipment screen, which shows the raw id, an unknown id here gives a fixed
    // message.
    EXPECT_EQ(rh::nombreResponsable(QStringLiteral("u9"), nombres), QStringLiteral("Usuario no encontrado"));
}

TEST(ReglasHerramientas, LoQueElFormularioHaceDeSusCampos) {
    const FechaHora ahora = FechaHora::local(2025, 5, 6, 7, 8, 9);
    // The state "Prestada" and responsible "u-fuera" are not among the form's choices; the cases
    // check that they survive when the form leaves them alone.
    InventarioHerramientaModel editada = herramientaDePrueba("h1", "Prestada", "Llave", QStringLiteral("u-fuera"));
    struct Caso {
        const char* nombre;
        rh::DatosFormulario datos;
        std::variant<InventarioHerramientaModel, QString> esperado;
    };
    // Expected model: start from editada, set what every valid form writes (trimmed code and name,
    // serial none, quantity 1, the given time), then apply the case's change.
    const auto con = [&](auto cambio) {
        InventarioHerramientaModel h = editada;
        h.codigoInterno = QStringLiteral("C-9");
        h.nombre = QStringLiteral("Llave");
        // The serial is overwritten even though editada had one, because the form's empty serial
        // field means none.
        h.serial = std::nullopt;
        h.cantidad = 1;
        h.fechaActualizacion = ahora;
        cambio(h);
        return h;
    };
    // An unreadable or empty quantity becomes 1, while "0" and " -4 " are taken as written. Blank
    // texts become none, and kSinAsignar clears the responsible user.
    const Caso casos[] = {
        {"código de blancos", {.codigo = QStringLiteral("   "), .nombre = QStringLiteral("Llave")}, rh::kObligatorios},
        {"nombre vacío", {.codigo = QStringLiteral("C"), .nombre = QString()}, rh::kObligatorios},
        {"letras en la cantidad: 1; estado y responsable fuera de las entradas se conservan",
         {.codigo = QStringLiteral(" C-9 "), .nombre = QStringLiteral(" Llave "), .cantidad = QStringLiteral("muchas")},
         con([](InventarioHerramientaModel&) {})},
        {"cantidad vacía", {.codigo = QStringLiteral("C-9"), .nombre = QStringLiteral("Llave"), .cantidad = QString()},
         con([](InventarioHerramientaModel&) {})},
        {"cero y negativos como se escriben; textos recortados, vacíos como ninguno",
         {.codigo = QStringLiteral("C-9"),
          .nombre = QStringLiteral("Llave"),
          .marca = QStringLiteral("  Bahco "),
          .serial = QStringLiteral("   "),
          .estado = QStringLiteral("En uso"),
          .cantidad = QStringLiteral(" -4 "),
          .responsable = rh::kSinAsignar,
          .observaciones = QStringLiteral(" nota ")},
         con([](InventarioHerramientaModel& h) {
             h.marca = QStringLiteral("Bahco");
             h.estado = QStringLiteral("En uso");
             h.cantidad = -4;
             h.responsableUsuarioId = std::nullopt;
             h.observaciones = QStringLiteral("nota");
         })},
        {"un responsable elegido", {.codigo = QStringLiteral("C-9"), .nombre = QStringLiteral("Llave"), .cantidad = QStringLiteral("0"),
                                    .responsable = QStringLiteral("u1")},
         con([](InventarioHerramientaModel& h) {
             h.cantidad = 0;
             h.responsableUsuarioId = QStringLiteral("u1");
         })},
    };
    // The variant index is compared first; the contents are compared only when both sides hold the
    // same alternative.
    for (const Caso& c : casos) {
        const auto leido = rh::leerFormulario(editada, c.datos, ahora);
        EXPECT_EQ(leido.index(), c.esperado.index()) << c.nombre;
        if (leido.index() == 1) {
            EXPECT_EQ(std::get<QString>(leido), std::get<QString>(c.esperado)) << c.nombre;
        } else if (c.esperado.index() == 0) {
            EXPECT_EQ(std::get<InventarioHerramientaModel>(leido), std::get<InventarioHerramientaModel>(c.esperado)) << c.nombre;
        }
    }
}

}  // namespace
