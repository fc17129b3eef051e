#include "services/api/sesion_actual.h"
#include "utils/secretos.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(SesionActual, ElTokenVigenteNuncaApareceEnUnaLineaDelRegistro) {
    establecerTokenSesionActual(QStringLiteral("tok-primero-123456"));
    EXPECT_EQ(secretos::enmascarar("valor tok-primero-123456 fin"), "valor *** fin");

    establecerTokenSesionActual(QStringLiteral("tok-segundo-654321"));
    EXPECT_EQ(tokenSesionActual(), "tok-segundo-654321");
    EXPECT_EQ(secretos::enmascarar("tok-segundo-654321"), "***");
    EXPECT_EQ(secretos::enmascarar("tok-primero-123456"), "tok-primero-123456");

    establecerTokenSesionActual({});
    EXPECT_TRUE(tokenSesionActual().isEmpty());
    EXPECT_EQ(secretos::enmascarar("tok-segundo-654321"), "tok-segundo-654321");
}
