// The technical service record: how a server object is read (the lenient readings), the request
// body with its key order and date texts, the copy's three kinds of fields, the record rebuilt
// from a queued body, and the equivalence a create refused as existing checks.

#include "models/lecturas_api.h"
#include "models/seguimiento_servicio_model.h"
#include "models/servicio_tecnico_model.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

// The clock fixed for one test (a missing "fecha" reads as now).
class RelojFijo {
public:
    // Stores the instant as microseconds and installs a clock returning it. The lambda captures
    // the number by value, so it stays valid after the constructor returns.
    explicit RelojFijo(FechaHora ahora) {
        const std::int64_t us = ahora.microsegundosDesdeEpoca();
        reloj::fijar([us] { return us; });
    }
    // Restores the real clock when the object leaves scope, so the fixed time holds only inside
    // the test that declares it.
    ~RelojFijo() { reloj::restablecer(); }
};

// The instant that a missing or unreadable date must read as, in the tests that declare a
// RelojFijo.
const FechaHora kAhora = FechaHora::local(2026, 3, 5, 10, 0, 0);

// A record with every field set, including a start time with 250 ms and one planned instrument. It
// is the base for the body, copy, sync and equivalence tests.
ServicioTecnicoModel servicioCompleto() {
    return {.id = QStringLiteral("1741185000000000"),
            .consecutivo = QStringLiteral("ST-0456"),
            .empresaId = QStringLiteral("e1"),
            .ubicacionId = QStringLiteral("u1"),
            .contactoId = QStringLiteral("c1"),
            .quienRecibeId = QStringLiteral("c2"),
            .nombreQuienFirma = QStringLiteral("Ana Ruiz"),
            .cargoQuienFirma = QStringLiteral("Jefe de planta"),
            .firmaQuienRecibe = QByteArray("\x89PNG\r\n", 6),
            .tecnicoId = QStringLiteral("t-7"),
            .vehiculo = QStringLiteral("ABC123"),
            .fecha = FechaHora::local(2026, 3, 5, 8, 30, 0),
            .fechaInicio = FechaHora::local(2026, 3, 5, 9, 0, 0, 250),
            .usuarioCreacion = QStringLiteral("u-1"),
            .ots = QStringLiteral("OT-9"),
            .tipoServicio = QStringLiteral("Calibración, Mantenimiento"),
            .prioridad = QStringLiteral("Alta"),
            .estado = QStringLiteral("En proceso"),
            .observaciones = QStringLiteral("Ñandú: revisar nivel"),
            .requiereCertificado = true,
            .requiereInforme = false,
            .equiposIds = {QStringLiteral("q1"), QStringLiteral("q2")},
            .equiposProgramados = {Json{{"tipo", "Balanza"}, {"cantidad", 2}}}};
}

