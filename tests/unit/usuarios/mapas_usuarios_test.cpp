// Reading and writing users and personal documents: the API maps, the queued payload of a
// document and the display rules.

#include "models/usuario_documento_model.h"
#include "services/api/api_exception.h"
#include "services/usuario_documento_service.h"
#include "services/usuario_service.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace korvan;

namespace {

// The fixture pins the clock to a local time, so a map that falls back to "now" has a fixed
// result.
class MapasUsuarios : public ::testing::Test {
protected:
    // The lambda reads the member ahora on each call, so a test that changed ahora would move the
    // clock.
    void SetUp() override { reloj::fijar([this] { return ahora.microsegundosDesdeEpoca(); }); }
    // Restores the real clock for tests outside this fixture.
    void TearDown() override { reloj::restablecer(); }

    FechaHora ahora = FechaHora::local(2025, 3, 1, 8, 0, 0);
};

// The text form of what `f` raises; "" when it raises nothing.
QString errorDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A base API user map; each pair in cambios replaces or adds one key, and nullptr is stored as
// JSON null. Each case therefore differs from the base only in the keys it names.
Json usuarioApi(std::initializer_list<std::pair<const std::string, Json>> cambios = {}) {
    Json mapa = {{"id", "tecnico-009"}, {"nombre", "Ana"},  {"usuario", "ana"},    {"correo", "ana@x.co"},
                 {"telefono", "300"},   {"rol", "tecnico"}, {"empresa", "KORVAN"}, {"cargo", "Técnico"},
                 {"activo", 1},         {"pila_vigente", "2025-02"}};
    for (const auto& [clave, valor] : cambios) mapa[clave] = valor;
    return mapa;
}

UsuarioDocumentoModel documento() {
    return {.id = "d1",
            .usuarioId = "tecnico-001",
            .tipoDocumento = TipoDocumentoUsuario::firma,
            .nombreArchivo = "firma_tecnico-001.png",
            .mimeType = "image/png",
            .contenido = QByteArray("\x00\x7f\x80\xff", 4),
            .fechaActualizacion = FechaHora::local(2026, 3, 7, 10, 4, 9, 5)};
}

}  // namespace

