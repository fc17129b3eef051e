// The rules of the new-service form as tables: the save's checks in their order (first failure
// only), the record the save builds, the quantity of a planned instrument, the company search
// and what the pickers offer and show.

#include "screens/agenda/reglas_nuevo_servicio.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

namespace rn = reglas_nuevo_servicio;

rn::FormularioServicio formularioCompleto() {
    rn::FormularioServicio f;
    f.empresa = EmpresaModel{.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú"), .nit = QStringLiteral("900")};
    f.ubicacionPrincipal = QStringLiteral("u1");
    f.contactoSolicita = QStringLiteral("c1");
    f.contactoRecibe = QStringLiteral("c2");
    f.tecnicoId = QStringLiteral("t1");
    f.tipos = {QStringLiteral("Ajuste"), QStringLiteral("Diagnóstico")};
    f.fecha = QDate(2026, 3, 5);
    return f;
}

// kTecnicoNuevo has id "t1", the same as tecnicoId in the complete form. kDirectorNuevo's id "d1"
// is the one the built record carries as usuarioCreacion.
const UserModel kTecnicoNuevo{.id = QStringLiteral("t1"), .nombre = QStringLiteral("Carlos Gómez"), .rol = UserRole::tecnico};
const UserModel kDirectorNuevo{.id = QStringLiteral("d1"), .nombre = QStringLiteral("Laura"), .rol = UserRole::directorServicios};

// Each case starts from the complete form, applies one change, and passes the technician and user
// or nullopt. primerFallo must return only the first failing message in its fixed order, or
// nullopt when the form can be saved.
TEST(NuevoServicioReglas, LasComprobacionesEnSuOrdenSoloLaPrimera) {
    struct Caso {
        const char* nombre;
        std::function<void(rn::FormularioServicio&)> cambio;
        bool conTecnico = true;
        bool conUsuario = true;
        std::optional<QString> mensaje;
    };
    // The case order mirrors the order of the checks. "nada" empties everything yet expects only
    // the empresa message. "sin fecha ni usuario" expects the fecha message, so the date is
    // checked before the user. "solo sede" shows that a sede alone satisfies the location check.
    // "técnico que ya no está" keeps tecnicoId but passes no technician, so a stale id fails like
    // a missing one.
    const Caso casos[] = {
        {"nada", [](rn::FormularioServicio& f) { f = {}; }, false, false, rn::mensaje::empresa},
        {"sin empresa", [](rn::FormularioServicio& f) { f.empresa.reset(); }, true, true, rn::mensaje::empresa},
        {"sin ubicación", [](rn::FormularioServicio& f) { f.ubicacionPrincipal.reset(); }, true, true, rn::mensaje::ubicacion},
        {"solo sede",
         [](rn::FormularioServicio& f) {
             f.ubicacionPrincipal.reset();
             f.sede = QStringLiteral("u2");
         },
         true, true, std::nullopt},
        {"sin solicitante", [](rn::FormularioServicio& f) { f.contactoSolicita.reset(); }, true, true, rn::mensaje::contacto},
        {"sin quien recibe", [](rn::FormularioServicio& f) { f.contactoRecibe.reset(); }, true, true, rn::mensaje::quienRecibe},
        {"sin técnico", [](rn::FormularioServicio& f) { f.tecnicoId.reset(); }, false, true, rn::mensaje::responsable},
        {"técnico que ya no está", [](rn::FormularioServicio&) {}, false, true, rn::mensaje::responsable},
        {"sin tipos", [](rn::FormularioServicio& f) { f.tipos.clear(); }, true, true, rn::mensaje::tipo},
        {"sin fecha", [](rn::FormularioServicio& f) { f.fecha.reset(); }, true, true, rn::mensaje::fecha},
        {"sin usuario", [](rn::FormularioServicio&) {}, true, false, rn::mensaje::usuario},
        {"sin fecha ni usuario", [](rn::FormularioServicio& f) { f.fecha.reset(); }, true, false, rn::mensaje::fecha},
        {"completo", [](rn::FormularioServicio&) {}, true, true, std::nullopt},
    };
    // SCOPED_TRACE labels any failure with the case name, since every case goes through the same
    // EXPECT_EQ.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh copy of the complete form per iteration keeps one case's change from leaking
        // into the next.
        rn::FormularioServicio f = formularioCompleto();
        c.cambio(f);
        // The flags pick, for each case, between a filled optional and an empty one for the
        // technician and for the creating user.
        EXPECT_EQ(rn::primerFallo(f, c.conTecnico ? std::optional(kTecnicoNuevo) : std::nullopt,
                                  c.conUsuario ? std::optional(kDirectorNuevo) : std::nullopt),
                  c.mensaje);
    }
}

