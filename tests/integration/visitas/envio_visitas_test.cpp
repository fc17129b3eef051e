// The send handlers of handled instruments and parts used against the API stand-in, each
// operation's request and the parts' "status" rule; and a movement queued by a visit's
// consumption, over stock downloaded by the stock steps, reaching the stand-in in one pass.

#include "base_visitas.h"

#include "sync/despacho.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class EnvioVisitas : public BaseVisitas {
protected:
    // Runs one queue row (id q1) straight through the handler, without the sync engine. Returns
    // the error text, which is empty on success.
    QString enviar(const ModuloApi& modulo, const char* operacion, const Json& payload, const QString& registro = QStringLiteral("r1")) {
        return errorDe(despacho::procesar(servicios, {.id = QStringLiteral("q1"),
                                                      .entidad = modulo.entidad,
                                                      .registroId = registro,
                                                      .operacion = QString::fromLatin1(operacion),
                                                      .endpoint = modulo.endpoint,
                                                      .payload = json::texto(payload)}));
    }
    // "METHOD path [?id=<query id> for a delete] field=value ..." of the only request so far.
    std::string peticion() {
        const std::vector<PeticionRecibida> todas = api.peticiones();
        // With zero or several requests, returns only their count, so "no request" cases can be
        // compared as text.
        if (todas.size() != 1) return "peticiones: " + std::to_string(todas.size());
        const PeticionRecibida& p = todas.front();
        std::string r = p.metodo + " " + p.ruta;
        // A delete carries its id in the query string, not in the body.
        if (p.metodo == "DELETE") r += " ?id=" + p.parametro("id");
        for (const auto& [clave, valor] : camposFormulario(p.cuerpo)) r += " " + clave + "=" + valor;
        return r;
    }
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

// The equipment handler accepts any "status" on success. The parts handler accepts "ok" in any
// case. Otherwise it fails with the response's message, or the whole response when there is none.
TEST_F(EnvioVisitas, CadaOperacionDeAmbosManejadores) {
    struct Caso {
        const ModuloApi* modulo;
        const char* operacion;
        Json payload;
        Json respuesta;
        std::string peticion;
        const char* error;
    };
    const Json ok = {{"status", "ok"}};
    const Caso casos[] = {
        {&modulos::equiposIntervenidos, "CREAR", {{"id", "e1"}, {"nombre", "Balanza"}}, {{"status", "cualquiera"}},
         "POST /equipo_intervenidos.php id=e1 nombre=Balanza", ""},
        {&modulos::equiposIntervenidos, "ACTUALIZAR", {{"id", "e1"}, {"serial", nullptr}}, ok, "PUT /equipo_intervenidos.php id=e1 serial=", ""},
        {&modulos::equiposIntervenidos, "ELIMINAR", {{"id", 12}}, {{"status", "raro"}}, "DELETE /equipo_intervenidos.php ?id=12", ""},
        {&modulos::equiposIntervenidos, "ELIMINAR", {{"nombre", "x"}}, ok, "peticiones: 0",
         "Invalid argument(s): No se puede eliminar un equipo intervenido sin id."},
        {&modulos::equiposIntervenidos, "MOVER", {{"id", "e1"}}, ok, "peticiones: 0",
         "Exception: Operación no soportada para equipo_intervenidos.php: MOVER"},
        {&modulos::repuestosUtilizados, "CREAR", {{"id", "r1"}, {"cantidad", 2.5}}, {{"status", "OK"}},
         "POST /repuestos_utilizados.php id=r1 cantidad=2.5", ""},
        {&modulos::repuestosUtilizados, "CREAR", {{"id", "r1"}}, {{"message", "Duplicado"}}, "POST /repuestos_utilizados.php id=r1",
         "Exception: No se pudo crear el repuesto utilizado: Duplicado"},
        {&modulos::repuestosUtilizados, "ACTUALIZAR", {{"cantidad", 1}}, {{"data", 1}}, "PUT /repuestos_utilizados.php cantidad=1 id=r1",
         "Exception: No se pudo actualizar el repuesto utilizado: {\"data\":1}"},
        {&modulos::repuestosUtilizados, "ELIMINAR", {{"id", 33}}, ok, "DELETE /repuestos_utilizados.php ?id=33", ""},
        {&modulos::repuestosUtilizados, "ELIMINAR", Json::object(), {{"status", "fallo"}, {"message", "No existe"}},
         "DELETE /repuestos_utilizados.php ?id=r1", "Exception: No se pudo eliminar el repuesto utilizado: No existe"},
        {&modulos::repuestosUtilizados, "MOVER", {{"id", "r1"}}, ok, "peticiones: 0",
         "Exception: Operación no soportada para repuestos_utilizados.php: MOVER"},
    };
    for (const Caso& c : casos) {
        api.olvidarPeticiones();
        const std::string ruta = "/" + c.modulo->endpoint.toStdString();
        // All three methods get this case's answer, so whichever method the handler picks receives
        // it.
        for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, ruta, c.respuesta);
        EXPECT_EQ(enviar(*c.modulo, c.operacion, c.payload), QString::fromUtf8(c.error)) << c.peticion;
        EXPECT_EQ(peticion(), c.peticion);
    }
}

// End to end: download the technician's balance, consume through the parts provider, and send the
// queued movement in one pass of the sync engine.
TEST_F(EnvioVisitas, UnMovimientoDeUnaVisitaLlegaTrasUnaPasada) {
    // The technician's balances come from the stock step of the central download.
    sesionDe(UserRole::tecnico);
    const QString tecnico = QStringLiteral("usuario-tecnico");
    responder("GET", "/inventarios_tecnicos.php",
              {{"status", "ok"},
               {"data", {{{"id", "s1"}, {"inventario_id", "A"}, {"tecnico_id", tecnico.toStdString()}, {"cantidad", "5"}}}}});
    runSync(tecnicos.sincronizarDesdeApi());
    // Balances read back as text with one decimal.
    ASSERT_EQ(saldoDe(QStringLiteral("s1")), QStringLiteral("5.0"));

    ASSERT_TRUE(usados.consumirRepuestosEnServicio({usado(QStringLiteral("A"), 2)}, QStringLiteral("S"), tecnico));
    EXPECT_EQ(saldoDe(QStringLiteral("s1")), QStringLiteral("3.0"));
    responder("POST", "/movimientos_inventario.php", {{"status", "ok"}});
    runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, tecnico));
    SyncManager motor(db, contexto, documentos);
    runSync(motor.sincronizarPendientes(true));
    const std::vector<PeticionRecibida> enviados = api.peticionesA("/movimientos_inventario.php");
    ASSERT_EQ(enviados.size(), 1u);
    const CamposFormulario campos = camposFormulario(enviados.front().cuerpo);
    // The movement id reuses the current instant, which here is the fixture's default, 1 March
    // 2025 at 08:00.
    const QString id = QStringLiteral("S_A_consumo_") + QString::number(ahora);
    EXPECT_EQ(campos, (CamposFormulario{{"id", id.toStdString()},
                                        {"inventario_id", "A"},
                                        {"tecnico_id", tecnico.toStdString()},
                                        {"servicio_id", "S"},
                                        {"tipo", "consumo_servicio"},
                                        {"cantidad", "2.0"},
                                        {"fecha", "2025-03-01T08:00:00.000"},
                                        {"usuario_id", ""},
                                        {"observaciones", ""}}));
    // The successful POST empties the movement queue.
    EXPECT_TRUE(colaDe(modulos::movimientosInventario).isEmpty());
}

}  // namespace
