// The document holders follow their endpoint's queue: an operation that a pass of the push
// engine (not the holder's own) fails or delivers changes the holder's count and errors, and so
// its screen's banner, without a reload.

#include "base_envio.h"
#include "base_titular.h"

#include "cola/modulos_api.h"
#include "database/consulta_vigilada.h"
#include "models/calibracion_acreditada_model.h"
#include "models/documento_laboratorio.h"
#include "models/proceso_logistica_model.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/certificado_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/logistica_provider.h"
#include "repositories/certificado_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "utils/ids.h"

#include <iostream>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// A holder type is matched to its module's API description and module name here, so the one typed
// test can build the queued document and the server path for whichever holder it runs with. The
// primary template is only declared, so a type listed in Titulares without a specialisation fails
// to compile.
template <class P>
struct ModuloDe;
template <>
struct ModuloDe<CertificadoProvider> {
    static const ModuloApi& api() { return modulos::certificados; }
    static QString modulo() { return kModuloCertificado; }
};
template <>
struct ModuloDe<LogisticaProvider> {
    static const ModuloApi& api() { return modulos::logistica; }
    static QString modulo() { return kModuloLogistica; }
};
template <>
struct ModuloDe<CalibracionAcreditadaProvider> {
    static const ModuloApi& api() { return modulos::calibraciones; }
    static QString modulo() { return kModuloCalibracion; }
};
template <>
struct ModuloDe<LaboratorioProvider> {
    static const ModuloApi& api() { return modulos::laboratorio; }
    static QString modulo() { return kModuloLaboratorio; }
};

template <class P>
class ColaDelTitular : public ConTitularYMotor<BaseEnvio, P> {};

using Titulares = ::testing::Types<CertificadoProvider, LogisticaProvider, CalibracionAcreditadaProvider, LaboratorioProvider>;
// Each test below runs once per type in Titulares, four runs, each with its own fixture.
TYPED_TEST_SUITE(ColaDelTitular, Titulares);

TYPED_TEST(ColaDelTitular, UnaPasadaAjenaQueFallaYLuegoEntregaSeVeSinRecargar) {
    using M = ModuloDe<TypeParam>;
    const std::string ruta = "/" + M::api().endpoint.toStdString();
    // The holder is made after SetUp, so pasadas counts only the passes this holder asks for
    // itself.
    this->crearTitular();
    TypeParam& titular = *this->proveedor;
    int cambios = 0;
    // cambios counts the holder's change notices, so the delivery below can be shown to be
    // announced.
    QObject::connect(&titular, &TypeParam::cambiado, [&cambios] { ++cambios; });

    // The document is stored and its create operation queued for the module's endpoint; the holder
    // learns of it through the queue alone, with no call on the holder.
    ModuloDocumentoRepository(this->db).guardarYEncolar({.accion = QStringLiteral("crear"),
                                                        .datos = Json{{"id", "d-1"}},
                                                        .documento = Json{{"id", "d-1"}},
                                                        .endpoint = M::api().endpoint,
                                                        .modulo = M::modulo(),
                                                        .operacionId = Ids::operacion(),
                                                        .registroId = QStringLiteral("d-1")});
    ASSERT_TRUE(esperarCondicion([&] { return titular.pendientes() == 1; }));

    // A pass of the engine, not the holder's, is refused by the server: the error shows.
    this->responder("POST", ruta, {{"status", "error"}, {"message", "Servidor ocupado."}}, 500);
    // The pass is started on the engine directly, not through the holder's callback, so pasadas
    // stays at 0 throughout.
    runSync(this->motor->sincronizarPendientes(true));
    const bool conError = esperarCondicion([&] { return titular.errores().contains(QStringLiteral("d-1")); });
    ASSERT_TRUE(conError);
    EXPECT_EQ(titular.pendientes(), 1);

    // A later retry delivers it: the error and the count clear, announced.
    this->responder("POST", ruta, {{"status", "ok"}, {"data", {{"id", "d-1"}}}});
    // Only the notices given after this point count as announcing the delivery.
    const int antes = cambios;
    runSync(this->motor->sincronizarPendientes(true));
    const bool vacia = esperarCondicion([&] { return titular.pendientes() == 0; });
    ASSERT_TRUE(vacia) << titular.pendientes();
    EXPECT_TRUE(titular.errores().isEmpty());
    EXPECT_GT(cambios, antes);
    // The holder never ran a pass of its own: the count and errors changed only through the
    // engine's passes.
    EXPECT_EQ(this->pasadas, 0);
}

}  // namespace
