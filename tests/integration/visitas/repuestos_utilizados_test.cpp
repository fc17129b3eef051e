// The parts used of a visit: the set replacement of a service with its queue rows, a failed
// replacement leaving nothing, the queue's merges of a part made and then changed or removed,
// and the removal of a handled instrument's parts with the recomputed consumption.

#include "base_visitas.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class RepuestosUtilizados : public BaseVisitas {
protected:
    // "id cantidad" of the parts of a service, in table order.
    QStringList partesDe(const QString& servicio = QStringLiteral("S")) {
        QStringList r;
        for (const RepuestoUtilizadoModel& p : usados.cargarRepuestosPorIntervencion(servicio)) {
            // textoNumero writes each quantity with a decimal part, for example 2 as "2.0".
            r << p.id.value_or(QStringLiteral("?")) + u' ' + json::textoNumero(p.cantidad);
        }
        return r;
    }
};

TEST_F(RepuestosUtilizados, ReemplazarElConjuntoDeUnServicio) {
    // Both parts belong to the fixture's default instrument E1 and service S.
    usadoEnTabla(usado(QStringLiteral("A"), 1, QStringLiteral("ra")));
    usadoEnTabla(usado(QStringLiteral("B"), 1, QStringLiteral("rb")));
    // A' is A unchanged; C has no id.
    usados.sincronizarPorIntervencion(QStringLiteral("S"), {usado(QStringLiteral("A"), 1, QStringLiteral("ra")), usado(QStringLiteral("C"), 2)});
    // The generated id joins service, instrument, inventory code and ahora with '_'. For example,
    // with ahora 1000 it is "S_E1_C_1000".
    const QString c = QStringLiteral("S_E1_C_") + QString::number(ahora);
    EXPECT_EQ(partesDe(), (QStringList{"ra 1.0", c + QStringLiteral(" 2.0")}));
    // A part that is kept still gets an ACTUALIZAR row even when unchanged. rb, which is absent,
    // gets an ELIMINAR row. C gets a CREAR row.
    EXPECT_EQ(colaDe(modulos::repuestosUtilizados),
              (QStringList{"REPUESTO_UTILIZADO_SYNC_rb ELIMINAR", "REPUESTO_UTILIZADO_SYNC_ra ACTUALIZAR",
                           QStringLiteral("REPUESTO_UTILIZADO_SYNC_") + c + QStringLiteral(" CREAR")}));
    // cantidad is written as the number 2.0, and unset fields are written as null.
    EXPECT_EQ(json::texto(payloadDe(QStringLiteral("REPUESTO_UTILIZADO_SYNC_") + c)),
              QStringLiteral("{\"id\":\"") + c +
                  QStringLiteral("\",\"intervencionId\":\"S\",\"equipoId\":\"E1\",\"inventarioId\":\"C\",\"codigo\":\"C\",\"nombre\":"
                                 "\"Repuesto C\",\"marca\":null,\"unidad\":\"und\",\"cantidad\":2.0,\"observacion\":null}"));
    EXPECT_EQ(usados.repuestos().size(), 2u);

    // An empty list removes every part of the service.
    usados.sincronizarPorIntervencion(QStringLiteral("S"), {});
    EXPECT_TRUE(partesDe().isEmpty());
    // The key holds no operation, so ra's ELIMINAR replaces its ACTUALIZAR and each part keeps one
    // row.
    EXPECT_EQ(colaDe(modulos::repuestosUtilizados), (QStringList{"REPUESTO_UTILIZADO_SYNC_rb ELIMINAR", "REPUESTO_UTILIZADO_SYNC_ra ELIMINAR"}));
}

