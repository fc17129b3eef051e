// The users API: what each call sends and which answers it refuses.

#include "base_usuarios.h"

#include "services/usuario_service.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// A server record with null mail and null pila_vigente, and `activo` given as the text "1", so the
// parsing of nulls and string flags is exercised.
Json usuarioServidor(const char* id = "tecnico-009") {
    return {{"id", id},       {"nombre", "Ana Ruiz"}, {"usuario", "ana"},     {"correo", nullptr},
            {"telefono", "300"}, {"rol", "tecnico"},  {"empresa", "KORVAN"}, {"cargo", "Técnico"},
            {"activo", "1"},     {"pila_vigente", nullptr}, {"fecha_actualizacion", "2025-02-01 10:00:00"}};
}

class UsuarioServiceTest : public BaseUsuarios {
protected:
    // Parses the server record, then drops its timestamp, so the service must stamp an outgoing
    // user with the fixture's clock.
    UserModel nuevo() {
        UserModel u = UsuarioService::usuarioDesdeApi(usuarioServidor());
        u.fechaActualizacion.reset();
        return u;
    }

    // The service works on the fixture's session, whose token and session id appear in the headers
    // checked below.
    UsuarioService servicio{sesion};
};

}  // namespace

TEST_F(UsuarioServiceTest, CadaOperacionEnviaLoQueElServidorEspera) {
    responder("POST", "/usuarios.php", {{"status", "ok"}, {"data", usuarioServidor()}});
    responder("PUT", "/usuarios.php", {{"status", "ok"}});
    responder("DELETE", "/usuarios.php", {{"status", "ok"}});
    responder("POST", "/auth_set_password.php", {{"status", "ok"}});

    // The creation returns the server's copy, so its timestamp is the server's and not the one
    // that was sent.
    const UserModel guardado = runSync(servicio.guardarUsuarioEnApi(nuevo()));
    EXPECT_EQ(guardado.fechaActualizacion, FechaHora::local(2025, 2, 1, 10));  // the server's copy
    runSync(servicio.actualizarUsuarioEnApi(nuevo()));
    // The id is passed with a leading space. The DELETE query carries it exactly as given.
    runSync(servicio.desactivarUsuarioEnApi(" tecnico-009"));
    // The passwords are passed with spaces, and the request below carries them unchanged.
    runSync(servicio.asignarPasswordInicial(" mi clave ", "Nueva12345 ", "tecnico-009"));

    struct Esperado {
        const char* metodo;
        const char* ruta;
        bool tokenModulo;
        CamposFormulario campos;
    };
    // A creation sends every field. Nulls go out as empty text, the flag as "true", and the
    // clock's stamp in ISO form with milliseconds.
    const CamposFormulario mapaCompleto = {
        {"id", "tecnico-009"}, {"nombre", "Ana Ruiz"}, {"usuario", "ana"}, {"correo", ""}, {"telefono", "300"},
        {"rol", "tecnico"}, {"empresa", "KORVAN"}, {"cargo", "Técnico"}, {"activo", "true"}, {"pila_vigente", ""},
        {"fecha_actualizacion", "2025-03-01T08:00:00.000"}};
    const std::vector<Esperado> esperados = {
        {"POST", "/usuarios.php", true, mapaCompleto},
        // An update leaves out the optional fields it has no value for.
        {"PUT", "/usuarios.php", true,
         {{"id", "tecnico-009"}, {"nombre", "Ana Ruiz"}, {"usuario", "ana"}, {"telefono", "300"}, {"rol", "tecnico"},
          {"empresa", "KORVAN"}, {"cargo", "Técnico"}, {"activo", "true"}, {"fecha_actualizacion", "2025-03-01T08:00:00.000"}}},
        {"DELETE", "/usuarios.php", true, {}},
        // A session call; both passwords exactly as typed.
        {"POST", "/auth_set_password.php", false,
         {{"usuario_id", "tecnico-009"}, {"password_actual", " mi clave "}, {"password_nueva", "Nueva12345 "}}},
    };
    // The four requests must arrive in call order, one for each operation.
    const auto peticiones = api.peticiones();
    ASSERT_EQ(peticiones.size(), esperados.size());
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        const Esperado& e = esperados[i];
        const PeticionRecibida& p = peticiones[i];
        SCOPED_TRACE(std::string(e.metodo) + " " + e.ruta);
        EXPECT_EQ(p.metodo, e.metodo);
        EXPECT_EQ(p.ruta, e.ruta);
        EXPECT_EQ(camposFormulario(p.cuerpo), e.campos);
        // The three module calls carry the "usuarios" module token. The password call is a session
        // call and carries none.
        EXPECT_EQ(p.tieneCabecera("X-KORVAN-TOKEN"), e.tokenModulo);
        if (e.tokenModulo) {
            EXPECT_EQ(p.cabecera("X-KORVAN-TOKEN"), token("usuarios"));
        }
        // Every request, the password call included, carries the session header.
        EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesion.toStdString());
    }
    EXPECT_EQ(peticiones[2].parametro("id"), " tecnico-009");  // the id as passed
    // The new password must not appear in any log line.
    for (const QString& linea : registro()) EXPECT_FALSE(linea.contains("Nueva12345")) << linea.toStdString();
}