// Builds the record from a form with every optional field set and checks each mapped field. It
// then builds again with a time, a padded OTS and no instruments to cover the branches the first
// build leaves out.
TEST(NuevoServicioReglas, ElRegistroQueSeGuarda) {
    rn::FormularioServicio f = formularioCompleto();
    f.sede = QStringLiteral("u2");
    f.vehiculo = QStringLiteral("KTR-482");
    f.ots = QStringLiteral("   ");
    f.observaciones = QStringLiteral("  Portería 2  ");
    f.prioridad = QStringLiteral("Urgente");
    // One filled instrument and one blank row from nuevoEquipo() with an empty tipo. The blank row
    // shows that entries without a tipo are stored, not dropped.
    f.equipos = {Json{{"tipo", "Balanza"}, {"cantidad", 3}}, rn::nuevoEquipo()};

    // The second argument becomes the record's id as given; the third is the creating user.
    const ServicioTecnicoModel s = rn::construirServicio(f, QStringLiteral("1700000000000001"), kDirectorNuevo);
    EXPECT_EQ(s.id, QStringLiteral("1700000000000001"));
    // A newly built record has an empty consecutivo.
    EXPECT_EQ(s.consecutivo, QString());
    EXPECT_EQ(s.empresaId, QStringLiteral("e1"));
    EXPECT_EQ(s.ubicacionId, QStringLiteral("u2")) << "la sede es la ubicación del servicio";
    EXPECT_EQ(s.contactoId, QStringLiteral("c1"));
    EXPECT_EQ(s.quienRecibeId, QStringLiteral("c2"));
    EXPECT_EQ(s.tecnicoId, QStringLiteral("t1"));
    EXPECT_EQ(s.vehiculo, QStringLiteral("KTR-482"));
    EXPECT_EQ(s.fecha, FechaHora::local(2026, 3, 5, 0, 0)) << "sin hora, a las 00:00";
    EXPECT_EQ(s.ots, std::nullopt) << "un OTS en blanco es ninguno";
    EXPECT_EQ(s.observaciones, QStringLiteral("Portería 2"));
    EXPECT_EQ(s.tipoServicio, QStringLiteral("Ajuste, Diagnóstico")) << "en el orden de selección";
    EXPECT_EQ(s.prioridad, QStringLiteral("Urgente"));
    // estado "Programado", no certificate and a report are set by the save itself; the form
    // supplies none of them.
    EXPECT_EQ(s.estado, QStringLiteral("Programado"));
    EXPECT_EQ(s.usuarioCreacion, QStringLiteral("d1"));
    EXPECT_FALSE(s.requiereCertificado);
    EXPECT_TRUE(s.requiereInforme);
    // equiposIds stays empty; the planned instruments go only to equiposProgramados.
    EXPECT_TRUE(s.equiposIds.empty());
    ASSERT_EQ(s.equiposProgramados.size(), 2u);
    EXPECT_EQ(s.equiposProgramados[1], (Json{{"tipo", ""}, {"cantidad", 1}})) << "las entradas sin tipo se guardan";
    EXPECT_EQ(s.fechaInicio, std::nullopt);
    EXPECT_EQ(s.fechaReprogramacion, std::nullopt);

    // 07:45:30 becomes 07:45 in the record, so the seconds are dropped when date and time are
    // combined.
    f.hora = QTime(7, 45, 30);
    f.ots = QStringLiteral(" OT-77 ");
    f.equipos.clear();
    // A different id is passed to show the record's id always comes from the argument, not from
    // the form.
    const ServicioTecnicoModel conHora = rn::construirServicio(f, QStringLiteral("2"), kDirectorNuevo);
    EXPECT_EQ(conHora.fecha, FechaHora::local(2026, 3, 5, 7, 45)) << "sin segundos";
    EXPECT_EQ(conHora.ots, QStringLiteral("OT-77"));
    EXPECT_TRUE(conHora.equiposProgramados.empty());
}

