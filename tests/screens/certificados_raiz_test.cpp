// The issued certificates' holder as the root places it: created at its first lookup with a local
// load of its own, and its saves sent by the root's push engine.

#include "../certificados/apoyo_certificados.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "korvan_app.h"
#include "providers/certificado_provider.h"
#include "repositories/modulo_documento_repository.h"
#include "utils/diagnostico.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Polls `condicion` while pumping the Qt event loop in slices of up to 20 ms, and stops once it
// holds or 10 s have passed. It returns the condition's own final value, so a timeout reaches the
// ASSERT as false.
bool esperarQue(const std::function<bool()>& condicion) {
    QElapsedTimer t;
    t.start();
    while (!condicion() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more after the loop, so a condition that became true during the last event
    // pass still counts as met.
    return condicion();
}

// The device already holds one certificate before the holder exists. The test checks three things:
// the root returns one shared holder, that holder's own load sees the stored row, and a save
// produces exactly one POST whose server reply ends up in the holder with nothing left pending.
TEST(CertificadosRaiz, LaRaizColocaElTitularQueCargaLoLocalYEnviaLoGuardado) {
    // Diagnostics are silenced for the whole test and restored at the end, after the frame's scope
    // has closed.
    diagnostico::establecerSalida([](const QString&) {});
    EntornoApi entorno;
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    // The scripted reply carries the consecutive "K-0042". The wait below looks for exactly that
    // value, so it proves the holder took the server's version of the saved record.
    entorno.api.responder("POST", "/certificados_emitidos.php",
                          RespuestaGuion::json(200, Json{{"status", "ok"},
                                                         {"data",
                                                          {{"id", json::utf8(id)},
                                                           {"plantilla", "phmetro"},
                                                           {"origen_tipo", "equipo"},
                                                           {"origen_id", "eq-1"},
                                                           {"consecutivo", "K-0042"}}}}
                                                        .dump()));
    {
        // The frame lives in an inner scope, so it and its root are destroyed before diagnostics
        // are restored.
        MarcoPrueba marco;
        marco.iniciarSesion(usuarioDePrueba(UserRole::tecnico));
        // Written through the repository before the first lookup, so only the load scheduled by
        // the holder's construction can make it appear.
        ModuloDocumentoRepository(marco.db())
            .guardar(QStringLiteral("certificado"), QStringLiteral("previo"),
                     Json{{"id", "previo"}, {"origen_tipo", "equipo"}, {"origen_id", "eq-0"}});

        CertificadoProvider& titular = marco.raiz().buscar<CertificadoProvider>();
        // A second lookup must yield the same object, not a new holder with a new load.
        EXPECT_EQ(&titular, &marco.raiz().buscar<CertificadoProvider>());
        // The load its construction scheduled reads what the device holds.
        ASSERT_TRUE(esperarQue([&] { return titular.certificados().size() == 1 && !titular.cargando(); }));

        CertificadoOrigen origen;
        origen.origenTipo = QStringLiteral("equipo");
        origen.origenId = QStringLiteral("eq-1");
        const PlantillaCertificado& p = *PlantillasCertificado::porCodigo(u"phmetro");
        // runSync only waits for the local save; the send happens later through the push engine,
        // which is why the state is polled afterwards.
        runSync(titular.guardar(filasNuevas(p), generalCompleto(), std::nullopt, origen, p));
        ASSERT_TRUE(esperarQue([&] {
            const auto deOrigen = titular.delOrigen(QStringLiteral("equipo"), QStringLiteral("eq-1"));
            return deOrigen.size() == 1 && deOrigen[0].consecutivo() == "K-0042" && titular.pendientes() == 0;
        }));
        // One request only: the save is not sent twice by the holder and the engine.
        EXPECT_EQ(entorno.api.peticionesA("/certificados_emitidos.php").size(), 1u);
        // Two certificates: "previo" from the local load plus the one just saved.
        EXPECT_EQ(titular.certificados().size(), 2u);
    }
    diagnostico::restablecer();
}

}  // namespace
