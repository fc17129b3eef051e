// The general laboratory report read back from its bytes: its header and "Página n / m" footer
// with no document information, the tables with "-" for what is missing, the content boxes, the
// photo frames (a broken photo left out with one line), the sections that appear only with their
// data, the signatures at the end, and the logo it cannot do without.

#include "carpeta_temporal.h"
#include "informe_laboratorio_prueba.h"
#include "lectura_pdf.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "informes/informe_laboratorio_pdf_service.h"
#include "providers/user_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::posicionEnPdf;
using pruebas::textosPaginasPdf;

class InformeLaboratorioPdf : public ::testing::Test {
protected:
    // Diagnostic lines go to lineas for the test's length and are restored after it, so log checks
    // see only this test's lines.
    void SetUp() override { diagnostico::establecerSalida([this](const QString& linea) { lineas << linea; }); }
    void TearDown() override { diagnostico::restablecer(); }

    // Users are reloaded after the scene was seeded, so the seeded people are known to the
    // service. The logo loader defaults to the packaged one; tests pass their own to force
    // failures.
    QByteArray generar(const pruebas::EscenaInformeLab& e, pdf::CargadorLogo logo = pdf::cargarLogoEmpaquetado) {
        usuarios.cargarUsuariosDesdeBaseLocal();
        InformeLaboratorioPdfService servicio(db, usuarios, documentos, std::move(logo));
        // The report is dereferenced, so every scene given here must carry one.
        return pruebas::runSync(servicio.generar(e.equipo, *e.informe, e.solicitud));
    }
    // Every page's text, lines ended by a line feed alone.
    static QString todo(const QByteArray& bytes) {
        // Extracted text may end lines with CR LF or a bare CR. Normalising both to LF lets
        // expected strings use \n alone. CR LF is replaced first, otherwise each pair would turn
        // into two line feeds.
        return textosPaginasPdf(bytes).join(u'\n').replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    }

    pruebas::CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    UserProvider usuarios{db, {}};
    UsuarioDocumentoRepository documentos{db};
    QStringList lineas;
};

TEST_F(InformeLaboratorioPdf, DosFotosBuenasYUnaRotaEnDosPaginasSinInformacion) {
    const pruebas::EscenaInformeLab e = pruebas::sembrarInformeLaboratorio(db, {.fotos = 2, .fotoRota = true});
    const QByteArray bytes = generar(e);
    const QStringList paginas = textosPaginasPdf(bytes);
    // Two pages, so every footer's total must be 2.
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, 0), QSizeF(612, 792));
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("INFORME GENERAL DE LABORATORIO"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("LX-ST-FO-06"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("Página %1 / 2").arg(p + 1))) << p;
    }
    const QString texto = todo(bytes);
    // One line per row: label, value, label, value.
    EXPECT_TRUE(texto.contains(QStringLiteral("Consecutivo LAB LAB-125.3 Fecha 2025-03-07\nCliente Básculas del Café Ltda. NIT 900.123.456-7\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Dirección Calle 10 # 4-20 Solicitud LAB-125\n")));
    // The scene has no work order, so its value prints as "-".
    EXPECT_TRUE(texto.contains(QStringLiteral("Orden de trabajo - Estado En Proceso\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Servicio requerido Mantenimiento y calibración Técnico Andrés Gómez\n")));
    // Each magnitude sits on its own line under the box title.
    EXPECT_TRUE(texto.contains(QStringLiteral("MAGNITUDES Y VARIABLES\nPesaje\nTemperatura")));
    EXPECT_TRUE(texto.contains(QStringLiteral("REPUESTOS\nCelda de carga x1")));
    // Two frames numbered 1 and 2; the broken element left out with one line.
    EXPECT_TRUE(texto.contains(QStringLiteral("Fotografía 1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Fotografía 2")));
    // The broken photo takes no number, so frames stay numbered 1, 2 over the usable photos only.
    EXPECT_FALSE(texto.contains(QStringLiteral("Fotografía 3")));
    // Exactly one diagnostic line for the broken photo.
    EXPECT_EQ(lineas.filter(QStringLiteral("PDF LAB: fotografía inválida: ")).size(), 1) << lineas.join(u'\n').toStdString();
    // No reception remarks: no such section. The end: the two signature columns.
    EXPECT_FALSE(texto.contains(QStringLiteral("OBSERVACIONES DE RECEPCIÓN")));
    // Nothing follows the signatures except the last page's footer.
    EXPECT_TRUE(texto.trimmed().endsWith(QStringLiteral("Página 2 / 2"))) << texto.right(300).toStdString();
    const QString cola = texto.mid(texto.indexOf(QStringLiteral("FIRMAS Y RECEPCIÓN")));
    EXPECT_TRUE(cola.contains(QStringLiteral("TÉCNICO RESPONSABLE")));
    EXPECT_TRUE(cola.contains(QStringLiteral("RECIBE POR PARTE DEL CLIENTE")));
    EXPECT_TRUE(cola.contains(QStringLiteral("Jefe de planta")));
    // The third reception column is printed only when its data is given, and this scene has none.
    EXPECT_FALSE(cola.contains(QStringLiteral("Recepción por parte de Luxandrivo")));
    // Side by side: both column titles start within 3 points of the same height on the second
    // page.
    EXPECT_NEAR(posicionEnPdf(bytes, 1, QStringLiteral("TÉCNICO RESPONSABLE")).top(),
                posicionEnPdf(bytes, 1, QStringLiteral("RECIBE POR PARTE DEL CLIENTE")).top(), 3);
    // No document information at all.
    EXPECT_FALSE(pruebas::informacionPdf(bytes).has_value());
    EXPECT_FALSE(bytes.contains("Producer"));
}

