// Permission editor: for the super administrator only, the pending changes and what is sent.

#include "base_pantallas_usuarios.h"

#include "screens/usuarios/permisos_usuario_detalle_screen.h"
#include "screens/usuarios/permisos_usuarios_screen.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/lista_agrupada.h"

#include <QAction>
#include <QMenu>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Tests of the per-user permission screens against a scripted API, with the signed-in role set
// through the shared directory helper. The fixture's SetUp answers every GET on
// /permisos_usuarios.php with kUsuarios, and abrirDetalle scripts the same route with kDetalle
// before opening the detail of user "7" as super administrator. The first test shows that other
// roles get one message and cause no request. The second covers the list's search and navigation,
// and the third covers pending changes on the detail, the save and reset bodies, and failure
// handling. In kUsuarios, id 7's "ajustes" feeds "2 ajuste(s)", id 8 is the super administrator
// row and id 9's "activo": 0 makes it "inactivo".
const Json kUsuarios = Json::parse(R"({"status":"ok","data":[
    {"id": 7, "nombre": "Ana Técnica", "usuario": "ana", "rol": "tecnico", "ajustes": 2},
    {"id": 8, "nombre": "Raúl", "usuario": "raul", "rol": "superAdministrador"},
    {"id": 9, "nombre": "Luz", "usuario": "luz", "rol": "gerencia", "activo": 0}]})");

// Detail of user 7. "usuarios.ver" is blocked and saved as "revocar", so its menu checks Revocar
// and picking "heredar" counts as a change. It and "certificados.emitir" drive the "Otros" and
// "1/1 activos" groups. The history entry's timestamp is shown without seconds.
const Json kDetalle = Json::parse(R"({"status":"ok","data":{
    "usuario": {"nombre": "Ana Técnica", "rol": "tecnico"},
    "permisos": [
        {"codigo": "agenda.ver", "descripcion": "Ver agenda", "modulo": "agenda", "efectivo": "all", "alcance_rol": "all"},
        {"codigo": "certificados.emitir", "modulo": "certificados", "efectivo": "all", "alcance_rol": "all"},
        {"codigo": "usuarios.ver", "bloqueado": true, "ajuste": {"efecto": "revocar"}}],
    "historial": [{"permiso_codigo": "usuarios.ver", "antes": "heredar", "despues": "revocar",
                   "cambiado_en": "2025-02-10 09:30:00", "cambiado_por": "admin", "motivo": ""}]}})");

class PermisosScreenTest : public BasePantallasUsuarios {
protected:
    void SetUp() override {
        BasePantallasUsuarios::SetUp();
        api.responder("GET", "/permisos_usuarios.php", RespuestaGuion::json(200, kUsuarios.dump()));
    }
    // The count is cumulative over the whole test, so callers pass 1, 2, 3 as requests pile up. A
    // timeout is ignored here and surfaces in the caller's later expectations. The event rounds
    // after the wait let the screen handle the reply.
    void esperarPeticiones(std::size_t cuantas) {
        (void)QTest::qWaitFor([&] { return api.peticionesA("/permisos_usuarios.php").size() >= cuantas; }, 5000);
        procesarEventos(5);
    }
    // Rescripts the route before the screen exists, so its first GET already gets the detail. The
    // screen is returned even if detalle() never filled, and the tests then fail on the contents.
    PermisosUsuarioDetalleScreen* abrirDetalle() {
        directorio({usuario("admin", UserRole::superAdministrador)});
        api.responder("GET", "/permisos_usuarios.php", RespuestaGuion::json(200, kDetalle.dump()));
        auto* s = mostrar(new PermisosUsuarioDetalleScreen(usuarios, sesion, "7"));
        esperarPeticiones(1);
        (void)QTest::qWaitFor([&] { return s->detalle().has_value(); }, 5000);
        return s;
    }
    // Encodes state into each entry, e.g. a disabled checked action becomes "Revocar (no) *". The
    // menu is released with deleteLater once read.
    static QStringList opciones(QMenu* menu) {
        QStringList r;
        for (QAction* a : menu->actions()) r << a->text() + (a->isEnabled() ? "" : " (no)") + (a->isChecked() ? " *" : "");
        menu->deleteLater();
        return r;
    }
    // Returns the first value for the key, or "(ausente)" so a field that was not sent can be
    // compared as text.
    std::string campo(const CamposFormulario& campos, const std::string& clave) {
        for (const auto& [k, v] : campos) {
            if (k == clave) return v;
        }
        return "(ausente)";
    }
};