TEST_F(MapasUsuarios, UsuarioDesdeLaApi) {
    const UserModel u = UsuarioService::usuarioDesdeApi(usuarioApi({{"fecha_actualizacion", "2025-02-01 10:00:00"}}));
    EXPECT_EQ(u.id, "tecnico-009");
    EXPECT_EQ(u.rol, UserRole::tecnico);
    EXPECT_TRUE(u.activo);
    EXPECT_EQ(u.pilaVigente, "2025-02");
    EXPECT_EQ(u.fechaActualizacion, FechaHora::local(2025, 2, 1, 10));

    struct Caso {
        Json mapa;
        std::function<void(const UserModel&)> comprobar;
    };
    // The role is trimmed but stays case-sensitive, since "Gerencia" is rejected below. activo
    // accepts 1, "1" and true, or 0, "0" and false. A null correo becomes nullopt, while an empty
    // telefono is kept as "". An empty or unreadable fecha_actualizacion becomes nullopt, and a
    // trailing Z gives UTC.
    const std::vector<Caso> buenos = {
        {usuarioApi({{"rol", " gerencia "}}), [](const UserModel& v) { EXPECT_EQ(v.rol, UserRole::gerencia); }},
        {usuarioApi({{"activo", "1"}}), [](const UserModel& v) { EXPECT_TRUE(v.activo); }},
        {usuarioApi({{"activo", true}}), [](const UserModel& v) { EXPECT_TRUE(v.activo); }},
        {usuarioApi({{"activo", "0"}}), [](const UserModel& v) { EXPECT_FALSE(v.activo); }},
        {usuarioApi({{"activo", 0}}), [](const UserModel& v) { EXPECT_FALSE(v.activo); }},
        {usuarioApi({{"activo", false}}), [](const UserModel& v) { EXPECT_FALSE(v.activo); }},
        {usuarioApi({{"correo", nullptr}, {"telefono", ""}}),
         [](const UserModel& v) {
             EXPECT_EQ(v.correo, std::nullopt);
             EXPECT_EQ(v.telefono, "");
         }},
        {usuarioApi({{"fecha_actualizacion", ""}}), [](const UserModel& v) { EXPECT_EQ(v.fechaActualizacion, std::nullopt); }},
        {usuarioApi({{"fecha_actualizacion", "pronto"}}),
         [](const UserModel& v) { EXPECT_EQ(v.fechaActualizacion, std::nullopt); }},
        {usuarioApi({{"fecha_actualizacion", "2025-02-01T15:00:00Z"}}),
         [](const UserModel& v) { EXPECT_EQ(v.fechaActualizacion, FechaHora::utc(2025, 2, 1, 15)); }},
    };
    for (const Caso& c : buenos) {
        SCOPED_TRACE(c.mapa.dump());
        c.comprobar(UsuarioService::usuarioDesdeApi(c.mapa));
    }

    // Each message ends with the offending value in its JSON text, such as null or 3. A null cargo
    // is reported as missing rather than as a value that is not text.
    const std::vector<std::pair<Json, QString>> malos = {
        {usuarioApi({{"rol", "Gerencia"}}), "FormatException: Rol no reconocido por la aplicación: Gerencia"},
        {usuarioApi({{"rol", "  "}}), "FormatException: La API devolvió un rol vacío o inválido:   "},
        {usuarioApi({{"rol", 3}}), "FormatException: La API devolvió un rol vacío o inválido: 3"},
        {usuarioApi({{"activo", "true"}}), "FormatException: Valor de activo no válido recibido de la API: true"},
        {usuarioApi({{"activo", 2}}), "FormatException: Valor de activo no válido recibido de la API: 2"},
        {usuarioApi({{"activo", nullptr}}), "FormatException: Valor de activo no válido recibido de la API: null"},
        {usuarioApi({{"id", 9}}), "FormatException: El valor de \"id\" no es un texto: 9"},
        {usuarioApi({{"telefono", 300}}), "FormatException: El valor de \"telefono\" no es un texto: 300"},
        {usuarioApi({{"cargo", nullptr}}), "FormatException: El usuario recibido no tiene \"cargo\"."},
        {usuarioApi({{"fecha_actualizacion", 5}}), "FormatException: El valor de \"fecha_actualizacion\" no es un texto: 5"},
    };
    for (const auto& [mapa, error] : malos) {
        SCOPED_TRACE(mapa.dump());
        EXPECT_EQ(errorDe([&] { UsuarioService::usuarioDesdeApi(mapa); }), error);
    }
}

TEST_F(MapasUsuarios, MapaApiDelUsuarioYCopias) {
    UserModel u = UsuarioService::usuarioDesdeApi(usuarioApi({{"correo", nullptr}}));
    const Json mapa = u.aMapaApi();
    std::vector<std::string> claves;
    // The expected key order is not alphabetical, so this checks the exact order in which the map
    // emits its fields.
    for (const auto& [clave, valor] : mapa.items()) claves.push_back(clave);
    EXPECT_EQ(claves, (std::vector<std::string>{"id", "nombre", "usuario", "correo", "telefono", "rol", "empresa", "cargo",
                                                "activo", "pila_vigente", "fecha_actualizacion"}));
    EXPECT_EQ(mapa["correo"], nullptr);
    EXPECT_EQ(mapa["activo"], true);
    // With no update time, the map uses the pinned clock's "now", written as local time with three
    // fractional digits and no zone.
    EXPECT_EQ(mapa["fecha_actualizacion"], "2025-03-01T08:00:00.000");  // none: now, local without zone
    u.fechaActualizacion = FechaHora::utc(2025, 2, 1, 15, 0, 0, 0, 250);
    // A UTC time with 250 microseconds is written with six fractional digits and a trailing Z.
    EXPECT_EQ(u.aMapaApi()["fecha_actualizacion"], "2025-02-01T15:00:00.000250Z");

    // In copyWith, a field left as nullopt keeps the old value, so telefono stays "300".
    const UserModel copia = u.copyWith({.telefono = std::nullopt, .rol = UserRole::logistica, .activo = false});
    EXPECT_EQ(copia.telefono, "300");  // none keeps the old value
    EXPECT_EQ(copia.rol, UserRole::logistica);
    EXPECT_FALSE(copia.activo);
    EXPECT_EQ(copia.id, u.id);
}

