// The preview page of a built PDF: the papers offered, printing on the chosen one through the
// platform's print service, "Guardar como…" under a sanitised name, and bytes that are no PDF.

#include "marco_prueba.h"

#include "reportes/reporte_pdf_service.h"
#include "run_sync.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "utils/nombre_archivo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"
#include "widgets/barra_titulo.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// Returns the first action among the page's descendants whose text equals `texto` exactly, or
// nullptr when there is none.
QAction* accion(QWidget* pagina, const QString& texto) {
    for (QAction* a : pagina->findChildren<QAction*>()) {
        if (a->text() == texto) return a;
    }
    return nullptr;
}

TEST(VistaPreviaPdf, ImprimeEnElPapelElegidoYGuardaConNombreSaneado) {
    pruebas::MarcoPrueba marco;
    // A PDF built from empty inputs is enough for the viewer to show it. The name contains '/' and
    // ':', which the print keeps and the save replaces.
    const QByteArray pdf = ReportePdfService::generar({}, {}, QString(), QStringLiteral("Informe"));
    const QString nombre = QStringLiteral("Informe_SRV/2025:0142.pdf");
    auto* pagina = new VistaPreviaPdfScreen(pdf, QStringLiteral("Informe de Servicio Técnico SRV/2025:0142"), nombre);
    marco.navegador().apilar(pagina);
    procesarEventos();
    EXPECT_EQ(pagina->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Informe de Servicio Técnico SRV/2025:0142"));
    EXPECT_NE(pagina->findChild<QPdfView*>(), nullptr);
    // Two paper formats are offered. Letter, carta, is the initial one, and its button starts
    // checked.
    ASSERT_EQ(VistaPreviaPdfScreen::formatos().size(), 2);
    EXPECT_EQ(pagina->botonFormato(0)->text(), QStringLiteral("A4"));
    EXPECT_EQ(pagina->botonFormato(1)->text(), QStringLiteral("Letter"));
    EXPECT_EQ(pagina->formato(), plataforma::FormatoPapel::carta());
    EXPECT_TRUE(pagina->botonFormato(1)->isChecked());

    // A4 chosen, then printed.
    QTest::mouseClick(pagina->botonFormato(0), Qt::LeftButton);
    EXPECT_EQ(pagina->formato().nombre, QStringLiteral("A4"));
    EXPECT_NEAR(pagina->formato().margen, 56.69, 0.01);
    EXPECT_FALSE(pagina->botonFormato(1)->isChecked());
    accion(pagina, QStringLiteral("Imprimir"))->trigger();
    procesarEventos();
    // Printing hands the platform's print service the unchanged bytes, the unsanitised name and
    // the paper chosen at that moment.
    ASSERT_EQ(marco.plataforma.impresion->impresos.size(), 1u);
    EXPECT_EQ(marco.plataforma.impresion->impresos[0].first, pdf);
    EXPECT_EQ(marco.plataforma.impresion->impresos[0].second, nombre);
    EXPECT_EQ(marco.plataforma.impresion->papeles[0], plataforma::FormatoPapel::a4());

    // Saved where the user chose, under the sanitised name.
    QTemporaryDir carpeta;
    // The expected name comes from the same sanearNombreArchivo the page uses. The scripted answer
    // saves into a temporary folder under it.
    const QString sugerido = sanearNombreArchivo(nombre);
    marco.plataforma.archivos->respuestas.push_back({carpeta.filePath(sugerido)});
    accion(pagina, QStringLiteral("Guardar como…"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }, 5000));
    DialogoMensaje* aviso = DialogoMensaje::abierto(&marco.ventana());
    EXPECT_TRUE(aviso->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto().startsWith(QStringLiteral("Archivo guardado en ")));
    aviso->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    // One file request is made, suggesting the sanitised name. The written file holds exactly the
    // previewed bytes.
    ASSERT_EQ(marco.plataforma.archivos->llamadas.size(), 1u);
    EXPECT_EQ(marco.plataforma.archivos->llamadas[0].nombreSugerido, sugerido);
    QFile escrito(carpeta.filePath(sugerido));
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    EXPECT_EQ(escrito.readAll(), pdf);
}

TEST(VistaPreviaPdf, UnosBytesQueNoSonPdfMuestranElAviso) {
    pruebas::MarcoPrueba marco;
    auto* pagina = new VistaPreviaPdfScreen(QByteArray("no es un pdf"), QStringLiteral("Informe"), QStringLiteral("x.pdf"));
    marco.navegador().apilar(pagina);
    procesarEventos();
    // Bytes that are not a PDF get no viewer at all. A label with the failure notice is shown
    // instead.
    EXPECT_EQ(pagina->findChild<QPdfView*>(), nullptr);
    bool aviso = false;
    for (QLabel* l : pagina->findChildren<QLabel*>()) aviso = aviso || l->text() == QStringLiteral("No se pudo mostrar el documento PDF.");
    EXPECT_TRUE(aviso);
}

}  // namespace
}  // namespace korvan
