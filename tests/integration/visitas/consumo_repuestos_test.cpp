// The technician's stock following the parts a visit uses: the worked example step by step, the
// refusals (each leaving balances, movements and queue exactly as they were), the movement and
// queue entry written, and the blank ids answered before the database is touched.

#include "base_visitas.h"

#include "services/consumo_repuesto_service.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Technician t1 starts with 5 of part A and 1 of part B.
class ConsumoRepuestos : public BaseVisitas {
protected:
    void SetUp() override {
        BaseVisitas::SetUp();
        saldo(QStringLiteral("t1"), QStringLiteral("A"), 5);
        saldo(QStringLiteral("t1"), QStringLiteral("B"), 1);
    }
    bool consumir(const std::vector<RepuestoUtilizadoModel>& partes, const QString& servicio = QStringLiteral("S")) {
        return consumo.consumirRepuestosEnServicio(partes, servicio, QStringLiteral("t1"));
    }
    // "tipo parte cantidad" of the movements written after rowid `desde`.
    QStringList movimientosDesde(std::int64_t desde) {
        QStringList r;
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT tipo || ' ' || inventario_id || ' ' || cantidad AS v FROM "
                                                            "movimientos_inventario WHERE rowid > ? ORDER BY rowid"),
                                             {desde})) {
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    // COALESCE turns an empty table into 0, so the first step reads every movement.
    std::int64_t ultimoMovimiento() {
        return db.consultar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) AS n FROM movimientos_inventario")).front().entero(u"n").value_or(0);
    }

    ConsumoRepuestoService consumo{db};
};

// Each call compares what the service needs with the movements already written for it and moves
// only the difference. Step 1 takes 2 A and 1 B. Repeats and split entries summing the same
// amounts move nothing. Dropping a part returns it.
TEST_F(ConsumoRepuestos, ElEjemploPasoAPaso) {
    struct Paso {
        const char* nombre;
        std::function<void()> preparar;
        std::vector<RepuestoUtilizadoModel> partes;
        QString servicio;
        bool resultado;
        QString saldoA, saldoB;
        QStringList movimientos;
    };
    const auto S = QStringLiteral("S");
    const auto S2 = QStringLiteral("S2");
    const Paso pasos[] = {
        {"toma", {}, {usado("A", 2), usado("B", 1)}, S, true, "3.0", "0.0", {"consumo_servicio A 2.0", "consumo_servicio B 1.0"}},
        {"repetir no mueve nada", {}, {usado("A", 2), usado("B", 1)}, S, true, "3.0", "0.0", {}},
        {"dos entradas de una parte se suman", {}, {usado("A", 1.5), usado("A", 0.5), usado("B", 1)}, S, true, "3.0", "0.0", {}},
        {"lo quitado se devuelve", {}, {usado("A", 1)}, S, true, "4.0", "1.0",
         {"devolucion_servicio A 1.0", "devolucion_servicio B 1.0"}},
        {"una baja pendiente reserva existencias",
         [this] {
             // A is set to 3 with 2 held by a pending removal. Only 1 is available, so asking for
             // 2 in S2 is refused.
             db.ejecutar(QStringLiteral("UPDATE inventarios_tecnicos SET cantidad = 3 WHERE id = 't1_A'"));
             baja(QStringLiteral("b1"), QStringLiteral("S0"), QStringLiteral("t1"), QStringLiteral("A"), 2);
         },
         {usado("A", 2)}, S2, false, "3.0", "1.0", {}},
        {"lo disponible exacto se acepta", {}, {usado("A", 0.5), usado("A", 0.5)}, S2, true, "2.0", "1.0", {"consumo_servicio A 1.0"}},
    };
    for (const Paso& p : pasos) {
        if (p.preparar) p.preparar();
        const std::int64_t desde = ultimoMovimiento();
        const QStringList antes = existencias();
        EXPECT_EQ(consumir(p.partes, p.servicio), p.resultado) << p.nombre;
        EXPECT_EQ(saldoDe(QStringLiteral("t1_A")), p.saldoA) << p.nombre;
        EXPECT_EQ(saldoDe(QStringLiteral("t1_B")), p.saldoB) << p.nombre;
        EXPECT_EQ(movimientosDesde(desde), p.movimientos) << p.nombre;
        // A step with no movements must leave balances, movements, queue and parts used exactly as
        // they were.
        if (p.movimientos.isEmpty()) {
            EXPECT_EQ(existencias(), antes) << p.nombre;
        }
    }
    // Each movement is queued once, as it is, never merged.
    EXPECT_EQ(colaDe(modulos::movimientosInventario).size(), 5);
}

