// The stock as the server ends up with it once the push engine has sent what the device queued,
// against a stand-in that does the server's stock arithmetic; and downloads whose answer is held
// while a push pass would deliver the change the download's guard keeps.

#include "base_inventario.h"

#include "services/usuario_documento_service.h"
#include "sync/sync_manager.h"

#include <map>
#include <mutex>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The server's stock arithmetic as far as these sends go: a part's creation sets its stock, an
// edit changes it only when it names one, an assignment and an adjustment move it, and a stock
// operation of a part the server does not know yet is refused (the push engine tries it again).
class ServidorStock {
public:
    explicit ServidorStock(ApiSimulada& api) {
        api.responderCon("POST", "/inventarios.php", [this](const PeticionRecibida& p) {
            std::lock_guard bloqueo(_mutex);
            _stock[p.parametro("id")] = std::stod(p.parametro("stock"));
            return ok();
        });
        api.responderCon("PUT", "/inventarios.php", [this](const PeticionRecibida& p) {
            std::lock_guard bloqueo(_mutex);
            if (!p.parametro("stock").empty()) _stock[p.parametro("id")] = std::stod(p.parametro("stock"));
            return ok();
        });
        api.responderCon("POST", "/asignar_repuesto_tecnico.php",
                         [this](const PeticionRecibida& p) { return mover(p, -std::stod(p.parametro("cantidad"))); });
        api.responderCon("POST", "/ajustar_stock_inventario.php", [this](const PeticionRecibida& p) {
            const double cantidad = std::stod(p.parametro("cantidad"));
            return mover(p, p.parametro("tipo") == "AJUSTE_ENTRADA" ? cantidad : -cantidad);
        });
    }

    // The server empties its stock.
    void olvidar() {
        std::lock_guard bloqueo(_mutex);
        _stock.clear();
    }

    // The part's stock on the server, as its text form in the local table ("-" when unknown).
    QString stock(const std::string& id) const {
        std::lock_guard bloqueo(_mutex);
        const auto it = _stock.find(id);
        return it == _stock.end() ? QStringLiteral("-") : json::textoNumero(it->second);
    }

private:
    static RespuestaGuion ok() { return RespuestaGuion::json(200, R"({"status":"ok"})"); }
    RespuestaGuion mover(const PeticionRecibida& p, double cambio) {
        std::lock_guard bloqueo(_mutex);
        const auto it = _stock.find(p.parametro("inventario_id"));
        if (it == _stock.end()) return RespuestaGuion::json(409, R"({"status":"error","message":"El repuesto no existe."})");
        it->second += cambio;
        return ok();
    }

    mutable std::mutex _mutex;
    std::map<std::string, double> _stock;
};

class StockEnServidor : public BaseInventario {
protected:
    void SetUp() override {
        BaseInventario::SetUp();
        motor = std::make_unique<SyncManager>(db, contexto, documentos, LimitesApi{.ordinario = std::chrono::milliseconds(1500)});
        sesionDe(UserRole::superAdministrador);
    }
    void TearDown() override {
        motor.reset();
        api.liberar();
        BaseInventario::TearDown();
    }

    // Passes (forced, so a refused row goes again at once) until the queue is empty, three at most.
    void enviarTodo() {
        for (int i = 0; i < 3 && !idsCola().isEmpty(); ++i) runSync(motor->sincronizarPendientes(true));
    }

    // Starts a download whose answer to GET `ruta` is held, runs a push pass meanwhile, then lets
    // the answer go and waits for the download to end.
    void pasadaDuranteLaDescarga(const std::string& ruta, const Json& respuesta, const std::function<QCoro::Task<>()>& descargar) {
        RespuestaGuion retenida = RespuestaGuion::json(200, respuesta.dump());
        retenida.esperarLiberacion = true;
        api.responder("GET", ruta, retenida);
        QCoro::Task<> descarga = descargar();
        ASSERT_TRUE(esperarCondicion([&] { return !api.peticionesA(ruta).empty(); }));
        runSync(motor->sincronizarPendientes(true));
        api.liberar();
        runSync(std::move(descarga));
    }

    // "METHOD /path" of every request so far.
    std::vector<std::string> peticiones() const {
        std::vector<std::string> r;
        for (const PeticionRecibida& p : api.peticiones()) r.push_back(p.metodo + " " + p.ruta);
        return r;
    }

    std::unique_ptr<ApiClient> cliente = std::make_unique<ApiClient>(sesion);
    UsuarioDocumentoService documentos{*cliente};
    std::unique_ptr<SyncManager> motor;
};

