// The rules a laboratory update must pass, and the update types with their labels and states.

#include "models/documento_laboratorio.h"
#include "services/laboratorio_service.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Decodes a UTF-8 literal, needed because the messages and labels carry accented characters.
QString textoLab(const char* texto) { return QString::fromUtf8(texto); }

// Earlier updates with only a "tipo" member: deTipos({"diagnostico"}) gives
// [{"tipo":"diagnostico"}].
std::vector<Json> deTipos(std::initializer_list<const char*> tipos) {
    std::vector<Json> r;
    for (const char* tipo : tipos) r.push_back(Json{{"tipo", tipo}});
    return r;
}

}  // namespace

// The cases fix the order of the checks. The type comes first, compared case-sensitively
// ("Recepcion" fails). Then come a closed state, then ready-or-logistics, then the text needed by
// the work types, then the history needed by finalisation and certification.
TEST(DocumentoLaboratorio, ValidarPorTipoEstadoYLogistica) {
    const QString tipoInvalido = textoLab("Tipo de actualización no válido.");
    const QString cerrado = textoLab("El equipo ya fue enviado/entregado: no admite nuevas intervenciones.");
    const QString soloNotas = textoLab("El equipo está listo para entrega o en Logística: solo admite anotaciones.");
    const QString describa = textoLab("Describa el diagnóstico o el trabajo realizado.");
    const QString sinTrabajo = textoLab("Registre al menos un diagnóstico o intervención antes de finalizar.");
    const QString sinFinalizar = textoLab("La certificación requiere que la intervención esté finalizada.");
    // An empty text stands for acceptance, matching the value_or(QString()) in the comparison
    // below.
    const QString ok;
    const std::optional<QString> nada;
    struct Caso {
        const char* tipo;
        const char* estado;
        bool enLogistica;
        std::vector<Json> previas;
        std::optional<QString> diagnostico;
        QString esperado;  // empty: accepted
    };
    // Of the earlier updates, only diagnostico, intervencion or continuidad count as work before a
    // finalisation; recepcion and actualizacion do not.
    const std::vector<Caso> casos = {
        {"Recepcion", "Recibido", false, {}, nada, tipoInvalido},
        {"", "Recibido", false, {}, nada, tipoInvalido},
        // The type is checked before the state.
        {"otro", "Entregado", true, {}, nada, tipoInvalido},
        {"recepcion", "Ingresado al laboratorio", false, {}, nada, ok},
        {"actualizacion", "Listo para entrega", false, {}, nada, ok},
        {"actualizacion", "Recibido", true, {}, nada, ok},
        // Every type, notes included, on a sent or delivered item; exact texts only.
        {"actualizacion", "Enviado", false, {}, nada, cerrado},
        {"recepcion", "Entregado", false, {}, nada, cerrado},
        {"actualizacion", " Entregado", false, {}, nada, ok},
        // Ready for delivery (either spelling, trimmed) or in logistics: notes only.
        {"diagnostico", "Listo para entrega", false, {}, textoLab("x"), soloNotas},
        {"recepcion", " Listos para entrega ", false, {}, nada, soloNotas},
        {"recepcion", "Recibido", true, {}, nada, soloNotas},
        {"finalizacion", "En intervención", true, deTipos({"diagnostico"}), textoLab("x"), soloNotas},
        // The work types need a text; blanks are none.
        {"diagnostico", "Recibido", false, {}, nada, describa},
        {"intervencion", "Recibido", false, {}, textoLab("  \t "), describa},
        {"continuidad", "En intervención", false, {}, textoLab("Cambio de celda"), ok},
        {"finalizacion", "En intervención", false, {}, nada, describa},
        // Finalisation needs earlier work; certification a finalisation and "Finalizado".
        {"finalizacion", "Recibido", false, deTipos({"recepcion", "actualizacion"}), textoLab("x"), sinTrabajo},
        {"finalizacion", "En diagnóstico", false, deTipos({"diagnostico"}), textoLab("x"), ok},
        {"finalizacion", "En intervención", false, deTipos({"continuidad"}), textoLab("x"), ok},
        {"certificacion", "Finalizado", false, deTipos({"diagnostico", "finalizacion"}), nada, ok},
        {"certificacion", "Finalizado", false, deTipos({"diagnostico"}), nada, sinFinalizar},
        {"certificacion", "En intervención", false, deTipos({"finalizacion", "intervencion"}), nada, sinFinalizar},
        {"certificacion", " Finalizado", false, deTipos({"finalizacion"}), nada, sinFinalizar},
        // A state outside the order is no obstacle.
        {"diagnostico", "", false, {}, textoLab("x"), ok},
        {"recepcion", "Archivado", false, {}, nada, ok},
    };
    for (const Caso& c : casos) {
        // The last two arguments are left empty here, so only diagnostico can supply the text the
        // work types need.
        const std::optional<QString> r =
            LaboratorioService::validar(textoLab(c.tipo), textoLab(c.estado), c.previas, c.diagnostico, c.enLogistica, std::nullopt, std::nullopt);
        EXPECT_EQ(r.value_or(QString()), c.esperado) << c.tipo << " / " << c.estado;
    }
    // The work done or the observations are enough for rule 4.
    EXPECT_EQ(LaboratorioService::validar(textoLab("diagnostico"), textoLab("Recibido"), {}, nada, false, textoLab("Golpe"), nada), std::nullopt);
    // diagnostico is blank, and the last argument alone is enough.
    EXPECT_EQ(LaboratorioService::validar(textoLab("diagnostico"), textoLab("Recibido"), {}, textoLab(" "), false, nada, textoLab("Ajuste")), std::nullopt);
}

