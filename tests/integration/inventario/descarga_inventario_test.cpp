// The steps of the central download: which run for which user (by the permissions) in full and
// incremental runs, in which place, and the local load of the general stock before the steps (a
// failing one recorded under "Carga local inventario").

#include "base_inventario.h"

#include "providers/inventario_equipo_provider.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "providers/usuario_documento_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "services/usuario_documento_service.h"
#include "sync/descarga_central_service.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// A general-stock holder whose local load can be made to throw, to test how the download records
// that failure.
class InventarioConCargaFallida : public InventarioProvider {
public:
    using InventarioProvider::InventarioProvider;
    bool fallar = false;
    // With fallar set, the load throws before the real load runs, so nothing is read locally.
    void cargarInventario() override {
        if (fallar) throw Fallo(QStringLiteral("tabla bloqueada"));
        InventarioProvider::cargarInventario();
    }
};

class DescargaInventario : public BaseInventario {
protected:
    void SetUp() override {
        BaseInventario::SetUp();
        // Every endpoint answers ok with no data except two. /inventarios.php and
        // /inventario_equipos.php each return one row, so their downloads leave a visible trace.
        const Json vacia = {{"status", "ok"}, {"data", Json::array()}};
        for (const char* ruta : {"/usuarios.php", "/empresas.php", "/ubicaciones.php", "/contactos.php", "/equipos.php",
                                 "/usuarios_documentos.php", "/inventarios_tecnicos.php", "/movimientos_inventario.php",
                                 "/servicios_tecnicos.php", "/inventario_herramientas.php", "/vehiculos.php",
                                 "/notificaciones.php", "/solicitudes_ingresos.php", "/equipos_en_servicio.php",
                                 "/trazabilidad_equipo.php"}) {
            responder("GET", ruta, vacia);
        }
        responder("GET", "/inventarios.php", {{"status", "ok"}, {"data", {{{"id", "p1"}, {"stock", 1}}}}});
        responder("GET", "/inventario_equipos.php", {{"status", "ok"}, {"data", {{{"id", "ep1"}, {"nombre", "Termohigrómetro"}}}}});
    }

    // The general holder is registered under the InventarioProvider type explicitly, because its
    // own type is the failing subclass.
    ModulosDescarga modulos() {
        ModulosDescarga m{.contexto = &contexto};
        m.titulares.con(&usuarios).con(&empresas).con(&ubicaciones).con(&contactos).con(&equipos).con(&servicios);
        m.titulares.con<UsuarioDocumentoProvider>(&documentos);
        m.titulares.con<InventarioProvider>(&general).con(&tecnicos).con(&movimientosLog).con(&herramientas).con(&equiposPropios);
        m.titulares.con(&notificaciones).con(&vehiculos).con(&solicitudes).con(&equiposServicio).con(&trazabilidad);
        return m;
    }

    EquipoProvider equipos{db};
    NotificacionProvider notificaciones{db};
    ServicioTecnicoProvider servicios{db, notificaciones, usuarios, false};
    // The document repository and its client and service are declared before documentos. Members
    // are built in declaration order, and documentos takes references to them.
    UsuarioDocumentoRepository repositorioDocumentos{db};
    std::unique_ptr<ApiClient> clienteDocumentos = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService servicioDocumentos{*clienteDocumentos};
    UsuarioDocumentoProvider documentos{db, repositorioDocumentos, servicioDocumentos};
    InventarioConCargaFallida general{db, usuarios};
    InventarioHerramientaProvider herramientas{db, false};
    InventarioEquipoProvider equiposPropios{db, usuarios};
    VehiculoProvider vehiculos{db};
    SolicitudIngresoProvider solicitudes{db};
    EquipoEnServicioProvider equiposServicio{db, notificaciones};
    TrazabilidadEquipoProvider trazabilidad{db};
};

