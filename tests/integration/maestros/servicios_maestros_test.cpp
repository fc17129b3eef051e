// The API services of companies, locations, contacts, opening hours and personal documents:
// what each call sends, and the answers they refuse.

#include "../usuarios/base_usuarios.h"

#include "services/api/api_exception.h"
#include "services/servicios_maestros.h"
#include "services/usuario_documento_service.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The four services are built from the session. The document service takes an ApiClient by
// reference, so cliente is declared first and lives as long as the fixture.
class ServiciosMaestros : public BaseUsuarios {
protected:
    // The default document with id "d1". Its content "abc" travels in forms as "YWJj", and its
    // update time goes as plain date-and-time text without a zone.
    static UsuarioDocumentoModel documento(const char* id = "d1") {
        return {.id = id,
                .usuarioId = "tecnico-001",
                .tipoDocumento = "FOTO",
                .nombreArchivo = std::nullopt,
                .mimeType = "image/jpeg",
                .contenido = "abc",
                .fechaActualizacion = FechaHora::utc(2026, 3, 7, 15, 4, 9)};
    }

    EmpresaService empresas{sesion};
    UbicacionService ubicaciones{sesion};
    ContactoService contactos{sesion};
    HorarioEmpresaService horarios{sesion};
    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos{*cliente};
};

}  // namespace

