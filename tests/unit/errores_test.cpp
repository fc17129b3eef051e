// One root for every failure the program raises: each kind keeps its text form and carries a code
// and the text a screen shows.

#include "database/conexion_sqlite.h"
#include "database/tabla_tipada.h"
#include "plataforma/servicios_plataforma.h"
#include "services/api/api_exception.h"
#include "services/auth/auth_service.h"
#include "services/auth/device_id_store.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

using namespace korvan;

// Each case throws one kind of failure. Catching it as ErrorKorvan proves they share that root,
// since a type outside it would escape the catch and fail the test.
TEST(Errores, CadaClaseDeFalloTieneTextoCodigoYMensajeParaLaPantalla) {
    struct Caso {
        const char* nombre;
        std::function<void()> lanzar;
        QString texto;
        CodigoError codigo;
        QString paraUsuario;
    };
    // On screen, an ApiException with HTTP 409 gets a conflict prefix and the sinConexion code
    // gets a fixed offline text. ErrorBaseDatos shows its full text, while ErrorIntegridad drops
    // its "Datos no válidos: " prefix.
    const std::vector<Caso> casos = {
        {"Fallo", [] { throw Fallo("sin stock"); }, "Exception: sin stock", CodigoError::fallo, "sin stock"},
        {"ErrorEstado", [] { throw ErrorEstado("roto"); }, "Bad state: roto", CodigoError::estado, "roto"},
        {"ErrorArgumento", [] { throw ErrorArgumento("falta"); }, "Invalid argument(s): falta", CodigoError::argumento,
         "falta"},
        {"ErrorNoSoportado", [] { throw ErrorNoSoportado("no"); }, "Unsupported operation: no", CodigoError::noSoportado,
         "no"},
        {"ErrorFormato", [] { throw ErrorFormato("ilegible"); }, "FormatException: ilegible", CodigoError::formato,
         "ilegible"},
        {"ApiException del servidor", [] { throw ApiException("duplicado", 409, std::nullopt, QString("codigo_duplicado")); },
         "ApiException (409): duplicado", CodigoError::api, "Conflicto con la información del servidor: duplicado"},
        {"ApiException sin conexión",
         [] { throw ApiException("Sin red.", std::nullopt, std::nullopt, CodigoError::sinConexion); },
         "ApiException: Sin red.", CodigoError::sinConexion,
         "Sin conexión con el servidor. La operación quedó guardada y se enviará al recuperar la señal."},
        {"AuthException", [] { throw AuthException(AuthFailure::cuentaBloqueada, "Bloqueada.", 300); },
         "AuthException(AuthFailure.cuentaBloqueada): Bloqueada. [HTTP: null, código: null]", CodigoError::autenticacion,
         "Bloqueada."},
        {"DeviceIdException", [] { throw DeviceIdException("sin identidad"); }, "DeviceIdException: sin identidad",
         CodigoError::dispositivo, "sin identidad"},
        {"ErrorAlmacenSeguro", [] { throw plataforma::ErrorAlmacenSeguro("Almacén seguro: bloqueado"); },
         "Almacén seguro: bloqueado", CodigoError::almacenSeguro,
         "No se pudo usar el almacén seguro de este equipo. Intenta de nuevo."},
        {"ErrorBaseDatos", [] { throw ErrorBaseDatos(10, "disk I/O error"); },
         "Error de base de datos: disk I/O error (código 10)", CodigoError::baseDatos,
         "Error de base de datos: disk I/O error (código 10)"},
        {"ErrorIntegridad", [] { throw ErrorIntegridad("Empresa(id: e1)", {{"nombre", "es obligatorio"}}); },
         "Datos no válidos: Empresa(id: e1)\nnombre: es obligatorio", CodigoError::integridad,
         "Empresa(id: e1)\nnombre: es obligatorio"},
    };
    for (const Caso& caso : casos) {
        // Tags every failure below with the case name.
        SCOPED_TRACE(caso.nombre);
        try {
            caso.lanzar();
            // Reached only if lanzar returned without throwing.
            ADD_FAILURE() << "no se lanzó";
        } catch (const ErrorKorvan& e) {
            EXPECT_EQ(e.texto(), caso.texto);
            // what() gives the same text as texto, encoded as UTF-8.
            EXPECT_STREQ(e.what(), caso.texto.toUtf8().constData());
            EXPECT_EQ(e.codigoError(), caso.codigo);
            // textoParaUsuario works from an exception_ptr, so current_exception passes it the
            // exception just caught.
            EXPECT_EQ(textoParaUsuario(std::current_exception()), caso.paraUsuario);
        }
    }
    // What is not one of ours is a programming or system fault: the screen says so plainly.
    const QString inesperado = QStringLiteral("Ocurrió un error inesperado. Intenta de nuevo.");
    // bad_alloc and a thrown int both get the general text.
    EXPECT_EQ(textoParaUsuario(std::make_exception_ptr(std::bad_alloc())), inesperado);
    EXPECT_EQ(textoParaUsuario(std::make_exception_ptr(42)), inesperado);
}

TEST(Errores, LosCodigosPropiosDelClienteSoloSonTextoHaciaAfuera) {
    for (const auto& [codigo, texto] : std::vector<std::pair<CodigoError, QString>>{
             {CodigoError::sinConexion, "sin_conexion"},
             {CodigoError::tiempoAgotado, "tiempo_agotado"},
             {CodigoError::respuestaNoJson, "respuesta_no_json"},
             {CodigoError::payloadDemasiadoGrande, "payload_demasiado_grande"},
             {CodigoError::sesionInvalida, "sesion_invalida"}}) {
        // Each client-only code maps to a snake_case name, and that name maps back to the code.
        EXPECT_EQ(textoCodigoCliente(codigo), texto);
        EXPECT_EQ(codigoClienteDesdeTexto(texto), codigo);
        // A server that sends one of these names means the same thing.
        const ApiException delServidor("m", 500, std::nullopt, texto);
        EXPECT_EQ(delServidor.codigoError(), codigo);
        EXPECT_EQ(delServidor.code(), texto);
    }
    // An unknown server code falls back to CodigoError::api and stays readable through code().
    const ApiException otro("m", 409, std::nullopt, QString("conflicto_version"));
    EXPECT_EQ(otro.codigoError(), CodigoError::api);
    EXPECT_EQ(otro.code(), "conflicto_version");
    // When no code is given, code() is empty.
    EXPECT_EQ(ApiException("m", 500).code(), std::nullopt);
    // api is not a client code, so it has no name.
    EXPECT_EQ(textoCodigoCliente(CodigoError::api), std::nullopt);
}

TEST(Errores, ElLoginMuestraElMensajeDeSuFalloOUnTextoGeneral) {
    // An AuthException shows its own message.
    EXPECT_EQ(textoFalloLogin(std::make_exception_ptr(AuthException(AuthFailure::sinConexion, "No hay conexión."))),
              "No hay conexión.");
    // Other failures, ours or not, get the general login text. Here ErrorAlmacenSeguro and
    // ErrorBaseDatos do not show their messages.
    for (const std::exception_ptr& otro : {std::make_exception_ptr(plataforma::ErrorAlmacenSeguro("bloqueado")),
                                           std::make_exception_ptr(ErrorBaseDatos(5, "database is locked")),
                                           std::make_exception_ptr(std::runtime_error("x"))}) {
        EXPECT_EQ(textoFalloLogin(otro), "No se pudo iniciar sesión. Intenta de nuevo.");
    }
}
