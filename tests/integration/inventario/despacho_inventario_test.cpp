// The send handlers of the spare-part stock against the API stand-in: each one's refusals in
// the order they are checked (no request made), the "status" rule of each answer, and a
// reception held back while its write-off's creation is queued.

#include "../sync/base_envio.h"

#include "repositories/cola_offline.h"
#include "sync/despacho.h"
#include "sync/sync_manager.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class DespachoInventario : public BaseEnvio {
protected:
    // enviar builds one queue row, id q1, with the operation as text and the payload serialized.
    // It returns errorDe of the dispatch, which is empty for success, as the "" cases show.
    QString enviar(const ModuloApi& modulo, const char* operacion, const Json& payload, const QString& registro = QStringLiteral("r1")) {
        return errorDe(despacho::procesar(servicios, {.id = QStringLiteral("q1"),
                                                      .entidad = modulo.entidad,
                                                      .registroId = registro,
                                                      .operacion = QString::fromLatin1(operacion),
                                                      .endpoint = modulo.endpoint,
                                                      .payload = json::texto(payload)}));
    }
    std::shared_ptr<ServiciosEnvio> servicios = std::make_shared<ServiciosEnvio>(db, documentos);
};

// kAjuste is a complete adjustment payload. The refusal cases change one or two of its fields with
// con.
const Json kAjuste = {{"operacion_id", "AJ1"}, {"movimiento_id", "MOV_AJ1"}, {"inventario_id", "p1"}, {"tipo", "AJUSTE_ENTRADA"},
                      {"cantidad", 2}, {"usuario_id", "u1"}, {"fecha", "2025-03-01T13:00:00.000Z"}};
const Json kAsignacion = {{"operacion_id", "AS1"}, {"inventario_id", "p1"}, {"tecnico_id", "t1"}, {"cantidad", 1}};
const Json kRecepcion = {{"baja_id", "b1"}, {"movimiento_id", "BAJA_b1"}, {"usuario_id", "u1"}, {"fecha", "2025-03-01"}};

// con returns a copy of base with the key set, or with the key erased when the value is the
// discarded marker kQuitar.
Json con(Json base, const char* clave, Json valor) {
    if (valor.is_discarded()) {
        base.erase(clave);
    } else {
        base[clave] = std::move(valor);
    }
    return base;
}
const Json kQuitar = Json(Json::value_t::discarded);

