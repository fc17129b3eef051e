/*
 * Checks SesionActual in two ways. First, secretos::enmascarar hides a token only while it is the
 * current token of a living session. Second, each AppDatabase has at most one attached session,
 * and SesionActual::de gives back that session, or one it creates and parents to the database when
 * none is attached.
 */
#include "carpeta_temporal.h"
#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "utils/errores.h"
#include "utils/secretos.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvan;

TEST(SesionActual, ElTokenVigenteNuncaApareceEnUnaLineaDelRegistro) {
    auto sesion = std::make_unique<SesionActual>();
    sesion->establecerTokenSesionActual(QStringLiteral("tok-primero-123456"));
    // The token is masked inside longer text too, and only its own characters become "***".
    EXPECT_EQ(secretos::enmascarar("valor tok-primero-123456 fin"), "valor *** fin");

    sesion->establecerTokenSesionActual(QStringLiteral("tok-segundo-654321"));
    EXPECT_EQ(sesion->tokenSesionActual(), "tok-segundo-654321");
    EXPECT_EQ(secretos::enmascarar("tok-segundo-654321"), "***");
    // Once a token is replaced, it is no longer masked.
    EXPECT_EQ(secretos::enmascarar("tok-primero-123456"), "tok-primero-123456");

    sesion->establecerTokenSesionActual({});
    EXPECT_TRUE(sesion->tokenSesionActual().isEmpty());
    EXPECT_EQ(secretos::enmascarar("tok-segundo-654321"), "tok-segundo-654321");

    // A session that goes leaves no token of its own in the masking.
    sesion->establecerTokenSesionActual(QStringLiteral("tok-tercero-777777"));
    // Destroying the session removes its current token from masking.
    sesion.reset();
    EXPECT_EQ(secretos::enmascarar("tok-tercero-777777"), "tok-tercero-777777");
}

TEST(SesionActual, UnaPorBaseDeDatosYLaBaseSinSesionTieneLaSuya) {
    pruebas::CarpetaTemporal carpeta;
    AppDatabase db(carpeta.ruta());
    {
        SesionActual propia(db);
        EXPECT_EQ(&SesionActual::de(db), &propia);
        // A second session on the same database throws ErrorEstado.
        EXPECT_THROW(SesionActual otra(db), ErrorEstado);
    }
    // Once the attached one is gone, the database makes its own, and keeps it.
    SesionActual& suya = SesionActual::de(db);
    // The created session is parented to the database, and later calls return that same session.
    EXPECT_EQ(suya.parent(), &db);
    EXPECT_EQ(&SesionActual::de(db), &suya);
    EXPECT_TRUE(suya.tokenSesionActual().isEmpty());
}
