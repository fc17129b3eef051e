// The monthly consumption query over the movement log: its kinds, its bounds (whole days, the
// end exclusive), the technician filter, and its holder's loading flag and failure.

#include "base_inventario.h"
#include "datos_reportes_inventario.h"

#include "providers/consumo_mensual_provider.h"
#include "repositories/consumo_mensual_repository.h"

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The fixture seeds eight movements around 2025-03-05 for part p-1. Only five of them have the
// lowercase consumption kind.
class ConsumoMensual : public BaseInventario {
protected:
    // Every movement has service s-1 and quantity 2. The technician defaults to t-1, and
    // std::nullopt stores one without a technician.
    void mov(const QString& id, const QString& tipo, const FechaHora& fecha, std::optional<QString> tecnico = QStringLiteral("t-1")) {
        MovimientoInventarioModel m;
        m.id = id;
        m.inventarioId = QStringLiteral("p-1");
        m.tecnicoId = std::move(tecnico);
        m.servicioId = QStringLiteral("s-1");
        m.tipo = tipo;
        m.cantidad = 2;
        m.fecha = fecha;
        agregarMovimiento(db, m);
    }
    // The ids are sorted so that comparisons ignore the order the query returns.
    static QStringList ids(const std::vector<MovimientoInventarioModel>& filas) {
        QStringList r;
        for (const auto& m : filas) r << m.id;
        r.sort();
        return r;
    }
    void SetUp() override {
        BaseInventario::SetUp();
        // a-0000 and a-2359 are the first and last minute of the 5th, and b-0000 is the start of
        // the 6th. z-ayer is the last minute of the 4th, with technician t-2. mayus, dev and asig
        // have other kinds and are never expected as consumption.
        mov(QStringLiteral("a-0000"), tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 0, 0));
        mov(QStringLiteral("a-2359"), tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 23, 59));
        mov(QStringLiteral("b-0000"), tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 6, 0, 0));
        mov(QStringLiteral("z-ayer"), tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 4, 23, 59), QStringLiteral("t-2"));
        mov(QStringLiteral("sin-tecnico"), tipo_movimiento::consumoServicio, FechaHora::local(2025, 3, 5, 12, 0), std::nullopt);
        mov(QStringLiteral("dev"), tipo_movimiento::devolucionServicio, FechaHora::local(2025, 3, 5, 10, 0));
        mov(QStringLiteral("mayus"), QStringLiteral("CONSUMO_SERVICIO"), FechaHora::local(2025, 3, 5, 10, 0));
        mov(QStringLiteral("asig"), tipo_movimiento::asignacion, FechaHora::local(2025, 3, 5, 10, 0));
    }
};

TEST_F(ConsumoMensual, DiasCompletosTecnicoYSoloElTipoDeConsumo) {
    ConsumoMensualRepository repo(db);
    const FechaHora dia = FechaHora::local(2025, 3, 5);
    const FechaHora siguiente = FechaHora::local(2025, 3, 6);
    // Bounds traced: desde 5th and hasta 6th gives a-0000, a-2359 and sin-tecnico; b-0000 is left
    // out because the end is exclusive. hasta 5th alone leaves only z-ayer. A blank technician
    // does not filter. " t-2" with a leading space matches nothing, so it is not trimmed.
    const struct {
        const char* caso;
        FiltroConsumo filtro;
        QStringList esperados;
    } casos[] = {
        {"sin filtros: solo consumo_servicio, en minúsculas como se guarda",
         {},
         {"a-0000", "a-2359", "b-0000", "sin-tecnico", "z-ayer"}},
        {"un día como inicio y fin", {.desde = dia, .hasta = siguiente}, {"a-0000", "a-2359", "sin-tecnico"}},
        {"solo el inicio", {.desde = siguiente}, {"b-0000"}},
        {"solo el fin, exclusivo", {.hasta = dia}, {"z-ayer"}},
        {"técnico", {.tecnicoId = QStringLiteral("t-2")}, {"z-ayer"}},
        {"técnico en blanco no filtra", {.desde = dia, .hasta = siguiente, .tecnicoId = QStringLiteral("  ")},
         {"a-0000", "a-2359", "sin-tecnico"}},
        {"el técnico se compara tal como llega", {.tecnicoId = QStringLiteral(" t-2")}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(ids(repo.obtenerConsumosServicio(c.filtro)), c.esperados);
        // The same filter goes through the static variant, which takes the database twice and runs
        // asynchronously. It must yield the same ids.
        auto porTramos = ConsumoMensualRepository::obtenerConsumosServicioPorTramos(&db, &db, c.filtro);
        EXPECT_EQ(ids(runSync(std::move(porTramos))), c.esperados);
    }
    EXPECT_EQ(ids(repo.obtenerDevolucionesServicio({.desde = dia, .hasta = siguiente})), QStringList{"dev"});
}

TEST_F(ConsumoMensual, ElProveedorAvisaAlCargarYUnFalloConservaLasFilasYLlegaAlLlamador) {
    ConsumoMensualProvider proveedor(db);
    QList<bool> avisos;
    // The loading flag is recorded at each change signal. One load must signal twice, first
    // loading and then done.
    QObject::connect(&proveedor, &ConsumoMensualProvider::cambiado, [&] { avisos << proveedor.cargando(); });
    runSync(proveedor.cargarConsumos({.tecnicoId = QStringLiteral("t-2")}));
    EXPECT_EQ(avisos, (QList<bool>{true, false}));
    EXPECT_EQ(ids(proveedor.consumos()), QStringList{"z-ayer"});

    // Renaming the table makes the next query fail with ErrorBaseDatos. The provider must still
    // signal twice, end not loading, rethrow, and keep the z-ayer rows it had.
    db.ejecutar(QStringLiteral("ALTER TABLE movimientos_inventario RENAME TO movimientos_apartados"));
    avisos.clear();
    EXPECT_THROW(runSync(proveedor.cargarConsumos({})), ErrorBaseDatos);
    EXPECT_EQ(avisos, (QList<bool>{true, false}));
    EXPECT_FALSE(proveedor.cargando());
    EXPECT_EQ(ids(proveedor.consumos()), QStringList{"z-ayer"}) << "the previous rows stay";
}

}  // namespace