// leerCantidad accepts only whole decimal numbers above zero, after trimming surrounding blanks.
// Zero, negatives, fractions, words, empty text, exponent notation and 99999999999 (beyond the int
// range) each give nullopt.
TEST(NuevoServicioReglas, CantidadSoloEnterosMayoresQueCero) {
    const std::pair<const char*, std::optional<int>> casos[] = {
        {"3", 3}, {" 12 ", 12}, {"0", std::nullopt}, {"-2", std::nullopt}, {"2.5", std::nullopt},
        {"dos", std::nullopt}, {"", std::nullopt}, {"1e3", std::nullopt}, {"99999999999", std::nullopt},
    };
    // The streamed text names the failing input, since all cases share one expectation.
    for (const auto& [texto, valor] : casos) EXPECT_EQ(rn::leerCantidad(QString::fromUtf8(texto)), valor) << texto;
    // The blank row has an empty tipo and cantidad 1, the smallest quantity leerCantidad accepts.
    EXPECT_EQ(rn::nuevoEquipo(), (Json{{"tipo", ""}, {"cantidad", 1}}));
}

TEST(NuevoServicioReglas, BusquedaYEntradasDeLosSelectores) {
    const std::vector<EmpresaModel> empresas = {
        {.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú"), .nit = QStringLiteral("900123-7")},
        {.id = QStringLiteral("e2"), .nombre = QStringLiteral("Laboratorio Andino"), .nit = QStringLiteral("800999-1")},
    };
    // Collects ids in order, so each expectation checks both which companies match and that input
    // order is kept.
    const auto nombres = [](const std::vector<EmpresaModel>& lista) {
        QStringList r;
        for (const auto& e : lista) r << *e.id;
        return r;
    };
    // A blank query returns no companies rather than all of them.
    EXPECT_EQ(nombres(rn::buscarEmpresas(empresas, QStringLiteral("   "))), QStringList());
    // Matching ignores case and surrounding blanks: " ÑANDÚ " finds e1 by its name, accents
    // included.
    EXPECT_EQ(nombres(rn::buscarEmpresas(empresas, QStringLiteral(" ÑANDÚ "))), QStringList({"e1"}));
    // "999" appears only in e2's NIT "800999-1", so the NIT is searched as well as the name.
    EXPECT_EQ(nombres(rn::buscarEmpresas(empresas, QStringLiteral("999"))), QStringList({"e2"}));
    // "a" occurs in both names, and both come back in input order.
    EXPECT_EQ(nombres(rn::buscarEmpresas(empresas, QStringLiteral("a"))), QStringList({"e1", "e2"}));

    const auto ubicacion = [](const char* id, const char* empresa, const QString& tipo, bool activa) {
        return UbicacionModel{.id = QString::fromUtf8(id), .tipo = tipo, .empresaId = QString::fromUtf8(empresa),
                              .direccion = QStringLiteral("Cra 1"), .ciudad = QStringLiteral("Funza"), .activa = activa};
    };
    // u0 is e1's and of the empresa type but inactive; u2 is active but belongs to e2; u3 is a
    // sede. Only u1 and u4 pass every filter for e1's main locations.
    const std::vector<UbicacionModel> ubicaciones = {
        ubicacion("u0", "e1", TipoUbicacion::empresa, false), ubicacion("u1", "e1", TipoUbicacion::empresa, true),
        ubicacion("u2", "e2", TipoUbicacion::empresa, true),  ubicacion("u3", "e1", TipoUbicacion::sede, true),
        ubicacion("u4", "e1", TipoUbicacion::empresa, true),
    };
    const auto ids = [](const std::vector<UbicacionModel>& lista) {
        QStringList r;
        for (const auto& u : lista) r << *u.id;
        return r;
    };
    // ubicacionesDe keeps active entries of the given company and type, in input order.
    EXPECT_EQ(ids(rn::ubicacionesDe(ubicaciones, "e1", TipoUbicacion::empresa)), QStringList({"u1", "u4"}));
    EXPECT_EQ(ids(rn::ubicacionesDe(ubicaciones, "e1", TipoUbicacion::sede)), QStringList({"u3"}));

    // c1 and c2 share location u1 but differ in type, and c3 is a solicitante elsewhere, so
    // contactosDe must filter on both location and type.
    const std::vector<ContactoModel> contactos = {
        {.id = QStringLiteral("c1"), .ubicacionId = QStringLiteral("u1"), .tipo = TipoContacto::solicitante},
        {.id = QStringLiteral("c2"), .ubicacionId = QStringLiteral("u1"), .tipo = TipoContacto::quienRecibe},
        {.id = QStringLiteral("c3"), .ubicacionId = QStringLiteral("u3"), .tipo = TipoContacto::solicitante},
    };
    const auto contactosIds = [](const std::vector<ContactoModel>& lista) {
        QStringList r;
        for (const auto& c : lista) r << *c.id;
        return r;
    };
    EXPECT_EQ(contactosIds(rn::contactosDe(contactos, "u1", TipoContacto::solicitante)), QStringList({"c1"}));
    EXPECT_EQ(contactosIds(rn::contactosDe(contactos, "u1", TipoContacto::quienRecibe)), QStringList({"c2"}));

    UbicacionModel sede = ubicacion("u3", "e1", TipoUbicacion::sede, true);
    sede.departamento = QStringLiteral("Cundinamarca");
    // textoPrincipal is "direccion - ciudad". textoSede reverses this to "ciudad - direccion" when
    // the name is missing or blank, and otherwise shows only the name.
    EXPECT_EQ(rn::textoPrincipal(sede), QStringLiteral("Cra 1 - Funza"));
    EXPECT_EQ(rn::textoSede(sede), QStringLiteral("Funza - Cra 1")) << "sin nombre";
    sede.nombre = QStringLiteral("  ");
    EXPECT_EQ(rn::textoSede(sede), QStringLiteral("Funza - Cra 1")) << "nombre en blanco";
    sede.nombre = QStringLiteral("Planta");
    EXPECT_EQ(rn::textoSede(sede), QStringLiteral("Planta"));
    // direccionServicio joins address, city and the departamento set above with commas.
    EXPECT_EQ(rn::direccionServicio(sede), QStringLiteral("Cra 1, Funza, Cundinamarca"));
    // An empty correo leaves out the second line; with both present, the two lines are joined by a
    // newline.
    EXPECT_EQ(rn::detalleContacto({.telefono = QStringLiteral("310"), .correo = QStringLiteral("")}), QStringLiteral("Tel: 310"));
    EXPECT_EQ(rn::detalleContacto({.telefono = QStringLiteral("310"), .correo = QStringLiteral("a@b.co")}),
              QStringLiteral("Tel: 310\nCorreo: a@b.co"));
    EXPECT_EQ(rn::textoTecnico({.nombre = QStringLiteral("Carlos"), .cargo = QStringLiteral("Técnico")}), QStringLiteral("Carlos - Técnico"));
    // The vehicle text runs tipo, placa, marca, not the order the fields are given.
    EXPECT_EQ(rn::textoVehiculo({.placa = QStringLiteral("KTR-482"), .marca = QStringLiteral("Honda"), .tipo = QStringLiteral("Moto")}),
              QStringLiteral("Moto - KTR-482 - Honda"));
    // Day and month carry no leading zero: 5 March 2026 shows as "5/3/2026".
    EXPECT_EQ(rn::textoFecha(QDate(2026, 3, 5)), QStringLiteral("5/3/2026"));
    // Eight service types with "Diagnóstico" first; priorities run from lowest to highest.
    EXPECT_EQ(rn::tiposServicio().size(), 8);
    EXPECT_EQ(rn::tiposServicio().first(), QStringLiteral("Diagnóstico"));
    EXPECT_EQ(rn::prioridades(), QStringList({"Baja", "Media", "Alta", "Urgente"}));
}

}  // namespace
}  // namespace korvan