TEST_F(InformeLaboratorioPdf, LoQueFaltaSeImprimeComoGuionYLasSeccionesOpcionales) {
    pruebas::EscenaInformeLab e = pruebas::sembrarInformeLaboratorio(db, {.fotos = 0});
    // A JSON array where an object is expected is tolerated and its boxes print "-", unlike
    // unparseable text, which fails in the next test.
    e.informe->contenido = QStringLiteral(R"(["no", "es un objeto"])");
    // An empresaId with no company row leaves both Cliente and NIT as "-".
    e.informe->empresaId = QStringLiteral("no-existe");
    // A diagnosis of spaces only counts as missing.
    e.informe->diagnostico = QStringLiteral("   ");
    e.solicitud.consecutivo.clear();
    e.equipo.observacionesGenerales = QStringLiteral("Llega sin tapa.\nCon golpes en la base.");
    // Copying the client's signature gives the third reception a usable image, so that column
    // prints with the given name.
    e.equipo.firmaRecibeLuxandrivo = e.equipo.firmaRecibeCliente;
    e.equipo.nombreRecibeLuxandrivo = QStringLiteral("Pedro Ruiz");
    const QString texto = todo(generar(e));
    // The leading line feed anchors the match to the start of the row.
    EXPECT_TRUE(texto.contains(QStringLiteral("\nCliente - NIT -\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(" Solicitud -\n")));
    for (const char* caja : {"MAGNITUDES Y VARIABLES\n-", "ACTIVIDADES REALIZADAS\n-", "REPUESTOS\n-", "DIAGNÓSTICO\n-"}) {
        EXPECT_TRUE(texto.contains(QString::fromUtf8(caja))) << caja;
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("OBSERVACIONES DE RECEPCIÓN\nLlega sin tapa.\nCon golpes en la base.")));
    // With no photos the whole evidence section is left out.
    EXPECT_FALSE(texto.contains(QStringLiteral("EVIDENCIAS FOTOGRÁFICAS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Recepción por parte de Luxandrivo")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Pedro Ruiz")));
}

TEST_F(InformeLaboratorioPdf, SinLogoOConDatosIlegiblesNoHayInforme) {
    const pruebas::EscenaInformeLab e = pruebas::sembrarInformeLaboratorio(db, {.fotos = 0});
    // The helper returns texto(), which carries the exception kind as a prefix (Exception:,
    // FormatException:). It returns an empty string when nothing was thrown.
    const auto falla = [this](pruebas::EscenaInformeLab escena, pdf::CargadorLogo logo = pdf::cargarLogoEmpaquetado) {
        try {
            generar(escena, std::move(logo));
        } catch (const ErrorKorvan& error) {
            return error.texto();
        }
        return QString();
    };
    // The loader's own failure passes through with its message unchanged.
    EXPECT_EQ(falla(e, []() -> QByteArray { throw Fallo(QStringLiteral("No se encontró el logo de la empresa (x).")); }),
              QStringLiteral("Exception: No se encontró el logo de la empresa (x)."));
    // Bytes that are not an image are refused with a message of the service's own.
    EXPECT_EQ(falla(e, [] { return QByteArray("no es una imagen"); }), QStringLiteral("Exception: El logo de la empresa no es una imagen válida."));
    pruebas::EscenaInformeLab malo = e;
    malo.informe->contenido = QStringLiteral("{roto");
    // Unparseable contenido is a format error rather than a tolerated shape; only the prefix is
    // checked, since the parser's message follows it.
    EXPECT_TRUE(falla(malo).startsWith(QStringLiteral("FormatException: ")));
    malo = e;
    // A signature whose data does not decode to an image stops the whole report and is named in
    // the message.
    malo.equipo.firmaRecibeCliente = QStringLiteral("bm8gZXMgdW5hIGltYWdlbg==");
    EXPECT_EQ(falla(malo), QStringLiteral("Exception: La firma de quien recibe por parte del cliente no es una imagen válida."));
}

}  // namespace
}  // namespace korvan