TEST_F(PermisosScreenTest, SoloElSuperAdministradorEntraYNadaSePideParaOtros) {
    directorio({usuario("ger", UserRole::gerencia)});
    auto* lista = mostrar(new PermisosUsuariosScreen(usuarios, sesion));
    auto* detalle = mostrar(new PermisosUsuarioDetalleScreen(usuarios, sesion, "7"));
    procesarEventos(10);
    // Both screens must show exactly this one text and nothing else.
    for (QWidget* s : {static_cast<QWidget*>(lista), static_cast<QWidget*>(detalle)}) {
        EXPECT_EQ(textos(s), QStringList{"Solo el superadministrador puede ajustar los permisos por usuario."});
    }
    EXPECT_EQ(lista->lista(), nullptr);
    EXPECT_EQ(detalle->lista(), nullptr);
    // Zero requests proves the role check happens before any load is started.
    EXPECT_EQ(api.cuantas(), 0u);
}

TEST_F(PermisosScreenTest, ListaBuscaYAbreElDetalleSalvoDelSuperAdministrador) {
    directorio({usuario("admin", UserRole::superAdministrador)});
    auto* s = mostrar(new PermisosUsuariosScreen(usuarios, sesion));
    const auto& modelo = s->lista()->modelo();
    // On timeout the streamed request count tells whether the list was ever requested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelo.rowCount() == 3; }, 5000)) << api.cuantas();
    EXPECT_EQ(modelo.index(0, 2).data().toString(), "2 ajuste(s)");
    EXPECT_EQ(modelo.index(2, 1).data().toString(), "luz · gerencia · inactivo");
    // The list request carries no query and no token header.
    EXPECT_TRUE(api.peticionesA("/permisos_usuarios.php").at(0).consulta.empty());
    EXPECT_FALSE(api.peticionesA("/permisos_usuarios.php").at(0).tieneCabecera("x-korvan-token"));

    QLineEdit* busqueda = s->findChild<QLineEdit*>("busquedaPermisos");
    // Upper-case "TEC" still leaves only id 7, so the search ignores case.
    escribir(busqueda, "TEC");
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(modelo.fila(0).id, "7");
    // Clearing by keystrokes, not setText, goes through the same typing path as a user and must
    // restore all three rows.
    QTest::keyClick(busqueda, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(busqueda, Qt::Key_Backspace);
    ASSERT_EQ(modelo.rowCount(), 3);

    // The super administrator's row only says so; another opens its detail, and the list is read
    // again once the detail closes.
    s->lista()->tocarMostrada(1);
    EXPECT_EQ(textoMensaje(), "El SuperAdministrador tiene todos los permisos.");
    aceptarMensaje();
    // The super administrator's row shows the message only and does not navigate.
    EXPECT_EQ(navegador->currentWidget(), s);
    s->lista()->tocarMostrada(0);
    procesarEventos();
    ASSERT_NE(qobject_cast<PermisosUsuarioDetalleScreen*>(navegador->currentWidget()), nullptr);
    esperarPeticiones(2);
    // The second request is the detail load, identified by usuario_id.
    EXPECT_EQ(api.peticionesA("/permisos_usuarios.php").at(1).parametro("usuario_id"), "7");
    navegador->retroceder();
    // Closing the detail triggers a third request, again without a query: the list reloads.
    esperarPeticiones(3);
    EXPECT_TRUE(api.peticionesA("/permisos_usuarios.php").at(2).consulta.empty());
}

TEST_F(PermisosScreenTest, CambiosPendientesBotonGuardarYLoQueSeEnvia) {
    PermisosUsuarioDetalleScreen* s = abrirDetalle();
    QStringList titulos;
    // Only bars visible within the screen are counted, so a hidden bar cannot add a title.
    for (BarraTitulo* b : s->findChildren<BarraTitulo*>()) {
        if (b->isVisibleTo(s)) titulos << b->titulo();
    }
    EXPECT_EQ(titulos, QStringList{"Ana Técnica"});
    EXPECT_TRUE(s->accionRestablecer()->isEnabled());
    const auto& grupos = s->lista()->grupos();
    ASSERT_EQ(grupos.size(), 4u);  // three modules and the history
    EXPECT_EQ(grupos[1].subtitulo, "1/1 activos");
    EXPECT_EQ(grupos[2].titulo, "Otros");  // a permission without module
    EXPECT_EQ(grupos[3].titulo, "Historial de cambios");
    EXPECT_EQ(grupos[3].elementos[0].subtitulo, "10/02/2025 09:30 · admin");

    // Back to the saved value: nothing pending, no button.
    s->elegir("agenda.ver", "revocar");
    EXPECT_FALSE(s->botonGuardar()->isHidden());
    EXPECT_EQ(grupos[0].elementos[0].textoFinal, "Revocar");
    // Picking the saved value again removes the entry rather than storing a no-op change.
    s->elegir("agenda.ver", "heredar");
    EXPECT_TRUE(s->botonGuardar()->isHidden());

    // A blocked permission offers only "Heredado del rol" and "Revocar".
    EXPECT_EQ(opciones(s->menuOpciones("usuarios.ver")),
              (QStringList{"Heredado del rol", "Conceder · todo (no)", "Conceder · solo lo propio (no)",
                           "Conceder · relacionado (no)", "Revocar *"}));

    s->elegir("certificados.emitir", "conceder:own");
    s->elegir("usuarios.ver", "heredar");
    // Two changes: a scoped grant and returning usuarios.ver from its saved "revocar" to
    // "heredar".
    EXPECT_EQ(s->botonGuardar()->text(), "Guardar 2 cambio(s)");

    // A server error keeps the changes and the button.
    api.responder("POST", "/permisos_usuarios.php", RespuestaGuion::json(500, R"({"message":"x"})"));
    s->botonGuardar()->click();
    EXPECT_EQ(textoMensaje(), "Error del servidor. Se reintentará automáticamente.");
    aceptarMensaje();
    // The failed POST leaves the pending set intact, so a second click retries the same two
    // changes.
    EXPECT_EQ(s->cambios().cantidad(), 2);
    EXPECT_TRUE(s->botonGuardar()->isEnabled());

    api.responder("POST", "/permisos_usuarios.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    s->botonGuardar()->click();
    EXPECT_EQ(textoMensaje(), "Permisos guardados. El usuario los verá al volver a abrir la aplicación.");
    aceptarMensaje();
    auto envios = api.peticionesA("/permisos_usuarios.php");
    // Only the last request is the successful save, since the failed POST was recorded too.
    const CamposFormulario guardado = camposFormulario(envios.back().cuerpo);
    EXPECT_EQ(campo(guardado, "accion"), "guardar");
    EXPECT_EQ(campo(guardado, "usuario_id"), "7");
    EXPECT_EQ(campo(guardado, "motivo"), "(ausente)");  // a blank reason is not sent
    // Parsed JSON is compared, so key order does not matter but change order does. "conceder:own"
    // is split into efecto and alcance, and "heredar" has no alcance.
    EXPECT_EQ(Json::parse(campo(guardado, "cambios")),
              Json::parse(R"([{"permiso_codigo":"certificados.emitir","efecto":"conceder","alcance":"own"},
                              {"permiso_codigo":"usuarios.ver","efecto":"heredar"}])"));
    EXPECT_TRUE(s->cambios().vacio());
    EXPECT_TRUE(s->botonGuardar()->isHidden());

    // A reset sends no changes and drops the pending ones.
    s->elegir("agenda.ver", "revocar");
    escribir(s->findChild<QLineEdit*>("motivoCambio"), " Cambio de cargo ");
    s->accionRestablecer()->trigger();
    EXPECT_EQ(textoMensaje(), "El usuario quedó con los permisos de su rol.");
    aceptarMensaje();
    const CamposFormulario reinicio = camposFormulario(api.peticionesA("/permisos_usuarios.php").back().cuerpo);
    // Exact equality checks field order too. No "cambios" field is sent, and the reason arrives
    // trimmed.
    EXPECT_EQ(reinicio, (CamposFormulario{{"accion", "restablecer"}, {"usuario_id", "7"}, {"motivo", "Cambio de cargo"}}));
    // The reset also discards the pending "revocar" on agenda.ver.
    EXPECT_TRUE(s->cambios().vacio());
}

}  // namespace
