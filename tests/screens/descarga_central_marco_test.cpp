// The central download as the frame reaches it: the root's link and a screen's context both run
// it over the holders the root placed (notifications, personal documents and a technician's
// stock steps included).

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "korvan_app.h"
#include "providers/empresa_provider.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/ubicacion_provider.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

// The same root runs the central download whether it is reached through its own sync links or
// through RaizApp::de on the current screen. Every route answers an empty list, except companies
// and locations, which answer one record each. Counts of 1 therefore show that the data reached
// the root's holders.
TEST(DescargaCentralMarco, ElEnlaceDeLaRaizYUnaPantallaDescarganConLosTitularesDeLaRaiz) {
    // Diagnostic output is discarded during the test and restored by restablecer at the end.
    diagnostico::establecerSalida([](const QString&) {});
    EntornoApi entorno;
    const std::string vacia = R"({"status":"ok","data":[]})";
    for (const char* ruta : {"/usuarios.php", "/contactos.php", "/equipos.php", "/notificaciones.php",
                             "/usuarios_documentos.php", "/servicios_tecnicos.php", "/inventarios_tecnicos.php",
                             "/movimientos_inventario.php", "/equipos_en_servicio.php", "/trazabilidad_equipo.php",
                             "/vehiculos.php"}) {
        entorno.api.responder("GET", ruta, RespuestaGuion::json(200, vacia));
    }
    entorno.api.responder("GET", "/empresas.php",
                          RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"e1","nombre":"Básculas","nit":"9"}]})"));
    entorno.api.responder("GET", "/ubicaciones.php",
                          RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"u1","empresaId":"e1","direccion":"Cl 1"}]})"));
    {
        MarcoPrueba marco;
        marco.iniciarSesion(usuarioDePrueba(UserRole::tecnico));
        KorvanApp& raiz = marco.raiz();

        // The tools register's holder is looked up on every run: the first one creates it.
        EXPECT_FALSE(raiz.creado<InventarioHerramientaProvider>());
        // The run with false skips the equipment and personal-document lists, as the "incremental"
        // messages below expect. The later run with true requests each of them once.
        runSync(raiz.enlacesSincronizacion().descargaCentral(false));
        EXPECT_TRUE(raiz.creado<InventarioHerramientaProvider>());
        EXPECT_EQ(raiz.buscar<EmpresaProvider>().empresas().size(), 1u);
        EXPECT_EQ(raiz.buscar<UbicacionProvider>().ubicaciones().size(), 1u);
        EXPECT_TRUE(entorno.api.peticionesA("/equipos.php").empty()) << "incremental";
        EXPECT_EQ(entorno.api.peticionesA("/notificaciones.php").size(), 1u);
        EXPECT_TRUE(entorno.api.peticionesA("/usuarios_documentos.php").empty()) << "incremental";
        EXPECT_FALSE(entorno.api.peticionesA("/servicios_tecnicos.php").empty());
        EXPECT_EQ(entorno.api.peticionesA("/inventarios_tecnicos.php").size(), 1u);
        EXPECT_EQ(entorno.api.peticionesA("/movimientos_inventario.php").size(), 1u);
        EXPECT_EQ(entorno.api.peticionesA("/vehiculos.php").size(), 1u);
        // The user is a technician, so the general inventory route is never requested.
        EXPECT_TRUE(entorno.api.peticionesA("/inventarios.php").empty()) << "un técnico no ve el inventario general";
        EXPECT_TRUE(raiz.contextoSincronizacion().ultimosErrores().isEmpty());

        RaizApp* deLaPantalla = RaizApp::de(marco.navegador().currentWidget());
        ASSERT_EQ(deLaPantalla, &raiz);
        runSync(deLaPantalla->enlacesSincronizacion().descargaCentral(true));
        EXPECT_EQ(entorno.api.peticionesA("/equipos.php").size(), 1u);
        EXPECT_EQ(entorno.api.peticionesA("/usuarios_documentos.php").size(), 1u);
        // On failure, the message joins the keys of the recorded errors so that they show which
        // steps failed.
        EXPECT_TRUE(raiz.contextoSincronizacion().ultimosErrores().isEmpty()) << raiz.contextoSincronizacion().ultimosErrores().keys().join(u',').toStdString();
        EXPECT_FALSE(raiz.contextoSincronizacion().descargaEnCurso());
    }
    diagnostico::restablecer();
}