// Each lectura helper is fed a one-key object, so the value's form is the only thing varying.
TEST(LecturasApi, CadaLecturaConSusCasos) {
    struct CasoBooleano {
        Json valor;
        bool defecto;
        bool esperado;
    };
    // booleano treats "0", "no", 0 and " false " as false, and "1", " YES ", 2.5 and true as true,
    // ignoring blanks and case. An unrecognised text such as "quizás", and null, fall back to the
    // default passed in.
    const CasoBooleano booleanos[] = {
        {"0", true, false},        {"no", true, false},      {0, true, false},      {"quizás", true, true},
        {"quizás", false, false},  {" YES ", false, true},   {"1", false, true},    {2.5, false, true},
        {true, false, true},       {false, true, false},     {nullptr, true, true}, {" false ", true, false},
    };
    for (const CasoBooleano& c : booleanos) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(lectura::booleano(Json{{"b", c.valor}}, "b", c.defecto), c.esperado);
    }
    EXPECT_TRUE(lectura::booleano(Json::object(), "b", true)) << "ausente: el valor por defecto";

    struct CasoLista {
        Json valor;
        std::vector<QString> esperada;
    };
    // listaDeTextos accepts a real array or a text holding a JSON array, with or without
    // surrounding blanks. Comma lists, truncated arrays, objects, empty text and null give an
    // empty list. Non-text elements become their text, e.g. 2.5 as "2.5".
    const CasoLista listas[] = {
        {Json::array({"q1", "q2"}), {"q1", "q2"}},
        {" [\"q1\",\"q2\"] ", {"q1", "q2"}},
        {"q1,q2", {}},
        {"[\"q1\"", {}},
        {"{\"a\":1}", {}},
        {Json::array({1, "x", 2.5}), {"1", "x", "2.5"}},
        {"", {}},
        {nullptr, {}},
        // A text read without the full reader must give what the reader gives.
        {"[\"ñandú\", \"a\\\"b\", \"\\u00e9\"]", {"ñandú", "a\"b", "é"}},
        {std::string("[\"a\", \"\xff\"]"), {}},  // not UTF-8: not JSON
        {"[\"a\tb\"]", {}},                         // a raw control character
    };
    for (const CasoLista& c : listas) {
        // error_handler_t::replace keeps the trace itself from throwing on the case with bytes
        // that are not UTF-8.
        SCOPED_TRACE(c.valor.dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_EQ(lectura::listaDeTextos(Json{{"l", c.valor}}, "l"), c.esperada);
    }
    // listaDeMapas parses the text and keeps only the object elements: the number 3 and the text
    // "x" are dropped.
    EXPECT_EQ(lectura::listaDeMapas(Json{{"l", "[{\"tipo\":\"Balanza\",\"cantidad\":1}, 3, \"x\"]"}}, "l"),
              (std::vector<Json>{Json{{"tipo", "Balanza"}, {"cantidad", 1}}}));

    struct CasoBytes {
        Json valor;
        std::optional<QByteArray> esperados;
    };
    // bytesBase64 trims blanks, then decodes strictly. Invalid characters, short padding
    // ("aG9sYQ=" lacks one '='), empty and blank texts give nullopt. A JSON binary value passes
    // through as its bytes.
    const CasoBytes bytes[] = {
        {"aG9sYQ==", QByteArray("hola")},
        {" aG9sYQ== ", QByteArray("hola")},
        {"no es base64!", std::nullopt},
        {"aG9sYQ=", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {Json::binary({1, 2, 3}), QByteArray("\x01\x02\x03", 3)},
    };
    for (const CasoBytes& c : bytes) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(lectura::bytesBase64(Json{{"f", c.valor}}, "f"), c.esperados);
    }

    struct CasoFecha {
        Json valor;
        std::optional<FechaHora> esperada;
    };
    // A space or T separator, a microsecond fraction and a bare date all read as local time. A Z
    // or an offset yields UTC, so 08:30 at -05:00 equals 13:30 UTC. Unreadable or empty texts give
    // nullopt.
    const CasoFecha fechas[] = {
        {"2026-03-05 08:30:00", FechaHora::local(2026, 3, 5, 8, 30)},
        {" 2026-03-05T08:30:00.123456 ", FechaHora::local(2026, 3, 5, 8, 30, 0, 123, 456)},
        {"2026-03-05T13:30:00Z", FechaHora::utc(2026, 3, 5, 13, 30)},
        {"2026-03-05T08:30:00-05:00", FechaHora::utc(2026, 3, 5, 13, 30)},
        {"2026-03-05", FechaHora::local(2026, 3, 5)},
        {"mañana", std::nullopt},
        {"", std::nullopt},
    };
    for (const CasoFecha& c : fechas) {
        SCOPED_TRACE(c.valor.dump());
        EXPECT_EQ(lectura::fecha(Json{{"f", c.valor}}, "f"), c.esperada);
    }

    // texto turns a number into its decimal text, keeps blanks and reads empty text as none.
    // textoRecortado trims first, so a blank text is none.
    EXPECT_EQ(lectura::texto(Json{{"t", 42}}, "t"), QStringLiteral("42"));
    EXPECT_EQ(lectura::texto(Json{{"t", " x "}}, "t"), QStringLiteral(" x ")) << "sin recortar";
    EXPECT_EQ(lectura::texto(Json{{"t", ""}}, "t"), std::nullopt);
    EXPECT_EQ(lectura::textoRecortado(Json{{"t", "  "}}, "t"), std::nullopt);
}

