// The tools-used table: created by its first read on each database object (a second database in
// the same process gets its own), rows not deleted in the order of their update text, null
// texts read as empty.

#include "../sync/base_cola.h"

#include "providers/herramienta_utilizada_provider.h"
#include "repositories/herramienta_utilizada_repository.h"

#include <QSignalSpy>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

class HerramientasUtilizadas : public BaseCola {
protected:
    static QStringList resumen(const std::vector<HerramientaUtilizadaModel>& herramientas) {
        QStringList r;
        for (const HerramientaUtilizadaModel& h : herramientas) {
            r << h.id.value_or(QStringLiteral("-")) + u'|' + h.equipoId + u'|' + h.nombre + u'|' + h.serial.value_or(QStringLiteral("-"));
        }
        return r;
    }
};

TEST_F(HerramientasUtilizadas, LaPrimeraLecturaCreaLaTablaEnCadaBase) {
    HerramientaUtilizadaProvider herramientas(db);
    QSignalSpy cambios(&herramientas, &HerramientaUtilizadaProvider::cambiado);
    herramientas.cargarHerramientas();
    EXPECT_TRUE(herramientas.herramientas().empty());
    EXPECT_EQ(cambios.count(), 1);

    CarpetaTemporal otraCarpeta;
    AppDatabase otra{otraCarpeta.ruta()};
    EXPECT_TRUE(HerramientaUtilizadaRepository(otra).obtenerHerramientas().empty());
    otra.ejecutar(QStringLiteral("INSERT INTO korvan_herramientas_utilizadas (id, equipo_id, nombre) VALUES ('h1', 'e1', 'Pinza')"));
    EXPECT_EQ(resumen(HerramientaUtilizadaRepository(otra).obtenerHerramientas()), QStringList{"h1|e1|Pinza|-"});
}

TEST_F(HerramientasUtilizadas, FilasVisiblesEnOrdenYTextosNulosVacios) {
    // A table left by an older version, whose text columns admit NULL.
    db.ejecutar(QStringLiteral("CREATE TABLE korvan_herramientas_utilizadas (id TEXT PRIMARY KEY, equipo_id TEXT, servicio_id TEXT, "
                               "nombre TEXT, serial TEXT, observacion TEXT, eliminado INTEGER NOT NULL DEFAULT 0, actualizado_en TEXT)"));
    db.ejecutar(QStringLiteral("INSERT INTO korvan_herramientas_utilizadas (id, equipo_id, nombre, serial, eliminado, actualizado_en) "
                               "VALUES ('b', 'e1', 'Llave', 'S-9', 0, '2025-03-02'), ('borrada', 'e1', 'Vieja', NULL, 1, '2025-01-01'), "
                               "('a', NULL, NULL, NULL, 0, '2025-03-01')"));
    EXPECT_EQ(resumen(HerramientaUtilizadaRepository(db).obtenerHerramientas()), (QStringList{"a|||-", "b|e1|Llave|S-9"}));
}

}  // namespace
