// The rules of the laboratory's work: the per-item buttons by role, state and open process; who
// may register on an item and the registration's defaults; the work list a user sees; the mass
// table's selection; and the mass intervention's texts.

#include "screens/laboratorio/reglas_trabajo_laboratorio.h"

#include <gtest/gtest.h>

using namespace korvan;
namespace rtl = korvan::reglas_trabajo_lab;

namespace {

// The tests in this file check the per-item rules of reglas_trabajo_lab, which take a user,
// AppPermissions, items, an open logistics process and certificates. The helpers build those
// inputs. item derives a consecutivo and a serial from its id and sets the entry day, so later
// expectations can be read off the id and the ordering can be checked. proceso and certificado
// build their models from JSON maps through fromMap, as data from the server would arrive.
// usuarioTrabajo gives every user the id u-1 unless told otherwise, which the registration test
// relies on.
QString u8Trabajo(const char* t) { return QString::fromUtf8(t); }

UserModel usuarioTrabajo(UserRole rol, const QString& id = QStringLiteral("u-1"), const QString& nombre = QStringLiteral("Ana")) {
    UserModel u;
    u.id = id;
    u.nombre = nombre;
    u.rol = rol;
    return u;
}

// The request id defaults to sol-1 and the technician to none. dia changes only the day of
// fechaIngreso, which the work-list tests use to order items.
EquipoEnServicioModel item(const QString& id, const QString& estado, std::optional<QString> solicitud = QStringLiteral("sol-1"),
                           std::optional<QString> tecnico = std::nullopt, int dia = 1) {
    EquipoEnServicioModel e;
    e.id = id;
    e.estado = estado;
    e.solicitudId = std::move(solicitud);
    e.tecnicoId = std::move(tecnico);
    // With consecutivo LAB-9.<id> and serial SN-<id>, item e1 yields LAB-9.e1 and SN-e1 in the
    // release texts.
    e.consecutivo = QStringLiteral("LAB-9.") + id;
    e.serial = QStringLiteral("SN-") + id;
    e.fechaIngreso = FechaHora::local(2026, 3, dia, 8, 0);
    return e;
}

ProcesoLogisticaModel proceso(const char* estado) {
    // Only estado varies between processes, and origen_tipo is fixed to equipo_en_servicio.
    return ProcesoLogisticaModel::fromMap(Json{{"id", "p-1"}, {"estado", estado}, {"origen_tipo", "equipo_en_servicio"}});
}

CertificadoEmitidoModel certificado(const char* consecutivo, const char* numero) {
    Json m{{"id", "c"}, {"numero_certificado", numero}, {"origen_tipo", "equipo_en_servicio"}};
    // A null consecutivo leaves the key out, while an empty one is kept, so the reference test can
    // cover both an absent and a blank consecutivo.
    if (consecutivo) m["consecutivo"] = consecutivo;
    return CertificadoEmitidoModel::fromMap(m);
}

TEST(ReglasTrabajoLab, BotonesPorRolEstadoYProceso) {
    using R = UserRole;
    const AppPermissions permisos;
    // Each row gives a role, an item state and an open process's state, with null meaning none. It
    // then gives the expected certificate button, truck, dimmed truck and label. comercial alone
    // lacks the certificate button. On Finalizado only tecnico and superAdministrador get the
    // truck. camionOscuro is false for En intervención, Enviado and Entregado and true elsewhere.
    // Enviado and Entregado hide the truck even for superAdministrador.
    const struct {
        R rol;
        const char* estado;
        const char* abierto;  // state of an open process, or none
        bool certificado, camion, oscuro;
        const char* marca;
    } casos[] = {
        {R::comercial, "Finalizado", nullptr, false, false, true, nullptr},
        {R::gerencia, "Finalizado", nullptr, true, false, true, nullptr},
        {R::logistica, "Finalizado", nullptr, true, false, true, nullptr},
        {R::tecnico, "Finalizado", nullptr, true, true, true, nullptr},
        {R::superAdministrador, "Finalizado", nullptr, true, true, true, nullptr},
        {R::tecnico, "En intervención", nullptr, true, true, false, nullptr},
        {R::tecnico, "Listos para entrega", nullptr, true, true, true, nullptr},
        {R::superAdministrador, "Enviado", nullptr, true, false, false, nullptr},
        {R::superAdministrador, "Entregado", nullptr, true, false, false, nullptr},
        // An open process takes the truck's place, whatever the role.
        {R::superAdministrador, "Finalizado", "recibido", true, false, true, "En Logística: Recibido por Logística"},
        {R::comercial, "Finalizado", "pendiente_recepcion", false, false, true, "En Logística: Pendiente de recepción"},
        {R::tecnico, "Finalizado", "raro", true, false, true, "En Logística: raro"},
    };
    for (const auto& c : casos) {
        const std::optional<ProcesoLogisticaModel> abierto = c.abierto ? std::optional(proceso(c.abierto)) : std::nullopt;
        // With an open process the truck is expected off and marca reads En Logística: followed by
        // a readable name for recibido and pendiente_recepcion, or the raw state text, as with
        // raro.
        const rtl::BotonesEquipo b =
            rtl::botonesPara(usuarioTrabajo(c.rol), permisos, item(QStringLiteral("e1"), u8Trabajo(c.estado)), abierto, {});
        const std::string donde = nombreRol(c.rol).toStdString() + " / " + c.estado;
        EXPECT_EQ(b.certificado, c.certificado) << donde;
        EXPECT_EQ(b.camion, c.camion) << donde;
        EXPECT_EQ(b.camionOscuro, c.oscuro) << donde;
        EXPECT_EQ(b.marca, c.marca ? std::optional(u8Trabajo(c.marca)) : std::nullopt) << donde;
        // hojaVida is expected on every row. The only case that hides it follows: an item whose
        // serial is empty.
        EXPECT_TRUE(b.hojaVida) << donde;
    }
    // Without a signed-in user the truck is expected off.
    EXPECT_FALSE(rtl::botonesPara(std::nullopt, permisos, item(QStringLiteral("e1"), QStringLiteral("Finalizado")), {}, {}).camion);

    EquipoEnServicioModel sinSerial = item(QStringLiteral("e1"), QStringLiteral("Finalizado"));
    sinSerial.serial = QString();
    EXPECT_FALSE(rtl::botonesPara(usuarioTrabajo(R::tecnico), permisos, sinSerial, {}, {}).hojaVida);

    // The message quotes the item's state inside a fixed sentence.
    EXPECT_EQ(rtl::mensajeSinFinalizar(u8Trabajo("En intervención")),
              u8Trabajo("El equipo está \"En intervención\": finalice la intervención antes de enviarlo a Logística."));
    EXPECT_FALSE(rtl::liberable(QStringLiteral(" Finalizado")));  // exact comparison
}

TEST(ReglasTrabajoLab, ReferenciaDeCertificadoYDatosDeLiberacion) {
    // With no certificates there is no reference. Otherwise the first certificate is used: its
    // consecutivo (K-7) when present, else its numero_certificado (N-1). With neither, the result
    // is an empty string rather than no value.
    EXPECT_EQ(rtl::referenciaCertificado({}), std::nullopt);
    EXPECT_EQ(rtl::referenciaCertificado({certificado("K-7", "N-1"), certificado("K-8", "N-2")}), QStringLiteral("K-7"));
    EXPECT_EQ(rtl::referenciaCertificado({certificado("", "N-1")}), QStringLiteral("N-1"));
    EXPECT_EQ(rtl::referenciaCertificado({certificado(nullptr, "")}), QString());

    const rtl::BotonesEquipo b = rtl::botonesPara(usuarioTrabajo(UserRole::tecnico), AppPermissions(),
                                                  item(QStringLiteral("e1"), QStringLiteral("Finalizado")), {},
                                                  {certificado("K-7", "N-1"), certificado("K-8", "N-2")});
    // botonesPara is expected to count the certificates it receives and to carry the same
    // reference as referenciaCertificado.
    EXPECT_EQ(b.certificados, 2);
    EXPECT_EQ(b.referenciaCertificado, QStringLiteral("K-7"));

    EquipoEnServicioModel e = item(QStringLiteral("e1"), QStringLiteral("Finalizado"));
    e.tipoEquipo = QStringLiteral("Balanza");
    e.modelo = QStringLiteral("PX");
    e.cliente = QStringLiteral("Molinos");
    e.empresaId = QStringLiteral("emp-1");
    // The release data join tipoEquipo and modelo with a space (Balanza PX). The process type is
    // intervenido and the origin is the item's kind and id. The note is trimmed. servicioId is the
    // item's request, informeRef its consecutivo and empresaId its company. solicitudId is left
    // unset here.
    const DatosLiberacion d = rtl::datosLiberacion(e, std::nullopt, QStringLiteral("u-9"), QStringLiteral("  frágil "));
    EXPECT_EQ(d.equipoDescripcion, QStringLiteral("Balanza PX"));
    EXPECT_EQ(d.tipoProceso, QStringLiteral("intervenido"));
    EXPECT_EQ(d.origenTipo, QStringLiteral("equipo_en_servicio"));
    EXPECT_EQ(d.origenId, QStringLiteral("e1"));
    EXPECT_EQ(d.observaciones, u8Trabajo("frágil"));
    EXPECT_EQ(d.servicioId, QStringLiteral("sol-1"));
    EXPECT_EQ(d.informeRef, QStringLiteral("LAB-9.e1"));
    EXPECT_EQ(d.empresaId, QStringLiteral("emp-1"));
    EXPECT_FALSE(d.solicitudId.has_value());
    // With no certificate the certificate line is a fixed text. The identification line joins
    // consecutivo, tipoEquipo and Serial plus the serial with a middle dot.
    EXPECT_EQ(rtl::lineasLiberacion(e, std::nullopt).certificado, QStringLiteral("Certificado: sin certificado KORVAN"));
    EXPECT_EQ(rtl::lineasLiberacion(e, std::nullopt).identificacion, u8Trabajo("LAB-9.e1 · Balanza · Serial SN-e1"));
}

TEST(ReglasTrabajoLab, QuienRegistra) {
    using R = UserRole;
    const AppPermissions permisos;
    const std::vector<rtl::Tecnico> asignados{{QStringLiteral("u-1"), QStringLiteral("Ana")}};
    // tecnico may register only when assigned, while supervisorServicios and directorServicios may
    // without being assigned. An assigned comercial may on Finalizado. On Enviado and Entregado
    // nobody may, not even superAdministrador or an assigned director.
    const struct {
        R rol;
        bool asignado;
        const char* estado;
        bool esperado;
    } casos[] = {
        {R::tecnico, false, "Recibido", false},
        {R::tecnico, true, "Recibido", true},
        {R::supervisorServicios, false, "Recibido", true},
        {R::directorServicios, false, "En intervención", true},
        {R::comercial, true, "Finalizado", true},
        {R::superAdministrador, true, "Enviado", false},
        {R::directorServicios, true, "Entregado", false},
    };
    for (const auto& c : casos) {
        // The assigned list holds u-1, the id usuarioTrabajo gives by default, so asignado true
        // puts the user in it.
        EXPECT_EQ(rtl::puedeRegistrar(usuarioTrabajo(c.rol), permisos, c.asignado ? asignados : std::vector<rtl::Tecnico>{}, u8Trabajo(c.estado)),
                  c.esperado)
            << nombreRol(c.rol).toStdString() << " " << c.estado;
    }
    // Without a user, registration is refused. Assigning is expected to be refused to tecnico and
    // allowed to ingenieraJunior.
    EXPECT_FALSE(rtl::puedeRegistrar(std::nullopt, permisos, asignados, QStringLiteral("Recibido")));
    EXPECT_FALSE(rtl::puedeAsignar(usuarioTrabajo(R::tecnico), permisos));
    EXPECT_TRUE(rtl::puedeAsignar(usuarioTrabajo(R::ingenieraJunior), permisos));
}

TEST(ReglasTrabajoLab, TecnicosMostradosYDefectosDelRegistro) {
    // The item's own technician, missing from the document, goes first with the directory's name.
    EquipoEnServicioModel e = item(QStringLiteral("e1"), QStringLiteral("Recibido"), QStringLiteral("sol-1"), QStringLiteral("u-7"));
    const std::vector<UserModel> directorio{usuarioTrabajo(UserRole::tecnico, QStringLiteral("u-7"), QStringLiteral("Luis"))};
    // The document lists u-2 with a name and u-3 with none. u-7 is only the item's technician and
    // is found in the directory as Luis.
    const std::vector<TecnicoAsignado> doc{{QStringLiteral("u-2"), QStringLiteral("Eva")}, {QStringLiteral("u-3"), QString()}};
    const std::vector<rtl::Tecnico> mostrados = rtl::tecnicosMostrados(e, doc, directorio);
    // u-7 is prepended to the two document entries, giving three.
    ASSERT_EQ(mostrados.size(), 3u);
    EXPECT_EQ(mostrados[0], rtl::Tecnico(QStringLiteral("u-7"), QStringLiteral("Luis")));
    // When the item's technician is already in the document nothing is prepended, leaving two.
    e.tecnicoId = QStringLiteral("u-2");
    EXPECT_EQ(rtl::tecnicosMostrados(e, doc, directorio).size(), 2u);
    e.tecnicoId = QStringLiteral("u-404");
    // A technician found neither in the document nor in the directory is shown with its id in
    // place of the name.
    EXPECT_EQ(rtl::tecnicosMostrados(e, doc, directorio)[0].second, QStringLiteral("u-404"));

    // The choices: the user first; an id already there keeps its place and takes the later name.
    const UserModel yo = usuarioTrabajo(UserRole::tecnico, QStringLiteral("u-2"), QStringLiteral("Eva M."));
    const std::vector<rtl::Tecnico> opciones = rtl::opcionesTecnico(yo, mostrados);
    ASSERT_EQ(opciones.size(), 3u);
    // yo is u-2 named Eva M., and u-2 is already shown as Eva. The result is u-2 first under the
    // shown name, with no duplicate, so there are three options in all.
    EXPECT_EQ(opciones[0], rtl::Tecnico(QStringLiteral("u-2"), QStringLiteral("Eva")));
    EXPECT_EQ(opciones[1], rtl::Tecnico(QStringLiteral("u-7"), QStringLiteral("Luis")));
    // The document entry without a name is offered with its id as the name.
    EXPECT_EQ(opciones[2], rtl::Tecnico(QStringLiteral("u-3"), QStringLiteral("u-3")));
    // The default is the user when the user is among the shown technicians. Otherwise it is the
    // first shown (u-7), and with none shown it is the user's own id.
    EXPECT_EQ(rtl::tecnicoPorDefecto(yo, mostrados), QStringLiteral("u-2"));
    EXPECT_EQ(rtl::tecnicoPorDefecto(usuarioTrabajo(UserRole::directorServicios, QStringLiteral("u-9")), mostrados),
              QStringLiteral("u-7"));
    EXPECT_EQ(rtl::tecnicoPorDefecto(usuarioTrabajo(UserRole::directorServicios, QStringLiteral("u-9")), {}), QStringLiteral("u-9"));

    // The type: reception first, continuity after a diagnosis, diagnosis otherwise.
    const auto conTipos = [](std::initializer_list<const char*> tipos) {
        std::vector<ActualizacionLaboratorio> r;
        for (const char* t : tipos) r.push_back(ActualizacionLaboratorio::fromMap(Json{{"tipo", t}}));
        return r;
    };
    EXPECT_EQ(rtl::tipoPorDefecto({}), QStringLiteral("recepcion"));
    EXPECT_EQ(rtl::tipoPorDefecto(conTipos({"recepcion"})), QStringLiteral("diagnostico"));
    EXPECT_EQ(rtl::tipoPorDefecto(conTipos({"recepcion", "diagnostico", "intervencion"})), QStringLiteral("continuidad"));
}

TEST(ReglasTrabajoLab, UnIngresoSinSolicitudEsSuPropiaSolicitud) {
    // Six walk-ins, stored with the empty request id: each is a request of one item.
    std::vector<EquipoEnServicioModel> equipos;
    for (int i = 0; i < 6; ++i) equipos.push_back(item(QStringLiteral("w%1").arg(i), QStringLiteral("Recibido"), QString()));
    // A request id made of spaces is also expected to count as none, so x is its own group too.
    equipos.push_back(item(QStringLiteral("x"), QStringLiteral("Recibido"), QStringLiteral("  ")));
    // Even though all seven share a blank request id, each one queried alone yields a group of
    // one.
    for (const EquipoEnServicioModel& e : equipos) EXPECT_EQ(rtl::equiposDeSolicitud(equipos, e).size(), 1u);
    // The five items on the default sol-1 form one group of five, and the walk-ins do not join it.
    for (int i = 0; i < 5; ++i) equipos.push_back(item(QStringLiteral("s%1").arg(i), QStringLiteral("Recibido")));
    EXPECT_EQ(rtl::equiposDeSolicitud(equipos, equipos.back()).size(), 5u);
}

TEST(ReglasTrabajoLab, ListaDeTrabajo) {
    // Six items of one request, two of them assigned to the technician; four of another request.
    std::vector<EquipoEnServicioModel> equipos;
    // sol-A: a0 is Ingresado al laboratorio and a1 to a5 are Recibido. a0 and a1 belong to t-1.
    // Their days run from 10 to 15.
    for (int i = 0; i < 6; ++i) {
        equipos.push_back(item(QStringLiteral("a%1").arg(i), i == 0 ? QStringLiteral("Ingresado al laboratorio") : QStringLiteral("Recibido"),
                               QStringLiteral("sol-A"), i < 2 ? QStringLiteral("t-1") : QStringLiteral("t-2"), 10 + i));
    }
    // sol-B: b0 to b2 are En diagnóstico and b3 is Finalizado, all for t-1, on days 1 to 4.
    for (int i = 0; i < 4; ++i) {
        equipos.push_back(item(QStringLiteral("b%1").arg(i), i == 3 ? QStringLiteral("Finalizado") : QStringLiteral("En diagnóstico"),
                               QStringLiteral("sol-B"), QStringLiteral("t-1"), 1 + i));
    }
    // A walk-in in a work state gets a card; one that is not shows nothing.
    equipos.push_back(item(QStringLiteral("w"), QStringLiteral("En intervención"), QString(), QStringLiteral("t-1"), 20));

    // For t-1, sol-A with six items is expected as the one mass group. Only its two t-1 rows are
    // listed, a1 before a0 because day 11 is later than day 10. The four items of sol-B come out
    // as cards instead.
    const rtl::ListaTrabajo tecnico = rtl::derivarListaTrabajo(equipos, usuarioTrabajo(UserRole::tecnico, QStringLiteral("t-1")));
    ASSERT_EQ(tecnico.masivos.size(), 1u);
    EXPECT_EQ(tecnico.masivos[0].solicitudId, QStringLiteral("sol-A"));
    ASSERT_EQ(tecnico.masivos[0].equipos.size(), 2u);  // counted over all six, shown two
    EXPECT_EQ(*tecnico.masivos[0].equipos[0]->id, QStringLiteral("a1"));  // newest first
    QStringList individuales;
    for (const EquipoEnServicioModel* e : tecnico.individuales) individuales << *e->id;
    // Cards run newest first by day: w (20), b2, b1, b0. b3 is Finalizado and gets no card.
    EXPECT_EQ(individuales, (QStringList{QStringLiteral("w"), QStringLiteral("b2"), QStringLiteral("b1"), QStringLiteral("b0")}));

    // A manager sees everything: the six-row table and the same cards.
    const rtl::ListaTrabajo gerente = rtl::derivarListaTrabajo(equipos, usuarioTrabajo(UserRole::directorServicios));
    ASSERT_EQ(gerente.masivos.size(), 1u);
    EXPECT_EQ(gerente.masivos[0].equipos.size(), 6u);
    EXPECT_EQ(gerente.individuales.size(), 4u);
    EXPECT_EQ(rtl::derivarListaTrabajo(equipos, std::nullopt).masivos[0].equipos.size(), 6u);

    // Only mass items in work states and nothing else: no visible item at all.
    std::vector<EquipoEnServicioModel> soloFinalizados;
    for (int i = 0; i < 5; ++i) soloFinalizados.push_back(item(QStringLiteral("f%1").arg(i), QStringLiteral("Finalizado")));
    // Five Finalizado items of one request still produce a mass group, yet visibles is expected to
    // be zero.
    const rtl::ListaTrabajo vacia = rtl::derivarListaTrabajo(soloFinalizados, std::nullopt);
    EXPECT_EQ(vacia.visibles, 0);
    EXPECT_EQ(vacia.masivos.size(), 1u);
}

TEST(ReglasTrabajoLab, TecnicoSoloDelDocumentoNoVeElEquipo) {
    // Assigned only in the laboratory document: the work list goes by the item's own technician.
    const std::vector<EquipoEnServicioModel> equipos{
        item(QStringLiteral("e1"), QStringLiteral("Recibido"), QString(), QStringLiteral("otro"))};
    // The item's tecnicoId is otro, so t-doc gets no card and visibles stays at zero.
    const rtl::ListaTrabajo l = rtl::derivarListaTrabajo(equipos, usuarioTrabajo(UserRole::tecnico, QStringLiteral("t-doc")));
    EXPECT_TRUE(l.individuales.empty());
    EXPECT_EQ(l.visibles, 0);
}

TEST(ReglasTrabajoLab, SeleccionDeLaTablaMasiva) {
    // The rows are a Recibido, b Ingresado al laboratorio, c with a padded En intervención, and a
    // row with an empty id.
    std::vector<EquipoEnServicioModel> filas{item(QStringLiteral("a"), QStringLiteral("Recibido")),
                                             item(QStringLiteral("b"), QStringLiteral("Ingresado al laboratorio")),
                                             item(QStringLiteral("c"), QStringLiteral(" En intervención ")),
                                             item(QString(), QStringLiteral("Recibido"))};
    std::vector<const EquipoEnServicioModel*> punteros;
    for (const EquipoEnServicioModel& e : filas) punteros.push_back(&e);
    // Ingresado al laboratorio and an empty id are not selectable. c's padding is tolerated, as c
    // is expected among the eligible ids.
    EXPECT_FALSE(rtl::seleccionable(filas[1]));
    EXPECT_FALSE(rtl::seleccionable(filas[3]));
    const QSet<QString> elegibles = rtl::idsElegibles(punteros);
    EXPECT_EQ(elegibles, (QSet<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    // alternarTodos selects every eligible id unless all are already selected, in which case it
    // clears them. A partial selection, such as only a, fills up to all.
    const QSet<QString> una = rtl::alternarTodos({}, elegibles);
    EXPECT_EQ(una, elegibles);
    EXPECT_TRUE(rtl::alternarTodos(una, elegibles).isEmpty());
    EXPECT_EQ(rtl::alternarTodos({QStringLiteral("a")}, elegibles), elegibles);
}

TEST(ReglasTrabajoLab, DialogoMasivoYMensaje) {
    // finalizacion needs a description, and spaces do not count. actualizacion passes with
    // everything empty. diagnostico passes when only the fourth argument is filled.
    EXPECT_EQ(rtl::validarMasivo(QStringLiteral("finalizacion"), QStringLiteral(" "), QString(), QString()),
              u8Trabajo("Describa el diagnóstico o el trabajo realizado."));
    EXPECT_EQ(rtl::validarMasivo(QStringLiteral("actualizacion"), QString(), QString(), QString()), std::nullopt);
    EXPECT_EQ(rtl::validarMasivo(QStringLiteral("diagnostico"), QString(), QString(), QStringLiteral("nota")), std::nullopt);

    // The result pairs the text with an error flag. All 3 of 3 saved with no report problem gives
    // only the count and no error.
    const auto [ok, errorOk] = rtl::mensajeMasivo(3, 3, {}, std::nullopt);
    EXPECT_EQ(ok, QStringLiteral("Intervenciones guardadas: 3 de 3."));
    EXPECT_FALSE(errorOk);
    // One unsaved item adds a bullet line of consecutivo and reason. The report failure text is
    // appended after it, and the unsaved item makes the result an error.
    const auto [parcial, errorParcial] =
        rtl::mensajeMasivo(2, 3, {{QStringLiteral("LAB-1.3"), QStringLiteral("Motivo")}}, QStringLiteral("sin logo"));
    EXPECT_EQ(parcial, u8Trabajo("Intervenciones guardadas: 2 de 3.\nNo guardados:\n• LAB-1.3: Motivo\nLas intervenciones se guardaron, "
                          "pero no se pudo generar el informe general: sin logo"));
    EXPECT_TRUE(errorParcial);
    EXPECT_FALSE(rtl::mensajeMasivo(3, 3, {}, QStringLiteral("x")).second);  // a failed report alone is a success
}

}  // namespace
