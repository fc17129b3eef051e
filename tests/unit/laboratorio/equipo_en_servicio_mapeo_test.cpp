// The laboratory item's payload and the reading of the server's items.

#include "run_sync.h"
#include "claves_json.h"

#include "services/equipo_en_servicio_service.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::pruebas::claves;

namespace {

// Fixes the clock at 2025-03-01 08:00 local, so a reading that defaults to the current time gives
// a known value.
class MapeoEquipoEnServicio : public ::testing::Test {
protected:
    void SetUp() override {
        reloj::fijar([] { return FechaHora::local(2025, 3, 1, 8, 0, 0).microsegundosDesdeEpoca(); });
    }
    // Restores the real clock so later tests are not affected.
    void TearDown() override { reloj::restablecer(); }
};

}  // namespace

TEST_F(MapeoEquipoEnServicio, LaBanderaDelServidorSeLeeEnMinusculas) {
    // Texts compare without regard to case, but untrimmed (" si" fails). Any non-zero number, 0.5
    // included, is true; 0 is false; unrecognised texts and null give nullopt.
    const std::vector<std::pair<Json, std::optional<bool>>> casos = {
        {"Sí", true}, {"SI", true}, {"true", true}, {"1", true}, {true, true}, {2, true}, {0.5, true},
        {"NO", false}, {"False", false}, {"0", false}, {0, false}, {false, false},
        {"", std::nullopt}, {"x", std::nullopt}, {"s", std::nullopt}, {nullptr, std::nullopt}, {" si", std::nullopt},
    };
    for (const auto& [valor, esperado] : casos) {
        EXPECT_EQ(EquipoEnServicioService::_bool(valor), esperado) << valor.dump();
    }
}

TEST_F(MapeoEquipoEnServicio, LosAccesoriosSeLeenDeUnaPalabraUnArregloOUnObjeto) {
    // A plain word becomes one element. A text holding a JSON array is split into its elements,
    // with numbers and booleans written out as text. A text holding an object stays whole as one
    // element. Empty text and null give no elements.
    const std::vector<std::pair<Json, QStringList>> casos = {
        {"Cargador", {"Cargador"}},
        {R"(["Cargador","Estuche"])", {"Cargador", "Estuche"}},
        {R"({"a":1})", {R"({"a":1})"}},
        {"[1, true]", {"1", "true"}},
        {"", {}},
        {nullptr, {}},
        {Json::array({"Pesas", 3}), {"Pesas", "3"}},
        {7, {"7"}},
    };
    for (const auto& [valor, esperado] : casos) {
        EXPECT_EQ(EquipoEnServicioService::_parseAccesorios(valor), esperado) << valor.dump();
    }
}

TEST_F(MapeoEquipoEnServicio, ElPayloadLlevaLasClavesEnSuOrdenYFechasLocalesSinZona) {
    EquipoEnServicioModel e;
    e.id = QStringLiteral("sol-1-1");
    e.consecutivo = QStringLiteral("LAB-7.1");
    e.fechaIngreso = FechaHora::desdeMicrosegundos(FechaHora::local(2025, 3, 1, 8, 5, 6).microsegundosDesdeEpoca() + 123456);
    // This expects a local zone five hours behind UTC; the expectation below holds only there.
    e.fechaEntregaCliente = FechaHora::utc(2025, 3, 2, 13, 0, 0);  // 08:00 in Bogotá
    e.estado = QStringLiteral("Recibido");
    e.estadoRecepcion = QStringLiteral("Conforme");
    e.presentaGolpes = false;
    e.accesorios = {QStringLiteral("Cargador")};
    e.cliente = QStringLiteral("Solo en memoria");
    e.nit = QStringLiteral("900");

    // The keys come out in a fixed order. cliente and nit do not appear, even though they are set
    // above.
    const Json mapa = EquipoEnServicioService::_toApiMap(e);
    const std::vector<std::string> esperadas = {
        "id", "consecutivo", "solicitudId", "equipoId", "tipoEquipo", "serial", "servicioRequerido", "marca", "modelo",
        "intervaloMedicion", "ubicacionEquipo", "observacionesSolicitud", "serialInterno", "aNombreDe",
        "nombreRecibeInforme", "direccionInforme", "ciudadInforme", "telefonoInforme", "correoInforme", "nombreEntrega",
        "celularEntrega", "correoEntrega", "firmaEntrega", "cargoEntrega", "telefonoEntrega", "presentaGolpes",
        "presentaFisuras", "presentaDeformaciones", "tienePiezasSueltas", "presentaCorrosion",
        "presentaDefectosEtiquetas", "presentaFaltantesTornilleria", "observacionesCarcasa", "pantallaBuenEstado",
        "botonesCompletos", "perillasCompletas", "conectoresBuenEstado", "cablesBuenEstado",
        "terminalAlimentacionBuenEstado", "observacionesComponentes", "equipoEnciende", "presentaMensajesError",
        "displayFunciona", "controlesResponden", "indicadoresFuncionan", "conectoresResponden",
        "permitePruebaFuncional", "observacionesFuncionalidad", "fotoEquipo", "accesorios", "observacionesGenerales",
        "estadoRecepcion", "estadoEntrega", "fechaEntregaCliente", "nombreRecibeLuxandrivo", "cargoRecibeLuxandrivo",
        "telefonoRecibeLuxandrivo", "firmaRecibeLuxandrivo", "nombreRecibeCliente", "cargoRecibeCliente",
        "telefonoRecibeCliente", "firmaRecibeCliente", "estado", "fechaIngreso", "tecnicoId"};
    EXPECT_EQ(claves(mapa), esperadas) << "sin los campos que solo viven en memoria";
    // The 123456 extra microseconds are written as six digits.
    EXPECT_EQ(mapa["fechaIngreso"], "2025-03-01T08:05:06.123456") << "microsegundos solo cuando los hay";
    // A whole second is written with three digits of milliseconds.
    EXPECT_EQ(mapa["fechaEntregaCliente"], "2025-03-02T08:00:00.000") << "hora local, sin zona";
    EXPECT_EQ(mapa["presentaGolpes"], false);
    // Unset optional fields are still written, as null.
    EXPECT_TRUE(mapa["presentaFisuras"].is_null());
    EXPECT_TRUE(mapa["solicitudId"].is_null());
    EXPECT_EQ(mapa["accesorios"], Json::array({"Cargador"}));

    e.id.reset();
    e.fechaEntregaCliente.reset();
    const Json sinId = EquipoEnServicioService::_toApiMap(e);
    // A missing id drops the key altogether, while a missing date below is written as null.
    EXPECT_FALSE(sinId.contains("id"));
    EXPECT_TRUE(sinId["fechaEntregaCliente"].is_null());
}

