// Reading and writing the server's records of companies, locations, contacts and opening hours.

#include "models/contacto_model.h"
#include "claves_json.h"
#include "models/empresa_model.h"
#include "models/horario_empresa_model.h"
#include "models/ubicacion_model.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvan;
using korvan::pruebas::claves;

namespace {

// The fixture pins the clock to ahora before each test and restores it afterwards, so fields that
// default to the time of reading can be compared exactly.
class MapasMaestros : public ::testing::Test {
protected:
    // The lambda reads ahora through this on every call, so it always returns the fixture's
    // current value.
    void SetUp() override { reloj::fijar([this] { return ahora.microsegundosDesdeEpoca(); }); }
    void TearDown() override { reloj::restablecer(); }

    FechaHora ahora = FechaHora::local(2025, 3, 1, 8, 0, 0);
};

}  // namespace

TEST_F(MapasMaestros, EmpresaDesdeElServidor) {
    // Both the camelCase and the snake_case comercial name are present, and activa is the number
    // 1. The creation date has a space and no zone, while the update date ends in Z.
    const EmpresaModel e = EmpresaModel::fromMap({{"id", "e1"},
                                                  {"nombre", "Básculas del Sur"},
                                                  {"nit", "900"},
                                                  {"codigo_cliente", "C-7"},
                                                  {"nombreComercial", nullptr},
                                                  {"nombre_comercial", "BdS"},
                                                  {"activa", 1},
                                                  {"fecha_creacion", "2024-05-01 10:00:00"},
                                                  {"fechaActualizacion", "2024-05-02T10:00:00Z"}});
    EXPECT_EQ(e.id, "e1");
    EXPECT_EQ(e.codigoCliente, "C-7");
    EXPECT_EQ(e.nombreComercial, "BdS");  // a null camelCase key falls back to snake_case
    EXPECT_TRUE(e.activa);
    EXPECT_EQ(e.fechaCreacion, FechaHora::local(2024, 5, 1, 10));
    // The trailing Z makes the instant UTC, while the zone-less creation date was read as local.
    EXPECT_EQ(e.fechaActualizacion, FechaHora::utc(2024, 5, 2, 10));

    const EmpresaModel vacia = EmpresaModel::fromMap(Json::object());
    EXPECT_EQ(vacia.id, "");
    EXPECT_EQ(vacia.nit, "");
    EXPECT_FALSE(vacia.codigoCliente);
    EXPECT_FALSE(vacia.activa);
    EXPECT_EQ(vacia.fechaCreacion, ahora);  // no creation date: the time of reading
    EXPECT_FALSE(vacia.fechaActualizacion);

    struct Caso {
        Json mapa;
        const char* error;
    };
    // Unlike the location and contact readers, fromMap does not turn numbers or booleans into
    // text. It throws ErrorFormato with the key and the raw value, and a date text that does not
    // parse throws the same way.
    const std::vector<Caso> malos = {
        {{{"nit", 900}}, "FormatException: El valor de \"nit\" no es un texto: 900"},
        {{{"id", 5}}, "FormatException: El valor de \"id\" no es un texto: 5"},
        {{{"codigoCliente", true}}, "FormatException: El valor de \"codigoCliente\" no es un texto: true"},
        {{{"fecha_creacion", "ayer"}}, "FormatException: Fecha no válida en \"fecha_creacion\": ayer"},
    };
    for (const Caso& c : malos) {
        SCOPED_TRACE(c.mapa.dump());
        try {
            EmpresaModel::fromMap(c.mapa);
            ADD_FAILURE() << "se esperaba un error";
        } catch (const ErrorFormato& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(MapasMaestros, BanderasActivaDeLosCuatroRegistros) {
    struct Caso {
        Json valor;
        bool esperado;
    };
    // All four records read their active flag by the same rule: true, 1, 1.0 and "1" are true,
    // while "true", "si", "0", 0, false and null are false.
    const std::vector<Caso> casos = {{true, true}, {1, true},      {1.0, true},     {"1", true},   {false, false},
                                     {0, false},   {"true", false}, {"si", false},  {nullptr, false}, {"0", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(EmpresaModel::fromMap({{"activa", c.valor}}).activa, c.esperado);
        EXPECT_EQ(UbicacionModel::desdeApi({{"activa", c.valor}}).activa, c.esperado);
        EXPECT_EQ(ContactoModel::desdeApi({{"activo", c.valor}}).activo, c.esperado);
        EXPECT_EQ(HorarioEmpresaModel::desdeApi({{"activo", c.valor}}).activo, c.esperado);
    }
    // A missing flag reads as false for the location and the contact.
    EXPECT_FALSE(UbicacionModel::desdeApi(Json::object()).activa);
    EXPECT_FALSE(ContactoModel::desdeApi(Json::object()).activo);
}

TEST_F(MapasMaestros, PayloadDeEmpresa) {
    EmpresaModel e;
    e.id = "e1";
    e.nombre = "A & B";
    e.nit = "900";
    e.fechaCreacion = ahora;
    // A default-constructed company writes activa as true, unlike one read from an empty map.
    // Absent optional fields go out as null, and the creation date is not sent.
    const Json mapa = e.mapaParaApi();
    EXPECT_EQ(mapa, (Json{{"id", "e1"}, {"nombre", "A & B"}, {"nit", "900"}, {"codigoCliente", nullptr},
                          {"nombreComercial", nullptr}, {"activa", true}}));
    // claves checks the key order, which the equality above does not prove on its own.
    EXPECT_EQ(claves(mapa), (std::vector<std::string>{"id", "nombre", "nit", "codigoCliente", "nombreComercial", "activa"}));
}

TEST_F(MapasMaestros, UbicacionDesdeElServidorYSusDosPayloads) {
    // desdeApi turns the numbers into text and upper-cases the type. Missing text fields read as
    // empty and a missing e-mail reads as absent.
    const UbicacionModel u = UbicacionModel::desdeApi(
        {{"id", 15}, {"empresa_id", 7}, {"nombre", "Sede Norte"}, {"tipo", "sede"}, {"ciudad", "Cali"}, {"telefono", 300}});
    EXPECT_EQ(u.id, "15");
    EXPECT_EQ(u.empresaId, "7");
    EXPECT_EQ(u.tipo, "SEDE");
    EXPECT_EQ(u.direccion, "");
    EXPECT_EQ(u.departamento, "");
    EXPECT_EQ(u.telefono, "300");
    EXPECT_FALSE(u.correo);
    // A null type falls back to "EMPRESA".
    EXPECT_EQ(UbicacionModel::desdeApi({{"tipo", nullptr}}).tipo, "EMPRESA");
    // When both spellings are present the camelCase key wins.
    EXPECT_EQ(UbicacionModel::desdeApi({{"empresaId", "a"}, {"empresa_id", "b"}}).empresaId, "a");

    // Editing keeps what the form does not show: phone, e-mail and the active flag.
    const UbicacionModel editada = u.copyWith({.id = "16", .tipo = "EMPRESA"});
    EXPECT_EQ(editada.id, "16");
    EXPECT_EQ(editada.tipo, "EMPRESA");
    EXPECT_EQ(editada.telefono, "300");
    EXPECT_EQ(editada.empresaId, "7");

    // The two payloads carry the same keys, and only the position of tipo differs.
    EXPECT_EQ(claves(u.mapaParaApi()), (std::vector<std::string>{"id", "empresaId", "nombre", "tipo", "direccion", "ciudad",
                                                                 "departamento", "telefono", "correo", "activa"}));
    EXPECT_EQ(claves(u.mapaActualizacion()), (std::vector<std::string>{"id", "empresaId", "nombre", "direccion", "ciudad",
                                                                       "departamento", "telefono", "correo", "tipo", "activa"}));
    // Parsing into plain nlohmann::json drops key order, so this compares only content.
    EXPECT_EQ(nlohmann::json::parse(u.mapaActualizacion().dump()), nlohmann::json::parse(u.mapaParaApi().dump()));
    // activa is false because the server map had no active flag.
    EXPECT_EQ(u.mapaParaApi()["activa"], false);
}

TEST_F(MapasMaestros, ContactoDesdeElServidorYSuPayload) {
    // Numeric ids become text, a missing type defaults to "solicitante" and a null position reads
    // as absent.
    const ContactoModel c = ContactoModel::desdeApi({{"id", 3}, {"ubicacion_id", "u1"}, {"cargo", nullptr}});
    EXPECT_EQ(c.id, "3");
    EXPECT_EQ(c.ubicacionId, "u1");
    EXPECT_EQ(c.tipo, "solicitante");
    EXPECT_EQ(c.nombre, "");
    EXPECT_EQ(c.telefono, "");
    EXPECT_FALSE(c.cargo);
    EXPECT_EQ(ContactoModel::desdeApi({{"tipo", "quien_recibe"}}).tipo, "quien_recibe");

    // copyWith sets the id and location. The payload writes null for the unset position and
    // e-mail, and activo is true by default.
    const ContactoModel nuevo{.tipo = TipoContacto::quienRecibe, .nombre = "Eva", .telefono = "311"};
    EXPECT_EQ(nuevo.copyWith("9", "u2").mapaParaApi(),
              (Json{{"id", "9"}, {"ubicacionId", "u2"}, {"tipo", "quien_recibe"}, {"nombre", "Eva"}, {"cargo", nullptr},
                    {"telefono", "311"}, {"correo", nullptr}, {"activo", true}}));
}

TEST_F(MapasMaestros, HorarioDesdeElServidorYSuPayload) {
    struct Caso {
        Json mapa;
        std::int64_t dia;
    };
    // The weekday is read from a number or from numeric text with blanks trimmed, and a null
    // camelCase key falls back to snake_case. Text that is not a number, or no key at all, gives
    // 0.
    const std::vector<Caso> dias = {
        {{{"diaSemana", 2}}, 2},   {{{"dia_semana", "3"}}, 3}, {{{"diaSemana", "x"}}, 0},
        {{{"diaSemana", nullptr}, {"dia_semana", 4}}, 4}, {{{"diaSemana", " 5 "}}, 5}, {Json::object(), 0},
    };
    for (const Caso& c : dias) {
        SCOPED_TRACE(c.mapa.dump());
        EXPECT_EQ(HorarioEmpresaModel::desdeApi(c.mapa).diaSemana, c.dia);
    }
    const HorarioEmpresaModel h =
        HorarioEmpresaModel::desdeApi({{"id", 8}, {"ubicacion_id", "u1"}, {"hora_inicio", "07:00"}, {"horaFin", "12:00:00"}});
    EXPECT_EQ(h.id, "8");
    EXPECT_EQ(h.ubicacionId, "u1");
    EXPECT_EQ(h.horaInicio, "07:00");
    EXPECT_EQ(h.horaFin, "12:00:00");
    EXPECT_EQ(HorarioEmpresaModel::desdeApi(Json::object()).ubicacionId, "");

    const HorarioEmpresaModel nuevo{.ubicacionId = "u1", .diaSemana = 6, .horaInicio = "08:00"};
    // The unset end hour goes out as null and activo defaults to true.
    EXPECT_EQ(nuevo.copyWith("h1").mapaParaApi(), (Json{{"id", "h1"}, {"ubicacionId", "u1"}, {"diaSemana", 6},
                                                        {"horaInicio", "08:00"}, {"horaFin", nullptr}, {"activo", true}}));
}
