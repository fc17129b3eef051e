// The logistics states, their steps and the read-only view over a process document.

#include "models/proceso_logistica_model.h"
#include "services/logistica_service.h"

#include <gtest/gtest.h>

using namespace korvan;

// Each of the four known state keys maps to the step that moves it on and to a display label, and
// the last state has no step. Lookups are exact, so other casing, surrounding blanks, unknown or
// empty keys get no step and show the key itself as the label.
TEST(ProcesoLogistica, SiguienteAccionYEtiquetaPorEstado) {
    struct Caso {
        const char* estado;
        std::optional<QString> accion;
        const char* etiqueta;
    };
    const Caso casos[] = {
        {"pendiente_recepcion", QStringLiteral("recibir"), "Pendiente de recepción"},
        {"recibido", QStringLiteral("enviar"), "Recibido por Logística"},
        {"enviado", QStringLiteral("finalizar"), "Enviado"},
        {"finalizado", std::nullopt, "Finalizado"},
        // Unknown keys (other spelling, blanks, empty) have no step and are shown as they are.
        {"Recibido", std::nullopt, "Recibido"},
        {" enviado", std::nullopt, " enviado"},
        {"devuelto", std::nullopt, "devuelto"},
        {"", std::nullopt, ""},
    };
    for (const Caso& c : casos) {
        const QString estado = QString::fromUtf8(c.estado);
        // The streamed state names the failing case in the test output, since the loop shares one
        // test body.
        EXPECT_EQ(LogisticaService::siguienteAccion(estado), c.accion) << c.estado;
        EXPECT_EQ(ProcesoLogisticaModel::etiquetaEstado(estado), QString::fromUtf8(c.etiqueta)) << c.estado;
    }
}

// fromMap reads loosely: a numeric id or guide number becomes text, a null state reads as empty,
// an empty consecutive or a null company reads as absent, and a date that does not parse reads as
// absent.
TEST(ProcesoLogistica, LectoresDeTextoOpcionalesYFechas) {
    const ProcesoLogisticaModel p = ProcesoLogisticaModel::fromMap(Json::parse(R"({"id": 42, "estado": null,
        "origen_id": "eq-1", "consecutivo": "", "observaciones": "A", "empresa_id": null, "numero_guia": 123,
        "fecha_envio": "2025-03-05T08:09:10.123", "fecha_entrega": "ayer",
        "archivos": [{"categoria": "guia"}, "x", {"categoria": "evidencia"}]})"));
    EXPECT_EQ(p.id(), "42");
    EXPECT_EQ(p.estado(), "");
    // The map has no serial key, so serial reads as empty even though origen_id is set.
    EXPECT_EQ(p.serial(), "");
    EXPECT_EQ(p.consecutivo(), std::nullopt);
    EXPECT_EQ(p.observaciones(), QStringLiteral("A"));
    EXPECT_EQ(p.empresaId(), std::nullopt);
    EXPECT_EQ(p.numeroGuia(), QStringLiteral("123"));
    // The date without a zone is read as local time and keeps its milliseconds.
    EXPECT_EQ(p.fecha("fecha_envio"), FechaHora::local(2025, 3, 5, 8, 9, 10, 123));
    EXPECT_EQ(p.fecha("fecha_entrega"), std::nullopt);
    EXPECT_EQ(p.fecha("fecha_recepcion"), std::nullopt);
    // Only the two object entries of the files array are kept, and the bare string is dropped.
    EXPECT_EQ(p.archivos().size(), 2u);
    EXPECT_TRUE(p.abierto());
    // Input that is not an object still yields a model whose map is an object.
    EXPECT_TRUE(ProcesoLogisticaModel::fromMap(Json("no es mapa")).mapa().is_object());
}
