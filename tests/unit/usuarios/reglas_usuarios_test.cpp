// The plain rules behind the user screens: list filter, form checks, MIME types, the pending
// changes of the permission editor and the grouping of authorised devices.

#include "models/dispositivo_autorizado.h"
#include "models/usuario_documento_model.h"
#include "screens/usuarios/permisos_edicion.h"
#include "screens/usuarios/reglas_usuarios.h"
#include "utils/archivo_elegido.h"
#include "utils/errores.h"

#include "carpeta_temporal.h"

#include <QFile>
#include <QFileInfo>

#include <QStringList>

#include <gtest/gtest.h>

using namespace korvan;
namespace ru = korvan::reglas_usuarios;
namespace pe = korvan::permisos_edicion;

namespace {

// Builds a user with a fixed job title shared by all, so lineaRol tests can tell the title apart
// from the role label.
UserModel usuario(const char* id, const char* nombre, const char* nombreUsuario, std::optional<QString> correo,
                  UserRole rol, bool activo) {
    UserModel u;
    u.id = id;
    u.nombre = nombre;
    u.usuario = nombreUsuario;
    u.correo = std::move(correo);
    u.rol = rol;
    u.activo = activo;
    u.cargo = "Técnico de campo";
    return u;
}

// Built once on first call and returned by reference. The four users cover tecnico and gerencia,
// active and inactive, and an e-mail that is present, absent (nullopt) or empty.
const std::vector<UserModel>& directorio() {
    static const std::vector<UserModel> usuarios{
        usuario("u1", "Ana Pérez", "ana.perez", "ana@korvan.co", UserRole::tecnico, true),
        usuario("u2", "Luis Gómez", "lgomez", std::nullopt, UserRole::tecnico, false),
        usuario("u3", "Marta Ruiz", "mruiz", "COMPRAS@cliente.co", UserRole::gerencia, true),
        usuario("u4", "Pedro Soto", "psoto", "", UserRole::gerencia, false),
    };
    return usuarios;
}

// Keeps ids in result order, so the comparisons also check that filtering preserves the
// directory's order.
QStringList ids(const std::vector<UserModel>& usuarios) {
    QStringList r;
    for (const UserModel& u : usuarios) r << u.id;
    return r;
}

}  // namespace

TEST(ReglasUsuarios, FiltroPorTextoRolYEstado) {
    struct Caso {
        ru::FiltroUsuarios filtro;
        QStringList esperados;
    };
    // Search text is trimmed and case-insensitive over name, user name and e-mail. Rol matches
    // exactly, and estado picks "activos" or "inactivos". All three must hold. For the last case,
    // "o" appears in all four users, gerencia leaves u3 and u4, and activos leaves u3.
    const std::vector<Caso> casos = {
        {{}, {"u1", "u2", "u3", "u4"}},
        {{.busqueda = "  COMPRAS "}, {"u3"}},  // e-mail, any case, blanks around ignored
        {{.busqueda = "gomez"}, {"u2"}},       // user name
        {{.busqueda = "pérez"}, {"u1"}},       // name
        {{.busqueda = "korvan"}, {"u1"}},      // e-mail
        {{.busqueda = "LUIS"}, {"u2"}},        // no e-mail: found by name
        {{.busqueda = "sin"}, {}},
        {{.rol = "tecnico"}, {"u1", "u2"}},
        {{.rol = "Tecnico"}, {}},  // role names are exact
        {{.estado = "activos"}, {"u1", "u3"}},
        {{.rol = "tecnico", .estado = "inactivos"}, {"u2"}},
        {{.busqueda = "o", .rol = "gerencia", .estado = "activos"}, {"u3"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.filtro.busqueda + "|" + c.filtro.rol + "|" + c.filtro.estado).toStdString());
        EXPECT_EQ(ids(ru::filtrarUsuarios(directorio(), c.filtro)), c.esperados);
    }
    // Counts over the whole directory: u1 and u3 are active, u2 and u4 inactive.
    const ru::Resumen resumen = ru::resumir(directorio());
    EXPECT_EQ((std::array{resumen.total, resumen.activos, resumen.inactivos}), (std::array{4, 2, 2}));
}

