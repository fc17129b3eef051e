// Certificate ids, origins, the values and rows a new certificate starts with, and the reading
// of a stored document.

#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "services/certificado_service.h"
#include "utils/errores.h"
#include "utils/fecha_hora.h"

#include <gtest/gtest.h>

using namespace korvan;

namespace {

// Dereferences the lookup result, so it is only called with codes that have a template.
const PlantillaCertificado& plantilla(const char* codigo) { return *PlantillasCertificado::porCodigo(QString::fromUtf8(codigo)); }

// Joins key=value pairs with '|' in the map's own order, which is not alphabetical. The expected
// strings below therefore also check the order of the keys.
QString mostrar(const MapaTextos& mapa) {
    QStringList partes;
    for (const auto& [clave, valor] : mapa) partes << clave + u'=' + valor;
    return partes.join(u'|');
}

// limpiarId keeps ASCII letters, digits and ':', '_', '.', '-', and turns every other UTF-16 unit
// into '_'. For example, "Báscula ñ" becomes "B_scula__". idPara cleans the origin the same way
// and joins "cert", the type, the origin and the code with ':'.
TEST(CertificadoOrigen, LimpiarIdYIdPara) {
    const struct {
        QString texto, limpio;
    } limpiezas[] = {
        {"OT 12", "OT_12"},
        {"Bal/3", "Bal_3"},
        {"Báscula ñ", "B_scula__"},
        // One character beyond 16 bits is two units: two "_".
        {QString::fromUtf8("a\xF0\x9F\x98\x80z"), "a__z"},
        {"AZaz09:_.-", "AZaz09:_.-"},
        {"", ""},
    };
    for (const auto& c : limpiezas) EXPECT_EQ(CertificadoOrigen::limpiarId(c.texto), c.limpio) << c.texto.toStdString();

    // The id is cut to 160 units: 12 units of "cert:equipo:" plus 148 of the 170-unit origin. The
    // rest of the origin and the whole code are lost.
    const QString largo(170, u'x');
    const struct {
        QString tipo, origen, codigo, id;
    } ids[] = {
        {"servicio", "S-17:eq-99", "pesaje", "cert:servicio:S-17:eq-99:pesaje"},
        {"servicio", CertificadoOrigen::limpiarId("OT 12:Bal/3"), "pesaje", "cert:servicio:OT_12:Bal_3:pesaje"},
        {"equipo", "eq ñ", "phmetro", "cert:equipo:eq__:phmetro"},
        {"equipo", largo, "pesaje", ("cert:equipo:" + largo).left(160)},
    };
    for (const auto& c : ids) EXPECT_EQ(CertificadoEmitidoModel::idPara(c.tipo, c.origen, c.codigo), c.id) << c.origen.toStdString();
}

TEST(CertificadoOrigen, DesdeEquipoConYSinServicio) {
    EquipoModel equipo{.id = QStringLiteral("eq 7"), .empresaId = "emp-equipo", .codigoInterno = "CI-7", .serial = "SN-7",
                       .nombre = "Balanza analítica", .tipo = "Balanza", .marca = "Metrolab", .modelo = "MX-2",
                       .fabricante = "  ", .capacidad = "220 g"};
    const EmpresaModel empresa{.id = QStringLiteral("emp-1"), .nombre = "Lácteos del Valle", .nit = "900123"};
    UbicacionModel sede;
    sede.nombre = QStringLiteral("Planta Norte");
    sede.direccion = QStringLiteral("Calle 1");
    sede.ciudad = QStringLiteral("Cali");

    // With a service, the origin id is the cleaned service id and the cleaned equipment id joined
    // by ':'. servicioId keeps the raw service text.
    const CertificadoOrigen conServicio =
        CertificadoService::desdeEquipo(equipo, empresa, sede, ServicioDelOrigen{"OT 12", "ST-0042"});
    EXPECT_EQ(conServicio.origenTipo, "servicio");
    EXPECT_EQ(conServicio.origenId, "OT_12:eq_7");
    EXPECT_EQ(conServicio.servicioId, "OT 12");
    EXPECT_EQ(conServicio.informeRef, "ST-0042");
    EXPECT_EQ(conServicio.equipoId, "eq 7");
    // The company passed in wins over the equipment's own empresaId.
    EXPECT_EQ(conServicio.empresaId, "emp-1");
    // A blank manufacturer gives the brand; no range gives the capacity.
    EXPECT_EQ(mostrar(conServicio.valores),
              "cliente=Lácteos del Valle|nit=900123|direccion=Calle 1|ciudad=Cali|sede=Planta Norte|ubicacion=Planta Norte|"
              "instrumento=Balanza analítica|tipo=Balanza|marca=Metrolab|modelo=MX-2|serial=SN-7|codigo_interno=CI-7|"
              "rango=220 g|resolucion=");

    // Without a service, a company, a location or an id: the internal code, the instrument's
    // company and every value present.
    equipo.id.reset();
    equipo.fabricante = QStringLiteral("Metrolab S.A.");
    equipo.rango = QStringLiteral("0 - 220 g");
    const CertificadoOrigen solo = CertificadoService::desdeEquipo(equipo, std::nullopt, std::nullopt);
    EXPECT_EQ(solo.origenTipo, "equipo");
    EXPECT_EQ(solo.origenId, "CI-7");
    EXPECT_EQ(solo.servicioId, std::nullopt);
    EXPECT_EQ(solo.informeRef, std::nullopt);
    EXPECT_EQ(solo.empresaId, "emp-equipo");
    // Client and site keys still appear with empty values, so the key list stays the same as when
    // a company and a location are given.
    EXPECT_EQ(mostrar(solo.valores),
              "cliente=|nit=|direccion=|ciudad=|sede=|ubicacion=|instrumento=Balanza analítica|tipo=Balanza|"
              "marca=Metrolab S.A.|modelo=MX-2|serial=SN-7|codigo_interno=CI-7|rango=0 - 220 g|resolucion=");
}

TEST(CertificadoOrigen, DesdeEquipoLaboratorio) {
    // The client name and the serial carry blanks that the values are expected to lose. The
    // receipt time of 23:30 local must still give 2025-03-05 as the date.
    EquipoLaboratorioDelOrigen item{.id = "", .consecutivo = "LAB 2025-001.1", .equipoId = "eq-3", .empresaId = "emp-9",
                                    .clienteNombre = " Frigorífico Sur ", .clienteNit = "800", .tipoEquipo = "Termómetro",
                                    .marca = "Fluke", .serial = " T-1 ", .serialInterno = "SI-1",
                                    .intervaloMedicion = "-50 a 300 °C",
                                    .fechaIngreso = FechaHora::local(2025, 3, 5, 23, 30)};
    const CertificadoOrigen origen = CertificadoService::desdeEquipoLaboratorio(item);
    // A laboratory item takes its report reference from the raw consecutive, blanks included.
    EXPECT_EQ(origen.origenTipo, "equipo_en_servicio");
    // No id: the cleaned consecutive.
    EXPECT_EQ(origen.origenId, "LAB_2025-001.1");
    EXPECT_EQ(origen.informeRef, "LAB 2025-001.1");
    EXPECT_EQ(origen.servicioId, std::nullopt);
    EXPECT_EQ(origen.equipoId, "eq-3");
    EXPECT_EQ(origen.empresaId, "emp-9");
    EXPECT_EQ(mostrar(origen.valores),
              "consecutivo_korvan=LAB 2025-001.1|cliente=Frigorífico Sur|nit=800|direccion=|ciudad=|instrumento=Termómetro|"
              "marca=Fluke|modelo=|serial=T-1|codigo_interno=SI-1|rango=-50 a 300 °C|ubicacion=|fecha_recepcion=2025-03-05");
    // A non-empty id wins over the consecutive and is cleaned too: "lab/1" gives "lab_1".
    item.id = QStringLiteral("lab/1");
    EXPECT_EQ(CertificadoService::desdeEquipoLaboratorio(item).origenId, "lab_1");
}

TEST(CertificadoOrigen, ValoresIniciales) {
    // Pins the clock to 2025-06-30 23:59 local so the fecha value is fixed. restablecer at the end
    // undoes this for later tests.
    reloj::fijar([] { return FechaHora::local(2025, 6, 30, 23, 59).microsegundosDesdeEpoca(); });
    UserModel usuario;
    usuario.nombre = QStringLiteral("Ana Ruiz");
    usuario.cargo = QStringLiteral("Metróloga");
    CertificadoOrigen origen;
    // The origin brings its own date, a brand with blanks around it and a client made only of
    // blanks. This tests which origin values survive.
    origen.valores = {{"fecha", "2020-01-01"}, {"marca", " Hanna "}, {"cliente", "   "}, {"instrumento", "pH-metro de mesa"}};

    const struct {
        const char* codigo;
        MapaTextos extra;
        const char* esperado;
    } casos[] = {
        // The origin's date never decides; a blank origin value leaves the start value; the
        // brand fills "patrones" for "phmetro" only.
        {"phmetro", {},
         "fecha=2025-06-30|instrumento=pH-metro de mesa|elaboro=Ana Ruiz|elaboro_cargo=Metróloga|aprobo=Luis Mora|"
         "aprobo_cargo=Director de Servicios|marca=Hanna|patrones=Hanna"},
        {"phmetro", {{"patrones", "Buffer 4,7,10"}},
         "fecha=2025-06-30|instrumento=pH-metro de mesa|elaboro=Ana Ruiz|elaboro_cargo=Metróloga|aprobo=Luis Mora|"
         "aprobo_cargo=Director de Servicios|marca=Hanna|patrones=Buffer 4,7,10"},
        {"pesaje", {},
         "fecha=2025-06-30|instrumento=pH-metro de mesa|elaboro=Ana Ruiz|elaboro_cargo=Metróloga|aprobo=Luis Mora|"
         "aprobo_cargo=Director de Servicios|marca=Hanna"},
    };
    for (const auto& c : casos) {
        // Each case works on its own copy, so the extra values of one case never reach the next.
        CertificadoOrigen o = origen;
        for (const auto& [k, v] : c.extra) o.valores.poner(k, v);
        // The approver name is passed with blanks around it and is expected back trimmed.
        EXPECT_EQ(mostrar(CertificadoService::valoresIniciales(plantilla(c.codigo), o, QStringLiteral(" Luis Mora "), usuario)),
                  QString::fromUtf8(c.esperado))
            << c.codigo;
    }
    // Without user and approver; the template's instrument.
    const MapaTextos vacio = CertificadoService::valoresIniciales(plantilla("pesaje"), {}, std::nullopt, std::nullopt);
    // With no origin values, the instrument comes from the template. The approver's position is
    // still filled, and the name fields are empty texts rather than absent.
    EXPECT_EQ(mostrar(vacio), "fecha=2025-06-30|instrumento=" + plantilla("pesaje").instrumento +
                                  "|elaboro=|elaboro_cargo=|aprobo=|aprobo_cargo=Director de Servicios");
    reloj::restablecer();
}

TEST(CertificadoOrigen, FilasInicialesSonCopias) {
    const PlantillaCertificado& p = plantilla("pesaje");
    ASSERT_FALSE(p.tablas.empty());
    ASSERT_FALSE(p.tablas.front().filasPorDefecto.empty());
    // Gives one entry per template table, each holding that table's default rows.
    TablasTexto filas = CertificadoService::filasIniciales(p);
    ASSERT_EQ(filas.tamano(), p.tablas.size());
    const std::vector<MapaTextos>* primera = filas.buscar(p.tablas.front().clave);
    ASSERT_TRUE(primera);
    EXPECT_EQ(*primera, p.tablas.front().filasPorDefecto);
    // Changing the returned rows and storing them back must not alter the template: a fresh call
    // still gives the defaults.
    std::vector<MapaTextos> cambiadas = *primera;
    cambiadas.front().poner(QStringLiteral("lectura"), QStringLiteral("999"));
    filas.poner(p.tablas.front().clave, cambiadas);
    EXPECT_NE(*CertificadoService::filasIniciales(p).buscar(p.tablas.front().clave), cambiadas);
    EXPECT_EQ(*CertificadoService::filasIniciales(p).buscar(p.tablas.front().clave), p.tablas.front().filasPorDefecto);
}

TEST(CertificadoEmitidoModel, LeeElDocumento) {
    // The document mixes types: a numeric certificate number, a number and a null in general, a
    // row that is not an object, and a table that is not a list.
    const Json documento = Json::parse(R"({"id": "c1", "plantilla": "pesaje", "version": "3", "consecutivo": "",
        "numero_certificado": 57, "fecha_emision": "2025-03-05T08:09:10.123",
        "datos": {"general": {"cliente": "Lácteos", "sello": 57, "nota": null},
                  "tablas": {"carga": [{"lectura": 1.5}, 7, {"lectura": "2"}], "otra": "x"}}})");
    const CertificadoEmitidoModel m = CertificadoEmitidoModel::fromMap(documento);
    // A document read by fromMap counts as complete, unlike one built by deListado below.
    EXPECT_TRUE(m.completo());
    EXPECT_EQ(m.version(), 3);
    // An empty consecutive reads as no value. The number 57 reads as the text "57", and a missing
    // estado reads as an empty text.
    EXPECT_EQ(m.consecutivo(), std::nullopt);
    EXPECT_EQ(m.numeroCertificado(), "57");
    EXPECT_EQ(m.estado(), "");
    EXPECT_EQ(m.fechaEmision(), FechaHora::local(2025, 3, 5, 8, 9, 10, 123));
    // General values become texts: the number 57 as "57" and null as an empty text.
    EXPECT_EQ(mostrar(m.general()), "cliente=Lácteos|sello=57|nota=");
    const TablasTexto filas = m.filas();
    ASSERT_EQ(filas.tamano(), 2u);
    // The row 7, which is not an object, is dropped, leaving two rows.
    ASSERT_EQ(filas.buscar(u"carga")->size(), 2u);
    EXPECT_EQ(mostrar(filas.buscar(u"carga")->at(0)), "lectura=1.5");
    // A table that is not a list reads as empty but still counts toward tamano.
    EXPECT_TRUE(filas.buscar(u"otra")->empty());

    // A version that is not a number reads as 1. A datos that is not an object gives no general
    // values and no tables.
    const CertificadoEmitidoModel raro = CertificadoEmitidoModel::fromMap(Json{{"version", "dos"}, {"datos", 1}});
    EXPECT_EQ(raro.version(), 1);
    EXPECT_EQ(raro.fechaEmision(), std::nullopt);
    EXPECT_TRUE(raro.general().vacio());
    EXPECT_TRUE(raro.filas().vacio());

    // The holder's list holds the listed fields only: the values are read by id.
    CertificadoEmitidoModel::CamposListado campos;
    // Slot 0 of the listed fields holds the id.
    campos[0] = QStringLiteral("c1");
    const CertificadoEmitidoModel listado = CertificadoEmitidoModel::deListado(campos);
    EXPECT_FALSE(listado.completo());
    EXPECT_EQ(listado.id(), "c1");
    // A certificate built from the listing alone throws ErrorEstado when its general values are
    // asked for.
    EXPECT_THROW(listado.general(), ErrorEstado);
}

}  // namespace