TEST_F(RepuestosUtilizados, UnReemplazoQueFallaNoDejaNada) {
    usadoEnTabla(usado(QStringLiteral("A"), 1, QStringLiteral("ra")));
    // This row belongs to another instrument and service (E9, S9) and uses the id "otro".
    usadoEnTabla(usado(QStringLiteral("A"), 1, QStringLiteral("otro"), QStringLiteral("E9"), QStringLiteral("S9")));
    const QStringList antes = existencias();
    // Both cases are expected to throw with the stock unchanged, so nothing from a failed
    // replacement remains, not even the valid part B.
    const struct {
        const char* nombre;
        std::vector<RepuestoUtilizadoModel> partes;
    } casos[] = {
        {"dos nuevas con un mismo id", {usado("B", 1, QStringLiteral("n1")), usado("C", 1, QStringLiteral("n1"))}},
        {"un id de otro servicio", {usado("B", 1), usado("A", 1, QStringLiteral("otro"))}},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(falla([&] { usados.sincronizarPorIntervencion(QStringLiteral("S"), c.partes); }).isEmpty()) << c.nombre;
        EXPECT_EQ(existencias(), antes) << c.nombre;
    }
    // Adding a part with an id already stored is refused in the same all-or-nothing way.
    EXPECT_FALSE(falla([&] { usados.agregarRepuesto(usado(QStringLiteral("B"), 1, QStringLiteral("ra"))); }).isEmpty());
    EXPECT_EQ(existencias(), antes);
}

TEST_F(RepuestosUtilizados, LaColaFusionaLoHechoAntesDeEnviar) {
    usados.agregarRepuesto(usado(QStringLiteral("A"), 1, QStringLiteral("r1")));
    // The new quantity, 4, is merged into the pending CREAR row instead of adding an ACTUALIZAR
    // row.
    usados.sincronizarPorIntervencion(QStringLiteral("S"), {usado(QStringLiteral("A"), 4, QStringLiteral("r1"))});
    EXPECT_EQ(colaDe(modulos::repuestosUtilizados), QStringList{"REPUESTO_UTILIZADO_SYNC_r1 CREAR"});
    EXPECT_EQ(payloadDe(QStringLiteral("REPUESTO_UTILIZADO_SYNC_r1"))["cantidad"], Json(4.0));
    // Deleting a part whose creation was never pushed removes its CREAR row and queues nothing.
    usados.eliminarRepuesto(QStringLiteral("r1"));
    EXPECT_TRUE(colaDe(modulos::repuestosUtilizados).isEmpty());
    EXPECT_TRUE(partesDe().isEmpty());
}

TEST_F(RepuestosUtilizados, QuitarLasPartesDeUnEquipoDevuelveSuConsumo) {
    // t1 holds 5 of A and 5 of B. Consuming 2 of A gives 5 - 2 = 3.0.
    saldo(QStringLiteral("t1"), QStringLiteral("A"), 5);
    saldo(QStringLiteral("t1"), QStringLiteral("B"), 5);
    const std::vector<RepuestoUtilizadoModel> informe{usado(QStringLiteral("A"), 2, QStringLiteral("ra")),
                                                      usado(QStringLiteral("B"), 1, QStringLiteral("rb"), QStringLiteral("E2"))};
    usados.sincronizarPorIntervencion(QStringLiteral("S"), informe);
    ASSERT_TRUE(usados.consumirRepuestosEnServicio(informe, QStringLiteral("S"), QStringLiteral("t1")));
    ASSERT_EQ(saldoDe(QStringLiteral("t1_A")), QStringLiteral("3.0"));
    // The queue is emptied so later checks see only the rows queued by the removal.
    db.ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));

    // Refused: B, which stays, has lost its balance row. Nothing is deleted or given back.
    db.ejecutar(QStringLiteral("DELETE FROM inventarios_tecnicos WHERE id = 't1_B'"));
    const QStringList antes = existencias();
    // Removing E1's parts is refused and returns false, with rows, balances and queue unchanged.
    EXPECT_FALSE(usados.eliminarPorEquipoIntervenido(QStringLiteral("E1"), QStringLiteral("S"), QStringLiteral("t1")));
    EXPECT_EQ(existencias(), antes);

    saldo(QStringLiteral("t1"), QStringLiteral("B"), 4);
    // Only ra, which belongs to E1, is removed, and rb of E2 stays. A's balance returns to 3 + 2 =
    // 5.0. One inventory movement is queued with the deletion.
    EXPECT_TRUE(usados.eliminarPorEquipoIntervenido(QStringLiteral("E1"), QStringLiteral("S"), QStringLiteral("t1")));
    EXPECT_EQ(partesDe(), QStringList{"rb 1.0"});
    EXPECT_EQ(saldoDe(QStringLiteral("t1_A")), QStringLiteral("5.0"));
    EXPECT_EQ(colaDe(modulos::repuestosUtilizados), QStringList{"REPUESTO_UTILIZADO_SYNC_ra ELIMINAR"});
    EXPECT_EQ(colaDe(modulos::movimientosInventario).size(), 1);
}

}  // namespace
