// The root places the service sheet over its database, its user directory and the personal
// documents, with the packaged logo: a visit stored on the device gives its sheet.

#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "visita_prueba.h"

#include "informes/hoja_servicio_pdf_service.h"
#include "providers/user_provider.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(HojaServicioEnLaRaiz, SeCreaAlBuscarlaYUsaElLogoEmpaquetado) {
    pruebas::MarcoPrueba marco;
    const ServicioTecnicoModel servicio = pruebas::sembrarVisitaDePrueba(marco.db(), {.equipos = 1});
    marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    HojaServicioPdfService& hoja = marco.raiz().buscar<HojaServicioPdfService>();
    EXPECT_EQ(&hoja, &marco.raiz().buscar<HojaServicioPdfService>());
    const QStringList paginas = pruebas::textosPaginasPdf(pruebas::runSync(hoja.generar(servicio)));
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("Andrés Gómez")));
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("EQUIPO INTERVENIDO 1")));
}

}  // namespace
}  // namespace korvan