TEST_F(ServiciosMaestros, CadaLlamadaEnviaSuMetodoRutaConsultaYFormulario) {
    for (const char* ruta : {"/empresas.php", "/ubicaciones.php", "/contactos.php", "/horarios_empresas.php",
                             "/usuarios_documentos.php"}) {
        // Every write on every route answers ok and echoes the route, so the check on the answer
        // can tell which route replied.
        for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, ruta, {{"status", "ok"}, {"eco", ruta}});
    }
    // The single schedule read answers with diaSemana as the text "2" and activo as a number.
    responder("GET", "/horarios_empresas.php",
              {{"status", "ok"}, {"data", {{"id", "h1"}, {"ubicacionId", "u1"}, {"diaSemana", "2"}, {"activo", 1}}}});

    const Json payload = {{"id", "r1"}, {"nombre", "A & B"}, {"activa", true}, {"cargo", nullptr}};
    // The expected form for payload: true becomes "true", null becomes an empty field, and "A & B"
    // arrives intact.
    const CamposFormulario camposPayload = {{"id", "r1"}, {"nombre", "A & B"}, {"activa", "true"}, {"cargo", ""}};
    // Only some fields are set, so the expected form below shows the blanks sent as empty fields,
    // the kind as "SEDE" and the flag as "false".
    UbicacionModel sede;
    sede.id = "u1";
    sede.empresaId = "e1";
    sede.tipo = TipoUbicacion::sede;
    sede.direccion = "Cra 1";
    sede.activa = false;

    // One call with the method, route, module whose token it must carry, query parameters and form
    // fields it is expected to send.
    struct Caso {
        std::function<QCoro::Task<Json>()> llamada;
        const char* metodo;
        const char* ruta;
        const char* modulo;
        std::multimap<std::string, std::string> consulta;
        CamposFormulario campos;
    };
    // Turns the document calls, which return nothing, into Json so they fit the table. Their echo
    // is never compared.
    const auto sinRespuesta = [](QCoro::Task<> t) -> QCoro::Task<Json> {
        co_await std::move(t);
        co_return Json{{"eco", "sin respuesta"}};
    };
    const std::vector<Caso> casos = {
        {[&] { return empresas.crear(payload); }, "POST", "/empresas.php", "empresas", {}, camposPayload},
        {[&] { return empresas.actualizar(payload); }, "PUT", "/empresas.php", "empresas", {}, camposPayload},
        {[&] { return empresas.eliminar(" e1 "); }, "DELETE", "/empresas.php", "empresas", {{"id", "e1"}}, {}},
        {[&] { return ubicaciones.crear(payload); }, "POST", "/ubicaciones.php", "ubicaciones", {}, camposPayload},
        {[&] { return ubicaciones.actualizar(payload); }, "PUT", "/ubicaciones.php", "ubicaciones", {}, camposPayload},
        {[&] { return ubicaciones.actualizar(sede.mapaActualizacion()); },
         "PUT",
         "/ubicaciones.php",
         "ubicaciones",
         {},
         {{"id", "u1"}, {"empresaId", "e1"}, {"nombre", ""}, {"direccion", "Cra 1"}, {"ciudad", ""}, {"departamento", ""},
          {"telefono", ""}, {"correo", ""}, {"tipo", "SEDE"}, {"activa", "false"}}},
        {[&] { return contactos.crear(payload); }, "POST", "/contactos.php", "contactos", {}, camposPayload},
        {[&] { return contactos.actualizar(payload); }, "PUT", "/contactos.php", "contactos", {}, camposPayload},
        {[&] { return horarios.crear(payload); }, "POST", "/horarios_empresas.php", "horarios", {}, camposPayload},
        {[&] { return horarios.actualizar(payload); }, "PUT", "/horarios_empresas.php", "horarios", {}, camposPayload},
        {[&]() -> QCoro::Task<Json> {
             auto lectura = horarios.obtenerPorId("h1");
             const HorarioEmpresaModel h = co_await std::move(lectura);
             // The read schedule's day is handed back as the answer, which is why GET is left out
             // of the echo check.
             co_return Json{{"eco", h.diaSemana}};
         },
         "GET",
         "/horarios_empresas.php",
         "horarios",
         {{"id", "h1"}},
         {}},
        {[&] { return sinRespuesta(documentos.crearDocumento(documento())); },
         "POST",
         "/usuarios_documentos.php",
         "usuarios_documentos",
         {},
         {{"id", "d1"}, {"usuario_id", "tecnico-001"}, {"tipo_documento", "FOTO"}, {"nombre_archivo", ""},
          {"mime_type", "image/jpeg"}, {"contenido", "YWJj"}, {"fecha_actualizacion", "2026-03-07 15:04:09"}}},
        {[&] { return sinRespuesta(documentos.actualizarDocumento(documento(" d1 "))); },
         "PUT",
         "/usuarios_documentos.php",
         "usuarios_documentos",
         {},
         {{"id", "d1"}, {"usuario_id", "tecnico-001"}, {"tipo_documento", "FOTO"}, {"nombre_archivo", ""},
          {"mime_type", "image/jpeg"}, {"contenido", "YWJj"}, {"fecha_actualizacion", "2026-03-07 15:04:09"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.metodo) + " " + c.ruta);
        // Earlier requests are dropped so that each case sees only its own.
        api.olvidarPeticiones();
        const Json respuesta = runSync(c.llamada());
        if (c.metodo != std::string("GET") && std::string(c.ruta) != "/usuarios_documentos.php") {
            EXPECT_EQ(respuesta["eco"], c.ruta);  // the answer is handed back as it came
        }
        const auto peticiones = api.peticiones();
        ASSERT_EQ(peticiones.size(), 1u);
        const PeticionRecibida& p = peticiones.front();
        EXPECT_EQ(p.metodo, c.metodo);
        EXPECT_EQ(p.ruta, c.ruta);
        // The stand-in reads the form fields of a body among the parameters: nothing else may be there.
        std::multimap<std::string, std::string> parametros = c.consulta;
        // The expected query is merged with the form fields, and equality means nothing beyond
        // them was sent.
        parametros.insert(c.campos.begin(), c.campos.end());
        EXPECT_EQ(p.consulta, parametros);
        EXPECT_EQ(camposFormulario(p.cuerpo), c.campos);
        // Each request carries its module's token and the session id.
        EXPECT_EQ(p.cabecera("X-KORVAN-TOKEN"), token(c.modulo));
        EXPECT_EQ(p.cabecera("X-KORVAN-SESSION"), kSesion.toStdString());
    }
}