// Order shows in the cases. With both movimiento_id and fecha removed, the error names
// movimiento_id. A blank usuario_id counts as missing. The text "2,5" fails the greater-than-zero
// rule. The lowercase "ajuste_entrada" is refused. An "ACTUALIZAR" assignment reaches the
// completeness check rather than an unsupported-operation error.
TEST_F(DespachoInventario, CadaManejadorRechazaEnOrdenSinPedirNada) {
    struct Caso {
        const ModuloApi* modulo;
        const char* operacion;
        Json payload;
        const char* error;
    };
    const Caso casos[] = {
        {&modulos::ajustesStock, "ACTUALIZAR", kAjuste, "Exception: Operación no soportada para ajustar_stock_inventario.php"},
        {&modulos::ajustesStock, "CREAR", con(con(kAjuste, "movimiento_id", kQuitar), "fecha", kQuitar),
         "Exception: Falta el campo requerido \"movimiento_id\" en el ajuste."},
        {&modulos::ajustesStock, "CREAR", con(kAjuste, "usuario_id", "   "), "Exception: Falta el campo requerido \"usuario_id\" en el ajuste."},
        {&modulos::ajustesStock, "CREAR", con(kAjuste, "cantidad", "2,5"), "Exception: La cantidad del ajuste debe ser mayor que cero."},
        {&modulos::ajustesStock, "CREAR", con(kAjuste, "tipo", "ajuste_entrada"), "Exception: El tipo de movimiento del ajuste no es válido."},
        {&modulos::asignacionesRepuesto, "CREAR", con(kAsignacion, "operacion_id", " "), "Exception: La asignación no contiene operacion_id."},
        {&modulos::asignacionesRepuesto, "ACTUALIZAR", con(kAsignacion, "tecnico_id", kQuitar),
         "Exception: Los datos de la asignación de repuesto están incompletos."},
        {&modulos::asignacionesRepuesto, "CREAR", con(kAsignacion, "cantidad", -1),
         "Exception: Los datos de la asignación de repuesto están incompletos."},
        {&modulos::recepcionesBaja, "ELIMINAR", kRecepcion,
         "Exception: Operación no soportada para recibir_repuesto_dado_de_baja.php: ELIMINAR"},
        {&modulos::recepcionesBaja, "CREAR", con(kRecepcion, "usuario_id", "  "),
         "Exception: Falta el campo requerido \"usuario_id\" en la recepción de la baja r1."},
        {&modulos::inventarios, "FUSIONAR", {{"id", "p1"}}, "Exception: Operación no soportada para inventarios.php: FUSIONAR"},
        {&modulos::inventariosTecnicos, "CREAR", {{"inventario_id", "p1"}, {"tecnico_id", "t1"}},
         "Invalid argument(s): No se puede crear una asignación de inventario técnico sin id."},
        {&modulos::inventariosTecnicos, "MOVER", {{"id", "s1"}}, "Exception: Operación no soportada para inventarios_tecnicos.php: MOVER"},
        {&modulos::movimientosInventario, "MOVER", {{"id", "m1"}},
         "Exception: Operación no soportada para movimientos_inventario.php: MOVER"},
        {&modulos::repuestosDadosDeBaja, "MOVER", {{"id", "b1"}},
         "Exception: Operación no soportada para repuestos_dados_de_baja.php: MOVER"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(enviar(*c.modulo, c.operacion, c.payload), QString::fromUtf8(c.error)) << c.modulo->endpoint.toStdString();
    }
    EXPECT_EQ(api.cuantas(), 0u);
}

// Traced: "OK" and "Ok" are accepted. A refused answer quotes "message" when present and the raw
// body otherwise. The inventarios handler accepts any status text. Each case makes exactly one
// request.
TEST_F(DespachoInventario, LaRegladeStatusDeCadaRespuesta) {
    struct Caso {
        const ModuloApi* modulo;
        const char* operacion;
        Json payload;
        Json respuesta;
        const char* error;
    };
    const Json falla = {{"status", "error"}, {"message", "Sin stock"}};
    const Caso casos[] = {
        {&modulos::ajustesStock, "CREAR", kAjuste, {{"status", "OK"}}, ""},
        {&modulos::ajustesStock, "CREAR", kAjuste, {{"status", "fallo"}, {"message", "Sin stock"}},
         "Exception: La API no confirmó el ajuste AJ1: Sin stock"},
        {&modulos::asignacionesRepuesto, "ACTUALIZAR", kAsignacion, {{"status", "Ok"}}, ""},
        {&modulos::asignacionesRepuesto, "CREAR", kAsignacion, {{"status", "no"}},
         "Exception: La API no confirmó la asignación AS1: {\"status\":\"no\"}"},
        {&modulos::recepcionesBaja, "CREAR", kRecepcion, {{"status", "OK"}}, ""},
        {&modulos::recepcionesBaja, "CREAR", kRecepcion, {{"status", "pendiente"}, {"message", "Baja desconocida"}},
         "Exception: No se pudo confirmar la recepción del repuesto dañado: Baja desconocida"},
        {&modulos::inventariosTecnicos, "ACTUALIZAR", {{"inventario_id", "p1"}}, {{"status", "OK"}},
         "ApiException: La API no confirmó la actualización del inventario técnico."},
        {&modulos::movimientosInventario, "CREAR", {{"inventario_id", "p1"}}, {{"status", "ok"}}, ""},
        {&modulos::repuestosDadosDeBaja, "CREAR", {{"id", "b1"}}, {{"status", "nope"}},
         "Exception: No se pudo crear el repuesto dado de baja: {\"status\":\"nope\"}"},
        {&modulos::repuestosDadosDeBaja, "ELIMINAR", {{"id", "b1"}}, {{"status", "OK"}}, ""},
        {&modulos::inventarios, "CREAR", {{"id", "p1"}}, {{"status", "lo que sea"}}, ""},
    };
    for (const Caso& c : casos) {
        api.olvidarPeticiones();
        const std::string ruta = "/" + c.modulo->endpoint.toStdString();
        // The answer is registered for all three methods, so whichever verb a handler uses
        // receives it.
        for (const char* metodo : {"POST", "PUT", "DELETE"}) responder(metodo, ruta, c.respuesta);
        EXPECT_EQ(enviar(*c.modulo, c.operacion, c.payload), QString::fromUtf8(c.error)) << ruta;
        EXPECT_EQ(api.cuantas(), 1u) << ruta;
    }
    // What the rebuilt requests carry: the balance's update falls back on the record id, the
    // movement's date goes as ISO-8601, the write-off's delete names its id.
    api.olvidarPeticiones();
    responder("PUT", "/inventarios_tecnicos.php", {{"status", "ok"}});
    EXPECT_EQ(enviar(modulos::inventariosTecnicos, "ACTUALIZAR", {{"inventario_id", "p1"}, {"cantidad", "3"}}, QStringLiteral("t1_p1")),
              QString());
    // The payload has no id, so the first form field is the record id t1_p1. The fourth field
    // sends the text "3" as "3.0".
    const CamposFormulario campos = camposFormulario(api.peticionesA("/inventarios_tecnicos.php").front().cuerpo);
    EXPECT_EQ(campos.front(), (std::pair<std::string, std::string>{"id", "t1_p1"}));
    EXPECT_EQ(campos[3], (std::pair<std::string, std::string>{"cantidad", "3.0"}));
    responder("POST", "/movimientos_inventario.php", {{"status", "ok"}});
    EXPECT_EQ(enviar(modulos::movimientosInventario, "CREAR", {{"inventario_id", "p1"}, {"fecha", "2025-02-01 10:00:00"}}, QStringLiteral("m7")),
              QString());
    const CamposFormulario movimiento = camposFormulario(api.peticionesA("/movimientos_inventario.php").back().cuerpo);
    // The movement's first field carries the record id m7. Its seventh field turns "2025-02-01
    // 10:00:00" into "2025-02-01T10:00:00.000".
    EXPECT_EQ(movimiento.front().second, "m7");
    EXPECT_EQ(movimiento[6], (std::pair<std::string, std::string>{"fecha", "2025-02-01T10:00:00.000"}));
}

// Through the push engine: the reception waits while its write-off's "CREAR" is queued, then
// both reach the stand-in, the write-off first.
class EnvioInventario : public BaseEnvio {
protected:
    void SetUp() override {
        BaseEnvio::SetUp();
        // The engine gets an ordinary limit of 1500 ms. The active user is set to u1 before
        // anything is pushed.
        motor = std::make_unique<SyncManager>(db, contexto, documentos, LimitesApi{.ordinario = std::chrono::milliseconds(1500)});
        runSync(SyncPendientesRepository::establecerUsuarioActivo(&db, QStringLiteral("u1")));
        responder("POST", "/repuestos_dados_de_baja.php", {{"status", "ok"}});
        responder("POST", "/recibir_repuesto_dado_de_baja.php", {{"status", "ok"}});
    }
    void TearDown() override {
        motor.reset();
        api.liberar();
        BaseEnvio::TearDown();
    }
    // "endpoint registro operacion" of every queue row.
    QStringList cola() {
        QStringList r;
        for (const SyncPendiente& p : repo.obtenerPendientes()) r << p.endpoint + u' ' + p.registroId + u' ' + p.operacion;
        return r;
    }
    std::unique_ptr<SyncManager> motor;
};

TEST_F(EnvioInventario, UnaRecepcionEsperaASuBajaYLuegoAmbasLleganEnOrden) {
    // The reception was queued first, so it comes first in send order.
    ColaOffline::encolar(db, modulos::recepcionesBaja.endpoint, modulos::recepcionesBaja.entidad, TipoOperacion::crear, kRecepcion,
                         QStringLiteral("b1"));
    // The clock is moved forward before the write-off row is queued, so it gets a later time than
    // the reception queued before it.
    ahora += 1000000;
    ColaOffline::encolar(db, modulos::repuestosDadosDeBaja.endpoint, modulos::repuestosDadosDeBaja.entidad, TipoOperacion::crear,
                         Json{{"id", "b1"}}, QStringLiteral("b1"));
    // The first pass sends only the write-off. The reception stays queued and is logged as
    // deferred because its write-off was still pending.
    runSync(motor->sincronizarPendientes(true));
    EXPECT_EQ(peticiones(), std::vector<std::string>{"POST /repuestos_dados_de_baja.php"});
    EXPECT_EQ(cola(), QStringList{"recibir_repuesto_dado_de_baja.php b1 CREAR"});
    EXPECT_TRUE(registro().join(u'\n').contains(QStringLiteral("recepción aplazada; la baja b1 aún no está sincronizada.")));

    // The second pass finds the write-off gone from the queue and sends the reception, which
    // leaves the queue empty.
    runSync(motor->sincronizarPendientes(true));
    EXPECT_EQ(peticiones(), (std::vector<std::string>{"POST /repuestos_dados_de_baja.php", "POST /recibir_repuesto_dado_de_baja.php"}));
    EXPECT_TRUE(cola().isEmpty());
}

}  // namespace