TEST(ReglasDeVisualizacion, NombreYCargoVisibles) {
    struct Caso {
        const char* id;
        const char* usuario;
        const char* nombre;
        const char* cargo;
    };
    // A fixed display name and the cargo "Técnico" apply when the id matches, or when usuario
    // matches after trimming and without regard to case. "ingeniera.junior2" matches neither, so
    // the user's own name and cargo show.
    const std::vector<Caso> casos = {
        {"ingeniera-001", "otra", "Nilo Baraza", "Técnico"},
        {"x-1", " Ingeniera.JUNIOR ", "Nilo Baraza", "Técnico"},
        {"x-2", "ingeniera.junior2", "Ana", "Jefa"},
    };
    for (const Caso& c : casos) {
        UserModel u;
        u.id = c.id;
        u.usuario = c.usuario;
        u.nombre = "Ana";
        u.cargo = "Jefa";
        EXPECT_EQ(nombreVisible(u), c.nombre) << c.id;
        EXPECT_EQ(cargoVisible(u), c.cargo) << c.id;
    }
}

TEST_F(MapasUsuarios, PayloadEnColaDeUnDocumento) {
    const UsuarioDocumentoModel d = documento();
    const Json mapa = d.toMap();
    // The queued payload uses camelCase keys and an upper-case document type. The content is an
    // array of byte values from 0 to 255, so 0x80 becomes 128. The time is local with milliseconds
    // and no zone.
    EXPECT_EQ(mapa, (Json{{"id", "d1"},
                          {"usuarioId", "tecnico-001"},
                          {"tipoDocumento", "FIRMA"},
                          {"nombreArchivo", "firma_tecnico-001.png"},
                          {"mimeType", "image/png"},
                          {"contenido", {0, 127, 128, 255}},
                          {"fechaActualizacion", "2026-03-07T10:04:09.005"}}));
    // Reading the payload back and writing it again gives the same map and the same instant.
    const UsuarioDocumentoModel leido = UsuarioDocumentoModel::fromMap(mapa);
    EXPECT_EQ(leido.toMap(), mapa);
    EXPECT_EQ(leido.fechaActualizacion, d.fechaActualizacion);

    // Only the date is required. A missing id becomes nullopt, a missing usuarioId becomes "", and
    // missing content is empty. A trailing Z is read as UTC.
    const UsuarioDocumentoModel minimo = UsuarioDocumentoModel::fromMap({{"fechaActualizacion", "2026-03-07T15:04:09Z"}});
    EXPECT_EQ(minimo.id, std::nullopt);
    EXPECT_EQ(minimo.usuarioId, "");
    EXPECT_TRUE(minimo.contenido.isEmpty());
    EXPECT_EQ(minimo.fechaActualizacion, FechaHora::utc(2026, 3, 7, 15, 4, 9));

    // A missing date is reported as null. A byte above 255, or a byte that is not a number, is
    // rejected and its value is shown.
    const std::vector<std::pair<Json, QString>> malos = {
        {{{"contenido", Json::array()}}, "FormatException: Fecha de actualización no válida en el documento: null"},
        {{{"fechaActualizacion", "ayer"}}, "FormatException: Fecha de actualización no válida en el documento: ayer"},
        {{{"contenido", {1, 256}}, {"fechaActualizacion", "2026-03-07"}},
         "FormatException: El contenido del documento tiene un byte no válido: 256"},
        {{{"contenido", {"a"}}, {"fechaActualizacion", "2026-03-07"}},
         "FormatException: El contenido del documento tiene un byte no válido: a"},
    };
    for (const auto& [m, error] : malos) {
        SCOPED_TRACE(m.dump());
        EXPECT_EQ(errorDe([&] { UsuarioDocumentoModel::fromMap(m); }), error);
    }
}