TEST_F(ServiciosMaestros, LasListasExigenUnaListaEnData) {
    // The list holds an object with a numeric id, a bare number and an object with id "2".
    const Json lista = {{"status", "ok"}, {"data", {{{"id", 1}, {"nombre", "A"}, {"nit", "9"}}, 7, {{"id", "2"}}}}};
    responder("GET", "/empresas.php", lista);
    responder("GET", "/ubicaciones.php", lista);
    responder("GET", "/contactos.php", lista);
    // Companies refuse the whole list for the numeric id.
    EXPECT_THROW(runSync(empresas.obtenerTodos()), ErrorFormato);  // an id that is not a text
    const auto u = runSync(ubicaciones.obtenerTodos());
    ASSERT_EQ(u.size(), 2u);
    // Locations take the numeric id 1 as "1" and skip the bare 7, leaving two entries. Contacts do
    // the same.
    EXPECT_EQ(u[0].id, "1");
    EXPECT_EQ(u[1].id, "2");
    EXPECT_EQ(runSync(contactos.obtenerTodos()).size(), 2u);

    // data is an object rather than a list.
    const Json sinLista = {{"status", "ok"}, {"data", {{"id", "1"}}}};
    for (const char* ruta : {"/empresas.php", "/ubicaciones.php", "/contactos.php", "/horarios_empresas.php"}) {
        responder("GET", ruta, sinLista);
    }
    const auto comprobar = [&](auto tarea, const char* mensaje) {
        try {
            runSync(std::move(tarea));
            ADD_FAILURE() << "se esperaba ApiException: " << mensaje;
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), mensaje);
            EXPECT_EQ(e.statusCode(), std::nullopt);
            // The refusal carries no status code, and the whole answer as its body.
            EXPECT_EQ(e.body(), json::texto(sinLista));
        }
    };
    comprobar(empresas.obtenerTodos(), "La API no devolvió una lista de empresas.");
    comprobar(ubicaciones.obtenerTodos(), "La API no devolvió una lista de ubicaciones.");
    comprobar(contactos.obtenerTodos(), "La API no devolvió una lista de contactos.");
    // An empty list for a single schedule read is refused.
    responder("GET", "/horarios_empresas.php", {{"status", "ok"}, {"data", Json::array()}});
    try {
        runSync(horarios.obtenerPorId("h1"));
        ADD_FAILURE();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), "La API no devolvió un horario válido.");
    }

    EXPECT_EQ(errorDe(empresas.eliminar("  ")), "Invalid argument(s): El ID de la empresa es obligatorio.");
    // The blank id is refused before any request is sent. The two requests are the company list
    // reads made above.
    EXPECT_TRUE(api.peticionesA("/empresas.php").size() == 2u);  // the two lists, no deletion
}

TEST_F(ServiciosMaestros, DocumentosCreacionYActualizacionSegunLaRespuesta) {
    struct Caso {
        Json respuesta;
        QString crear;
        QString actualizar;
    };
    // Every "ok" answer succeeds whatever rows_affected holds. The status is case-sensitive: "OK"
    // fails with a generic message, and any other status uses the server's message.
    const std::vector<Caso> casos = {
        {{{"status", "ok"}}, "", ""},
        {{{"status", "ok"}, {"rows_affected", 1}}, "", ""},
        {{{"status", "ok"}, {"rows_affected", "0"}}, "", ""},
        // No row changed: the server lacks the document, which is then created (see below).
        {{{"status", "ok"}, {"rows_affected", 0}}, "", ""},
        {{{"status", "ok"}, {"rows_affected", 0.0}}, "", ""},
        {{{"status", "OK"}}, "ApiException: No fue posible crear el documento",
         "ApiException: No fue posible actualizar el documento"},
        {{{"status", "pendiente"}, {"message", "Sin espacio"}}, "ApiException: Sin espacio", "ApiException: Sin espacio"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta.dump());
        responder("POST", "/usuarios_documentos.php", c.respuesta);
        // Both answers are set each round, so an update that falls back to creation meets the same
        // answer.
        responder("PUT", "/usuarios_documentos.php", c.respuesta);
        EXPECT_EQ(errorDe(documentos.crearDocumento(documento())), c.crear);
        EXPECT_EQ(errorDe(documentos.actualizarDocumento(documento())), c.actualizar);
    }

    api.olvidarPeticiones();
    EXPECT_EQ(errorDe(documentos.crearDocumento(documento(" "))), "Invalid argument(s): El documento debe tener id para sincronizarlo");
    EXPECT_EQ(errorDe(documentos.actualizarDocumento(documento(""))),
              "Invalid argument(s): El documento debe tener id para actualizarlo");
    UsuarioDocumentoModel sinId = documento();
    sinId.id.reset();
    EXPECT_EQ(errorDe(documentos.crearDocumento(sinId)), "Invalid argument(s): El documento debe tener id para sincronizarlo");
    // None of the refused ids above led to a request.
    EXPECT_EQ(api.cuantas(), 0u);
}

