// The holders of what a visit produces, placed by the root: each created at its first lookup,
// the tools' holder loading its table then.

#include "marco_prueba.h"

#include "providers/equipo_intervenido_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/herramienta_utilizada_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "repositories/herramienta_utilizada_repository.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

TEST(VisitasEnLaRaiz, LosTitularesSeCreanAlBuscarlosYLasHerramientasSeCargan) {
    pruebas::MarcoPrueba marco;
    marco.db().ejecutar(HerramientaUtilizadaRepository::kSentenciaCreacion);
    marco.db().ejecutar(QStringLiteral("INSERT INTO korvan_herramientas_utilizadas (id, equipo_id, nombre) VALUES ('h1', 'e1', 'Pinza')"));
    EXPECT_EQ(marco.raiz().buscar<HerramientaUtilizadaProvider>().herramientas().size(), 1u);
    EXPECT_TRUE(marco.raiz().buscar<EquipoIntervenidoProvider>().equipos().empty());
    EXPECT_TRUE(marco.raiz().buscar<EvidenciaFotograficaProvider>().evidencias().empty());
    EXPECT_TRUE(marco.raiz().buscar<RepuestoUtilizadoProvider>().repuestos().empty());
}

}  // namespace