TEST(ServicioTecnicoDesdeApi, LosFaltantesTomanSuValorPorDefecto) {
    const RelojFijo reloj(kAhora);
    // Only three keys are given: numeric ids 15 and 7 are read as texts, and the empty estado
    // falls back to "Programado" like a missing one.
    const ServicioTecnicoModel s = ServicioTecnicoModel::desdeApi(Json{{"id", 15}, {"estado", ""}, {"tecnico_id", 7}});
    EXPECT_EQ(s.id, QStringLiteral("15"));
    EXPECT_EQ(s.tecnicoId, QStringLiteral("7"));
    EXPECT_EQ(s.consecutivo, QString());
    EXPECT_EQ(s.fecha, kAhora) << "sin \"fecha\": ahora, hora local";
    EXPECT_EQ(s.prioridad, QStringLiteral("Media"));
    EXPECT_EQ(s.estado, QStringLiteral("Programado"));
    EXPECT_FALSE(s.requiereCertificado);
    EXPECT_TRUE(s.requiereInforme);
    EXPECT_TRUE(s.equiposIds.empty());
    // Optional fields whose keys are absent stay none.
    EXPECT_FALSE(s.quienRecibeId || s.ots || s.observaciones || s.firmaQuienRecibe || s.fechaInicio);
    // An undecodable signature text reads as no signature rather than as empty bytes.
    EXPECT_EQ(ServicioTecnicoModel::desdeApi(Json{{"firma_quien_recibe", "@@"}}).firmaQuienRecibe, std::nullopt);
}

// The expected key sequence is not alphabetical, so this comparison relies on the Json type
// keeping insertion order.
TEST(ServicioTecnicoCuerpo, ClavesEnOrdenYFechasIso) {
    const ServicioTecnicoModel s = servicioCompleto();
    const Json cuerpo = s.cuerpoPeticion();
    std::vector<std::string> claves;
    for (const auto& [clave, valor] : cuerpo.items()) claves.push_back(clave);
    EXPECT_EQ(claves, (std::vector<std::string>{
                          "id", "empresaId", "ubicacionId", "contactoId", "quienRecibeId", "nombreQuienFirma",
                          "cargoQuienFirma", "firmaQuienRecibe", "vehiculo", "tecnicoId", "fecha", "fechaInicio",
                          "fechaReprogramacion", "fechaFinalizacion", "usuarioCreacion", "ots", "tipoServicio", "prioridad",
                          "estado", "observaciones", "requiereCertificado", "requiereInforme", "equiposIds",
                          "equiposProgramados"}));
    // Local dates have no zone suffix and carry milliseconds, and a missing optional date is an
    // empty text. The signature is base64, and both lists are compact JSON texts rather than
    // arrays.
    EXPECT_EQ(cuerpo["fecha"], "2026-03-05T08:30:00.000");
    EXPECT_EQ(cuerpo["fechaInicio"], "2026-03-05T09:00:00.250");
    EXPECT_EQ(cuerpo["fechaReprogramacion"], "");
    EXPECT_EQ(cuerpo["firmaQuienRecibe"], "iVBORw0K");
    EXPECT_EQ(cuerpo["equiposIds"], "[\"q1\",\"q2\"]");
    EXPECT_EQ(cuerpo["equiposProgramados"], "[{\"tipo\":\"Balanza\",\"cantidad\":2}]");
    EXPECT_EQ(cuerpo["requiereCertificado"], true);
    // Without an argument no versionBase is added, and consecutivo is not part of the body.
    EXPECT_FALSE(cuerpo.contains("versionBase"));
    EXPECT_FALSE(cuerpo.contains("consecutivo"));

    // Six fraction digits appear only when microseconds are nonzero (7 µs gives .000007). A UTC
    // time ends in Z, and year 999 is padded to four digits.
    const struct {
        FechaHora fecha;
        const char* iso;
    } textos[] = {
        {FechaHora::local(2026, 3, 5, 8, 30, 0, 0, 7), "2026-03-05T08:30:00.000007"},
        {FechaHora::utc(2026, 3, 5, 13, 30, 0, 120), "2026-03-05T13:30:00.120Z"},
        {FechaHora::local(999, 1, 2, 3, 4, 5), "0999-01-02T03:04:05.000"},
    };
    for (const auto& t : textos) {
        ServicioTecnicoModel otra = s;
        otra.fecha = t.fecha;
        EXPECT_EQ(otra.cuerpoPeticion()["fecha"], t.iso);
    }

    // Passing a version appends versionBase as a text after the plain body's keys; the first key
    // is still id.
    const Json conVersion = s.cuerpoPeticion(7);
    EXPECT_EQ(conVersion.items().begin().key(), "id");
    EXPECT_EQ(std::prev(conVersion.end()).key(), "versionBase") << "la última clave";
    EXPECT_EQ(conVersion["versionBase"], "7");

    // In a default record, id is null, optional texts and dates are empty texts and both lists are
    // "[]".
    const Json vacio = ServicioTecnicoModel{}.cuerpoPeticion();
    EXPECT_TRUE(vacio["id"].is_null());
    for (const char* clave : {"quienRecibeId", "nombreQuienFirma", "cargoQuienFirma", "firmaQuienRecibe", "vehiculo", "ots",
                              "observaciones", "fechaInicio", "fechaFinalizacion"}) {
        EXPECT_EQ(vacio[clave], "") << clave;
    }
    EXPECT_EQ(vacio["equiposIds"], "[]");
    EXPECT_EQ(vacio["equiposProgramados"], "[]");
}