TEST_F(ServiciosMaestros, UnaActualizacionQueNoCambiaFilasSeEnviaComoCreacion) {
    for (const char* rows : {"1", "0"}) {
        SCOPED_TRACE(rows);
        api.olvidarPeticiones();
        responder("PUT", "/usuarios_documentos.php", {{"status", "ok"}, {"rows_affected", std::stoi(rows)}});
        responder("POST", "/usuarios_documentos.php", {{"status", "error"}, {"message", "Duplicado"}});
        const QString error = errorDe(documentos.actualizarDocumento(documento()));
        // Holds every request to the route, whichever method it used.
        const auto puts = api.peticionesA("/usuarios_documentos.php");
        // With one changed row, only the update is sent.
        if (std::string(rows) == "1") {
            EXPECT_EQ(error, "");
            ASSERT_EQ(puts.size(), 1u);
            continue;
        }
        // The creation carries the same form, and its failure is what the caller sees.
        EXPECT_EQ(error, "ApiException (200): Duplicado");
        ASSERT_EQ(puts.size(), 2u);
        EXPECT_EQ(puts[0].metodo, "PUT");
        EXPECT_EQ(puts[1].metodo, "POST");
        EXPECT_EQ(camposFormulario(puts[1].cuerpo), camposFormulario(puts[0].cuerpo));
    }
}

TEST_F(ServiciosMaestros, LaListaDeDocumentosSeLeeEnteraONada) {
    const Json bueno = {{"id", "d1"}, {"usuario_id", "u1"}, {"tipo_documento", "FIRMA"}, {"contenido", "YWJj"},
                        {"fecha_actualizacion", "2026-03-07 15:04:09"}};
    // A document with the numeric id 7 and no content.
    Json sinContenido = bueno;
    sinContenido["id"] = 7;
    sinContenido.erase("contenido");
    responder("GET", "/usuarios_documentos.php", {{"status", "ok"}, {"data", {bueno, bueno}}});
    const auto todos = runSync(documentos.obtenerTodosLosDocumentosDesdeApi());
    ASSERT_EQ(todos.size(), 2u);
    EXPECT_EQ(todos[0].contenido, "abc");
    // Reading all documents sends no query parameters.
    EXPECT_TRUE(api.peticionesA("/usuarios_documentos.php").front().consulta.empty());

    // Each bad answer fails the whole read: data that is not a list, an element that is not an
    // object, and a document without content, named by its id 7.
    const std::vector<std::pair<Json, QString>> malas = {
        {{{"status", "ok"}, {"data", bueno}}, "ApiException: Respuesta inválida al obtener todos los documentos de usuarios"},
        {{{"status", "ok"}, {"data", {bueno, "x"}}}, "ApiException: Documento inválido en la respuesta de la API"},
        {{{"status", "ok"}, {"data", {bueno, sinContenido}}}, "ApiException: El documento 7 no contiene contenido"},
    };
    for (const auto& [respuesta, error] : malas) {
        SCOPED_TRACE(respuesta.dump());
        responder("GET", "/usuarios_documentos.php", respuesta);
        EXPECT_EQ(errorDe(documentos.obtenerTodosLosDocumentosDesdeApi()), error);
    }
}
