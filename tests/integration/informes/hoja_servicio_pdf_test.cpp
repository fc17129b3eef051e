// The service sheet read back from its bytes: one block per handled instrument in the visit's
// order (one the visit does not list first), each from the second on a new page, the signatures
// after the last, the photo grid three to a row, the quantities and defaults as printed, the
// footers with the page count, no document information, and the logo it cannot do without.

#include "carpeta_temporal.h"
#include "lectura_pdf.h"
#include "run_sync.h"
#include "visita_prueba.h"

#include "database/app_database.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "providers/user_provider.h"
#include "repositories/usuario_documento_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::posicionEnPdf;
using pruebas::runSync;
using pruebas::textosPaginasPdf;

class HojaServicioPdf : public ::testing::Test {
protected:
    void SetUp() override { diagnostico::establecerSalida([this](const QString& linea) { lineas << linea; }); }
    void TearDown() override { diagnostico::restablecer(); }

    QByteArray generar(pruebas::OpcionesVisitaPrueba opciones, pdf::CargadorLogo logo = pdf::cargarLogoEmpaquetado) {
        const ServicioTecnicoModel servicio = pruebas::sembrarVisitaDePrueba(db, opciones);
        usuarios.cargarUsuariosDesdeBaseLocal();
        HojaServicioPdfService hoja(db, usuarios, documentos, std::move(logo));
        return runSync(hoja.generar(servicio));
    }

    pruebas::CarpetaTemporal carpeta;
    AppDatabase db{carpeta.ruta()};
    UserProvider usuarios{db, {}};
    UsuarioDocumentoRepository documentos{db};
    QStringList lineas;
};

TEST_F(HojaServicioPdf, CadaEquipoDesdeElSegundoEmpiezaPaginaYLasFirmasSiguenAlUltimo) {
    const QByteArray bytes = generar({.equipos = 3});
    const QStringList paginas = textosPaginasPdf(bytes);
    ASSERT_EQ(paginas.size(), 3);
    EXPECT_EQ(pruebas::tamanoPaginaPdf(bytes, 0), QSizeF(612, 792));
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("INFORME DE SERVICIO TÉCNICO"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("LX-ST-FO-06"))) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("Página %1 / 3").arg(p + 1))) << p;
        EXPECT_EQ(paginas[p].count(QStringLiteral("EQUIPO INTERVENIDO")), 1) << p;
        EXPECT_TRUE(paginas[p].contains(QStringLiteral("EQUIPO INTERVENIDO %1").arg(p + 1))) << p;
    }
    // The visit and the first block on page 1: the instrument the visit does not list first.
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Información del servicio")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("2025-03-14 09:30:00.000")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Básculas del Café Ltda.")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Termómetro digital")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Sin información")));
    EXPECT_LT(paginas[0].indexOf(QStringLiteral("Consecutivo")), paginas[0].indexOf(QStringLiteral("EQUIPO INTERVENIDO 1")));
    // Then the visit's order: cat-1, cat-2.
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Báscula de piso")));
    EXPECT_TRUE(paginas[2].contains(QStringLiteral("Balanza analítica")));
    // The parts of the second block, at least one decimal.
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("Celda de carga")));
    EXPECT_TRUE(posicionEnPdf(bytes, 1, QStringLiteral("1.5")).isValid());
    EXPECT_TRUE(posicionEnPdf(bytes, 1, QStringLiteral("3.0")).isValid());
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("Repuestos utilizados")));
    // Without photos, no final state, observations or recommendations.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("Observaciones")));
    // The signatures after the third block, with the technician and the receiver.
    EXPECT_FALSE(paginas[1].contains(QStringLiteral("Firmas y entrega del servicio")));
    const QString ultima = paginas[2];
    EXPECT_LT(ultima.indexOf(QStringLiteral("EQUIPO INTERVENIDO 3")), ultima.indexOf(QStringLiteral("Firmas y entrega del servicio")));
    for (const char* texto : {"TÉCNICO QUE REALIZA EL SERVICIO", "Andrés Gómez", "Técnico de calibración",
                              "PERSONA QUE RECIBE / A QUIEN SE ENTREGA", "María José Peña", "Jefe de planta"}) {
        EXPECT_GT(ultima.indexOf(QString::fromUtf8(texto)), ultima.indexOf(QStringLiteral("Firmas y entrega del servicio"))) << texto;
    }
    // No document information at all.
    EXPECT_FALSE(pruebas::informacionPdf(bytes).has_value());
    EXPECT_FALSE(bytes.contains("Producer"));
    EXPECT_TRUE(lineas.filter(QStringLiteral("HOJA DE SERVICIO PDF: fin")).size() == 1) << lineas.join(u'\n').toStdString();
}

