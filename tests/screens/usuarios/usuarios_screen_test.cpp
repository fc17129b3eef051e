// User management screen: who manages, the flows of its dialogs and how it reports results.

#include "base_pantallas_usuarios.h"

#include "../textos_pintados.h"
#include "screens/usuarios/usuarios_screen.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/kpi.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Exercises the user management screen over a fixed directory of four users, seen by different
// signed-in roles. abrir builds the directory with the caller first, then an active technician, an
// inactive technician (third argument false) and a manager, and pushes the screen. The static
// helpers read row ids, menu entries, a row's first action and a field's error. elegir runs a menu
// entry by its text and lets events run so the resulting dialog opens. The tests cover the
// following: which roles get the list and the management controls, filters against a summary that
// counts the whole directory, and the sync report on failure and success. They also cover edit and
// create validation with the exact bodies sent, the create flow chaining into the password dialog,
// and a deactivation refused by the server.
class UsuariosScreenTest : public BasePantallasUsuarios {
protected:
    // The screen of a signed-in user with role `rol`, over four users (one inactive technician).
    UsuariosScreen* abrir(UserRole rol) {
        directorio({usuario("yo", rol), usuario("tec-1", UserRole::tecnico), usuario("tec-2", UserRole::tecnico, false),
                    usuario("ger-1", UserRole::gerencia)});
        return mostrar(new UsuariosScreen(usuarios));
    }

    static QStringList filas(UsuariosScreen* s) {
        QStringList r;
        // Ids in model order, so filtered rows show up here directly.
        for (int i = 0; i < s->lista()->modelo().rowCount(); ++i) r << s->lista()->modelo().fila(i).id;
        return r;
    }
    static QStringList entradas(QMenu* menu) {
        QStringList r;
        // Only the entry texts are kept; the menu is released after reading.
        for (QAction* a : menu->actions()) r << a->text();
        menu->deleteLater();
        return r;
    }
    static AccionFila accionDe(UsuariosScreen* s, int fila) {
        const auto& m = s->lista()->modelo();
        // value(0) yields a default AccionFila when a row has no actions, which has empty help
        // text and no callback.
        return m.index(fila, m.columnaAcciones()).data(rol::acciones).value<QList<AccionFila>>().value(0);
    }
    // The error shown under a form field.
    static QString errorDe(QLineEdit* campo) {
        // Gives "(sin campo)" when the field is missing or not inside a CustomTextField, so a
        // wrong label fails visibly instead of crashing.
        auto* c = campo ? qobject_cast<CustomTextField*>(campo->parentWidget()) : nullptr;
        return c ? c->error() : QStringLiteral("(sin campo)");
    }
    // Runs the entry `texto` of the user's menu.
    void elegir(UsuariosScreen* s, const QString& id, const QString& texto) {
        QMenu* menu = s->menuDe(*usuarios.obtenerPorId(id));
        for (QAction* a : menu->actions()) {
            // Every entry with the exact text is triggered; nothing happens if none matches.
            if (a->text() == texto) a->trigger();
        }
        menu->deleteLater();
        procesarEventos();
    }
};


TEST_F(UsuariosScreenTest, SoloElSuperAdministradorGestionaLosDemasSoloVen) {
    struct Caso {
        UserRole rol;
        bool lista;
        bool gestiona;
    };
    // The supervisor reads the list but cannot manage; the technician gets neither the list nor
    // the button.
    for (const Caso& c : {Caso{UserRole::superAdministrador, true, true}, Caso{UserRole::supervisorServicios, true, false},
                          Caso{UserRole::tecnico, false, false}}) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString());
        UsuariosScreen* s = abrir(c.rol);
        EXPECT_EQ(s->lista() != nullptr, c.lista);
        EXPECT_EQ(s->findChild<QPushButton*>("botonNuevoUsuario") != nullptr, c.gestiona);
        if (!c.lista) {
            // Without the list, the screen shows only this text under the plain "Usuarios" title.
            EXPECT_EQ(textos(s), QStringList{"No tienes permisos para consultar usuarios."});
            EXPECT_EQ(s->findChild<BarraTitulo*>()->titulo(), "Usuarios");
        } else {
            EXPECT_EQ(s->findChild<BarraTitulo*>()->titulo(), "Gestión de usuarios");
            // Row 1's action switches between an options menu and a read-only marker, with a
            // callback only when managing.
            EXPECT_EQ(accionDe(s, 1).ayuda, c.gestiona ? "Opciones" : "Solo lectura");
            EXPECT_EQ(static_cast<bool>(accionDe(s, 1).alPulsar), c.gestiona);
        }
        // Pops each case's screen before the next one pushes its own.
        navegador->retroceder();
    }
    // The menu of an active and of an inactive user.
    UsuariosScreen* s = abrir(UserRole::superAdministrador);
    // An active user's menu offers the password and deactivation; an inactive user's menu only
    // offers Reactivar.
    EXPECT_EQ(entradas(s->menuDe(*usuarios.obtenerPorId("tec-1"))),
              (QStringList{"Editar", "Asignar o restablecer contraseña", "Desactivar"}));
    EXPECT_EQ(entradas(s->menuDe(*usuarios.obtenerPorId("tec-2"))), (QStringList{"Editar", "Reactivar"}));
}

