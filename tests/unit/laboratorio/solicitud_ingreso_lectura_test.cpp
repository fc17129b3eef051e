// How a server's admission request is read: the keys in either form, the texts, the number of
// items and the dates.

#include "services/solicitud_ingreso_service.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// A readable request; each case changes or adds members.
Json solicitudServidor(const Json& cambios) {
    // These tests check how SolicitudIngresoService::_desdeApi turns a server JSON request into
    // SolicitudIngresoModel, and how _fecha reads a single date. The base object carries an id and
    // the two dates that must be readable, so each case differs from a valid request only in the
    // keys it sets. The cases cover camelCase and snake_case twins, trimming of optional and
    // required texts, the whole-number rule for the item count, and one strict date reader whose
    // failures raise for required dates and are dropped for the optional one.
    Json s = {{"id", "s-1"}, {"fechaSolicitud", "2025-03-07"}, {"fechaCreacion", "2025-03-07"}};
    // items() walks the changes' members, and assigning by key replaces a base member, which lets
    // a case set fechaSolicitud or id to null.
    for (const auto& [clave, valor] : cambios.items()) s[clave] = valor;
    return s;
}

}  // namespace

TEST(LecturaSolicitudIngreso, CadaCampoSeLeeDeSuClaveOSuGemela) {
    struct Caso {
        const char* nombre;
        Json cambios;
        std::function<void(const SolicitudIngresoModel&)> comprobar;
    };
    const std::vector<Caso> casos = {
        {"camelCase nulo: la clave snake_case",
         {{"solicitadoPorId", nullptr}, {"solicitado_por_id", "u-7"}, {"tipoSolicitud", nullptr}, {"tipo_solicitud", "MASIVA"},
          {"fechaSolicitud", nullptr}, {"fecha_solicitud", "2025-02-01"}},
         [](const SolicitudIngresoModel& s) {
             // A null camelCase member counts as absent, so the snake_case twin is read, the date
             // included.
             EXPECT_EQ(s.solicitadoPorId, QStringLiteral("u-7"));
             EXPECT_EQ(s.tipoSolicitud, QStringLiteral("MASIVA"));
             EXPECT_EQ(s.fechaSolicitud, FechaHora::local(2025, 2, 1));
         }},
        {"camelCase presente: gana",
         {{"empresaId", "e-1"}, {"empresa_id", "e-2"}, {"cantidadEquipos", 3}, {"cantidad_equipos", 9}},
         [](const SolicitudIngresoModel& s) {
             // When both spellings are present the camelCase value wins: e-1 and 3, not e-2 and 9.
             EXPECT_EQ(s.empresaId, QStringLiteral("e-1"));
             EXPECT_EQ(s.cantidadEquipos, 3);
         }},
        {"opcionales recortados, en blanco: ninguno",
         {{"nit", "  900123-4 "}, {"centro_costos", "   "}, {"observaciones", ""}, {"correoInforme", 42}},
         [](const SolicitudIngresoModel& s) {
             // Optional texts are trimmed and become empty optionals when blank. A number such as
             // 42 is read as its text.
             EXPECT_EQ(s.nit, QStringLiteral("900123-4"));
             EXPECT_EQ(s.centroCostos, std::nullopt);
             EXPECT_EQ(s.observaciones, std::nullopt);
             EXPECT_EQ(s.correoInforme, QStringLiteral("42"));
         }},
        {"obligatorios sin recortar, ausentes: vacíos",
         {{"consecutivo", " LAB-77 "}, {"estado", nullptr}, {"id", 15}},
         [](const SolicitudIngresoModel& s) {
             // Required texts keep their padding, a null or missing one becomes the empty string,
             // and a numeric id becomes its text.
             EXPECT_EQ(s.consecutivo, QStringLiteral(" LAB-77 "));
             EXPECT_EQ(s.estado, QString());
             EXPECT_EQ(s.solicitadoPorId, QString());
             EXPECT_EQ(s.id, QStringLiteral("15"));
         }},
        {"sin id: el texto vacío", {{"id", nullptr}}, [](const SolicitudIngresoModel& s) { EXPECT_EQ(s.id, QString()); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.comprobar(SolicitudIngresoService::_desdeApi(solicitudServidor(c.cambios)));
    }
}

TEST(LecturaSolicitudIngreso, LaCantidadDeEquiposEsUnNumeroEnteroOCero) {
    // Accepted counts are integers, numeric strings with spaces and a plus sign, and whole values
    // written as 5.0 or "5.0". A fraction, a word, the empty string, a boolean, an array or null
    // give 0.
    const std::vector<std::pair<Json, std::int64_t>> casos = {
        {7, 7}, {"7", 7}, {" +7 ", 7}, {5.0, 5}, {"5.0", 5}, {7.5, 0}, {"siete", 0}, {"", 0}, {true, 0}, {Json::array(), 0},
        {nullptr, 0},
    };
    for (const auto& [valor, esperada] : casos) {
        // The count is set under the snake_case key only, and the base has no camelCase count to
        // compete with it.
        EXPECT_EQ(SolicitudIngresoService::_desdeApi(solicitudServidor({{"cantidad_equipos", valor}})).cantidadEquipos, esperada)
            << valor.dump();
    }
}

// One reader for the three dates: the required ones raise what the optional one leaves out.
TEST(LecturaSolicitudIngreso, LasFechasSeLeenConUnSoloLectorEstricto) {
    const QString kInvalida = QStringLiteral("FormatException: La API devolvió una fecha obligatoria inválida.");
    // Accepted forms are a date alone, or a date and time joined by T or a space, trimmed, with
    // optional milliseconds, all read as local time. Z or an offset gives UTC, so +02:00 turns
    // 14:05 into 12:05. Blank text, words, a day that does not exist such as February 30, and null
    // are rejected.
    const std::vector<std::pair<Json, std::optional<FechaHora>>> casos = {
        {"2025-03-07", FechaHora::local(2025, 3, 7)},
        {" 2025-03-07T14:05:00 ", FechaHora::local(2025, 3, 7, 14, 5, 0)},
        {"2025-03-07 14:05:00.123", FechaHora::local(2025, 3, 7, 14, 5, 0, 123)},
        {"2025-03-07T14:05:00Z", FechaHora::utc(2025, 3, 7, 14, 5, 0)},
        {"2025-03-07T14:05:00+02:00", FechaHora::utc(2025, 3, 7, 12, 5, 0)},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"ayer", std::nullopt},
        {"2025-02-30", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [valor, esperada] : casos) {
        SCOPED_TRACE(valor.dump());
        EXPECT_EQ(SolicitudIngresoService::_fecha(&valor), esperada);
        // Both dates get the same value: fechaCreacion is required and fechaActualizacion is
        // optional.
        const Json solicitud = solicitudServidor({{"fechaCreacion", valor}, {"fechaActualizacion", valor}});
        if (esperada) {
            const SolicitudIngresoModel s = SolicitudIngresoService::_desdeApi(solicitud);
            EXPECT_EQ(s.fechaCreacion, *esperada);
            EXPECT_EQ(s.fechaActualizacion, esperada);
        } else {
            // An unreadable creation date must throw ErrorFormato with exactly kInvalida. Reaching
            // ADD_FAILURE means nothing was thrown.
            try {
                SolicitudIngresoService::_desdeApi(solicitud);
                ADD_FAILURE() << "una fecha obligatoria ilegible debe fallar";
            } catch (const ErrorFormato& e) {
                EXPECT_EQ(e.texto(), kInvalida);
            }
            // On its own, an unreadable update date is expected to be left empty rather than
            // raise.
            const Json soloActualizacion = solicitudServidor({{"fechaActualizacion", valor}});
            EXPECT_EQ(SolicitudIngresoService::_desdeApi(soloActualizacion).fechaActualizacion, std::nullopt)
                << "la fecha de actualización ilegible queda en ninguna";
        }
    }
    // This object skips the base, so fechaCreacion is missing altogether and reading must throw.
    EXPECT_THROW(SolicitudIngresoService::_desdeApi({{"id", "s-1"}, {"fechaSolicitud", "2025-03-07"}}), ErrorFormato)
        << "sin fecha de creación";
}
