// The handlers of the master data and of personal documents against the API stand-in: which
// requests each queued operation makes, and the failure it raises when the server's state or
// the row itself does not allow the send.

#include "base_envio.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Runs single queued rows through despacho::procesar against scripted HTTP answers, and checks two
// things for each row: the failure text and the ordered list of requests it made. The fixture
// builds one ServiciosEnvio from the base's database and document store. enviar reduces each
// outcome to an error string that is empty on success. The table test covers dependency checks,
// deletes sent as deactivations, duplicate creates verified by re-reading the server, and rows
// refused before any request. The other two tests look inside the deactivation requests and at
// unreadable payloads.
class Despacho : public BaseEnvio {
protected:
    // errorDe turns procesar's result into the text form of its failure, so a completed send
    // compares equal to an empty string.
    QString enviar(const SyncPendiente& p) { return errorDe(despacho::procesar(servicios, p)); }

    // Member initialisers run after the base class is built, so db and documentos already exist
    // here; every call to enviar reuses this one instance.
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

// The company the server lists in the cases below; a 409 on a create passes only when the listed
// copy matches the sent fields, so several rows reuse exactly these values.
const Json kEmpresaE1 = {{"id", "e1"}, {"nombre", "Básculas Andinas"}, {"nit", "900"}, {"codigoCliente", "C-1"},
                         {"nombreComercial", nullptr}, {"activa", true}};

}  // namespace