TEST(DocumentoLaboratorio, TiposConEtiquetaYEstadoPropuesto) {
    QStringList orden;
    // Each type and its label are joined into one text, so a single comparison checks both the
    // labels and their fixed order.
    for (const auto& [tipo, etiqueta] : etiquetasTipoActualizacion()) orden << tipo + u'=' + etiqueta;
    EXPECT_EQ(orden, QStringList({textoLab("recepcion=Recepción"), textoLab("diagnostico=Diagnóstico"), textoLab("intervencion=Intervención"),
                                  textoLab("continuidad=Continuidad"), textoLab("actualizacion=Actualización de intervención"),
                                  textoLab("finalizacion=Finalización"), textoLab("certificacion=Certificación")}));
    EXPECT_EQ(tipo_actualizacion::estadoPropuesto(textoLab("continuidad")), textoLab("En intervención"));
    EXPECT_EQ(tipo_actualizacion::estadoPropuesto(textoLab("certificacion")), textoLab("Listo para entrega"));
    // actualizacion proposes no state change.
    EXPECT_EQ(tipo_actualizacion::estadoPropuesto(textoLab("actualizacion")), std::nullopt);
    // An unknown type is labelled with its own text.
    EXPECT_EQ(tipo_actualizacion::etiqueta(textoLab("otro")), textoLab("otro"));
}

// Non-object entries are mixed into each list: a text and a null among the updates, a number among
// the files, and a text where tecnicos expects a list.
TEST(DocumentoLaboratorio, LosLectoresTomanSoloLosObjetos) {
    const Json documento = Json::parse(R"({"id": 7, "estado": "Recibido", "actualizaciones": [{"tipo": "recepcion",
        "archivos": [{"nombre": "a.jpg"}, 3]}, "texto", null], "tecnicos": "no es lista", "_pendiente": true})");
    // Only the first update is an object, so it is the only one kept.
    EXPECT_EQ(LaboratorioService::actualizaciones(documento).size(), 1u);
    EXPECT_TRUE(LaboratorioService::tecnicos(documento).empty());
    const DocumentoLaboratorio d = DocumentoLaboratorio::fromMap(documento);
    // A numeric id is read as its text.
    EXPECT_EQ(d.id(), "7");
    EXPECT_TRUE(d.pendiente());
    ASSERT_EQ(d.actualizaciones().size(), 1u);
    EXPECT_EQ(d.actualizaciones()[0].tipo, textoLab("recepcion"));
    EXPECT_EQ(d.actualizaciones()[0].archivos.size(), 1u);
    EXPECT_EQ(d.actualizaciones()[0].diagnostico, std::nullopt);
    // The empty document for an item carries its id and empty update and technician lists.
    EXPECT_EQ(DocumentoLaboratorio::vacio(textoLab("eq-1")), Json::parse(R"({"id": "eq-1", "actualizaciones": [], "tecnicos": []})"));
}
