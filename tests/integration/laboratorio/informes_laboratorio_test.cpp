// The general laboratory reports on the device: the save's checks (each refusal leaves the table
// as it was), the upsert on the id, the uniqueness of the item, the read back, nothing queued,
// and the holder's announcements.

#include "carpeta_temporal.h"

#include "database/app_database.h"
#include "providers/informe_laboratorio_provider.h"
#include "repositories/informe_laboratorio_repository.h"
#include "utils/errores.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvan {
namespace {

// Each test builds a fresh temporary folder, database and repository. Members are built in
// declaration order, so the folder exists before the database opens its path and the database
// exists before the repository that uses it. They are torn down in reverse.
class InformesLaboratorio : public ::testing::Test {
protected:
    // Every required id is filled, so a report built here passes the save's checks. The second
    // test compares the read back with a fresh call, so each field set here must survive the
    // table. That includes the date, which has no fraction.
    static InformeLaboratorioModel informe(const QString& id = QStringLiteral("1741353900000000"),
                                           const QString& equipo = QStringLiteral("eq-1")) {
        InformeLaboratorioModel i;
        i.id = id;
        i.equipoEnServicioId = equipo;
        i.solicitudId = QStringLiteral("sol-1");
        i.empresaId = QStringLiteral("emp-1");
        i.ubicacionId = QStringLiteral("ubi-1");
        i.contactoId = QStringLiteral("con-1");
        i.tecnicoId = QStringLiteral("tec-1");
        i.consecutivo = QStringLiteral("LAB-125.3");
        i.fecha = FechaHora::local(2025, 3, 7, 14, 5, 9);
        i.ots = QStringLiteral("OT-77");
        i.tipoServicio = QStringLiteral("Garantía\nOtro: calibración externa");
        i.diagnostico = QStringLiteral("Celda descalibrada");
        i.fotos = QStringLiteral(R"(["AAAA","BBBB"])");
        i.contenido = QStringLiteral(R"({"magnitudes":"Pesaje","propio":1})");
        return i;
    }
    // The table name is pasted into the SQL text, so only literal names belong here. A count query
    // without grouping always returns one row, which is what front() and the dereference rely on.
    int filas(const char* tabla) {
        return static_cast<int>(*db.consultar(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(tabla))).front().entero(u"n"));
    }

    pruebas::CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    InformeLaboratorioRepository repositorio{db};
};

// The first save is the baseline. After every refused case the read back must still equal it and
// the table must still hold one row.
TEST_F(InformesLaboratorio, LasComprobacionesRechazanSinEscribir) {
    repositorio.guardar(informe());
    const InformeLaboratorioModel guardado = *repositorio.obtenerPorEquipo(QStringLiteral("eq-1"));
    struct Caso {
        const char* nombre;
        std::function<void(InformeLaboratorioModel&)> cambio;
        CodigoError codigo;
        const char* mensaje;
    };
    // Blank means empty or whitespace only: the spaces and the tab below get the same refusal as a
    // cleared id.
    const char* faltan = "Faltan identificadores obligatorios del informe de laboratorio.";
    const Caso casos[] = {
        {"técnico en blanco", [](InformeLaboratorioModel& i) { i.tecnicoId = QStringLiteral("   "); }, CodigoError::argumento, faltan},
        {"id vacío", [](InformeLaboratorioModel& i) { i.id.clear(); }, CodigoError::argumento, faltan},
        {"equipo en blanco", [](InformeLaboratorioModel& i) { i.equipoEnServicioId = QStringLiteral("\t"); }, CodigoError::argumento, faltan},
        {"solicitud vacía", [](InformeLaboratorioModel& i) { i.solicitudId.clear(); }, CodigoError::argumento, faltan},
        {"contenido no JSON", [](InformeLaboratorioModel& i) { i.contenido = QStringLiteral("{magnitudes:"); }, CodigoError::formato, nullptr},
        {"fotos no JSON", [](InformeLaboratorioModel& i) { i.fotos = QStringLiteral("[\"AAAA\""); }, CodigoError::formato, nullptr},
    };
    for (const Caso& caso : casos) {
        InformeLaboratorioModel i = informe();
        // The changed diagnosis makes a save that slipped through visible, since the read back
        // would then differ from the baseline.
        i.diagnostico = QStringLiteral("otro diagnóstico");
        caso.cambio(i);
        try {
            repositorio.guardar(i);
            ADD_FAILURE() << caso.nombre;
        } catch (const ErrorKorvan& e) {
            EXPECT_EQ(e.codigoError(), caso.codigo) << caso.nombre;
            // The JSON cases carry no message, so only their code is checked.
            if (caso.mensaje) {
                EXPECT_EQ(e.mensaje(), QString::fromUtf8(caso.mensaje)) << caso.nombre;
            }
        }
        EXPECT_EQ(repositorio.obtenerPorEquipo(QStringLiteral("eq-1")), guardado) << caso.nombre;
        EXPECT_EQ(filas("informes_laboratorio"), 1) << caso.nombre;
    }
}

