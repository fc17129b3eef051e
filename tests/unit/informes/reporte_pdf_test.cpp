// The tabular report read back from its bytes: page header and footer on every page, the header
// table, titled sections with their row counts (and "Sin registros."), rows padded or cut to the
// columns, the cleaned texts, the document information, and the logo's place.

#include "lectura_pdf.h"

#include "reportes/reporte_pdf_service.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::informacionPdf;
using pruebas::posicionEnPdf;
using pruebas::textosPaginasPdf;

class ReportePdf : public ::testing::Test {
protected:
    void SetUp() override {
        const std::int64_t ahora = FechaHora::local(2025, 3, 14, 9, 5, 30).microsegundosDesdeEpoca();
        reloj::fijar([ahora] { return ahora; });
    }
    void TearDown() override { reloj::restablecer(); }
};

TEST_F(ReportePdf, EncabezadoSeccionesYPiesSeLeenDelDocumento) {
    SeccionReporte intervenciones{QStringLiteral("Intervenciones \u2265 2"),
                                  {QStringLiteral("Fecha"), QStringLiteral("Tipo"), QStringLiteral("Estado")},
                                  {{QStringLiteral("14/03/2025"), QStringLiteral("Calibración \u2265 1 g")},
                                   {QStringLiteral("15/03/2025"), QStringLiteral("Ajuste"), QStringLiteral("Cerrado"), QStringLiteral("SOBRANTE")}}};
    for (int i = 1; i <= 60; ++i) intervenciones.filas.push_back({QStringLiteral("Día %1").arg(i), QStringLiteral("Revisión"), QStringLiteral("Abierto")});
    const SeccionReporte repuestos{QStringLiteral("Repuestos"), {QStringLiteral("Código")}, {}};
    const QByteArray bytes = ReportePdfService::generar({{QStringLiteral("Serial"), QStringLiteral("S-001")}},
                                                        {intervenciones, repuestos}, QStringLiteral("Balanza \u00B7 S-001"),
                                                        QStringLiteral("Hoja de vida del equipo"));
    const QStringList paginas = textosPaginasPdf(bytes);
    ASSERT_GE(paginas.size(), 2);
    EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, 0), QSizeF(792, 612));
    for (int p = 0; p < paginas.size(); ++p) {
        const QString pie = QStringLiteral("KORVAN - Luxandrivo | Página %1 de %2").arg(p + 1).arg(paginas.size());
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("HOJA DE VIDA DEL EQUIPO"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("Generado: 14/03/2025 09:05"))) << p;
        EXPECT_TRUE(paginas[p].contains(pie)) << p;
        // At the right edge.
        EXPECT_NEAR(posicionEnPdf(bytes, p, pie).right(), 792 - 26, 2) << p;
        // The column titles again on every page the section goes on to.
        if (p + 1 < paginas.size()) {
            EXPECT_TRUE(paginas[p].contains(QStringLiteral("Estado"))) << p;
        }
    }
    const QString todo = paginas.join(u'\n');
    EXPECT_TRUE(todo.contains(QStringLiteral("Balanza * S-001")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Serial")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("INTERVENCIONES >= 2 (62)")));
    EXPECT_TRUE(todo.contains(QStringLiteral("REPUESTOS (0)")));
    EXPECT_TRUE(todo.contains(QStringLiteral("Sin registros.")));
    EXPECT_LT(todo.indexOf(QStringLiteral("REPUESTOS (0)")), todo.indexOf(QStringLiteral("Sin registros.")));
    EXPECT_TRUE(todo.contains(QStringLiteral("Día 60")));

    // Three columns of a third of the 740 points each: the short row's values stay in their
    // columns, the long row keeps three and drops the fourth.
    const double tercio = 740.0 / 3;
    const QRectF tipo = posicionEnPdf(bytes, 0, QStringLiteral("Calibración >= 1 g"));
    EXPECT_GT(tipo.left(), 26 + tercio);
    EXPECT_LT(tipo.left(), 26 + tercio + 10);
    EXPECT_GT(posicionEnPdf(bytes, 0, QStringLiteral("Cerrado")).left(), 26 + 2 * tercio);
    EXPECT_FALSE(todo.contains(QStringLiteral("SOBRANTE")));

    const auto informacion = informacionPdf(bytes);
    ASSERT_TRUE(informacion.has_value());
    EXPECT_EQ(informacion->at(QStringLiteral("Title")), QStringLiteral("Hoja de vida del equipo"));
    EXPECT_EQ(informacion->at(QStringLiteral("Author")), QStringLiteral("Luxandrivo S.A.S."));
    EXPECT_EQ(informacion->at(QStringLiteral("CreationDate")), QStringLiteral("D:20250314140530Z"));
}

TEST_F(ReportePdf, SinLogoSigueYElTituloEmpiezaDocePuntosTrasElMargen) {
    const auto titulo = [](const pdf::CargadorLogo& logo) {
        const QByteArray bytes = ReportePdfService::generar({}, {}, QString(), QStringLiteral("Historial"), logo);
        return posicionEnPdf(bytes, 0, QStringLiteral("HISTORIAL")).left();
    };
    EXPECT_NEAR(titulo([]() -> QByteArray { throw Fallo(QStringLiteral("sin logo")); }), 26 + 12, 1.5);
    EXPECT_NEAR(titulo([] { return QByteArray("no es una imagen"); }), 26 + 12, 1.5);
    EXPECT_NEAR(titulo(pdf::cargarLogoEmpaquetado), 26 + 80 + 12, 1.5);
}

}  // namespace
}  // namespace korvan
