// The rules of the admission forms: the request type and its count, the checks of the
// instruments, the serial fields' enabling, the services as one text, the drafts and the item
// built for each instrument.

#include "claves_json.h"

#include "screens/laboratorio/reglas_ingreso.h"
#include "utils/errores.h"

#include <gtest/gtest.h>

using namespace korvan;
namespace rgi = korvan::reglas_ingreso;

namespace {

// Reads UTF-8 literals such as "Diagnóstico" into QString for comparison.
QString u8(const char* texto) { return QString::fromUtf8(texto); }

// A complete instrument of an individual request, with its serial only.
rgi::EntradaEquipo completa() {
    // Passes every check of an individual request: one serial, a name, a brand, a location and one
    // service. Each case below breaks one of them.
    rgi::EntradaEquipo e;
    e.serial = QStringLiteral("SN-1");
    e.nombre = QStringLiteral("Balanza");
    e.marca = QStringLiteral("Ohaus");
    e.ubicacion = QStringLiteral("Bodega");
    e.servicios = {QStringLiteral("Diagnóstico")};
    return e;
}

}  // namespace

TEST(ReglasIngreso, LaCantidadSigueAlTipo) {
    using rgi::kIndividual;
    using rgi::kMasiva;
    // Choosing a type: 7 under "Masiva" then "Individual" gives 1, and back gives 5.
    EXPECT_EQ(rgi::cantidadAlElegirTipo(kIndividual, 7), 1);
    // From these cases, Individual keeps counts of 1 to 4 and resets a larger one to 1. Masiva
    // raises counts below 5 to 5 and keeps larger ones. An unknown type keeps the count.
    EXPECT_EQ(rgi::cantidadAlElegirTipo(kMasiva, 1), 5);
    EXPECT_EQ(rgi::cantidadAlElegirTipo(kMasiva, 9), 9);
    EXPECT_EQ(rgi::cantidadAlElegirTipo(kIndividual, 3), 3);
    EXPECT_EQ(rgi::cantidadAlElegirTipo(QStringLiteral("OTRO"), 12), 12);
    const struct {
        QString tipo;
        std::int64_t cantidad;
        bool menos;
        // Each row gives whether minus is enabled and the counts after minus and after plus.
        std::int64_t trasMenos, trasMas;
    } casos[] = {
        {kIndividual, 4, true, 3, 4},  // plus does nothing at 4
        {kIndividual, 1, false, 1, 2},
        {kMasiva, 5, false, 5, 6},  // minus off at 5
        {kMasiva, 6, true, 5, 7},
        {kMasiva, 40, true, 39, 41},  // no upper bound
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo.toStdString() + " " + std::to_string(c.cantidad));
        EXPECT_EQ(rgi::menosHabilitado(c.tipo, c.cantidad), c.menos);
        EXPECT_EQ(rgi::cantidadTrasMenos(c.tipo, c.cantidad), c.trasMenos);
        EXPECT_EQ(rgi::cantidadTrasMas(c.tipo, c.cantidad), c.trasMas);
    }
    const struct {
        QString tipo;
        std::int64_t antes;
        const char* texto;
        std::int64_t despues;
    } tecleados[] = {
        {kMasiva, 7, "3", 7},  // below the minimum: the count stays
        {kMasiva, 7, "12", 12},
        {kIndividual, 2, "4", 4},
        {kIndividual, 2, "5", 2},
        {kIndividual, 2, "", 2},
        {kIndividual, 2, "dos", 2},
        {kIndividual, 2, "0", 2},
    };
    for (const auto& t : tecleados) {
        EXPECT_EQ(rgi::cantidadTecleada(t.tipo, t.antes, QString::fromUtf8(t.texto)), t.despues) << t.texto;
    }
}