TEST_F(UsuarioServiceTest, LaListaExigeEstadoOkYUsuariosLegibles) {
    responder("GET", "/usuarios.php", {{"status", "ok"}, {"data", {usuarioServidor("a"), usuarioServidor("b")}}});
    const auto usuarios = runSync(servicio.obtenerUsuariosDesdeApi());
    ASSERT_EQ(usuarios.size(), 2u);
    EXPECT_EQ(usuarios[1].id, "b");

    Json conRolDesconocido = usuarioServidor("c");
    conRolDesconocido["rol"] = "auditor";
    // The status must be exactly "ok" and the data an array. One unknown role or one non-object
    // element fails the whole list, so no partial list is returned.
    const std::vector<std::pair<Json, QString>> malas = {
        {{{"status", "success"}, {"data", Json::array()}}, "Exception: La API no devolvió una lista válida de usuarios."},
        {{{"status", "ok"}, {"data", usuarioServidor()}}, "Exception: La API no devolvió una lista válida de usuarios."},
        {{{"status", "ok"}, {"data", {usuarioServidor("a"), conRolDesconocido}}},
         "FormatException: Rol no reconocido por la aplicación: auditor"},
        {{{"status", "ok"}, {"data", {usuarioServidor("a"), 7}}},
         "FormatException: La lista de usuarios contiene un elemento que no es un usuario."},
    };
    // Each bad answer is tried alone, replacing the scripted GET answer.
    for (const auto& [respuesta, error] : malas) {
        SCOPED_TRACE(respuesta.dump());
        responder("GET", "/usuarios.php", respuesta);
        EXPECT_EQ(errorDe(servicio.obtenerUsuariosDesdeApi()), error);
    }
}

TEST_F(UsuarioServiceTest, LaCreacionExigeLaCopiaDelServidorDelMismoUsuario) {
    // Status matching is case-sensitive, so "OK" is refused. The data must be an object, and its
    // id must equal the id that was sent.
    const std::vector<std::pair<Json, QString>> malas = {
        {{{"status", "OK"}, {"data", usuarioServidor()}}, "Exception: El servidor no confirmó la creación del usuario."},
        {{{"status", "ok"}, {"data", Json::array()}}, "FormatException: El servidor no devolvió los datos del usuario creado."},
        {{{"status", "ok"}, {"data", usuarioServidor("tecnico-010")}},
         "FormatException: El ID devuelto por el servidor no coincide con el usuario solicitado."},
    };
    for (const auto& [respuesta, error] : malas) {
        SCOPED_TRACE(respuesta.dump());
        responder("POST", "/usuarios.php", respuesta);
        EXPECT_EQ(errorDe(servicio.guardarUsuarioEnApi(nuevo())), error);
    }
    // The client's own errors pass unchanged.
    responder("POST", "/usuarios.php", {{"status", "error"}, {"code", "USUARIO_DUPLICADO"}, {"message", "Ya existe"}}, 409);
    // An error status with an HTTP code reaches the caller as the ApiException itself, not wrapped
    // in the confirmation error.
    EXPECT_EQ(errorDe(servicio.guardarUsuarioEnApi(nuevo())), "ApiException (409): Ya existe");

    // Any status other than "ok" counts as an unconfirmed password assignment.
    responder("POST", "/auth_set_password.php", {{"status", "pendiente"}});
    EXPECT_EQ(errorDe(servicio.asignarPasswordInicial("a", "b", "tecnico-009")),
              "Exception: El servidor no confirmó la asignación de la contraseña.");
}

TEST_F(UsuarioServiceTest, LosDatosQueFaltanSeRechazanAntesDeEnviar) {
    const QString sinPassword = "Invalid argument(s): Debes ingresar la contraseña actual y la nueva contraseña.";
    // Ids are checked after trimming, so whitespace-only ids are refused. Both passwords are
    // checked for emptiness only.
    EXPECT_EQ(errorDe(servicio.desactivarUsuarioEnApi("  ")), "Invalid argument(s): No se puede desactivar un usuario sin id.");
    EXPECT_EQ(errorDe(servicio.asignarPasswordInicial("a", "b", " ")), "Invalid argument(s): El ID del usuario es obligatorio.");
    EXPECT_EQ(errorDe(servicio.asignarPasswordInicial("", "b", "u")), sinPassword);
    EXPECT_EQ(errorDe(servicio.asignarPasswordInicial("a", "", "u")), sinPassword);
    // Each of these refusals happens before a request is built.
    EXPECT_EQ(api.cuantas(), 0u);
}