// Each case registers its answers, sends one row, then compares the failure text and the requests.
// A parent check reads the parent list first, so a parent absent from the server raises
// DEPENDENCIA_PENDIENTE after one GET, while a missing or blank parent id raises
// CONFLICTO_PERMANENTE (for a location, before any request). For a 409 on a company create the
// handler lists companies again: the row passes when the stored copy matches once spaces are
// trimmed, with "1" equal to true and a blank nombreComercial equal to null. It fails when activa
// differs or the id is not listed.
TEST_F(Despacho, CadaOperacionHaceSusPeticionesOFallaConSuMensaje) {
    // Listed by the server whenever a location or contact looks up locations; listing it twice
    // makes the delete of u1 ambiguous.
    const Json sedeActiva = {{"id", "u1"}, {"empresaId", "e1"}, {"tipo", "SEDE"}, {"activa", true}};
    struct Caso {
        const char* nombre;
        SyncPendiente pendiente;
        std::vector<std::tuple<const char*, const char*, Json, int>> guion;  // method, path, answer, status
        // Each entry is "METHOD /path", in the order the requests reached the server; it is empty
        // when the row fails before any request.
        std::vector<std::string> peticiones;
        QString error;  // text form of the failure; empty when the send completes
    };
    // Cases with an empty script fail locally: a blank empresaId, a horario delete, a profile
    // document delete, an unknown operation and an unknown endpoint. Field names are read in
    // either form (empresa_id or empresaId, ubicacion_id or ubicacionId). Hours such as 8:00 and
    // 17:5 match 08:00:00 and 17:05:00. Messages that name r1 or q-r1 take the row's own ids, not
    // the payload's u1. A 503 is not reinterpreted: its ApiException text passes through as it
    // came.
    const std::vector<Caso> casos = {
        {"ubicación con empresa_id en snake_case",
         fila("ubicaciones.php", "CREAR", {{"id", "u1"}, {"empresa_id", "e1"}}),
         {{"GET", "/empresas.php", lista({kEmpresaE1}), 200}},
         {"GET /empresas.php", "POST /ubicaciones.php"},
         ""},
        {"ubicación cuya empresa no está en el servidor",
         fila("ubicaciones.php", "ACTUALIZAR", {{"id", "u1"}, {"empresaId", "e9"}}),
         {{"GET", "/empresas.php", lista({kEmpresaE1}), 200}},
         {"GET /empresas.php"},
         "Exception: DEPENDENCIA_PENDIENTE: Empresa e9 todavía no está disponible en el servidor."},
        {"ubicación sin empresa",
         fila("ubicaciones.php", "CREAR", {{"id", "u1"}, {"empresaId", " "}}),
         {},
         {},
         "Unsupported operation: CONFLICTO_PERMANENTE: la ubicación r1 no contiene un ID válido de empresa."},
        {"baja de ubicación que aparece dos veces",
         fila("ubicaciones.php", "ELIMINAR", {{"id", "u1"}}),
         {{"GET", "/ubicaciones.php", lista({sedeActiva, sedeActiva}), 200}},
         {"GET /ubicaciones.php"},
         "Unsupported operation: CONFLICTO_PERMANENTE: no se pudo identificar de forma única la ubicación remota u1. Se "
         "conserva el pendiente para revisión manual."},
        {"baja de ubicación que no está",
         fila("ubicaciones.php", "ELIMINAR", {{"id", "u1"}}),
         {{"GET", "/ubicaciones.php", lista({}), 200}},
         {"GET /ubicaciones.php"},
         "Unsupported operation: CONFLICTO_PERMANENTE: no se pudo identificar de forma única la ubicación remota u1. Se "
         "conserva el pendiente para revisión manual."},
        {"baja de ubicación ya inactiva",
         fila("ubicaciones.php", "ELIMINAR", {{"nombre", "x"}}, "u1"),
         {{"GET", "/ubicaciones.php", lista({{{"id", "u1"}, {"activa", 0}}}), 200}},
         {"GET /ubicaciones.php"},
         ""},
        {"baja de ubicación activa",
         fila("ubicaciones.php", "ELIMINAR", {{"id", "u1"}}),
         {{"GET", "/ubicaciones.php", lista({sedeActiva}), 200}},
         {"GET /ubicaciones.php", "PUT /ubicaciones.php"},
         ""},
        {"contacto sin ubicación",
         fila("contactos.php", "CREAR", {{"id", "c1"}}),
         {{"GET", "/ubicaciones.php", lista({sedeActiva}), 200}},
         {"GET /ubicaciones.php"},
         "Exception: CONFLICTO_PERMANENTE: el registro no contiene un ID válido para su dependencia Ubicación."},
        {"contacto cuya ubicación no está",
         fila("contactos.php", "CREAR", {{"id", "c1"}, {"ubicacion_id", "u7"}}),
         {{"GET", "/ubicaciones.php", lista({sedeActiva}), 200}},
         {"GET /ubicaciones.php"},
         "Exception: DEPENDENCIA_PENDIENTE: Ubicación u7 todavía no está disponible en el servidor."},
        {"contacto con su ubicación",
         fila("contactos.php", "ACTUALIZAR", {{"id", "c1"}, {"ubicacionId", "u1"}}),
         {{"GET", "/ubicaciones.php", lista({sedeActiva}), 200}},
         {"GET /ubicaciones.php", "PUT /contactos.php"},
         ""},
        {"creación de empresa repetida con los mismos datos salvo espacios",
         fila("empresas.php", "CREAR",
              {{"id", "e1"}, {"nombre", "  Básculas Andinas "}, {"nit", "900"}, {"codigoCliente", "C-1"}, {"activa", "1"}}, "e1"),
         {{"POST", "/empresas.php", {{"status", "error"}, {"message", "Ya existe"}}, 409},
          {"GET", "/empresas.php", lista({kEmpresaE1}), 200}},
         {"POST /empresas.php", "GET /empresas.php"},
         ""},
        {"creación de empresa repetida que el servidor guarda con espacios",
         fila("empresas.php", "CREAR", kEmpresaE1, "e1"),
         {{"POST", "/empresas.php", {{"status", "error"}, {"message", "Ya existe"}}, 409},
          {"GET", "/empresas.php", lista({{{"id", "e1"}, {"nombre", " Básculas Andinas  "}, {"nit", " 900 "},
                                           {"codigoCliente", "C-1 "}, {"nombreComercial", "  "}, {"activa", true}}}), 200}},
         {"POST /empresas.php", "GET /empresas.php"},
         ""},
        {"creación de empresa repetida con otro estado",
         fila("empresas.php", "CREAR", {{"id", "e1"}, {"nombre", "Básculas Andinas"}, {"nit", "900"}, {"codigoCliente", "C-1"},
                                        {"activa", "1"}}, "e1"),
         {{"POST", "/empresas.php", {{"status", "error"}, {"message", "Ya existe"}}, 409},
          {"GET", "/empresas.php", lista({{{"id", "e1"}, {"nombre", "Básculas Andinas"}, {"nit", "900"},
                                           {"codigoCliente", "C-1"}, {"activa", false}}}), 200}},
         {"POST /empresas.php", "GET /empresas.php"},
         "Exception: CONFLICTO_PERMANENTE: La Empresa e1 existe en el servidor con datos diferentes."},
        {"creación de empresa repetida que el servidor no lista",
         fila("empresas.php", "CREAR", kEmpresaE1, "e2"),
         {{"POST", "/empresas.php", {{"status", "error"}}, 409}, {"GET", "/empresas.php", lista({kEmpresaE1}), 200}},
         {"POST /empresas.php", "GET /empresas.php"},
         "Exception: CONFLICTO_PERMANENTE: Empresa e2 ya existe en el servidor, pero no se pudo verificar."},
        {"NIT duplicado al actualizar",
         fila("empresas.php", "ACTUALIZAR", kEmpresaE1, "e1"),
         {{"PUT", "/empresas.php", {{"status", "error"}, {"code", "EMPRESA_NIT_DUPLICADO"}, {"message", "NIT"}}, 409}},
         {"PUT /empresas.php"},
         "Exception: CONFLICTO_PERMANENTE: EMPRESA_NIT_DUPLICADO: El NIT de la empresa e1 ya está registrado en otra empresa."},
        {"otro error de la creación de empresa pasa tal cual",
         fila("empresas.php", "CREAR", kEmpresaE1, "e1"),
         {{"POST", "/empresas.php", {{"status", "error"}, {"message", "Caído"}}, 503}},
         {"POST /empresas.php"},
         "ApiException (503): Caído"},
        {"baja de empresa",
         fila("empresas.php", "ELIMINAR", {{"id", " e1 "}}),
         {},
         {"DELETE /empresas.php"},
         ""},
        {"horario repetido con la hora en otra forma",
         fila("horarios_empresas.php", "CREAR",
              {{"id", "h1"}, {"ubicacionId", "u1"}, {"diaSemana", "2"}, {"horaInicio", "8:00"}, {"horaFin", "17:5"}}),
         {{"POST", "/horarios_empresas.php", {{"status", "error"}}, 409},
          {"GET", "/horarios_empresas.php",
           {{"status", "ok"}, {"data", {{"id", "h1"}, {"ubicacionId", "u1"}, {"diaSemana", 2}, {"horaInicio", "08:00:00"},
                                        {"horaFin", "17:05:00"}, {"activo", 1}}}}, 200}},
         {"POST /horarios_empresas.php", "GET /horarios_empresas.php"},
         ""},
        {"horario repetido en otro día",
         fila("horarios_empresas.php", "CREAR", {{"id", "h1"}, {"ubicacionId", "u1"}, {"diaSemana", "x"}}),
         {{"POST", "/horarios_empresas.php", {{"status", "error"}}, 409},
          {"GET", "/horarios_empresas.php", {{"status", "ok"}, {"data", {{"id", "h1"}, {"ubicacionId", "u1"}}}}, 200}},
         {"POST /horarios_empresas.php", "GET /horarios_empresas.php"},
         "Exception: CONFLICTO_PERMANENTE: el horario h1 ya existe en el servidor con datos diferentes. Se conserva el "
         "pendiente para revisión."},
        {"baja de horario",
         fila("horarios_empresas.php", "ELIMINAR", {{"id", "h1"}}),
         {},
         {},
         "Unsupported operation: CONFLICTO_PERMANENTE: existe un pendiente antiguo ELIMINAR para HorarioEmpresa r1. No se "
         "eliminará ni desactivará el registro. Se conserva el pendiente para revisión manual."},
        {"baja de documento de perfil",
         fila("usuarios_documentos.php", "ELIMINAR", {{"id", "d1"}}),
         {},
         {},
         "Unsupported operation: CONFLICTO_PERMANENTE: los documentos de perfil solo se pueden reemplazar. No se ejecutará "
         "DELETE. Pendiente conservado para revisión manual."},
        {"documento de perfil",
         fila("usuarios_documentos.php", "CREAR",
              {{"id", "d1"}, {"usuarioId", "u"}, {"tipoDocumento", "FOTO"}, {"contenido", {97}},
               {"fechaActualizacion", "2026-03-07T10:00:00.000"}}),
         {},
         {"POST /usuarios_documentos.php"},
         ""},
        {"operación desconocida",
         fila("contactos.php", "FUSIONAR", {{"id", "c1"}}),
         {},
         {},
         "Exception: Operación no soportada para contactos.php: FUSIONAR"},
        {"endpoint desconocido", fila("otra_cosa.php", "CREAR", {{"id", "x"}}), {}, {},
         "Exception: SYNC MANAGER: endpoint no soportado: otra_cosa.php"},
    };
    for (const Caso& c : casos) {
        // Labels any failed expectation with the case name, since all cases share one test.
        SCOPED_TRACE(c.nombre);
        // Answers are registered before the send; each script names only the requests its case
        // reaches.
        for (const auto& [metodo, ruta, respuesta, estado] : c.guion) responder(metodo, ruta, respuesta, estado);
        // Clears requests recorded by earlier cases, so the comparison on peticiones() sees only
        // this row's.
        api.olvidarPeticiones();
        EXPECT_EQ(enviar(c.pendiente), c.error);
        EXPECT_EQ(peticiones(), c.peticiones);
    }
}

