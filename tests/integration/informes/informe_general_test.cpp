// The service report store and its holder: one row per service, always "CREAR" under the report's
// first id, the payload's dates, the photo list's tolerant reading; the weighing reports' holder.

#include "../clientes/base_clientes.h"

#include "database/tablas/informes_generales.h"
#include "providers/informe_general_provider.h"
#include "repositories/informe_general_repository.h"

#include <gtest/gtest.h>

namespace korvan::pruebas {
namespace {

// Built on BaseClientes, whose db, idsDe, fila and registro the tests use. The provider works over
// that same db, so rows saved through a separate InformeGeneralRepository are visible to it.
class InformeGeneralTest : public BaseClientes {
protected:
    // Every call gives a report for service srv-1 with the same ids, consecutivo ST-7 and local
    // time 2026-03-05 09:07:03. Only the id and the work text vary, so a second call saves over
    // the first call's service.
    static InformeGeneralModel informe(std::optional<QString> id, const QString& trabajo = QStringLiteral("Limpieza")) {
        return {.id = std::move(id),
                .servicioId = QStringLiteral("srv-1"),
                .empresaId = QStringLiteral("emp-1"),
                .ubicacionId = QStringLiteral("ubi-1"),
                .contactoId = QStringLiteral("con-1"),
                .tecnicoId = QStringLiteral("tec-1"),
                .consecutivo = QStringLiteral("ST-7"),
                .fecha = FechaHora::local(2026, 3, 5, 9, 7, 3),
                .tipoServicio = QStringLiteral("Mantenimiento"),
                .trabajoRealizado = trabajo};
    }
    // "queue id operation registro" of every queue row.
    QStringList colaInformes() {
        QStringList r;
        // Joining the three columns in SQL gives one comparable string per queue row, e.g.
        // "InformeGeneral_inf-1_CREAR CREAR inf-1". Ordering by rowid keeps insertion order, so a
        // second pending entry would show up as a second element.
        for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id || ' ' || operacion || ' ' || registro_id AS v FROM "
                                                            "sync_pendientes ORDER BY rowid"))) {
            // In SQLite a NULL column makes the whole concatenation NULL, which reads here as an
            // empty string.
            r << f.texto(u"v").value_or(QString());
        }
        return r;
    }
    Json payloadEnCola() {
        const auto f = db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes"));
        // Only a lone queue row is parsed. No rows, several rows, or a payload that is not JSON
        // all give an empty Json, so field checks fail instead of picking one row.
        return f.size() == 1 ? json::parsear(f.front().texto(u"payload").value_or(QString())).value_or(Json()) : Json();
    }

    InformeGeneralProvider informes{db};
};

TEST_F(InformeGeneralTest, UnaFilaPorServicioYSiempreCrearBajoElPrimerId) {
    EXPECT_EQ(informes.crearInforme(informe(QStringLiteral("inf-1"))), QStringLiteral("inf-1"));
    // The queue id joins the entity name, the report id and the operation, so it names the pending
    // create of this report.
    EXPECT_EQ(colaInformes(), QStringList{QStringLiteral("InformeGeneral_inf-1_CREAR CREAR inf-1")});

    // Saved again under another id: the row keeps its id, the queued create is replaced.
    EXPECT_EQ(informes.crearInforme(informe(QStringLiteral("inf-2"), QStringLiteral("Calibración"))), QStringLiteral("inf-1"));
    // The table still holds inf-1 only, although the second model carried inf-2: the save is
    // matched by service, not by id.
    EXPECT_EQ(idsDe(QStringLiteral("informes_generales")), QStringList{QStringLiteral("inf-1")});
    EXPECT_EQ(colaInformes(), QStringList{QStringLiteral("InformeGeneral_inf-1_CREAR CREAR inf-1")});
    ASSERT_EQ(informes.informes().size(), 1u);
    EXPECT_EQ(informes.informes().front().trabajoRealizado, QStringLiteral("Calibración"));
    // The pending create now carries the new work text, so the server receives the latest data
    // under the first id.
    EXPECT_EQ(payloadEnCola()["trabajoRealizado"], "Calibración");
    // The fixture's log records the work done of the saved report.
    EXPECT_TRUE(registro().contains(QStringLiteral("Trabajo realizado: Calibración")));

    // Without any id, a new report takes the clock's microseconds.
    InformeGeneralModel otro = informe(std::nullopt);
    // A different service, so the save finds no existing row and must create a new id.
    otro.servicioId = QStringLiteral("srv-2");
    const QString id = InformeGeneralRepository(db).guardarInforme(otro);
    EXPECT_FALSE(id.isEmpty());
    // Only checked as all digits, because the exact value depends on the clock.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); })) << id.toStdString();
}