TEST(ServicioTecnicoCopia, CadaClaseDeCampoConSuRegla) {
    const ServicioTecnicoModel s = servicioCompleto();
    // An empty change set yields a record equal to the original.
    const ServicioTecnicoModel sinCambios = s.copyWith({});
    EXPECT_EQ(sinCambios, s);

    // A nullopt clears observaciones but keeps estado: the two fields follow different rules in
    // copyWith.
    const ServicioTecnicoModel borrada = s.copyWith({.estado = std::nullopt, .observaciones = std::nullopt});
    EXPECT_EQ(borrada.observaciones, std::nullopt) << "none borra las observaciones";
    EXPECT_EQ(borrada.estado, s.estado) << "none conserva el estado";

    // id given nullopt is kept, firmaQuienRecibe given nullopt is cleared, and given values
    // replace. Fields left out, such as nombreQuienFirma and fechaInicio, are copied.
    const ServicioTecnicoModel cambiada = s.copyWith({.id = std::nullopt,
                                                       .firmaQuienRecibe = std::nullopt,
                                                       .fechaFinalizacion = kAhora,
                                                       .estado = QStringLiteral("Finalizado"),
                                                       .equiposIds = std::vector<QString>{QStringLiteral("q9")}});
    EXPECT_EQ(cambiada.id, s.id);
    EXPECT_EQ(cambiada.firmaQuienRecibe, std::nullopt);
    EXPECT_EQ(cambiada.fechaFinalizacion, kAhora);
    EXPECT_EQ(cambiada.estado, QStringLiteral("Finalizado"));
    EXPECT_EQ(cambiada.equiposIds, std::vector<QString>{QStringLiteral("q9")});
    EXPECT_EQ(cambiada.nombreQuienFirma, s.nombreQuienFirma);
    EXPECT_EQ(cambiada.fechaInicio, s.fechaInicio);

    // duracionServicio needs a finalization; with one, it is the microsecond difference from
    // fechaInicio.
    EXPECT_EQ(s.duracionServicio(), std::nullopt) << "sin finalización";
    EXPECT_EQ(cambiada.duracionServicio(), std::chrono::microseconds(kAhora.microsegundosDesdeEpoca() -
                                                                     s.fechaInicio->microsegundosDesdeEpoca()));
}

// Reads the request body back with desdeMapaParaSync. The only expected difference is the empty
// consecutivo, which the body does not carry.
TEST(ServicioTecnicoParaSync, ElCuerpoEncoladoDevuelveElMismoRegistro) {
    ServicioTecnicoModel s = servicioCompleto();
    // A reprogramming date is set so the round trip covers every date field.
    s.fechaReprogramacion = FechaHora::local(2026, 3, 9, 14, 0);
    const ServicioTecnicoModel reconstruido = ServicioTecnicoModel::desdeMapaParaSync(s.cuerpoPeticion());
    ServicioTecnicoModel esperado = s;
    esperado.consecutivo.clear();
    EXPECT_EQ(reconstruido, esperado);

    // An empty optional text comes back as none; snake_case keys win over their twins.
    ServicioTecnicoModel vacio = s;
    // An empty vehiculo is sent as "" and must come back as none.
    vacio.vehiculo = QString();
    Json cuerpo = vacio.cuerpoPeticion();
    // With both tecnicoId and tecnico_id present, the snake_case value is the one read.
    cuerpo["tecnico_id"] = "t-serpiente";
    const ServicioTecnicoModel leido = ServicioTecnicoModel::desdeMapaParaSync(cuerpo);
    EXPECT_EQ(leido.vehiculo, std::nullopt);
    EXPECT_EQ(leido.tecnicoId, QStringLiteral("t-serpiente"));
}

