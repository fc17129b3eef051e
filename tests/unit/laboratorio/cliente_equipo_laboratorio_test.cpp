// The client a laboratory item carries: its own name, NIT and company when it has them, each one
// otherwise its admission request's ("aNombreDe", "nit", company id); nothing without a request.

#include "models/cliente_equipo_laboratorio.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(ClienteEquipoLaboratorio, ElPropioYSiNoElDeLaSolicitud) {
    SolicitudIngresoModel solicitud;
    solicitud.id = QStringLiteral("sol-1");
    solicitud.aNombreDe = QStringLiteral("Lácteos del Valle S.A.");
    solicitud.nit = QStringLiteral("900123456-7");
    solicitud.empresaId = QStringLiteral("emp-1");
    SolicitudIngresoModel sinCliente = solicitud;
    sinCliente.aNombreDe = QStringLiteral("  ");
    sinCliente.nit.reset();
    sinCliente.empresaId.reset();

    using Texto = std::optional<QString>;
    struct Caso {
        const char* nombre;
        Texto cliente, nit, empresaId;  // the item's own
        const SolicitudIngresoModel* solicitud;
        Texto esperadoCliente, esperadoNit, esperadaEmpresa;
    };
    const Texto propio = QStringLiteral("Cliente propio");
    const Caso casos[] = {
        {"sin nada propio", {}, {}, {}, &solicitud, solicitud.aNombreDe, solicitud.nit, solicitud.empresaId},
        {"todo propio", propio, QStringLiteral("800-1"), QStringLiteral("emp-9"), &solicitud, propio, QStringLiteral("800-1"),
         QStringLiteral("emp-9")},
        {"nombre propio en blanco", QStringLiteral(" "), QStringLiteral("800-1"), {}, &solicitud, solicitud.aNombreDe,
         QStringLiteral("800-1"), solicitud.empresaId},
        {"solicitud sin cliente", {}, {}, {}, &sinCliente, {}, {}, {}},
        {"sin solicitud", propio, {}, {}, nullptr, propio, {}, {}},
    };
    for (const Caso& c : casos) {
        EquipoEnServicioModel e;
        e.id = QStringLiteral("eq-1");
        e.solicitudId = QStringLiteral("sol-1");
        e.cliente = c.cliente;
        e.nit = c.nit;
        e.empresaId = c.empresaId;
        const EquipoEnServicioModel con = conCliente(e, c.solicitud);
        EXPECT_EQ(con.cliente.value_or(QString()).trimmed(), c.esperadoCliente.value_or(QString())) << c.nombre;
        EXPECT_EQ(con.nit, c.esperadoNit) << c.nombre;
        EXPECT_EQ(con.empresaId, c.esperadaEmpresa) << c.nombre;
        // The rule the lists read gives the same name and NIT.
        const ClienteEquipo cliente = clienteDeEquipo(e, c.solicitud);
        EXPECT_EQ(cliente.nombre, c.esperadoCliente.value_or(QString())) << c.nombre;
        EXPECT_EQ(cliente.nit, c.esperadoNit.value_or(QString())) << c.nombre;
    }
}

}  // namespace
}  // namespace korvan