TEST_F(ConsumoRepuestos, ElMovimientoYSuEntradaEnCola) {
    // 123456 extra microseconds show up both in the movement id and in the payload's six-digit
    // fraction.
    ahora = FechaHora::local(2025, 3, 7, 9, 5, 0).microsegundosDesdeEpoca() + 123456;
    // The part id is trimmed, so " A " is stored and sent as "A".
    ASSERT_TRUE(consumir({usado(QStringLiteral(" A "), 2)}));
    const QString id = QStringLiteral("S_A_consumo_") + QString::number(ahora);
    EXPECT_EQ(colaDe(modulos::movimientosInventario), QStringList{QStringLiteral("MOVIMIENTO_") + id + QStringLiteral(" CREAR")});
    EXPECT_EQ(json::texto(payloadDe(QStringLiteral("MOVIMIENTO_") + id)),
              QStringLiteral("{\"id\":\"") + id +
                  QStringLiteral("\",\"inventario_id\":\"A\",\"tecnico_id\":\"t1\",\"servicio_id\":\"S\",\"tipo\":\"consumo_servicio\","
                                 "\"cantidad\":2.0,\"fecha\":\"2025-03-07T09:05:00.123456\",\"usuario_id\":null,\"observaciones\":null}"));
    EXPECT_EQ(valor(QStringLiteral("movimientos_inventario"), QStringLiteral("servicio_id"), id), QStringLiteral("S"));
    // The service's log records the requested quantity, the earlier movements, the difference and
    // the resulting balance. Here these are 2, 0, 2 and 3 (5 minus 2).
    const QString linea = registro().join(u'\n');
    for (const char* esperado : {"CANTIDAD SOLICITADA: 2", "MOVIMIENTOS ENCONTRADOS: 0", "DIFERENCIA A DESCONTAR: 2",
                                 "CANTIDAD BD DESPUÉS: 3"}) {
        EXPECT_TRUE(linea.contains(QString::fromUtf8(esperado))) << esperado;
    }
}

// Each case is checked before anything is written. The snapshot is taken once, so every refusal is
// compared with the same state, and a valid first part such as A 1 is not moved either.
TEST_F(ConsumoRepuestos, UnRechazoDejaTodoComoEstaba) {
    ASSERT_TRUE(consumir({usado(QStringLiteral("A"), 1)}));
    // A negative balance, a pending removal of 0, and an earlier movement of part C in S3 that has
    // no balance row.
    saldo(QStringLiteral("t1"), QStringLiteral("N"), -1);
    saldo(QStringLiteral("t1"), QStringLiteral("W"), 5);
    baja(QStringLiteral("bw"), QStringLiteral("S0"), QStringLiteral("t1"), QStringLiteral("W"), 0);
    // A part this service took before whose balance row is gone: refused even at a difference of 0.
    fila(db.movimientosInventario(), {{"id", "mc"}, {"inventario_id", "C"}, {"tecnico_id", "t1"}, {"servicio_id", "S3"},
                                      {"tipo", "consumo_servicio"}, {"cantidad", "1"}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const struct {
        const char* nombre;
        std::vector<RepuestoUtilizadoModel> partes;
        const char* servicio = "S";
    } casos[] = {
        {"una clave posterior sin saldo", {usado("A", 3), usado("Z", 1)}},
        {"sin fila de saldo con diferencia 0", {usado("C", 1)}, "S3"},
        {"cantidad 0", {usado("A", 0)}},
        {"cantidad negativa", {usado("A", -1)}},
        {"cantidad no numérica", {usado("A", nan)}},
        {"cantidad infinita", {usado("A", inf)}},
        {"total que desborda", {usado("A", max), usado("A", max)}},
        {"id de parte en blanco", {usado("A", 1), usado("  ", 1)}},
        {"saldo negativo", {usado("A", 1), usado("N", 1)}},
        {"baja pendiente de cantidad 0", {usado("A", 1), usado("W", 1)}},
        {"más de lo asignado", {usado("A", 1), usado("B", 2)}},
    };
    const QStringList antes = existencias();
    for (const auto& c : casos) {
        EXPECT_FALSE(consumir(c.partes, QString::fromLatin1(c.servicio))) << c.nombre;
        EXPECT_EQ(existencias(), antes) << c.nombre;
    }
}

// A second balance row for t1 and A makes the call fail with an error rather than return false,
// and nothing is written.
TEST_F(ConsumoRepuestos, DosSaldosDeUnParEsUnErrorDeBaseDeDatos) {
    saldo(QStringLiteral("t1"), QStringLiteral("A"), 1, QStringLiteral("otro"));
    const QStringList antes = existencias();
    EXPECT_FALSE(falla([&] { consumir({usado(QStringLiteral("A"), 1)}); }).isEmpty());
    EXPECT_EQ(existencias(), antes);
}

// Blank service or technician ids return false before any statement runs. The third call reaches
// the broken database and throws, which shows the first two never touched it.
TEST(ConsumoRepuestosSinBase, LosIdsEnBlancoRespondenSinTocarLaBase) {
    // A database whose file cannot be opened: any statement fails.
    AppDatabase rota{QStringLiteral("/dev/null/sin_carpeta")};
    ConsumoRepuestoService consumo(rota);
    const std::vector<RepuestoUtilizadoModel> partes{{.inventarioId = QStringLiteral("A"), .cantidad = 1}};
    EXPECT_FALSE(consumo.consumirRepuestosEnServicio(partes, QStringLiteral("  "), QStringLiteral("t1")));
    EXPECT_FALSE(consumo.consumirRepuestosEnServicio(partes, QStringLiteral("S"), QString()));
    EXPECT_THROW(consumo.consumirRepuestosEnServicio(partes, QStringLiteral("S"), QStringLiteral("t1")), ErrorKorvan);
}

}  // namespace