TEST_F(UsuariosScreenTest, LosFiltrosCambianLaListaYElResumenCuentaTodoElDirectorio) {
    UsuariosScreen* s = abrir(UserRole::gerencia);
    // Index 1 of the role box is Técnico, and index 2 of the state box is Inactivos, leaving only
    // tec-2.
    s->findChild<QComboBox*>("filtroRol")->setCurrentIndex(1);  // Técnico
    s->findChild<QComboBox*>("filtroEstado")->setCurrentIndex(2);  // Inactivos
    EXPECT_EQ(filas(s), QStringList{"tec-2"});
    const QStringList resumen = textosPintados(*s->findChild<RejillaKpi*>());
    // The summary ignores the filters: 4 users, 3 active and 1 inactive across the whole
    // directory.
    for (const char* t : {"Total", "4", "Activos", "3", "Inactivos", "1"}) EXPECT_TRUE(resumen.contains(t)) << t;

    QLineEdit* busqueda = s->findChild<QLineEdit*>("busquedaUsuarios");
    s->findChild<QComboBox*>("filtroEstado")->setCurrentIndex(0);
    // Surrounding blanks and case do not matter: the text still narrows the list to tec-1.
    escribir(busqueda, " TEC-1@KORVAN ");
    EXPECT_EQ(filas(s), QStringList{"tec-1"});
    escribir(busqueda, "x");
    // With no match the list is hidden and the empty-state text is shown instead.
    EXPECT_TRUE(s->lista()->isHidden());
    EXPECT_FALSE(s->findChild<TextoAjustado*>("sinUsuarios")->isHidden());
}