TEST_F(InformesLaboratorio, ElMismoIdReemplazaLaFilaYOtroIdDelMismoEquipoFalla) {
    EXPECT_EQ(repositorio.obtenerPorEquipo(QStringLiteral("eq-1")), std::nullopt);
    repositorio.guardar(informe());
    // Read back field by field (the date at whole seconds).
    EXPECT_EQ(repositorio.obtenerPorEquipo(QStringLiteral("eq-1")), informe());

    // This has the same id as the stored report, so the save replaces that row. The optional
    // fields left empty must become SQL NULL, which the raw query below reads without going
    // through the model.
    InformeLaboratorioModel segundo = informe();
    segundo.diagnostico = std::nullopt;
    segundo.ots = std::nullopt;
    segundo.trabajoRealizado = QStringLiteral("Ajuste de celda");
    segundo.contenido = QStringLiteral("[]");
    repositorio.guardar(segundo);
    EXPECT_EQ(filas("informes_laboratorio"), 1);
    EXPECT_EQ(repositorio.obtenerPorEquipo(QStringLiteral("eq-1")), segundo);
    const auto crudo = db.consultar(QStringLiteral("SELECT diagnostico, ots FROM informes_laboratorio"));
    EXPECT_FALSE(crudo.front().texto(u"diagnostico").has_value());
    EXPECT_FALSE(crudo.front().texto(u"ots").has_value());

    // Another report of the same item: the database's uniqueness error, the stored row kept.
    EXPECT_THROW(repositorio.guardar(informe(QStringLiteral("otro-id"))), ErrorKorvan);
    EXPECT_EQ(repositorio.obtenerPorEquipo(QStringLiteral("eq-1")), segundo);

    // A second item with its own id becomes a second row, and still nothing is queued.
    repositorio.guardar(informe(QStringLiteral("2"), QStringLiteral("eq-2")));
    EXPECT_EQ(repositorio.obtenerTodos().size(), 2u);
    // Local only: nothing queued.
    EXPECT_EQ(filas("sync_pendientes"), 0);
}

// A failed save announces once (two to three). A plain load announces twice, the same two that
// follow a successful save.
TEST_F(InformesLaboratorio, ElTitularAvisaTrasGuardarYTrasUnFalloQueDevuelve) {
    InformeLaboratorioProvider titular(db);
    QSignalSpy avisos(&titular, &InformeLaboratorioProvider::cambiado);
    titular.guardar(informe());
    EXPECT_EQ(avisos.size(), 2);  // the load that follows the save announces twice
    EXPECT_TRUE(titular.obtenerPorEquipo(QStringLiteral("eq-1")).has_value());
    InformeLaboratorioModel malo = informe();
    malo.tecnicoId.clear();
    EXPECT_THROW(titular.guardar(malo), ErrorArgumento);
    EXPECT_EQ(avisos.size(), 3);
    titular.cargarInformes();
    EXPECT_EQ(avisos.size(), 5);
}

}  // namespace
}  // namespace korvan