// inicial is the first letter of the name upper-cased, including ñ to Ñ, or "?" for an empty name.
// lineaRol shows the role label except for one technician, who is shown by job title.
TEST(ReglasUsuarios, TarjetaMuestraInicialYRolOCargo) {
    UserModel u = directorio()[0];
    EXPECT_EQ(ru::inicial(u), "A");
    EXPECT_EQ(ru::lineaRol(u), "Técnico");
    u.nombre = "ñandú";
    EXPECT_EQ(ru::inicial(u), "Ñ");
    u.nombre.clear();
    EXPECT_EQ(ru::inicial(u), "?");
    u.usuario = " Tecnico4 ";  // the one technician shown by job title
    EXPECT_EQ(ru::lineaRol(u), "Técnico de campo");
    // The user name no longer matches, but the id "tecnico-004" alone still selects the job title.
    u.usuario = "x";
    u.id = "tecnico-004";
    EXPECT_EQ(ru::lineaRol(u), "Técnico de campo");
}

TEST(ReglasUsuarios, ReglasDeContrasenaYCamposObligatorios) {
    struct Caso {
        QString texto;
        std::optional<QString> error;
    };
    // The empty text fails both rules and gets the length message, so length is checked first.
    // Accented letters do not count as letters: the mix passes only once the unaccented Z is
    // added.
    const std::vector<Caso> nuevas = {
        {"abcdefghij", "Debe contener letras y números."},      // ten letters, no digit
        {"1234567890", "Debe contener letras y números."},      // ten digits, no letter
        {"abc123", "Mínimo 10 caracteres."},                    // six, mixed
        {"abcdefghi1", std::nullopt},                           // nine letters and one digit
        {"ñáéíóú1234", "Debe contener letras y números."},      // accented letters are no letters here
        {"ñáéíóú123Z", std::nullopt},
        {"", "Mínimo 10 caracteres."},
    };
    for (const Caso& c : nuevas) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(ru::validarPasswordNueva(c.texto), c.error);
    }
    // The current password is checked only for emptiness, so blanks pass. Confirmation compares
    // exactly, so a trailing space fails. validarObligatorio trims spaces and tabs before testing.
    EXPECT_EQ(ru::validarPasswordActual(""), "Ingresa tu contraseña actual.");
    EXPECT_EQ(ru::validarPasswordActual("   "), std::nullopt);  // blanks pass
    EXPECT_EQ(ru::validarConfirmacion("abcdefghi1", "abcdefghi1"), std::nullopt);
    EXPECT_EQ(ru::validarConfirmacion("abcdefghi1", "abcdefghi1 "), "Las contraseñas no coinciden.");
    EXPECT_EQ(ru::validarObligatorio(" \t "), "Este campo es obligatorio.");
    EXPECT_EQ(ru::validarObligatorio(" x "), std::nullopt);
}