TEST_F(UsuariosScreenTest, SincronizarInformaElResultadoRealDeLaDescarga) {
    UsuariosScreen* s = abrir(UserRole::supervisorServicios);
    QAction* sincronizar = s->findChild<QAction*>("accionSincronizar");
    api.responder("GET", "/usuarios.php", RespuestaGuion::json(500, R"({"message":"caído"})"));
    sincronizar->trigger();
    // Failure is reported with a fixed prefix followed by the generic server-error text, as an
    // error-type message.
    EXPECT_EQ(textoMensaje(), "No fue posible sincronizar los usuarios: Error del servidor. Se reintentará automáticamente.");
    EXPECT_EQ(mensaje()->tipo(), TipoMensajeKorvan::error);
    aceptarMensaje();

    Json lista = Json::array();
    // The success reply is the current directory with every user marked active, so the download
    // changes the inactive technician and no new rows appear.
    for (const UserModel& u : usuarios.usuarios()) {
        Json m = u.aMapaApi();
        m["activo"] = 1;
        lista.push_back(m);
    }
    api.responder("GET", "/usuarios.php", RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", lista}}.dump()));
    sincronizar->trigger();
    EXPECT_EQ(textoMensaje(), "Sincronización de usuarios finalizada.");
    aceptarMensaje();
    // All four users remain listed after the real download.
    EXPECT_EQ(filas(s).size(), 4);
}

TEST_F(UsuariosScreenTest, EditarExigeLosCamposObligatoriosYEnviaLosVaciados) {
    UsuariosScreen* s = abrir(UserRole::superAdministrador);
    elegir(s, "tec-1", "Editar");
    CapaModal* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Editar usuario");
    // Editing hides the id field, since an existing user's id is not editable here.
    EXPECT_EQ(campo(d, "ID del usuario"), nullptr);
    campo(d, "Nombre completo")->setText("   ");
    campo(d, "Teléfono")->clear();
    pulsar(d, 1);
    // A name of blanks counts as empty: the dialog stays open and nothing is sent.
    ASSERT_EQ(dialogo(), d);  // a name cannot be blanked
    EXPECT_EQ(errorDe(campo(d, "Nombre completo")), "Este campo es obligatorio.");
    EXPECT_EQ(api.cuantas(), 0u);

    // The padded name must arrive trimmed in the PUT body.
    campo(d, "Nombre completo")->setText(" Tomás Ruiz ");
    api.responder("PUT", "/usuarios.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    pulsar(d, 1);
    EXPECT_EQ(textoMensaje(), "Usuario actualizado correctamente.");
    const auto put = api.peticionesA("/usuarios.php").at(0);
    const CamposFormulario campos = camposFormulario(put.cuerpo);
    // Returns the first value for the key, or "(ausente)" when the field was never sent.
    const auto valor = [&](const std::string& clave) {
        for (const auto& [k, v] : campos) {
            if (k == clave) return v;
        }
        return std::string("(ausente)");
    };
    EXPECT_EQ(valor("nombre"), "Tomás Ruiz");
    // A cleared optional field is still sent as empty text and also empties the local copy.
    EXPECT_EQ(valor("telefono"), "");  // a cleared phone travels as empty text
    EXPECT_EQ(usuarios.obtenerPorId("tec-1")->telefono, "");
}

TEST_F(UsuariosScreenTest, CrearValidaInformaYAbreLaContrasenaDelNuevoUsuario) {
    UsuariosScreen* s = abrir(UserRole::superAdministrador);
    s->findChild<QPushButton*>("botonNuevoUsuario")->click();
    CapaModal* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Crear usuario");
    // The padded id checks trimming, and the email of blanks checks that an optional field may be
    // left blank.
    const std::vector<std::pair<QString, QString>> valores = {
        {"ID del usuario", " tec-9 "}, {"Nombre completo", "Ana Niño"}, {"Nombre de usuario", "ana"},
        {"Correo electrónico", "   "}, {"Empresa", "KORVAN"}};
    for (const auto& [etiqueta, texto] : valores) escribir(campo(d, etiqueta), texto);
    pulsar(d, 1);
    // Only the missing position blocks creation; the blank email shows no error.
    ASSERT_EQ(dialogo(), d);  // "Cargo" is required
    EXPECT_EQ(errorDe(campo(d, "Cargo")), "Este campo es obligatorio.");
    EXPECT_EQ(errorDe(campo(d, "Correo electrónico")), "");
    escribir(campo(d, "Cargo"), "Técnica");

    Json creado = usuario("tec-9", UserRole::tecnico).aMapaApi();
    creado["activo"] = 1;
    // The server's created user drives the later row count and the password dialog.
    api.responder("POST", "/usuarios.php", RespuestaGuion::json(200, Json{{"status", "ok"}, {"data", creado}}.dump()));
    pulsar(d, 1);
    EXPECT_EQ(textoMensaje(), "Perfil creado correctamente.");
    const CamposFormulario campos = camposFormulario(api.peticionesA("/usuarios.php").at(0).cuerpo);
    // The body starts with the trimmed id, and the blank email travels as empty text in fourth
    // position.
    EXPECT_EQ(campos.at(0), (std::pair<std::string, std::string>{"id", "tec-9"}));
    EXPECT_EQ(campos.at(3), (std::pair<std::string, std::string>{"correo", ""}));  // blanks: none

    aceptarMensaje();
    // Accepting the success message opens password management for the new user.
    CapaModal* clave = dialogo();
    ASSERT_NE(clave, nullptr);
    EXPECT_EQ(clave->titulo(), "Gestionar contraseña");
    escribir(campo(clave, "Tu contraseña actual"), "admin-actual-1");
    escribir(campo(clave, "Nueva contraseña"), "abcdefghij");
    escribir(campo(clave, "Confirmar contraseña"), "abcdefghij");
    pulsar(clave, 1);
    // Ten letters with no digit fail the letters-and-numbers rule and keep the dialog open.
    ASSERT_EQ(dialogo(), clave);  // no digit
    EXPECT_EQ(errorDe(campo(clave, "Nueva contraseña")), "Debe contener letras y números.");
    campo(clave, "Nueva contraseña")->setText("abcdefghi1");
    campo(clave, "Confirmar contraseña")->setText("abcdefghi1");
    api.responder("POST", "/auth_set_password.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    pulsar(clave, 1);
    EXPECT_EQ(textoMensaje(), "Contraseña actualizada correctamente.");
    // The body names the new user and carries the administrator's current password with the new
    // one, in that order.
    EXPECT_EQ(camposFormulario(api.peticionesA("/auth_set_password.php").at(0).cuerpo),
              (CamposFormulario{{"usuario_id", "tec-9"}, {"password_actual", "admin-actual-1"}, {"password_nueva", "abcdefghi1"}}));
    aceptarMensaje();
    // The created user adds a fifth row.
    EXPECT_EQ(filas(s).size(), 5);
}

TEST_F(UsuariosScreenTest, DesactivarConfirmaYUnErrorDelServidorSeInforma) {
    UsuariosScreen* s = abrir(UserRole::superAdministrador);
    elegir(s, "tec-1", "Desactivar");
    auto* d = ventana.findChild<DialogoFormulario*>(QStringLiteral("dialogoConfirmacion"));
    ASSERT_NE(d, nullptr);
    // The confirmation names the user by its display name.
    EXPECT_TRUE(textos(d).contains("¿Deseas desactivar el usuario Nombre tec-1?"));
    api.responder("DELETE", "/usuarios.php", RespuestaGuion::json(409, R"({"message":"tiene servicios abiertos"})"));
    d->findChild<QPushButton*>(QStringLiteral("botonConfirmar"))->click();
    procesarEventos();
    // A 409 reply becomes the deactivation prefix, the conflict wording and the server's own
    // message.
    EXPECT_EQ(textoMensaje(), "Error desactivando usuario: Conflicto con la información del servidor: tiene servicios abiertos");
    aceptarMensaje();
    // A refused deactivation leaves the local user active.
    EXPECT_TRUE(usuarios.obtenerPorId("tec-1")->activo);
}

}  // namespace