TEST_F(StockEnServidor, UnaParteCreadaMovidaYRenombradaSinEnviarTerminaConElMismoStockEnElServidor) {
    // Created with 10, its stock moved, then renamed, each a second after the other, and only
    // then sent: the creation goes first with its 10, the stock operation after it.
    struct Caso {
        const char* nombre;
        std::function<void()> mover;
        QString stock;
        std::string ruta;
    };
    const Caso casos[] = {
        {"asignación de 4", [&] { servicio.asignarRepuestoATecnico(QStringLiteral("C1"), QStringLiteral("t1"), 4); },
         QStringLiteral("6.0"), "/asignar_repuesto_tecnico.php"},
        {"ajuste a 7", [&] { servicio.ajustarStock(QStringLiteral("C1"), QStringLiteral("u-1"), 7); }, QStringLiteral("7.0"),
         "/ajustar_stock_inventario.php"},
    };
    ServidorStock servidor(api);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const char* tabla : {"inventarios", "inventarios_tecnicos", "movimientos_inventario", "sync_pendientes"}) {
            db.ejecutar(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabla));
        }
        servidor.olvidar();
        api.olvidarPeticiones();
        inventario.agregarRepuesto({.codigo = QStringLiteral("C1"), .nombre = QStringLiteral("Filtro"), .stock = 10});
        ahora += 1000000;
        c.mover();
        ahora += 1000000;
        inventario.cargarInventario();
        inventario.actualizarRepuesto(inventario.obtenerPorId(QStringLiteral("C1"))->copyWith({.nombre = QStringLiteral("Filtro grande")}),
                                      QStringLiteral("u-1"));
        EXPECT_EQ(json::textoDe(payloadDe(QStringLiteral("Inventario_C1_CREAR")), "stock"), QStringLiteral("10.0"));

        enviarTodo();
        EXPECT_TRUE(idsCola().isEmpty());
        EXPECT_EQ(stockDe(QStringLiteral("C1")), c.stock);
        EXPECT_EQ(servidor.stock("C1"), stockDe(QStringLiteral("C1")));
        EXPECT_EQ(peticiones(), (std::vector<std::string>{"POST /inventarios.php", "POST " + c.ruta})) << "the creation first, each once";
    }
}

TEST_F(StockEnServidor, UnSaldoRecienEntregadoNoLoPisaLaCopiaViejaDelServidor) {
    // 4 assigned on the device; the server still has 0 when it answers the download, and a pass
    // is asked for while that answer is on its way.
    parte(QStringLiteral("p1"), 10);
    servicio.asignarRepuestoATecnico(QStringLiteral("p1"), QStringLiteral("t1"), 4);
    responder("POST", "/asignar_repuesto_tecnico.php", {{"status", "ok"}});
    pasadaDuranteLaDescarga("/inventarios_tecnicos.php",
                            {{"status", "ok"}, {"data", {{{"id", "t1_p1"}, {"inventario_id", "p1"}, {"tecnico_id", "t1"}, {"cantidad", 0}}}}},
                            [&] { return tecnicos.sincronizarDesdeApi(); });
    EXPECT_EQ(saldoDe(QStringLiteral("t1_p1")), QStringLiteral("4.0"));
    EXPECT_FALSE(contexto.suspension().estaSuspendida());

    // The pass held back goes once the download is over.
    runSync(motor->sincronizarPendientes(true));
    EXPECT_EQ(api.peticionesA("/asignar_repuesto_tecnico.php").size(), 1u);
    EXPECT_TRUE(idsCola().isEmpty());
    EXPECT_EQ(saldoDe(QStringLiteral("t1_p1")), QStringLiteral("4.0"));
}

TEST_F(StockEnServidor, UnaBajaRecienEntregadaNoLaPisaLaCopiaViejaDelServidor) {
    // The write-off was changed from 2 to 3 on the device; the server answers with its 2.
    saldo(QStringLiteral("t1"), QStringLiteral("p1"), 5);
    baja(QStringLiteral("b1"), QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("p1"), 3);
    encolarCon(modulos::repuestosDadosDeBaja, QStringLiteral("BAJA_SYNC_b1"), QStringLiteral("b1"), {{"id", "b1"}, {"cantidad", 3}},
               TipoOperacion::actualizar);
    responder("PUT", "/repuestos_dados_de_baja.php", {{"status", "ok"}});
    pasadaDuranteLaDescarga("/repuestos_dados_de_baja.php",
                            {{"status", "ok"},
                             {"data",
                              {{{"id", "b1"}, {"servicioId", "s1"}, {"tecnicoId", "t1"}, {"inventarioId", "p1"}, {"cantidad", 2},
                                {"fecha", "2025-02-01T10:00:00"}, {"estado", "PENDIENTE"}}}}},
                            [&] { return bajas.cargarPorServicio(QStringLiteral("s1")); });
    EXPECT_EQ(valor(QStringLiteral("repuestos_dados_de_baja"), QStringLiteral("cantidad"), QStringLiteral("b1")), QStringLiteral("3.0"));
    EXPECT_FALSE(contexto.suspension().estaSuspendida());
}

}  // namespace