// equivalenteA ignores the consecutivo, compares dates to the millisecond and across zones, and
// compares texts trimmed, with blank equal to none. List order, number type, the signature and the
// flags all count.
TEST(ServicioTecnicoEquivalencia, LoQueCuentaYLoQueNo) {
    const ServicioTecnicoModel local = servicioCompleto();
    struct Caso {
        const char* nombre;
        std::function<void(ServicioTecnicoModel&)> cambio;
        bool equivalente;
    };
    const std::vector<Caso> casos = {
        {"solo el consecutivo", [](ServicioTecnicoModel& s) { s.consecutivo = QStringLiteral("ST-9999"); }, true},
        {"fecha de inicio 1 ms después",
         [](ServicioTecnicoModel& s) { s.fechaInicio = s.fechaInicio->sumarMicrosegundos(1000); }, false},
        {"fecha 400 µs después, mismo milisegundo",
         [](ServicioTecnicoModel& s) { s.fecha = s.fecha.sumarMicrosegundos(400); }, true},
        {"la misma fecha en UTC", [](ServicioTecnicoModel& s) { s.fecha = s.fecha.aUtc(); }, true},
        {"técnico con un blanco al final", [](ServicioTecnicoModel& s) { s.tecnicoId += u' '; }, true},
        {"observaciones en blanco contra ninguna", [](ServicioTecnicoModel& s) { s.observaciones = QStringLiteral("   "); },
         true},
        {"vehículo distinto", [](ServicioTecnicoModel& s) { s.vehiculo = QStringLiteral("XYZ999"); }, false},
        {"fecha de finalización solo en una", [](ServicioTecnicoModel& s) { s.fechaFinalizacion = kAhora; }, false},
        {"equipos en otro orden",
         [](ServicioTecnicoModel& s) { std::swap(s.equiposIds[0], s.equiposIds[1]); }, false},
        {"cantidad como real", [](ServicioTecnicoModel& s) { s.equiposProgramados[0]["cantidad"] = 2.0; }, false},
        {"sin firma", [](ServicioTecnicoModel& s) { s.firmaQuienRecibe.reset(); }, false},
        {"requiere informe", [](ServicioTecnicoModel& s) { s.requiereInforme = true; }, false},
    };
    // The blank-observations case needs a base with none, since the complete record has
    // observaciones set.
    ServicioTecnicoModel sinObservaciones = local;
    sinObservaciones.observaciones.reset();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cases whose name starts with "observaciones" compare against that base instead of the
        // complete record.
        const ServicioTecnicoModel& base = std::string_view(c.nombre).starts_with("observaciones") ? sinObservaciones : local;
        ServicioTecnicoModel servidor = base;
        c.cambio(servidor);
        // Called on the local base with the changed copy standing for the server's record.
        EXPECT_EQ(base.equivalenteA(servidor), c.equivalente);
    }
}

TEST(SeguimientoServicioDesdeApi, ClavesAlternasYFechas) {
    const RelojFijo reloj(kAhora);
    // The id is trimmed and the snake_case keys are read. The numeric usuario_id becomes text, and
    // an unreadable fecha becomes the fixed now.
    const SeguimientoServicioModel a = SeguimientoServicioModel::desdeApi(
        Json{{"id", " s1 "}, {"servicio_id", "42"}, {"evento", "LLEGADA A LA EMPRESA"}, {"usuario_id", 7}, {"fecha", "ayer"}});
    EXPECT_EQ(a.id, QStringLiteral("s1"));
    EXPECT_EQ(a.servicioId, QStringLiteral("42"));
    EXPECT_EQ(a.usuarioId, QStringLiteral("7"));
    EXPECT_EQ(a.fecha, kAhora) << "fecha ilegible: ahora";
    // Both service keys are given: the camelCase one, though blank, takes priority over the filled
    // snake_case one.
    const SeguimientoServicioModel b =
        SeguimientoServicioModel::desdeApi(Json{{"servicioId", "  "}, {"servicio_id", "42"}, {"fecha", "2026-03-05 07:00:00"}});
    EXPECT_EQ(b.servicioId, QString()) << "la clave en blanco está presente: la otra no se consulta";
    EXPECT_EQ(b.fecha, FechaHora::local(2026, 3, 5, 7));

    const SeguimientoServicioModel nuevo{.id = QStringLiteral("seg-1"),
                                         .servicioId = QStringLiteral("42"),
                                         .evento = QStringLiteral("INICIO DEL SERVICIO"),
                                         .fecha = FechaHora::local(2026, 3, 5, 9, 4, 5, 678)};
    // payload keeps this key order and writes the date as "yyyy-MM-dd HH:mm:ss", dropping the 678
    // ms. A missing usuarioId is written as null, unlike the empty texts of cuerpoPeticion.
    EXPECT_EQ(nuevo.payload().dump(),
              R"({"id":"seg-1","servicioId":"42","evento":"INICIO DEL SERVICIO","fecha":"2026-03-05 09:04:05","usuarioId":null})");
}

}  // namespace
}  // namespace korvan