TEST(ReglasIngreso, ValidarEquiposDaLaPrimeraQueja) {
    // Applies one change to a complete instrument, so each case fails for at most one reason.
    const auto con = [](std::function<void(rgi::EntradaEquipo&)> cambio) {
        rgi::EntradaEquipo e = completa();
        cambio(e);
        return e;
    };
    // Exactly one serial is required. A blank serial counts as none, and "No aplica" next to a
    // serial counts as no internal serial.
    const QString seriales = u8("debe ingresar exactamente uno de los dos seriales: Serial o Serial interno LUXANDRIVO.");
    const struct {
        const char* caso;
        std::vector<rgi::EntradaEquipo> entradas;
        QString tipo;
        std::optional<QString> queja;
    } casos[] = {
        {"completa", {completa()}, rgi::kIndividual, std::nullopt},
        {"ambos seriales", {con([](auto& e) { e.serialInterno = QStringLiteral("LX-9"); })}, rgi::kIndividual,
         QStringLiteral("Equipo 1: ") + seriales},
        {"ningún serial", {con([](auto& e) { e.serial = QStringLiteral("  "); })}, rgi::kIndividual, QStringLiteral("Equipo 1: ") + seriales},
        {"serial con No aplica", {con([](auto& e) { e.serialInterno = QStringLiteral("No aplica"); })}, rgi::kIndividual, std::nullopt},
        {"NO APLICA entre blancos sin serial",
         {con([](auto& e) {
             e.serial.clear();
             e.serialInterno = QStringLiteral("  NO APLICA ");
         })},
         rgi::kIndividual, QStringLiteral("Equipo 1: ") + seriales},
        {"solo el interno",
         {con([](auto& e) {
             e.serial.clear();
             e.serialInterno = QStringLiteral("LX-9");
         })},
         rgi::kIndividual, std::nullopt},
        {"el primero que falla se nombra",
         {completa(), con([](auto& e) { e.nombre = QStringLiteral(" "); }), con([](auto& e) { e.marca.clear(); })}, rgi::kIndividual,
         u8("Equipo 2: complete Equipo / Instrumento.")},
        {"sin marca", {con([](auto& e) { e.marca.clear(); })}, rgi::kIndividual, u8("Equipo 1: complete Marca.")},
        {"individual sin ubicación", {completa(), con([](auto& e) { e.ubicacion.clear(); })}, rgi::kIndividual,
         u8("Equipo 2: complete Ubicación del Equipo.")},
        {"masiva sin ubicación", {con([](auto& e) { e.ubicacion.clear(); })}, rgi::kMasiva, std::nullopt},
        {"sin servicio", {con([](auto& e) { e.servicios.clear(); })}, rgi::kMasiva, u8("Equipo 1: seleccione al menos un tipo de servicio.")},
        {"ninguna", {}, rgi::kMasiva, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(rgi::validarEquipos(c.entradas, c.tipo), c.queja) << c.caso;
}

TEST(ReglasIngreso, ServicioRequeridoUneLosServiciosConElOtro) {
    const struct {
        QStringList servicios;
        const char* otro;
        const char* texto;
    } casos[] = {
        {{QStringLiteral("Mantenimiento correctivo"), QStringLiteral("Otro")}, "  Reparación de celda ",
         "Mantenimiento correctivo, Reparación de celda"},
        {{QStringLiteral("Otro"), QStringLiteral("Garantía")}, "Ajuste fino", "Garantía, Ajuste fino"},
        {{QStringLiteral("Mantenimiento correctivo"), QStringLiteral("Otro")}, "   ", "Mantenimiento correctivo, Otro"},
        {{QStringLiteral("Diagnóstico")}, "sin Otro no cuenta", "Diagnóstico"},
        {{QStringLiteral("otro")}, "minúsculas", "otro"},
        {{}, "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(rgi::servicioRequerido(c.servicios, u8(c.otro)), u8(c.texto)) << c.texto;
    }
}

TEST(ReglasIngreso, LosSerialesSeHabilitanPorLoQueTieneElOtro) {
    const auto entrada = [](const char* serial, const char* interno) {
        rgi::EntradaEquipo e;
        e.serial = u8(serial);
        e.serialInterno = u8(interno);
        return e;
    };
    const struct {
        const char *serial, *interno;
        bool tarjetaSerial, tarjetaInterno, tablaSerial, tablaInterno;
    } casos[] = {
        {"", "", true, true, true, true},
        {"ABC", "No aplica", true, false, false, false},
        {"", "NO APLICA", false, true, false, true},  // the card compares the exact "No aplica"
        {"", "LX-1", false, true, false, true},
        {"ABC", "", true, false, true, false},
        // Both serials (as a catalogue instrument may carry): both stay open to be corrected.
        {"ABC", "LX-1", true, true, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.serial) + " / " + c.interno);
        const rgi::EntradaEquipo e = entrada(c.serial, c.interno);
        EXPECT_EQ(rgi::serialHabilitadoEnTarjeta(e), c.tarjetaSerial);
        EXPECT_EQ(rgi::serialInternoHabilitadoEnTarjeta(e), c.tarjetaInterno);
        EXPECT_EQ(rgi::serialHabilitadoEnTabla(e), c.tablaSerial);
        EXPECT_EQ(rgi::serialInternoHabilitadoEnTabla(e), c.tablaInterno);
    }
    // The card's serial typed: the internal one becomes "No aplica", and is cleared with it.
    rgi::EntradaEquipo e;
    // Typing a card serial fills the internal one with "No aplica". Blanking the serial clears
    // that "No aplica", but an empty serial leaves a real internal serial such as "LX-1" alone.
    rgi::alCambiarSerialEnTarjeta(e, QStringLiteral("X1"));
    EXPECT_EQ(e.serialInterno, QStringLiteral("No aplica"));
    rgi::alCambiarSerialEnTarjeta(e, QStringLiteral(" "));
    EXPECT_EQ(e.serialInterno, QString());
    e.serialInterno = QStringLiteral("LX-1");
    rgi::alCambiarSerialEnTarjeta(e, QString());
    EXPECT_EQ(e.serialInterno, QStringLiteral("LX-1"));
}

TEST(ReglasIngreso, LosBorradoresVanYVuelven) {
    rgi::EntradaEquipo e = completa();
    e.serialInterno = QStringLiteral(" No aplica ");
    e.observacionesSolicitud = QStringLiteral("  con funda ");
    e.equipoId = QStringLiteral("eq-7");
    e.servicios << QStringLiteral("Otro");
    e.otroServicio = QStringLiteral("Celda");
    // The item's draft holds exactly these keys, and reading it back gives an equal item with
    // every blank kept.
    const Json datos = rgi::datosBorradorEquipo(e);
    EXPECT_EQ(pruebas::claves(datos), (std::vector<std::string>{"serial", "serialInterno", "nombre", "marca", "modelo", "capacidad",
                                                                  "ubicacion", "observacionesSolicitud", "otroServicio", "equipoId",
                                                                  "servicios"}));
    rgi::EntradaEquipo leida;
    rgi::aplicarBorradorEquipo(datos, leida);
    EXPECT_EQ(leida, e) << "los textos vuelven tal como se escribieron";

    // Missing or null keys give empty texts; services that are not a list leave the item's.
    rgi::EntradaEquipo parcial;
    parcial.servicios = {QStringLiteral("Garantía")};
    // A number is read as text and null gives no value. Services that are not a list leave the
    // item's own, and a draft that is not an object throws ErrorFormato.
    rgi::aplicarBorradorEquipo(Json{{"serial", 12}, {"equipoId", nullptr}, {"servicios", "Diagnóstico"}}, parcial);
    EXPECT_EQ(parcial.serial, QStringLiteral("12"));
    EXPECT_EQ(parcial.equipoId, std::nullopt);
    EXPECT_EQ(parcial.servicios, QStringList{QStringLiteral("Garantía")});
    EXPECT_THROW(rgi::aplicarBorradorEquipo(Json::array(), parcial), ErrorFormato);

    rgi::CabeceraSolicitud c;
    c.solicitudId = QStringLiteral("171");
    c.empresaId = QStringLiteral("emp-1");
    c.cantidadEquipos = 7;
    // An unset site is stored as null and the count as an integer.
    const Json cabecera = rgi::datosBorradorInicial(c);
    EXPECT_EQ(pruebas::claves(cabecera),
              (std::vector<std::string>{"solicitudId", "empresaId", "ubicacionId", "empresa", "nit", "centroCostos", "correoFacturacion",
                                        "observacionesFacturacion", "aNombreDe", "direccionInforme", "telefonoInforme",
                                        "ciudadInforme", "correoInforme", "tipoSolicitud", "cantidadEquipos"}));
    EXPECT_TRUE(cabecera["ubicacionId"].is_null());
    EXPECT_TRUE(cabecera["cantidadEquipos"].is_number_integer());
    // Back from the draft as it was typed, an unknown type included; missing keys give defaults.
    c.nit = QStringLiteral(" 900 ");
    c.tipoSolicitud = QStringLiteral("OTRO");
    // The header returns as typed, " 900 " and the unknown type "OTRO" included; an empty object
    // gives the default header.
    EXPECT_EQ(rgi::cabeceraDeBorrador(rgi::datosBorradorInicial(c)), c);
    EXPECT_EQ(rgi::cabeceraDeBorrador(Json::object()), rgi::CabeceraSolicitud{});
    const struct {
        Json valor;
        std::int64_t cantidad;
    } cantidades[] = {{7.9, 7}, {"7", 1}, {12, 12}, {nullptr, 1}, {Json::array(), 1}};
    for (const auto& q : cantidades) EXPECT_EQ(rgi::cantidadDeBorrador(Json{{"cantidadEquipos", q.valor}}), q.cantidad) << q.valor.dump();
    EXPECT_EQ(rgi::cantidadDeBorrador(Json::object()), 1);
}

TEST(ReglasIngreso, ElEquipoConstruidoDeLaSolicitudYLaEntrada) {
    SolicitudIngresoModel s;
    s.id = QStringLiteral("171");
    s.consecutivo = QStringLiteral("LAB-PEND-K9");
    s.empresaId = QStringLiteral("emp-1");
    s.ubicacionId = QStringLiteral("ubi-1");
    s.aNombreDe = QStringLiteral("Molinos SAS");
    s.nit = QStringLiteral("900");
    s.ciudadInforme = QStringLiteral("Cali");
    rgi::EntradaEquipo e = completa();
    e.serial = QStringLiteral("  SN-1 ");
    e.serialInterno = QStringLiteral(" no Aplica ");
    e.modelo = QStringLiteral("   ");
    e.servicios = {QStringLiteral("Mantenimiento correctivo"), QStringLiteral("Otro")};
    e.otroServicio = QStringLiteral(" Reparación ");
    const FechaHora ingreso = FechaHora::local(2025, 3, 4, 10, 30);
    // The position 1 is zero-based, so the item becomes the second: id "171-2" and consecutive
    // "LAB-PEND-K9.2". Serials are trimmed, and "no aplica" in any mix of case becomes no internal
    // serial. A blank model becomes no value. The type comes from the name and the client from
    // aNombreDe; no technician is set.
    const EquipoEnServicioModel m = rgi::construirEquipo(s, e, 1, ingreso);
    EXPECT_EQ(m.id, QStringLiteral("171-2"));
    EXPECT_EQ(m.consecutivo, QStringLiteral("LAB-PEND-K9.2"));
    EXPECT_EQ(m.solicitudId, QStringLiteral("171"));
    EXPECT_EQ(m.estado, QStringLiteral("Ingresado al laboratorio"));
    EXPECT_EQ(m.estadoRecepcion, u8("Pendiente de recepción"));
    EXPECT_EQ(m.estadoEntrega, QStringLiteral("Conforme"));
    EXPECT_EQ(m.fechaIngreso, ingreso);
    EXPECT_EQ(m.serial, QStringLiteral("SN-1"));
    EXPECT_EQ(m.serialInterno, std::nullopt) << "\"no aplica\" en cualquier mezcla es sin serial interno";
    EXPECT_EQ(m.modelo, std::nullopt);
    EXPECT_EQ(m.tipoEquipo, QStringLiteral("Balanza"));
    EXPECT_EQ(m.cliente, QStringLiteral("Molinos SAS"));
    EXPECT_EQ(m.ubicacionId, QStringLiteral("ubi-1"));
    EXPECT_EQ(m.ciudadInforme, QStringLiteral("Cali"));
    EXPECT_EQ(m.servicioRequerido, u8("Mantenimiento correctivo, Reparación"));
    EXPECT_TRUE(m.accesorios.isEmpty());
    EXPECT_EQ(m.tecnicoId, std::nullopt);
}