// The type comes from the text after the last dot, in any case, as "a.b.webp" shows. An unknown or
// empty extension, or none at all, gives application/octet-stream.
TEST(ReglasUsuarios, TipoMimePorExtension) {
    const std::vector<std::pair<QString, QString>> casos = {
        {"foto.JPG", "image/jpeg"},
        {"foto.jpeg", "image/jpeg"},
        {"firma.png", "image/png"},
        {"a.b.webp", "image/webp"},
        {"anim.gif", "image/gif"},
        {"Scan.PDF", "application/pdf"},
        {"carta.doc", "application/msword"},
        {"carta.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"notas.txt", "application/octet-stream"},
        {"sin_extension", "application/octet-stream"},
        {"punto.", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [nombre, tipo] : casos) EXPECT_EQ(obtenerMimeType(nombre), tipo) << nombre.toStdString();
}

TEST(ReglasUsuarios, UnArchivoElegidoSeLeeHasta8MB) {
    pruebas::CarpetaTemporal carpeta;
    // Creates a file of exactly the given size by resizing it, and returns its path for
    // leerArchivoElegido.
    const auto conTamano = [&](const QString& nombre, qint64 tamano) {
        QFile f(carpeta.archivo(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(tamano));
        return f.fileName();
    };
    // 8388608 is 8 × 1024 × 1024. A file of exactly that size is read whole, while one byte more
    // is rejected.
    const ArchivoElegido justo = leerArchivoElegido(conTamano("justo.pdf", 8388608));
    EXPECT_EQ(justo.nombre, "justo.pdf");
    EXPECT_EQ(justo.bytes.size(), 8388608);
    // Returns the user message of a thrown ErrorKorvan, or an empty string when the read succeeds,
    // so a non-empty result means rejection.
    const auto error = [](const QString& ruta) {
        try {
            leerArchivoElegido(ruta);
        } catch (const ErrorKorvan& e) {
            return e.mensajeUsuario();
        }
        return QString();
    };
    EXPECT_EQ(error(conTamano("grande.png", 8388609)), "El archivo \"grande.png\" supera 8 MB.");
    // A folder path cannot be read as a file, and the message names the folder's last component.
    EXPECT_EQ(error(carpeta.ruta()), "No se pudo leer el archivo \"" + QFileInfo(carpeta.ruta()).fileName() + "\".");
}

TEST(PermisosEdicion, CambiosPendientesYSuJson) {
    // elegir takes a permission code, the new choice and the saved value. Choosing the saved value
    // drops the pending entry. Re-choosing replaces the value but keeps its first position.
    pe::CambiosPendientes cambios;
    cambios.elegir("agenda.ver", "revocar", "heredar");
    EXPECT_EQ(cambios.cantidad(), 1);
    cambios.elegir("agenda.ver", "heredar", "heredar");  // back to the saved value: nothing pending
    EXPECT_TRUE(cambios.vacio());

    cambios.elegir("certificados.emitir", "conceder:all", "heredar");
    cambios.elegir("usuarios.ver", "heredar", "conceder:all");
    cambios.elegir("certificados.emitir", "conceder:own", "heredar");  // replaces, keeps its place
    cambios.elegir("entrega.ver", "revocar", "heredar");
    // entrega.ver is back at its saved value, so only certificados.emitir and usuarios.ver remain,
    // making 2 pending changes.
    cambios.elegir("entrega.ver", "heredar", "heredar");
    EXPECT_EQ(cambios.de("certificados.emitir"), "conceder:own");
    EXPECT_EQ(cambios.de("entrega.ver"), std::nullopt);
    EXPECT_EQ(pe::textoGuardar(cambios.cantidad()), "Guardar 2 cambio(s)");
    // aJson lists entries in order of first choice. It splits "conceder:own" into efecto and
    // alcance, and writes "heredar" with no alcance.
    EXPECT_EQ(cambios.aJson(), Json::parse(R"([{"permiso_codigo":"certificados.emitir","efecto":"conceder","alcance":"own"},
                                               {"permiso_codigo":"usuarios.ver","efecto":"heredar"}])"));

    struct Caso {
        QString motivo;
        bool restablecer;
        Json esperado;
    };
    // The form carries the changes as JSON text rather than a nested array, so the expected forms
    // embed this string.
    const QString cambiosTexto = json::texto(cambios.aJson());
    // The reason is trimmed and omitted when blank. Passing no changes pointer selects the reset
    // form, which here carries only the action and user id.
    const std::vector<Caso> formularios = {
        {"  Apoyo temporal ", false,
         {{"accion", "guardar"}, {"usuario_id", "u7"}, {"motivo", "Apoyo temporal"}, {"cambios", json::utf8(cambiosTexto)}}},
        {"   ", false, {{"accion", "guardar"}, {"usuario_id", "u7"}, {"cambios", json::utf8(cambiosTexto)}}},
        {"", true, {{"accion", "restablecer"}, {"usuario_id", "u7"}}},
    };
    for (const Caso& c : formularios) {
        EXPECT_EQ(pe::formulario("u7", c.motivo, c.restablecer ? nullptr : &cambios), c.esperado);
    }
}

TEST(PermisosEdicion, DetalleAgrupadoPorModuloConValoresGuardados) {
    // The string entry in permisos and the number 7 in historial are not objects and are skipped,
    // leaving 3 permissions and 2 history lines.
    const Json datos = Json::parse(R"({
        "usuario": {"nombre": "Ana Pérez", "rol": "tecnico"},
        "permisos": [
            {"codigo": "agenda.ver", "descripcion": "Ver agenda", "modulo": "agenda_servicios", "efectivo": "all", "alcance_rol": "all"},
            {"codigo": "agenda.programar", "modulo": "agenda_servicios", "efectivo": null, "ajuste": {"efecto": "revocar"}},
            "no es un objeto",
            {"codigo": "usuarios.ver", "bloqueado": true, "ajuste": {"efecto": "conceder", "alcance": "own"}, "efectivo": "own"}
        ],
        "historial": [
            {"permiso_codigo": "usuarios.ver", "antes": "heredar", "despues": "conceder:own", "cambiado_en": "2025-03-04T09:05:00",
             "cambiado_por": "admin", "motivo": ""},
            {"permiso_codigo": "agenda.programar", "antes": "heredar", "despues": "revocar", "cambiado_en": "2025-03-05 17:30:00",
             "cambiado_por": "admin", "motivo": "Rotación"},
            7
        ]})");
    const pe::DetallePermisos d = pe::DetallePermisos::desdeJson(datos);
    EXPECT_EQ(d.nombre, "Ana Pérez");
    QStringList resumen;
    // Permissions are grouped by modulo, and "agenda_servicios" becomes "Agenda servicios". One
    // with no modulo goes to "Otros". A permission counts as active when efectivo is not null:
    // agenda.ver counts and agenda.programar does not, which gives 1/2.
    for (const pe::Modulo& m : d.modulos()) resumen << m.titulo + ": " + m.resumen();
    EXPECT_EQ(resumen, (QStringList{"Agenda servicios: 1/2 activos", "Otros: 1/1 activos"}));

    QStringList filas;
    // The title is descripcion, or the code when absent. "rol:" shows alcance_rol or "sin
    // permiso", and the blocked note is appended. The saved value comes from ajuste: revocar,
    // conceder:own, or heredar when there is no ajuste.
    for (const pe::Permiso& p : d.permisos) filas << p.titulo() + " | " + p.lineaSecundaria() + " | " + p.valorGuardado;
    EXPECT_EQ(filas, (QStringList{"Ver agenda | agenda.ver · rol: all | heredar",
                                  "agenda.programar | agenda.programar · rol: sin permiso | revocar",
                                  "usuarios.ver | usuarios.ver · rol: sin permiso · bloqueado por regla del sistema | conceder:own"}));
    ASSERT_EQ(d.historial.size(), 2u);
    // Dates with either a T or a space separator are shown as dd/MM/yyyy HH:mm. The reason is
    // appended only when non-empty.
    EXPECT_EQ(d.historial[0].linea, "usuarios.ver: heredar → conceder:own");
    EXPECT_EQ(d.historial[0].detalle, "04/03/2025 09:05 · admin");
    EXPECT_EQ(d.historial[1].detalle, "05/03/2025 17:30 · admin · Rotación");
}

TEST(PermisosEdicion, ListaDeUsuariosConBusquedaEstadoYAjustes) {
    // A numeric id becomes the text "3". Activo 0 marks inactive, while absent or "1" counts as
    // active with no suffix. An ajustes count of 2 reads "2 ajuste(s)", and an absent count reads
    // as empty. A missing nombre gives an empty name.
    const std::vector<pe::UsuarioPermisos> usuarios = {
        pe::UsuarioPermisos::desdeJson({{"id", 3}, {"nombre", "Ana"}, {"usuario", "ana"}, {"rol", "tecnico"}, {"activo", 0}, {"ajustes", 2}}),
        pe::UsuarioPermisos::desdeJson({{"id", "7"}, {"nombre", "Luis Tecla"}, {"usuario", "luis"}, {"rol", "gerencia"}}),
        pe::UsuarioPermisos::desdeJson({{"id", "9"}, {"usuario", "marta"}, {"rol", "comercial"}, {"activo", "1"}}),
    };
    EXPECT_EQ(usuarios[0].id, "3");
    EXPECT_EQ(usuarios[0].lineaSecundaria(), "ana · tecnico · inactivo");
    EXPECT_EQ(usuarios[0].textoAjustes(), "2 ajuste(s)");
    EXPECT_EQ(usuarios[1].lineaSecundaria(), "luis · gerencia");
    EXPECT_EQ(usuarios[2].nombre, "");
    EXPECT_EQ(usuarios[2].textoAjustes(), "");

    const auto encontrados = [&](const QString& q) {
        QStringList r;
        for (const auto& u : pe::filtrarUsuarios(usuarios, q)) r << u.id;
        return r;
    };
    // The query is trimmed and case-insensitive over name, user and role. "TEC" finds Ana by role
    // tecnico and Luis by the name Tecla. An empty query keeps all three in order.
    EXPECT_EQ(encontrados("TEC"), (QStringList{"3", "7"}));  // by role and by name, any case
    EXPECT_EQ(encontrados(" marta "), QStringList{"9"});
    EXPECT_EQ(encontrados(""), (QStringList{"3", "7", "9"}));
}

TEST(DispositivosAutorizados, AgrupadosPorUsuarioEnOrdenDeAparicion) {
    const std::vector<DispositivoAutorizado> lista = {
        DispositivoAutorizado({{"id", 1}, {"usuario_id", "u2"}, {"usuario_nombre", "Luis"}, {"device_tipo", "pc"},
                               {"estado", "activo"}, {"device_ref", "abc"}, {"nombre_equipo", "OFICINA-01"},
                               {"app_version", "1.1.2+8"}, {"ultimo_acceso", "2025-03-01 08:00"}}),
        DispositivoAutorizado({{"id", 2}, {"usuario_id", "u1"}, {"usuario", "ana"}, {"device_tipo", "android"},
                               {"estado", "retirado"}, {"device_ref", "xyz"}, {"motivo_retiro", "Robo"}}),
        DispositivoAutorizado({{"id", 3}, {"usuario_id", "u2"}, {"usuario_nombre", "Luis"}, {"device_tipo", "tablet"},
                               {"estado", "activo"}}),
    };
    // Groups follow the first appearance of each usuario_id. u2 comes first and gathers devices 1
    // and 3, then u1 follows.
    const std::vector<GrupoDispositivos> grupos = agruparPorUsuario(lista);
    ASSERT_EQ(grupos.size(), 2u);
    EXPECT_EQ(grupos[0].titulo, "Luis");
    EXPECT_EQ(grupos[1].titulo, "ana");  // "usuario" when there is no "usuario_nombre"
    ASSERT_EQ(grupos[0].dispositivos.size(), 2u);
    EXPECT_EQ(grupos[0].dispositivos[1].id(), "3");

    // A "pc" device type reads "Computador Windows", and the state is capitalised. The subtitle
    // joins only the parts present with " · ": computer name, reference, app version and last
    // access.
    EXPECT_EQ(lista[0].titulo(), "Computador Windows · Activo");
    EXPECT_EQ(lista[0].subtitulo(), "OFICINA-01 · Ref. abc · App 1.1.2+8 · Último acceso 2025-03-01 08:00");
    EXPECT_EQ(lista[0].equipo(), "OFICINA-01");
    EXPECT_EQ(lista[1].titulo(), "Celular Android · Retirado");
    EXPECT_EQ(lista[1].subtitulo(), "Ref. xyz · Motivo: Robo");
    EXPECT_EQ(lista[1].equipo(), "xyz");  // no computer name: the reference
    EXPECT_EQ(lista[2].titulo(), "Celular Android · Activo");  // anything but "pc" is a phone
    // With no device_ref, the reference part still appears, with an empty value.
    EXPECT_EQ(lista[2].subtitulo(), "Ref. ");
}
