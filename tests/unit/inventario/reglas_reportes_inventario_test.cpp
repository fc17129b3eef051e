// The rules of the stock reports: movement kinds (labels, colours, the kind filter over the forms
// the device stores), whole-number and plain quantities, whole local days, and the references
// of a row resolved through the indexes.

#include "screens/inventario/reglas_reportes_inventario.h"

#include <gtest/gtest.h>

using namespace korvan;
namespace rri = korvan::reglas_reportes_inventario;

namespace {

// Builds a movement of one unit of part p-1. Its default time falls inside the one-day range used
// by the filter tests.
MovimientoInventarioModel movimientoReporte(const QString& id, const QString& tipo, FechaHora fecha = FechaHora::local(2025, 3, 5, 10, 0)) {
    MovimientoInventarioModel m;
    m.id = id;
    m.inventarioId = QStringLiteral("p-1");
    m.tipo = tipo;
    m.cantidad = 1;
    m.fecha = fecha;
    return m;
}

TEST(TiposDeMovimiento, EtiquetaColorYFiltroPorCadaTextoGuardado) {
    // Each known kind has its own colour, and any other kind is grey.
    const QColor azul(0x1565C0), naranja(0xEF6C00), verde(0x2E7D32), rojo(0xC62828), gris(0x757575);
    const struct {
        const char* tipo;
        const char* etiqueta;
        QColor color;
        const char* filtro;  // the kind filter's value that lists it besides "Todos"; none: only "Todos"
    } casos[] = {
        {"ASIGNACION", "Asignación", azul, "ASIGNACION"},
        {"CONSUMO_SERVICIO", "Consumo servicio", naranja, "CONSUMO_SERVICIO"},
        {"consumo_servicio", "Consumo servicio", naranja, "CONSUMO_SERVICIO"},
        {"DEVOLUCION_SERVICIO", "Devolución", verde, "DEVOLUCION_SERVICIO"},
        {"devolucion_servicio", "Devolución", verde, "DEVOLUCION_SERVICIO"},
        {"BAJA", "Baja / Dañado", rojo, "BAJA"},
        // Other kinds stay exact, letter case included.
        {"asignacion", "asignacion", gris, nullptr},
        {"baja", "baja", gris, nullptr},
        {"Consumo_Servicio", "Consumo_Servicio", gris, nullptr},
        {"AJUSTE_ENTRADA", "AJUSTE_ENTRADA", gris, nullptr},
        {"", "", gris, nullptr},
    };
    for (const auto& c : casos) {
        const QString tipo = QString::fromUtf8(c.tipo);
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(rri::textoTipo(tipo), QString::fromUtf8(c.etiqueta));
        EXPECT_EQ(rri::colorTipo(tipo), c.color);
        for (const rri::OpcionTipo& o : rri::opcionesTipo()) {
            const bool esperado = o.valor.isEmpty() || (c.filtro && o.valor == QString::fromUtf8(c.filtro));
            EXPECT_EQ(rri::coincideTipo(tipo, o.valor), esperado) << o.etiqueta.toStdString();
        }
    }
    QStringList etiquetas;
    for (const rri::OpcionTipo& o : rri::opcionesTipo()) etiquetas << o.etiqueta;
    EXPECT_EQ(etiquetas, QStringList({"Todos", "Asignación", "Consumo servicio", "Devolución", "Baja / Dañado"}));
    // A kind chosen outside the list is compared exactly.
    EXPECT_TRUE(rri::coincideTipo(QStringLiteral("AJUSTE_ENTRADA"), QStringLiteral("AJUSTE_ENTRADA")));
    EXPECT_FALSE(rri::coincideTipo(QStringLiteral("ajuste_entrada"), QStringLiteral("AJUSTE_ENTRADA")));
}

TEST(CantidadesDeReportes, EnteraConMediosLejosDeCeroYPlanaSinPuntoCero) {
    const struct {
        double valor;
        const char* entera;
        const char* plana;
    } casos[] = {
        {2.5, "3", "2.5"},  {2, "2", "2"},      {3, "3", "3"},        {0.5, "1", "0.5"},   {0.4, "0", "0.4"},
        {-2.5, "-3", "-2.5"}, {-0.4, "0", "-0.4"}, {3.49, "3", "3.49"}, {1e6, "1000000", "1000000"}, {0, "0", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(rri::cantidadEntera(c.valor), QString::fromLatin1(c.entera));
        EXPECT_EQ(rri::cantidadSinDecimalCero(c.valor), QString::fromLatin1(c.plana));
    }
}

TEST(DiasCompletos, UnMismoDiaComoInicioYFinCubreDeLasCeroALasVeintitresCincuentaYNueve) {
    const QDate dia(2025, 3, 5);
    const struct {
        std::optional<QDate> desde, hasta;
        FechaHora fecha;
        bool dentro;
    } casos[] = {
        {dia, dia, FechaHora::local(2025, 3, 5, 0, 0), true},
        {dia, dia, FechaHora::local(2025, 3, 5, 23, 59, 59), true},
        {dia, dia, FechaHora::local(2025, 3, 6, 0, 0), false},
        {dia, dia, FechaHora::local(2025, 3, 4, 23, 59, 59), false},
        {dia, std::nullopt, FechaHora::local(2031, 1, 1), true},
        {std::nullopt, dia, FechaHora::local(2020, 1, 1), true},
        {std::nullopt, std::nullopt, FechaHora::local(1999, 1, 1), true},
        // The same instant written as UTC is judged by its instant.
        {dia, dia, FechaHora::local(2025, 3, 5, 23, 30).aUtc(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fecha.aIso8601().toStdString());
        EXPECT_EQ(rri::RangoDias::de(c.desde, c.hasta).contiene(c.fecha), c.dentro);
    }
}

TEST(FilasDeMovimientos, ReferenciasDesdeLosIndicesYFaltantesComoGuionOId) {
    // The parts index is built over a shared vector holding a single part, p-1.
    auto partes = std::make_shared<std::vector<InventarioModel>>(1);
    (*partes)[0].id = QStringLiteral("p-1");
    (*partes)[0].codigo = QStringLiteral("CEL-050");
    (*partes)[0].nombre = QStringLiteral("Celda de carga");
    UserModel ana;
    ana.id = QStringLiteral("t-1");
    ana.nombre = QStringLiteral("Ana Ríos");
    // Two reports share service s-1 with different ots, and s-2's only report has a blank ots.
    InformeGeneralModel primero, segundo, sinOts;
    primero.servicioId = segundo.servicioId = QStringLiteral("s-1");
    primero.ots = QStringLiteral("  OTS-77  ");
    segundo.ots = QStringLiteral("OTRO");
    sinOts.servicioId = QStringLiteral("s-2");
    sinOts.ots = QStringLiteral("   ");
    // Rows resolve part, person names and service ots through these three indexes.
    const rri::ReferenciasMovimientos referencias{rri::IndicePartes::de(partes), rri::nombresUsuarios({ana}),
                                                 rri::otsPorServicio({primero, segundo, sinOts})};

    // The technician is known while the user who performed the movement is not, so both paths of
    // the name lookup are exercised.
    MovimientoInventarioModel conTodo = movimientoReporte(QStringLiteral("m1"), QStringLiteral("BAJA"));
    conTodo.tecnicoId = QStringLiteral("t-1");
    conTodo.usuarioId = QStringLiteral("u-desconocido");
    conTodo.servicioId = QStringLiteral("s-1");
    MovimientoInventarioModel sinNada = movimientoReporte(QStringLiteral("m2"), QStringLiteral("BAJA"));
    sinNada.inventarioId = QStringLiteral("p-retirado");
    sinNada.tecnicoId = QString();
    sinNada.servicioId = QStringLiteral("s-2");
    MovimientoInventarioModel sinInforme = movimientoReporte(QStringLiteral("m3"), QStringLiteral("BAJA"));
    sinInforme.servicioId = QStringLiteral("s-9");

    // An unknown user id is shown as the raw id, and an empty technician as "—". A part missing
    // from the index shows "—" as its code and its id as its name. A service with no report, or
    // only a blank ots, shows its id.
    const std::vector<rri::FilaMovimiento> filas = rri::filasMovimientos({conTodo, sinNada, sinInforme}, referencias);
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0].codigo, "CEL-050");
    EXPECT_EQ(filas[0].repuesto, "Celda de carga");
    EXPECT_EQ(filas[0].persona, "Ana Ríos");
    EXPECT_EQ(filas[0].realizadoPor, "u-desconocido");
    EXPECT_EQ(filas[0].servicio, "OTS-77") << "the first report's ots, trimmed";
    EXPECT_EQ(filas[1].codigo, "—");
    EXPECT_EQ(filas[1].repuesto, "p-retirado");
    EXPECT_EQ(filas[1].persona, "—");
    EXPECT_EQ(filas[1].realizadoPor, "—");
    EXPECT_EQ(filas[1].servicio, "s-2") << "a blank ots gives the service id";
    EXPECT_EQ(filas[2].servicio, "s-9");
}

TEST(FiltroDeMovimientos, LaPersonaEsElTecnicoSeaQuienSeaQuienLoRealizo) {
    MovimientoInventarioModel suyo = movimientoReporte(QStringLiteral("m1"), QStringLiteral("ASIGNACION"));
    suyo.tecnicoId = QStringLiteral("t-1");
    suyo.usuarioId = QStringLiteral("d-1");
    MovimientoInventarioModel realizado = movimientoReporte(QStringLiteral("m2"), QStringLiteral("ASIGNACION"));
    realizado.tecnicoId = QStringLiteral("t-2");
    realizado.usuarioId = QStringLiteral("t-1");
    const rri::FiltroMovimientos porPersona{.persona = QStringLiteral("t-1")};
    // The person filter compares only tecnicoId, so a movement performed by t-1 for another
    // technician is rejected. An empty filter passes everything.
    EXPECT_TRUE(rri::pasa(suyo, porPersona));
    EXPECT_FALSE(rri::pasa(realizado, porPersona));
    EXPECT_TRUE(rri::pasa(realizado, {}));
    // Kind, person and day range must all hold together for a movement to pass.
    const rri::FiltroMovimientos todo{.tipo = QStringLiteral("ASIGNACION"), .persona = QStringLiteral("t-1"),
                                     .dias = rri::RangoDias::de(QDate(2025, 3, 5), QDate(2025, 3, 5))};
    EXPECT_TRUE(rri::pasa(suyo, todo));
    EXPECT_FALSE(rri::pasa(suyo, {.tipo = QStringLiteral("BAJA")}));
}

TEST(FilasDeConsumo, GuionesSinServicioNiTecnicoYBajasPorTecnicoYDias) {
    UserModel ana;
    ana.id = QStringLiteral("t-1");
    ana.nombre = QStringLiteral("Ana Ríos");
    // Service numbers and companies are looked up by service id. s-9 is in neither map.
    rri::DatosServicios datos;
    datos.numero.insert(QStringLiteral("s-1"), QStringLiteral("ST-0001"));
    datos.empresa.insert(QStringLiteral("s-1"), QStringLiteral("Lácteos del Valle"));
    MovimientoInventarioModel conServicio = movimientoReporte(QStringLiteral("c1"), tipo_movimiento::consumoServicio);
    conServicio.tecnicoId = QStringLiteral("t-1");
    conServicio.servicioId = QStringLiteral("s-1");
    MovimientoInventarioModel sinNada = movimientoReporte(QStringLiteral("c2"), tipo_movimiento::consumoServicio);
    MovimientoInventarioModel desconocido = movimientoReporte(QStringLiteral("c3"), tipo_movimiento::consumoServicio);
    desconocido.tecnicoId = QStringLiteral("t-9");
    desconocido.servicioId = QStringLiteral("s-9");
    // The empty parts index means no consumed part can be resolved.
    const auto filas = rri::filasConsumo({conServicio, sinNada, desconocido}, rri::nombresUsuarios({ana}), {}, datos);
    ASSERT_EQ(filas.size(), 3u);
    EXPECT_EQ(filas[0].tecnico, "Ana Ríos");
    EXPECT_EQ(filas[0].empresa, "Lácteos del Valle");
    EXPECT_EQ(filas[0].servicio, "ST-0001");
    // Unlike the movement rows, an unresolved part shows "—" here, not its id.
    EXPECT_EQ(filas[0].repuesto, "—") << "a part not loaded";
    // No technician or service, or ids absent from the maps, give "—" in every text column.
    for (const auto& f : {filas[1], filas[2]}) {
        EXPECT_EQ(f.tecnico, "—");
        EXPECT_EQ(f.empresa, "—");
        EXPECT_EQ(f.servicio, "—");
    }
    // Service ids keep the order they were first seen in. Unset and blank ids are dropped and
    // repeats are merged.
    EXPECT_EQ(rri::serviciosDistintos({QStringLiteral("s-2"), std::nullopt, QStringLiteral("  "), QStringLiteral("s-1"),
                                      QStringLiteral("s-2")}),
              (std::vector<QString>{QStringLiteral("s-2"), QStringLiteral("s-1")}));

    // The write-off is dated in the last minute of its day, so a one-day range has to include that
    // moment.
    const rri::FilaReporte baja{.clave = QStringLiteral("b1"), .fecha = FechaHora::local(2025, 3, 5, 23, 59), .tecnicoId = QStringLiteral("t-1")};
    const rri::RangoDias dia = rri::RangoDias::de(QDate(2025, 3, 5), QDate(2025, 3, 5));
    // An empty or blank technician matches every write-off, while a different technician rejects
    // it. A range that starts on the next day rejects it as well.
    EXPECT_TRUE(rri::pasaBaja(baja, QString(), {}));
    EXPECT_TRUE(rri::pasaBaja(baja, QStringLiteral("  "), {})) << "a blank technician filters nothing";
    EXPECT_TRUE(rri::pasaBaja(baja, QStringLiteral("t-1"), dia));
    EXPECT_FALSE(rri::pasaBaja(baja, QStringLiteral("t-2"), {}));
    EXPECT_FALSE(rri::pasaBaja(baja, QString(), rri::RangoDias::de(QDate(2025, 3, 6), std::nullopt)));
}

}  // namespace