TEST_F(MapasUsuarios, FormularioYLecturaDeUnDocumentoDelServidor) {
    const Json formulario = UsuarioDocumentoService::mapaApi(documento());
    // The API form uses snake_case keys and carries the bytes as Base64 text. The date is
    // converted to UTC without milliseconds, so 10:04:09.005 local becomes 15:04:09.
    EXPECT_EQ(formulario, (Json{{"id", "d1"},
                                {"usuario_id", "tecnico-001"},
                                {"tipo_documento", "FIRMA"},
                                {"nombre_archivo", "firma_tecnico-001.png"},
                                {"mime_type", "image/png"},
                                {"contenido", "AH+A/w=="},
                                {"fecha_actualizacion", "2026-03-07 15:04:09"}}));  // Bogotá is UTC-5
    // An id made only of spaces is rejected before any map is built.
    EXPECT_EQ(errorDe([] { UsuarioDocumentoService::mapaApi(documento().copyWith(QStringLiteral("  "))); }),
              "Invalid argument(s): El documento debe tener id");

    // The server sends a numeric id and neither nombre_archivo nor mime_type.
    const Json servidor = {{"id", 15},
                           {"usuario_id", "tecnico-001"},
                           {"tipo_documento", "FOTO"},
                           {"contenido", "AH+A/w=="},
                           {"fecha_actualizacion", "2026-03-07 15:04:09"}};
    const UsuarioDocumentoModel d = UsuarioDocumentoService::documentoDesdeApi(servidor);
    // A numeric id is accepted and stored as the text "15".
    EXPECT_EQ(d.id, "15");
    EXPECT_EQ(d.contenido, QByteArray("\x00\x7f\x80\xff", 4));
    // A time without zone is UTC, the way it was sent: the round trip keeps the instant.
    EXPECT_EQ(d.fechaActualizacion, FechaHora::utc(2026, 3, 7, 15, 4, 9));
    // The form's zoneless 15:04:09 is read back as UTC, which is the local 10:04:09. The
    // milliseconds were dropped when the form was written, so the comparison uses a whole second.
    const FechaHora idaYVuelta = UsuarioDocumentoService::documentoDesdeApi(formulario).fechaActualizacion;
    EXPECT_TRUE(idaYVuelta.mismoInstante(FechaHora::local(2026, 3, 7, 10, 4, 9)));
    EXPECT_EQ(d.nombreArchivo, std::nullopt);

    // Copies the server map and replaces one key, or removes the key when given the discarded
    // value quitar.
    const auto con = [&](const char* clave, Json valor) {
        Json m = servidor;
        if (valor.is_discarded()) {
            m.erase(clave);
        } else {
            m[clave] = std::move(valor);
        }
        return m;
    };
    const Json quitar = Json(Json::value_t::discarded);
    // Only an empty id gives a message without the document number. A missing date and an
    // unreadable date share one message, and content that is not valid Base64 is rejected.
    const std::vector<std::pair<Json, QString>> malos = {
        {con("id", ""), "ApiException: El documento recibido no tiene id"},
        {con("usuario_id", quitar), "ApiException: El documento 15 no tiene usuario_id"},
        {con("tipo_documento", ""), "ApiException: El documento 15 no tiene tipo_documento"},
        {con("contenido", quitar), "ApiException: El documento 15 no contiene contenido"},
        {con("contenido", "no es base64!"), "ApiException: El contenido del documento 15 no contiene un Base64 válido"},
        {con("fecha_actualizacion", "ayer"), "ApiException: Fecha de actualización inválida en documento 15"},
        {con("fecha_actualizacion", quitar), "ApiException: Fecha de actualización inválida en documento 15"},
    };
    for (const auto& [m, error] : malos) {
        SCOPED_TRACE(m.dump());
        EXPECT_EQ(errorDe([&] { UsuarioDocumentoService::documentoDesdeApi(m); }), error);
    }
}