TEST_F(MapeoEquipoEnServicio, UnEquipoDelServidorSeLeeEnSnakeCaseConSusValoresPorDefecto) {
    const Json servidor = {{"id", 15},
                           {"solicitudId", "ignorada"},
                           {"solicitud_id", ""},
                           {"serial", "SN-1"},
                           {"presenta_golpes", "Sí"},
                           {"fecha_ingreso", "2025-02-03 10:11:12"},
                           {"accesorios", "Cargador"},
                           {"estado_entrega", "Con daño"}};
    // Only snake_case keys are read; the camelCase solicitudId is ignored.
    const EquipoEnServicioModel e = EquipoEnServicioService::_fromApiMap(servidor);
    EXPECT_EQ(e.id, QStringLiteral("15"));
    // solicitud_id is an empty text, and empty text reads as missing.
    EXPECT_EQ(e.solicitudId, std::nullopt) << "las claves camelCase se ignoran y el texto vacío falta";
    EXPECT_EQ(e.serial, QStringLiteral("SN-1"));
    EXPECT_EQ(e.presentaGolpes, true);
    EXPECT_EQ(e.fechaIngreso, FechaHora::local(2025, 2, 3, 10, 11, 12)) << "sin zona es hora local";
    EXPECT_EQ(e.accesorios, QStringList{QStringLiteral("Cargador")});
    // With no estado in the input, these defaults apply, and consecutivo stays an empty text.
    EXPECT_EQ(e.estado, QStringLiteral("Ingresado al laboratorio"));
    EXPECT_EQ(e.estadoRecepcion, QStringLiteral("Conforme"));
    EXPECT_EQ(e.estadoEntrega, QStringLiteral("Con daño"));
    EXPECT_EQ(e.consecutivo, QString());

    const EquipoEnServicioModel vacio = EquipoEnServicioService::_fromApiMap(Json::object());
    // With no fecha_ingreso, the current time is used, which is the fixture's fixed clock.
    EXPECT_EQ(vacio.fechaIngreso, FechaHora::ahora()) << "sin fecha de ingreso: la hora de lectura";
    EXPECT_EQ(vacio.estadoEntrega, QStringLiteral("Conforme"));
    EXPECT_TRUE(vacio.accesorios.isEmpty());
}

TEST_F(MapeoEquipoEnServicio, UnaCopiaConCambiosReemplazaSoloLoDadoYNuncaBorra) {
    EquipoEnServicioModel e;
    e.id = QStringLiteral("e1");
    e.estado = QStringLiteral("Recibido");
    e.tecnicoId = QStringLiteral("u-1");
    e.fotoEquipo = QStringLiteral("archivo:e1.jpg");
    e.presentaGolpes = true;
    e.observacionesCarcasa = QStringLiteral("Rayada");
    e.accesorios = {QStringLiteral("Cargador")};
    e.cliente = QStringLiteral("Solo en memoria");

    // The first argument is the new state. Only the fields named in the initializer are replaced,
    // and responsableId sets tecnicoId.
    const EquipoEnServicioModel copia = e.copyWith(
        QStringLiteral("En diagnóstico"),
        {.responsableId = QStringLiteral("u-2"), .accesorios = QStringList{}, .presentaFisuras = false,
         .permitePruebaFuncional = true, .observacionesFuncionalidad = QStringLiteral("Enciende")});

    EquipoEnServicioModel esperado = e;
    esperado.estado = QStringLiteral("En diagnóstico");
    esperado.tecnicoId = QStringLiteral("u-2");
    // An empty list that is given replaces the accessories; only fields left out are kept.
    esperado.accesorios = {};
    esperado.presentaFisuras = false;
    esperado.permitePruebaFuncional = true;
    esperado.observacionesFuncionalidad = QStringLiteral("Enciende");
    EXPECT_EQ(copia, esperado) << "lo no dado queda, incluidos los campos de memoria";
    // With only the state, and that state unchanged, the copy equals the original.
    EXPECT_EQ(e.copyWith(QStringLiteral("Recibido")), e);
}
