// The system's fixed values, which the other tests shorten or inject.

#include "services/api/api_client.h"
#include "services/api/sesion_actual.h"
#include "services/auth/auth_service.h"
#include "cola/contexto_sincronizacion.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace std::chrono_literals;

TEST(ValoresDelSistema, LimitesEsperasGraciaYCodigosDeSesionPerdida) {
    const LimitesApi limites;
    struct Caso {
        const char* nombre;
        std::chrono::milliseconds valor;
        std::chrono::milliseconds esperado;
    };
    const Caso casos[] = {
        {"llamada ordinaria", limites.ordinario, 30s},
        {"multipart: envío", limites.multipartEnvio, 90s},
        {"multipart: lectura", limites.multipartLectura, 90s},
        {"paquete de actualización: envío", limites.actualizacionEnvio, 900s},
        {"paquete de actualización: lectura", limites.actualizacionLectura, 900s},
        {"aviso de envío tras encolar", ContextoSincronizacion::kEsperaAviso, 2s},
    };
    for (const Caso& c : casos) EXPECT_EQ(c.valor, c.esperado) << c.nombre;

    EXPECT_EQ(AuthService::kGraciaSinConexionSegundos, 14 * 24 * 3600);
    // The restore discards the stored session on exactly these codes, as the client starts the
    // session-loss handler on them.
    EXPECT_EQ(codigosSesionInvalida(), (QSet<QString>{"sesion_invalida", "sesion_expirada", "usuario_inactivo",
                                                     "dispositivo_retirado", "dispositivo_no_autorizado",
                                                     "plataforma_no_autorizada"}));
}