TEST_F(HojaServicioPdf, CuatroFotosHacenFilasDeTresYUnaYLaIlegibleQuedaEnBlanco) {
    const QByteArray bytes = generar({.equipos = 1, .fotosPorEquipo = 4, .ultimaIlegible = true});
    const QStringList paginas = textosPaginasPdf(bytes);
    const QString todo = paginas.join(u'\n');
    ASSERT_TRUE(todo.contains(QStringLiteral("Fotografía 4")));
    int pagina = 0;
    while (pagina < paginas.size() && !paginas[pagina].contains(QStringLiteral("Fotografía 1"))) ++pagina;
    const QRectF f1 = posicionEnPdf(bytes, pagina, QStringLiteral("Fotografía 1"));
    const QRectF f2 = posicionEnPdf(bytes, pagina, QStringLiteral("Fotografía 2"));
    const QRectF f3 = posicionEnPdf(bytes, pagina, QStringLiteral("Fotografía 3"));
    ASSERT_TRUE(f1.isValid() && f2.isValid() && f3.isValid());
    EXPECT_NEAR(f2.top(), f1.top(), 1);
    EXPECT_NEAR(f3.top(), f1.top(), 1);
    // Each cell a third of the 556 points of the body (the first two keep 5 at their right).
    const double tercio = 556.0 / 3;
    EXPECT_NEAR(f2.center().x() - f1.center().x(), tercio, 3);
    EXPECT_NEAR(f3.center().x() - f2.center().x(), tercio + 2.5, 3);
    // The fourth starts a row of its own, in the first cell.
    const int paginaCuarta = paginas.indexOf(paginas.filter(QStringLiteral("Fotografía 4")).value(0));
    const QRectF f4 = posicionEnPdf(bytes, paginaCuarta, QStringLiteral("Fotografía 4"));
    if (paginaCuarta == pagina) {
        EXPECT_GT(f4.top(), f1.top() + 180);
    }
    EXPECT_NEAR(f4.center().x(), f1.center().x() + 2.5, 3);
    EXPECT_TRUE(todo.contains(QStringLiteral("Estado final del Equipo")));
    EXPECT_TRUE(todo.contains(QStringLiteral("Observaciones")));
    EXPECT_TRUE(todo.contains(QStringLiteral("Recomendaciones")));
    EXPECT_FALSE(lineas.filter(QStringLiteral("imágenes que no se pudieron incluir")).isEmpty());
}

TEST_F(HojaServicioPdf, SinLogoNoHayHoja) {
    const auto falla = [this](pdf::CargadorLogo logo) {
        try {
            generar({.equipos = 1}, std::move(logo));
        } catch (const ErrorKorvan& e) {
            return e.mensaje();
        }
        return QString();
    };
    EXPECT_EQ(falla([]() -> QByteArray { throw Fallo(QStringLiteral("No se encontró el logo de la empresa (x).")); }),
              QStringLiteral("No se encontró el logo de la empresa (x)."));
    EXPECT_EQ(falla([] { return QByteArray("no es una imagen"); }), QStringLiteral("El logo de la empresa no es una imagen válida."));
    ServicioTecnicoModel sinId;
    HojaServicioPdfService hoja(db, usuarios, documentos);
    EXPECT_THROW(runSync(hoja.generar(sinId)), ErrorArgumento);
}

}  // namespace
}  // namespace korvan