TEST_F(DescargaInventario, LosPasosDeInventarioSegunElPermisoYElConjunto) {
    const QStringList maestros{"Usuarios", "Empresas", "Ubicaciones", "Contactos"};
    const QStringList propios{"Inventario técnico", "Movimientos de inventario"};
    // Only for a user who may see the general inventory, after the movement log; the own
    // measuring equipment last.
    const QStringList generales{"Herramientas", "Inventario de equipos"};
    struct Caso {
        std::optional<UserRole> rol;
        bool completa;
        QStringList pasos;
        bool cargaLocal;
    };
    const QStringList laboratorio{"Solicitudes de ingreso", "Equipos en servicio", "Trazabilidad"};
    const QStringList completa = QStringList{"Equipos", "Vehículos", "Servicios técnicos"} + laboratorio + QStringList{"Documentos de perfil"};
    const QStringList incremental = QStringList{"Vehículos", "Servicios técnicos"} + laboratorio;
    const QStringList avisos{"Notificaciones"};
    // Traced from the cases: only the super administrator gets "Inventario general" first, plus
    // the general steps. The technician adds only the own stock and movements. The commercial role
    // gets neither. With no session, "Notificaciones" is missing as well.
    const Caso casos[] = {
        {UserRole::superAdministrador, true, QStringList{"Inventario general"} + avisos + maestros + completa + propios + generales, true},
        {UserRole::superAdministrador, false, QStringList{"Inventario general"} + avisos + maestros + incremental + propios + generales, true},
        {UserRole::tecnico, true, avisos + maestros + completa + propios, false},
        {UserRole::tecnico, false, avisos + maestros + incremental + propios, false},
        {UserRole::comercial, true, avisos + maestros + completa, false},
        {UserRole::comercial, false, avisos + maestros + incremental, false},
        {std::nullopt, true, maestros + completa, false},
        {std::nullopt, false, maestros + incremental, false},
    };
    for (const Caso& c : casos) {
        const std::string nombre = (c.rol ? nombreRol(*c.rol).toStdString() : "sin usuario") + (c.completa ? " completa" : " incremental");
        if (c.rol) {
            sesionDe(*c.rol);
        } else {
            // A case with no role closes the session instead of opening one.
            runSync(usuarios.cerrarSesion());
        }
        // Both stock tables are emptied and one local part is inserted, so each case starts from
        // the same rows whatever the previous case downloaded.
        db.ejecutar(QStringLiteral("DELETE FROM inventarios"));
        db.ejecutar(QStringLiteral("DELETE FROM inventario_equipos"));
        parte(QStringLiteral("local"), 1);
        registro();
        // The captured lines are cleared so the local-load check sees only this run.
        lineas.clear();
        runSync(DescargaCentralService::ejecutarCon(modulos(), c.completa));
        EXPECT_EQ(pasosRegistrados(), c.pasos) << nombre;
        // The local-load line appears only in the cases that run "Inventario general".
        EXPECT_EQ(lineas.contains(QStringLiteral("CARGA LOCAL: Inventario general completado")), c.cargaLocal) << nombre;
        EXPECT_TRUE(contexto.ultimosErrores().isEmpty())
            << nombre << ": " << QStringList(contexto.ultimosErrores().keys()).join(u',').toStdString() << " "
            << QStringList(contexto.ultimosErrores().values()).join(u'|').toStdString();
        // A request to /inventarios.php is made exactly when the step is listed.
        EXPECT_EQ(api.peticionesA("/inventarios.php").empty(), !c.pasos.contains(QStringLiteral("Inventario general"))) << nombre;
        EXPECT_EQ(api.peticionesA("/inventario_herramientas.php").empty(), !c.pasos.contains(QStringLiteral("Herramientas"))) << nombre;
        const bool equiposPropiosBajados = c.pasos.contains(QStringLiteral("Inventario de equipos"));
        EXPECT_EQ(api.peticionesA("/inventario_equipos.php").empty(), !equiposPropiosBajados) << nombre;
        // The table was emptied above, so it holds ep1 only when this run downloaded it.
        EXPECT_EQ(idsDe(QStringLiteral("inventario_equipos")), equiposPropiosBajados ? QStringList{"ep1"} : QStringList{}) << nombre;
        if (equiposPropiosBajados) {
            EXPECT_EQ(equiposPropios.equipos().size(), 1u) << nombre;
        }
        // Requests are forgotten so that the next case's emptiness checks see only its own
        // requests.
        api.olvidarPeticiones();
    }
}

TEST_F(DescargaInventario, UnaCargaLocalQueFallaQuedaRegistradaYLosPasosSiguen) {
    sesionDe(UserRole::superAdministrador);
    // The failing load is switched on for an incremental run as super administrator.
    general.fallar = true;
    runSync(DescargaCentralService::ejecutarCon(modulos(), false));
    // The failure is the only recorded error, under its own key. Its text carries the thrown
    // message.
    EXPECT_EQ(contexto.ultimosErrores().keys(), QStringList{"Carga local inventario"});
    EXPECT_TRUE(contexto.ultimosErrores().value(QStringLiteral("Carga local inventario")).contains(QStringLiteral("tabla bloqueada")));
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("ERROR CARGA LOCAL INVENTARIO: Exception: tabla bloqueada")));
    // The steps still run after the failed load: "Inventario general" comes first, and its row p1
    // reaches the table.
    EXPECT_EQ(pasosRegistrados().value(0), QStringLiteral("Inventario general"));
    EXPECT_TRUE(idsDe(QStringLiteral("inventarios")).contains(QStringLiteral("p1")));
}

}  // namespace