// A delete of a location or contact goes out as a PUT carrying the record with its active flag
// off; a company delete goes out as a DELETE with the trimmed id.
TEST_F(Despacho, LasBajasSeEnvianComoDesactivacion) {
    // The listed copy supplies the fields of the PUT: nombre "Sede" comes from the server, because
    // the row's payload holds only the id.
    responder("GET", "/ubicaciones.php", lista({{{"id", "u1"}, {"empresaId", "e1"}, {"nombre", "Sede"}, {"activa", "1"}}}));
    EXPECT_EQ(enviar(fila("ubicaciones.php", "ELIMINAR", {{"id", "u1"}})), "");
    const auto ubicacion = api.peticionesA("/ubicaciones.php").back();
    EXPECT_EQ(ubicacion.metodo, "PUT");
    EXPECT_EQ(ubicacion.parametro("id"), "u1");
    EXPECT_EQ(ubicacion.parametro("nombre"), "Sede");
    // The flag goes out as the text false, whereas the contact's flag goes out as 0.
    EXPECT_EQ(ubicacion.parametro("activa"), "false");

    // The payload has no id, so the row's record id c1 is added to the form, and activo true
    // becomes 0.
    EXPECT_EQ(enviar(fila("contactos.php", "ELIMINAR", {{"nombre", "Ana"}, {"activo", true}}, "c1")), "");
    const auto contacto = api.peticionesA("/contactos.php").back();
    EXPECT_EQ(contacto.metodo, "PUT");
    EXPECT_EQ(camposFormulario(contacto.cuerpo), (CamposFormulario{{"nombre", "Ana"}, {"activo", "0"}, {"id", "c1"}}));

    // The payload id " e1 " reaches the server trimmed, as the query parameter e1.
    EXPECT_EQ(enviar(fila("empresas.php", "ELIMINAR", {{"id", " e1 "}})), "");
    EXPECT_EQ(api.peticionesA("/empresas.php").back().parametro("id"), "e1");
}

TEST_F(Despacho, UnPayloadIlegibleEsUnFalloDeFormato) {
    // The row starts valid; each pass of the loop overwrites only its payload text.
    SyncPendiente p = fila("empresas.php", "CREAR", Json::object());
    // Broken JSON, an array and a bare string: only a JSON object is accepted.
    for (const char* payload : {"{roto", "[1,2]", "\"texto\""}) {
        p.payload = QString::fromUtf8(payload);
        // The message names q-r1, the queued row's id; the streamed payload shows which input
        // failed.
        EXPECT_EQ(enviar(p), "FormatException: El pendiente q-r1 no contiene un objeto JSON válido.") << payload;
    }
    // All three fail before any request is made.
    EXPECT_TRUE(api.peticiones().empty());
}