TEST_F(InformeGeneralTest, ElPayloadLlevaLasFechasComoTextoPlanoYLasClavesEnOrden) {
    InformeGeneralModel conFotos = informe(QStringLiteral("inf-1"));
    conFotos.fotos = {QStringLiteral("a.jpg")};
    informes.crearInforme(conFotos);
    // Besides the values, the expected text fixes the order: the model's field order, not
    // alphabetical. Missing texts are null, estado defaults to En Proceso, enviadoCliente is
    // false, and fecha is plain text without milliseconds.
    const Json esperado = Json::parse(R"({"id":"inf-1","servicioId":"srv-1","empresaId":"emp-1","ubicacionId":"ubi-1",
        "contactoId":"con-1","tecnicoId":"tec-1","consecutivo":"ST-7","fecha":"2026-03-05 09:07:03","ots":null,
        "tipoServicio":"Mantenimiento","trabajoRealizado":"Limpieza","diagnostico":null,"recomendaciones":null,
        "observaciones":null,"estado":"En Proceso","enviadoCliente":false,"fechaEnvio":"","fotos":["a.jpg"]})");
    // Comparing the dump strings rather than the Json values also catches a change in key order.
    EXPECT_EQ(payloadEnCola().dump(), Json(esperado).dump());
}

TEST_F(InformeGeneralTest, LasFotosGuardadasSeLeenComoListaDeTextosONada) {
    // Each raw fotos column paired with the list it must read back as. Array elements become text
    // whatever their JSON type, so 1 gives "1" and true gives "true". Text that is not JSON, or a
    // JSON object, gives an empty list instead of an error.
    const struct {
        const char* columna;
        std::vector<QString> fotos;
    } casos[] = {
        {"[1,2]", {QStringLiteral("1"), QStringLiteral("2")}},
        {"[\"a\",true]", {QStringLiteral("a"), QStringLiteral("true")}},
        {"no es json", {}},
        {"{\"a\":1}", {}},
    };
    for (const auto& caso : casos) {
        // Emptying the table each round leaves one row for service s, so the lookup reads the row
        // just written.
        db.ejecutar(QStringLiteral("DELETE FROM informes_generales"));
        // fila inserts straight into the table, skipping the repository's own writing, so the
        // column holds exactly the case's text.
        fila(db.informesGenerales(), {{"id", QStringLiteral("i")}, {"servicio_id", QStringLiteral("s")},
                                      {"fotos", QString::fromUtf8(caso.columna)}});
        const std::optional<InformeGeneralModel> leido = InformeGeneralRepository(db).obtenerPorServicio(QStringLiteral("s"));
        // The row is still found when its photos are unreadable; a bad column only empties the
        // list.
        ASSERT_TRUE(leido) << caso.columna;
        EXPECT_EQ(leido->fotos, caso.fotos) << caso.columna;
    }
}

TEST_F(InformeGeneralTest, LaBusquedaPorServicioAvisaYLaConsultaDeExistenciaNo) {
    // The spy counts cambiado across the whole test.
    QSignalSpy avisos(&informes, &InformeGeneralProvider::cambiado);
    EXPECT_FALSE(informes.obtenerPorServicio(QStringLiteral("srv-1")));
    // A lookup by service emits once even when nothing is found.
    EXPECT_EQ(avisos.count(), 1);
    EXPECT_FALSE(informes.existeInformeParaServicio(QStringLiteral("srv-1")));
    InformeGeneralRepository(db).guardarInforme(informe(QStringLiteral("inf-1")));
    EXPECT_TRUE(informes.existeInformeParaServicio(QStringLiteral("srv-1")));
    // Still one: neither existence check nor the repository save emitted cambiado, yet the check
    // sees the saved row.
    EXPECT_EQ(avisos.count(), 1);

    InformePesajeProvider pesajes;
    // The weighing reports' holder is built with no database and starts with no reports.
    EXPECT_TRUE(pesajes.informes().empty());
}

}  // namespace
}  // namespace korvan::pruebas
