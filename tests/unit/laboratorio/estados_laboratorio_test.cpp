// The order of the laboratory states and the rule of the state an item ends up in.

#include "laboratorio/estados_laboratorio.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {
// Stands for an item that has no state yet; resultante and rango both take it as an empty
// optional.
const std::optional<QString> kSinEstado = std::nullopt;
// Reads the literal as UTF-8, so accented states such as "Pendiente de recepción" equal the texts
// the rules compare against.
QString t(const char* texto) { return QString::fromUtf8(texto); }
}  // namespace

TEST(EstadosLaboratorio, ResultanteSigueLaTablaDeLaRegla) {
    struct Caso {
        std::optional<QString> actual;
        QString propuesto;
        QString resultado;
    };
    // Each case is current, proposed, expected. The proposal wins with no current state, or when
    // it ranks at or above the current one: "Entregado" (rank 7) against "Enviado" (rank 6) stays
    // "Entregado". From "Finalizado" the proposal may step back to "En diagnóstico" or "En
    // intervención". That exception trims the current text ("  Finalizado ") but needs the
    // proposed text exact: " En intervención" is refused. "Archivado" moves both ways in these
    // cases.
    const std::vector<Caso> casos = {
        {kSinEstado, t("Recibido"), t("Recibido")},
        {t("Recibido"), t("Recibido"), t("Recibido")},
        {t("Ingresado al laboratorio"), t("Pendiente de recepción"), t("Pendiente de recepción")},
        {t("Listo para entrega"), t("Listos para entrega"), t("Listos para entrega")},
        {t("En intervención"), t("Recibido"), t("En intervención")},
        {t("Listo para entrega"), t("Finalizado"), t("Listo para entrega")},
        {t("Entregado"), t("Enviado"), t("Entregado")},
        {t("Finalizado"), t("En diagnóstico"), t("En diagnóstico")},
        {t("Finalizado"), t("En intervención"), t("En intervención")},
        {t("Finalizado"), t("Recibido"), t("Finalizado")},
        {t("  Finalizado "), t("En intervención"), t("En intervención")},
        {t("Finalizado"), t(" En intervención"), t("Finalizado")},
        {t("Listo para entrega"), t("En diagnóstico"), t("Listo para entrega")},
        {t("Recibido"), t("Archivado"), t("Archivado")},
        {t("Archivado"), t("Recibido"), t("Recibido")},
        {t("Recibido "), t("En diagnóstico"), t("En diagnóstico")},
        // The current text is kept as it was given, blanks included.
        {t(" En intervención "), t("Recibido"), t(" En intervención ")},
    };
    for (const Caso& c : casos) {
        // On failure the pair is printed, with "(sin estado)" for the empty optional.
        EXPECT_EQ(EstadosLaboratorio::resultante(c.actual, c.propuesto), c.resultado)
            << c.actual.value_or(t("(sin estado)")).toStdString() << " -> " << c.propuesto.toStdString();
    }
}

TEST(EstadosLaboratorio, RangoPorTextoExactoSinBlancosAlrededor) {
    // Only surrounding blanks are trimmed before the exact lookup, so " Enviado  " still ranks 6.
    EXPECT_EQ(EstadosLaboratorio::rango(t(" Enviado  ")), 6);
    EXPECT_EQ(EstadosLaboratorio::rango(t("Ingresado al laboratorio")), 0);
    EXPECT_EQ(EstadosLaboratorio::rango(t("Entregado")), 7);
    // A wrong case, a missing accent, a doubled inner space, the empty text and no state at all
    // each give no rank.
    for (const std::optional<QString>& sinRango :
         {std::optional<QString>(t("enviado")), std::optional<QString>(t("En diagnostico")),
          std::optional<QString>(t("En  diagnóstico")), std::optional<QString>(t("")), kSinEstado}) {
        EXPECT_EQ(EstadosLaboratorio::rango(sinRango), std::nullopt) << sinRango.value_or(t("(sin estado)")).toStdString();
    }
    // Singular and plural both count, after trimming; "Listo" alone and "Entregado" do not.
    EXPECT_TRUE(EstadosLaboratorio::esListoParaEntrega(t(" Listos para entrega")));
    EXPECT_TRUE(EstadosLaboratorio::esListoParaEntrega(t("Listo para entrega")));
    EXPECT_FALSE(EstadosLaboratorio::esListoParaEntrega(t("Entregado")));
    EXPECT_FALSE(EstadosLaboratorio::esListoParaEntrega(t("Listo")));
    EXPECT_FALSE(EstadosLaboratorio::esListoParaEntrega(kSinEstado));
}
