// The side menu's entries of the user screens open their screens above the dashboard.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "korvan_app.h"
#include "navegador.h"
#include "screens/actualizaciones/actualizaciones_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dispositivos/dispositivos_screen.h"
#include "screens/perfil/perfil_screen.h"
#include "screens/usuarios/permisos_usuarios_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "screens/menu/app_drawer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::MarcoPrueba;
using pruebas::procesarEventos;

// Opens the menu of the dashboard at the bottom of the stack and taps `entrada`; gives the page
// shown then, after checking that the menu closed and the page went above the dashboard.
QWidget* tocarEntrada(MarcoPrueba& marco, DashboardScreen* tablero, const QString& entrada) {
    // Pops pages until the dashboard is current again, so each entry is opened from the same
    // starting stack.
    while (marco.navegador().currentWidget() != tablero) {
        marco.navegador().retroceder();
        procesarEventos();
    }
    tablero->abrirMenu();
    EntradaMenu* boton = tablero->menu()->drawer()->entrada(entrada);
    // A missing entry returns null, which the caller's qobject_cast and checks turn into a
    // failure.
    if (!boton) return nullptr;
    QTest::mouseClick(boton, Qt::LeftButton);
    procesarEventos();
    EXPECT_FALSE(tablero->menu()->abierto()) << entrada.toStdString();
    // The new page must sit directly above the dashboard, second from the top of the stack.
    EXPECT_EQ(marco.navegador().indexOf(tablero), marco.navegador().count() - 2) << entrada.toStdString();
    return marco.navegador().currentWidget();
}

TEST(MenuUsuarios, LasEntradasAbrenSusPantallasYLiberarDependeDelPermiso) {
    pruebas::EntornoApi entorno;
    // Empty canned answers for the screens that load when they open, so their requests succeed.
    entorno.api.responder("GET", "/dispositivos.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
    entorno.api.responder("GET", "/permisos_usuarios.php", pruebas::RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));

    // Release depends on the role or on the dispositivos.retirar permission: a super administrator
    // gets it without any permissions, a technician only with the value propios.
    const struct {
        UserRole rol;
        MapaPermisos permisos;
        bool liberar;
    } casos[] = {
        {UserRole::superAdministrador, {}, true},
        {UserRole::tecnico, {}, false},
        {UserRole::tecnico, {{"dispositivos.retirar", "propios"}}, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(nombreRol(caso.rol).toStdString() + (caso.permisos.isEmpty() ? "" : " con permiso"));
        // A fresh frame for each case, so one case's session and stack never carry into the next.
        MarcoPrueba marco;
        marco.iniciarSesion(pruebas::usuarioDePrueba(caso.rol), caso.permisos);
        auto* tablero = new DashboardScreen;
        marco.navegador().apilar(tablero);
        procesarEventos(5);

        auto* dispositivos = qobject_cast<DispositivosScreen*>(tocarEntrada(marco, tablero, "Dispositivos autorizados"));
        ASSERT_NE(dispositivos, nullptr);
        EXPECT_EQ(dispositivos->puedeLiberar(), caso.liberar);
        EXPECT_NE(qobject_cast<PerfilScreen*>(tocarEntrada(marco, tablero, "Mi Perfil")), nullptr);
        // Only the super administrator's menu is checked for the user, permission and update
        // entries.
        if (caso.rol != UserRole::superAdministrador) continue;
        EXPECT_NE(qobject_cast<UsuariosScreen*>(tocarEntrada(marco, tablero, "Usuarios")), nullptr);
        EXPECT_NE(qobject_cast<PermisosUsuariosScreen*>(tocarEntrada(marco, tablero, "Permisos por usuario")), nullptr);
        auto* actualizaciones = qobject_cast<ActualizacionesScreen*>(tocarEntrada(marco, tablero, "Actualizaciones"));
        ASSERT_NE(actualizaciones, nullptr);
        EXPECT_NE(actualizaciones->botonPublicar(), nullptr) << "el formulario, no la página de rechazo";
    }
}

}  // namespace
}  // namespace korvan
