// Server versions of technical services: remembered in memory, confirmed into the table
// korvan_versiones_remotas once the server's copy is stored, read back as the base of an update.

#include "carpeta_temporal.h"

#include "database/app_database.h"
#include "repositories/sync_versiones_repository.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::pruebas::CarpetaTemporal;

namespace {

std::int64_t filasVersiones(AppDatabase& db) {
    return db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM korvan_versiones_remotas")).front().entero(u"n").value_or(-1);
}

}  // namespace

TEST(SyncVersionesRepository, RecuerdaSoloVersionesEnterasPositivasYLasConfirmaEnLaTabla) {
    CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    SyncVersionesRepository versiones(db);

    // A new database: the table is created and there is no base.
    EXPECT_EQ(versiones.versionBase(QStringLiteral("v-1")), std::nullopt);
    EXPECT_EQ(filasVersiones(db), 0);
    // Nothing remembered: nothing written.
    versiones.confirmarCopiaDelServidor(QStringLiteral("v-1"));
    EXPECT_EQ(filasVersiones(db), 0);

    versiones.recordar(QStringLiteral("v-1"), Json("7"));
    for (const Json& invalida : {Json(0), Json(-1), Json(""), Json("abc"), Json(7.5), Json(nullptr), Json(true)}) {
        versiones.recordar(QStringLiteral("v-1"), invalida);
    }
    versiones.recordar(std::nullopt, Json(9));
    versiones.recordar(QString(), Json(9));
    versiones.confirmarCopiaDelServidor(QStringLiteral("v-1"));
    EXPECT_EQ(versiones.versionBase(QStringLiteral("v-1")), 7);

    // A newer version seen in an answer is the base only once its copy is confirmed.
    versiones.recordar(QStringLiteral("v-1"), Json(8));
    EXPECT_EQ(versiones.versionBase(QStringLiteral("v-1")), 7);
    versiones.confirmarCopiaDelServidor(QStringLiteral("v-1"));
    EXPECT_EQ(versiones.versionBase(QStringLiteral("v-1")), 8);
    EXPECT_EQ(filasVersiones(db), 1);
    EXPECT_EQ(versiones.versionBase(QStringLiteral("otro")), std::nullopt);
}

TEST(SyncVersionesRepository, LeeVersionesGuardadasComoTextoYCreaLaTablaEnCadaBase) {
    for (int i = 0; i < 2; ++i) {  // the table is made on every database object that needs it
        SCOPED_TRACE(i);
        CarpetaTemporal carpeta;
        AppDatabase db(carpeta.ruta());
        SyncVersionesRepository versiones(db);
        EXPECT_EQ(versiones.versionBase(QStringLiteral("t")), std::nullopt);
        db.ejecutar(QStringLiteral("INSERT INTO korvan_versiones_remotas VALUES ('servicio', 't', '12'), ('servicio', 'x', 'doce')"));
        EXPECT_EQ(versiones.versionBase(QStringLiteral("t")), 12);
        EXPECT_EQ(versiones.versionBase(QStringLiteral("x")), std::nullopt);
    }
}
