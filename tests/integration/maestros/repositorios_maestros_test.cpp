// The local stores of companies (with the NIT rule), locations (with their plain-SQL kind),
// contacts, opening hours and personal documents.

#include "../sync/base_cola.h"

#include "database/conexion_sqlite.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/horario_empresa_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "utils/errores.h"

using namespace korvan;
using korvan::pruebas::BaseCola;

namespace {

class RepositoriosMaestros : public BaseCola {
protected:
    // Builds a company whose name is derived from the NIT, so "900-1a" gives "Básculas 900-1a",
    // with the current time as its creation date.
    EmpresaModel empresa(std::optional<QString> id, const QString& nit) {
        return {.id = std::move(id), .nombre = "Básculas " + nit, .nit = nit, .fechaCreacion = FechaHora::ahora()};
    }

    // Runs f and returns the what() text of any std::exception it throws, or an empty string when
    // nothing is thrown. The tests compare whole messages, prefixes such as "Bad state: " and
    // "Invalid argument(s): " included.
    QString error(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // Reads the raw tipo column straight from the table, bypassing the repository, and gives
    // "NULL" when the column is SQL NULL. It expects the row to exist.
    QString tipoGuardado(const QString& id) {
        return db.consultar("SELECT tipo FROM ubicaciones WHERE id = ?", {id}).front().texto(u"tipo").value_or("NULL");
    }

    // All repositories share the fixture's db. The base class is built before these members, so db
    // is ready when they are.
    EmpresaRepository empresas{db};
    UbicacionRepository ubicaciones{db};
    ContactoRepository contactos{db};
    HorarioEmpresaRepository horarios{db};
    UsuarioDocumentoRepository documentos{db};
};

}  // namespace

TEST_F(RepositoriosMaestros, ElNitEsUnicoSinImportarBlancosNiMayusculas) {
    // No id is given, so one is generated. It equals the fixture's clock value, as the next line
    // checks.
    const EmpresaModel guardada = empresas.agregarEmpresa(empresa(std::nullopt, "900-1a"));
    EXPECT_EQ(guardada.id, QString::number(ahora));  // no id: the current microseconds
    EXPECT_EQ(empresas.buscarPorId(*guardada.id), guardada);

    // " 900-1A " collides with the stored "900-1a": the check ignores surrounding blanks and
    // letter case. The message quotes the NIT exactly as it was given.
    EXPECT_EQ(error([&] { empresas.agregarEmpresa(empresa("e2", " 900-1A ")); }),
              "Bad state: El NIT \" 900-1A \" ya está registrado en otra empresa.");
    // A NIT of only blanks counts as missing, not as a duplicate.
    EXPECT_EQ(error([&] { empresas.agregarEmpresa(empresa("e2", "  ")); }),
              "Invalid argument(s): El NIT es obligatorio para registrar una empresa.");
    // "777" is a free NIT, so this failure comes from the database refusing a second row with the
    // same id.
    EXPECT_THROW(empresas.agregarEmpresa(empresa(guardada.id, "777")), ErrorBaseDatos);  // an existing id

    // From the server: a company may keep its own NIT, never take another's.
    EmpresaModel delServidor = empresa(guardada.id, "900-1A");
    delServidor.nombre = "Nombre nuevo";
    delServidor.activa = false;
    // The same id with a NIT that differs only in case from the stored one is accepted as the same
    // company, and every field is rewritten.
    empresas.guardarOActualizarDesdeApi(delServidor);
    EXPECT_EQ(empresas.buscarPorId(*guardada.id), delServidor);
    EXPECT_EQ(error([&] { empresas.guardarOActualizarDesdeApi(empresa("e3", "900-1a")); }),
              "Bad state: El NIT \"900-1a\" ya está registrado en otra empresa.");
    // An empty id is refused before any NIT check.
    EXPECT_EQ(error([&] { empresas.guardarOActualizarDesdeApi(empresa("", "111")); }),
              "Invalid argument(s): La empresa recibida de la API no tiene un ID válido.");
    // After all the refusals, only the first company is stored.
    EXPECT_EQ(empresas.obtenerEmpresas().size(), 1u);
}

TEST_F(RepositoriosMaestros, ElTipoDeUbicacionSeEscribeYLeeAparteDeLaTablaTipada) {
    UbicacionModel sede{.tipo = TipoUbicacion::sede, .empresaId = "e1", .nombre = "Norte", .direccion = "Cra 1",
                        .ciudad = "Cali", .departamento = "Valle"};
    const UbicacionModel guardada = ubicaciones.agregarUbicacion(sede);
    EXPECT_EQ(guardada.id, QString::number(ahora));
    // The kind is stored as upper-case text in its own column.
    EXPECT_EQ(tipoGuardado(*guardada.id), "SEDE");
    EXPECT_EQ(ubicaciones.buscarPorId(*guardada.id), guardada);

    // No kind is given here, so the stored default is "EMPRESA".
    UbicacionModel principal{.id = "u2", .empresaId = "e2", .direccion = "Cl 2", .ciudad = "", .departamento = ""};
    principal.telefono = "555";
    ubicaciones.agregarUbicacion(principal);
    EXPECT_EQ(tipoGuardado("u2"), "EMPRESA");

    // copyWith changes only the kind and the active flag, and keeps the id and every other field.
    const UbicacionModel editada = guardada.copyWith({.tipo = TipoUbicacion::empresa, .activa = false});
    ubicaciones.actualizarUbicacion(editada);
    EXPECT_EQ(ubicaciones.buscarPorId(*guardada.id), editada);
    // Updating an unknown id neither throws nor adds a row.
    ubicaciones.actualizarUbicacion(editada.copyWith({.id = "nadie"}));  // nothing to update

    // The server's lower-case "sede" is read into the enum and written back as "SEDE".
    UbicacionModel delServidor = UbicacionModel::desdeApi({{"id", "u2"}, {"empresaId", "e2"}, {"tipo", "sede"}});
    ubicaciones.guardarOActualizarDesdeApi(delServidor);
    EXPECT_EQ(ubicaciones.buscarPorId("u2"), delServidor);  // every typed column rewritten, the kind too
    // A default model has no id, so it is refused.
    EXPECT_EQ(error([&] { ubicaciones.guardarOActualizarDesdeApi(UbicacionModel{}); }),
              "Invalid argument(s): No se puede guardar una ubicación de API sin ID.");

    QStringList deE2;
    // Only the locations of company "e2" are listed. The first location still belongs to "e1".
    for (const UbicacionModel& u : ubicaciones.obtenerUbicaciones("e2")) deE2 << *u.id;
    EXPECT_EQ(deE2, QStringList{"u2"});
    EXPECT_EQ(ubicaciones.obtenerUbicaciones().size(), 2u);
    EXPECT_EQ(ubicaciones.buscarPorId("nadie"), std::nullopt);
}

TEST_F(RepositoriosMaestros, UnaUbicacionYSuTipoSeEscribenJuntos) {
    // The trigger aborts any UPDATE of tipo. Both calls below throw, which shows that each of them
    // writes the kind by an update after the row itself is written.
    db.ejecutar("CREATE TRIGGER falla BEFORE UPDATE OF tipo ON ubicaciones BEGIN SELECT RAISE(ABORT, 'no'); END");
    UbicacionModel sede{.id = "u1", .tipo = TipoUbicacion::sede, .direccion = "Cra 1", .ciudad = "", .departamento = ""};
    EXPECT_THROW(ubicaciones.agregarUbicacion(sede), ErrorBaseDatos);
    EXPECT_THROW(ubicaciones.guardarOActualizarDesdeApi(sede), ErrorBaseDatos);
    // The list is empty, so the row insert was undone with the failed kind update. Otherwise a row
    // would remain with the default "EMPRESA".
    EXPECT_TRUE(ubicaciones.obtenerUbicaciones().empty());  // never a branch stored as a main location
}

TEST_F(RepositoriosMaestros, ContactosYHorarios) {
    // No id or kind is given. The id comes from the clock, as with companies.
    const ContactoModel c = contactos.agregarContacto({.ubicacionId = "u1", .nombre = "Eva", .telefono = "311"});
    EXPECT_EQ(c.id, QString::number(ahora));
    contactos.agregarContacto({.id = "c2", .ubicacionId = "u2", .tipo = TipoContacto::quienRecibe, .nombre = "Leo", .telefono = "1"});
    // A second contact with id "c2" is refused by the database.
    EXPECT_THROW(contactos.agregarContacto({.id = "c2", .nombre = "Otro", .telefono = "2"}), ErrorBaseDatos);

    ContactoModel delServidor = ContactoModel::desdeApi({{"id", "c2"}, {"ubicacionId", "u1"}, {"nombre", "Leo R"}});
    // The server version moves "c2" from "u2" to "u1" and renames it.
    contactos.guardarOActualizarDesdeApi(delServidor);
    EXPECT_EQ(contactos.buscarPorId("c2"), delServidor);
    EXPECT_EQ(error([&] { contactos.guardarOActualizarDesdeApi(ContactoModel{}); }),
              "Invalid argument(s): No se puede guardar un contacto de API sin ID.");
    QStringList deU1;
    for (const ContactoModel& x : contactos.obtenerPorUbicacion("u1")) deU1 << *x.id;
    // Both contacts now belong to "u1", listed in this order.
    EXPECT_EQ(deU1, (QStringList{*c.id, "c2"}));
    EXPECT_EQ(contactos.obtenerContactos().size(), 2u);

    // The clock has not moved since the contact was made: the next id is one microsecond on.
    const HorarioEmpresaModel h = horarios.agregarHorario({.ubicacionId = "u1", .diaSemana = 3, .horaInicio = "07:00"});
    EXPECT_EQ(h.id, QString::number(ahora + 1));
    horarios.agregarHorario({.id = "h2", .ubicacionId = "u2", .diaSemana = 1});
    // Only the schedule of "u1" comes back. "h2" belongs to "u2".
    const auto deU1Horarios = horarios.obtenerPorUbicacion("u1");
    ASSERT_EQ(deU1Horarios.size(), 1u);
    EXPECT_EQ(deU1Horarios.front(), h);
}

TEST_F(RepositoriosMaestros, UnDocumentoPorUsuarioYTipo) {
    UsuarioDocumentoModel firma{.usuarioId = "t-1", .tipoDocumento = "FIRMA", .contenido = "v1",
                                .fechaActualizacion = FechaHora::ahora()};
    const UsuarioDocumentoModel primera = documentos.guardarDocumento(firma);
    EXPECT_EQ(primera.id, QString::number(ahora));  // a new user and type: the current microseconds

    // The clock moves one second, so a freshly generated id would differ from the first one.
    ahora += 1'000'000;
    firma.contenido = "v2";
    // An id of only blanks is treated as no id.
    firma.id = "  ";
    const UsuarioDocumentoModel segunda = documentos.guardarDocumento(firma);
    EXPECT_EQ(segunda.id, primera.id);  // reuses the id of the user's document of that type
    // A user keeps one document per type, so the second save replaced the first row.
    EXPECT_EQ(documentos.obtenerPorUsuario("t-1").size(), 1u);
    EXPECT_EQ(documentos.obtenerPorTipo("t-1", "FIRMA")->contenido, "v2");
    EXPECT_EQ(documentos.obtenerPorTipo("t-1", "FOTO"), std::nullopt);

    // Builds a server photo for a user with a fixed local update time.
    const auto desdeApi = [&](const char* id, const char* usuario) {
        return UsuarioDocumentoModel{.id = id, .usuarioId = usuario, .tipoDocumento = "FOTO", .contenido = "x",
                                     .fechaActualizacion = FechaHora::local(2026, 3, 7, 15, 4, 9)};
    };
    // The server id " 15 " is stored trimmed as "15".
    EXPECT_EQ(documentos.guardarDocumentoDesdeApi(desdeApi(" 15 ", "t-1"))->id, "15");
    // The update time is kept exactly as the server sent it.
    EXPECT_EQ(documentos.obtenerPorTipo("t-1", "FOTO")->fechaActualizacion, FechaHora::local(2026, 3, 7, 15, 4, 9));
    EXPECT_EQ(error([&] { documentos.guardarDocumentoDesdeApi(desdeApi(" ", "t-1")); }),
              "Invalid argument(s): El documento recibido desde la API debe tener un ID.");
    // A user id of only blanks is refused just like a missing id.
    EXPECT_EQ(error([&] { documentos.guardarDocumentoDesdeApi(desdeApi("16", " ")); }),
              "Invalid argument(s): El documento recibido desde la API debe tener usuarioId.");

    // A server photo of the same user under another id replaces the local one: still one row.
    UsuarioDocumentoModel otra = desdeApi("17", "t-1");
    otra.fechaActualizacion = FechaHora::local(2026, 3, 8);
    // Replaces the photo stored as "15", since it has the same user and type.
    documentos.guardarDocumentoDesdeApi(otra);
    EXPECT_EQ(documentos.obtenerPorTipo("t-1", "FOTO")->id, "17");
    QStringList ids;
    for (const auto& d : documentos.obtenerPorUsuario("t-1")) ids << *d.id;
    // The signature keeps its local id. The photo now carries the server's "17".
    EXPECT_EQ(ids, (QStringList{*primera.id, "17"}));
}
