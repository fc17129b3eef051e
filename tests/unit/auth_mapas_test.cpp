/*
 * Tests the static mapping helpers of AuthService, each fed directly from a table of inputs.
 * fechaUtc reads dates. usuarioDesdeMapa builds a UserModel from a JSON map. desdeApi turns an
 * ApiException into an AuthException. AuthException also renders itself as text. Failures are
 * checked both by their AuthFailure value and by the exact message shown to the user.
 */
#include "services/api/api_exception.h"
#include "services/auth/auth_service.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// A value with no zone counts as UTC, while a given zone is taken off to reach UTC: 08:09:10+02:00
// becomes 06:09:10, and 08:09:10-05:00 or -0500 becomes 13:09:10. Empty text, non-date text,
// numbers and null give no date.
TEST(AuthMapas, FechaUtcLeeSinZonaComoUtcYRespetaLaZonaDada) {
    struct Caso {
        Json valor;
        std::optional<FechaHora> esperado;
    };
    const Caso casos[] = {
        {"2024-03-05 08:09:10", FechaHora::utc(2024, 3, 5, 8, 9, 10)},
        {"2024-03-05T08:09:10.5", FechaHora::utc(2024, 3, 5, 8, 9, 10, 500)},
        {"2024-03-05T08:09:10Z", FechaHora::utc(2024, 3, 5, 8, 9, 10)},
        {"2024-03-05T08:09:10+02:00", FechaHora::utc(2024, 3, 5, 6, 9, 10)},
        {"2024-03-05T08:09:10-05:00", FechaHora::utc(2024, 3, 5, 13, 9, 10)},
        {"2024-03-05 08:09:10-0500", FechaHora::utc(2024, 3, 5, 13, 9, 10)},
        {"", std::nullopt},
        {"ayer", std::nullopt},
        {12345, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.dump());
        const auto f = AuthService::fechaUtc(c.valor);
        // Prints the date that was read, or "nada", so a mismatch shows what came back.
        EXPECT_EQ(f, c.esperado) << (f ? f->aIso8601().toStdString() : "nada");
    }
}

TEST(AuthMapas, UsuarioDesdeMapaLeeCadaCampo) {
    // The map mixes a numeric id, an empty mail, a null pila_vigente and a date with no zone. That
    // date is expected as local time, unlike fechaUtc above.
    const Json mapa = {{"id", 7},
                       {"nombre", "Ana Ruiz"},
                       {"usuario", "ana"},
                       {"correo", ""},
                       {"telefono", "300"},
                       {"rol", "supervisorServicios"},
                       {"empresa", "LUXANDRIVO"},
                       {"activo", "1"},
                       {"pila_vigente", nullptr},
                       {"fecha_actualizacion", "2024-05-01T10:00:00"}};
    const UserModel u = AuthService::usuarioDesdeMapa(mapa);
    EXPECT_EQ(u.id, "7");
    EXPECT_EQ(u.nombre, "Ana Ruiz");
    EXPECT_EQ(u.cargo, "null");  // missing text fields read as the text "null"
    EXPECT_FALSE(u.correo);
    EXPECT_EQ(u.telefono, "300");
    EXPECT_FALSE(u.pilaVigente);
    EXPECT_EQ(u.rol, UserRole::supervisorServicios);
    EXPECT_TRUE(u.activo);
    EXPECT_EQ(u.fechaActualizacion, FechaHora::local(2024, 5, 1, 10));

    // Only the number 1, the text "1" and true count as active. The text "true", 0, "0", false and
    // null do not.
    for (const Json& activo : {Json(1), Json("1"), Json(true)}) {
        EXPECT_TRUE(AuthService::usuarioDesdeMapa({{"id", "u"}, {"rol", "tecnico"}, {"activo", activo}}).activo) << activo.dump();
    }
    for (const Json& activo : {Json(0), Json("0"), Json(false), Json("true"), Json()}) {
        EXPECT_FALSE(AuthService::usuarioDesdeMapa({{"id", "u"}, {"rol", "tecnico"}, {"activo", activo}}).activo) << activo.dump();
    }
}

// The role must match exactly, so "Tecnico" with a capital is unknown. The message quotes the role
// as it was received.
TEST(AuthMapas, RolDesconocidoOUsuarioSinIdSonFallos) {
    try {
        AuthService::usuarioDesdeMapa({{"id", "u"}, {"rol", "Tecnico"}});
        // Reached only when no exception was thrown.
        ADD_FAILURE();
    } catch (const AuthException& e) {
        EXPECT_EQ(e.failure(), AuthFailure::rolDesconocido);
        EXPECT_EQ(e.message(), "Tu rol (\"Tecnico\") no es reconocido por esta versión de la aplicación.");
    }
    // An absent id, an empty id and an id made only of blanks are all rejected as an invalid
    // response.
    for (const Json& id : {Json(), Json(""), Json("  ")}) {
        Json mapa = {{"rol", "tecnico"}};
        // The null case stands for the id key being left out of the map.
        if (!id.is_null()) mapa["id"] = id;
        try {
            AuthService::usuarioDesdeMapa(mapa);
            ADD_FAILURE() << id.dump();
        } catch (const AuthException& e) {
            EXPECT_EQ(e.failure(), AuthFailure::respuestaInvalida);
            EXPECT_EQ(e.message(), "El servidor devolvió una respuesta no válida.");
        }
    }
}

// A lost connection and a timeout map to sinConexion. An unreadable reply and an HTTP 500 map to
// servidor, and each failure carries its own fixed message.
TEST(AuthMapas, SoloUnServidorInalcanzableEsFaltaDeConexion) {
    struct Caso {
        const char* nombre;
        ApiException error;
        AuthFailure esperado;
    };
    const Caso casos[] = {
        {"sin conexión", ApiException("m", std::nullopt, std::nullopt, CodigoError::sinConexion), AuthFailure::sinConexion},
        {"tiempo agotado", ApiException("m", std::nullopt, std::nullopt, CodigoError::tiempoAgotado), AuthFailure::sinConexion},
        {"respuesta ilegible sin estado", ApiException("m", std::nullopt, std::nullopt, CodigoError::respuestaNoJson),
         AuthFailure::servidor},
        {"error del servidor", ApiException("m", 500), AuthFailure::servidor},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const AuthException e = AuthService::desdeApi(c.error);
        EXPECT_EQ(e.failure(), c.esperado);
        EXPECT_EQ(e.message(), c.esperado == AuthFailure::sinConexion
                                   ? "No hay conexión con el servidor. Para iniciar sesión por primera vez se necesita internet."
                                   : "El servidor no pudo procesar la solicitud. Intenta de nuevo.");
    }
}

// The text names the failure as AuthFailure.<name> and writes null for a missing HTTP status or
// code.
TEST(AuthMapas, FormaDeTextoDeAuthException) {
    EXPECT_STREQ(AuthException(AuthFailure::servidor, "m", std::nullopt, 500, "x").what(),
                 "AuthException(AuthFailure.servidor): m [HTTP: 500, código: x]");
    EXPECT_STREQ(AuthException(AuthFailure::sinConexion, "m").what(),
                 "AuthException(AuthFailure.sinConexion): m [HTTP: null, código: null]");
}

}  // namespace
