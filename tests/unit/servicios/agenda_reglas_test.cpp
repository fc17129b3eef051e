// The rules of the agenda and the day list as tables: the month's rows, moving between months,
// the day of a rescheduled service, who sees which services, the technicians' colours, dots and
// legend with the search by company, the day list's order, header texts and pill colours.

#include "screens/agenda/reglas_agenda.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

namespace ra = reglas_agenda;

// Builds a service with only id, company, technician and date set; the company defaults to "e1" so
// tests that ignore companies need not name one.
ServicioTecnicoModel servicioAgenda(const QString& id, const QString& tecnico, const FechaHora& fecha,
                                    const QString& empresa = QStringLiteral("e1")) {
    return ServicioTecnicoModel{.id = id, .empresaId = empresa, .tecnicoId = tecnico, .fecha = fecha};
}

// The name is built from the id, so each test user stays distinct.
UserModel usuarioAgenda(UserRole rol, const QString& id) {
    return UserModel{.id = id, .nombre = QStringLiteral("Usuario ") + id, .rol = rol};
}

TEST(AgendaMes, FilasDesplazamientoYCeldas) {
    struct Caso {
        QDate mes;
        int desplazamiento, semanas;
    };
    // Offsets count from Monday, so a month starting on Sunday gets 6. Rows are the cells for
    // offset plus days, rounded up to whole weeks. For example, March 2026 needs 6 + 31 = 37
    // cells, so 6 rows.
    const Caso casos[] = {
        {QDate(2021, 2, 1), 0, 4},   // 28 days from a Monday
        {QDate(2026, 2, 1), 6, 5},   // 28 days from a Sunday
        {QDate(2026, 3, 1), 6, 6},   // 31 days from a Sunday
        {QDate(2026, 1, 15), 3, 5},  // any day of the month gives its month
        {QDate(2024, 2, 1), 3, 5},   // leap year
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mes.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(ra::desplazamiento(ra::primerDiaDelMes(c.mes)), c.desplazamiento);
        EXPECT_EQ(ra::semanas(ra::primerDiaDelMes(c.mes)), c.semanas);
    }
    const QDate marzo(2026, 3, 1);
    // Cells start at 0, so with offset 6 cell 6 is the 1st and cell 36 is the 31st (36 − 6 + 1).
    // Cells 5 and 37 fall outside the month and give an invalid date.
    EXPECT_FALSE(ra::diaDeCelda(marzo, 5).isValid()) << "celda vacía antes del primer día";
    EXPECT_EQ(ra::diaDeCelda(marzo, 6), QDate(2026, 3, 1));
    EXPECT_EQ(ra::diaDeCelda(marzo, 36), QDate(2026, 3, 31));
    EXPECT_FALSE(ra::diaDeCelda(marzo, 37).isValid()) << "celda vacía después del último día";
}

TEST(AgendaMes, TitulosYCambioDeMes) {
    EXPECT_EQ(ra::tituloMes(QDate(2026, 1, 1)), QStringLiteral("Enero 2026"));
    EXPECT_EQ(ra::tituloMes(QDate(2025, 9, 1)), QStringLiteral("Septiembre 2025"));
    EXPECT_EQ(ra::mesAnterior(QDate(2026, 1, 1)), QDate(2025, 12, 1)) << "enero vuelve a diciembre del año anterior";
    EXPECT_EQ(ra::mesSiguiente(QDate(2025, 12, 1)), QDate(2026, 1, 1));
    // Any day of a month moves to the first of the next one, so 31 January lands on 1 February
    // rather than spilling into March.
    EXPECT_EQ(ra::mesSiguiente(QDate(2026, 1, 31)), QDate(2026, 2, 1));
    // Weekday initials start on Monday, matching the offsets above.
    EXPECT_EQ(ra::inicialesSemana(), QStringList({"L", "M", "M", "J", "V", "S", "D"}));
}

TEST(AgendaIndice, DiaDelServicioYVisibilidadPorRol) {
    ServicioTecnicoModel reprogramado = servicioAgenda("s1", "t1", FechaHora::local(2026, 3, 10, 9, 0));
    // The reschedule date overrides the original one when placing the service on a day.
    reprogramado.fechaReprogramacion = FechaHora::local(2026, 3, 20, 15, 30);
    const std::vector<ServicioTecnicoModel> servicios = {
        reprogramado,
        servicioAgenda("s2", "t2", FechaHora::local(2026, 3, 11, 23, 59)),
        // A UTC moment that is still the 11th in local time (Bogotá, UTC-5).
        servicioAgenda("s3", "t1", FechaHora::utc(2026, 3, 12, 2, 0)),
    };
    EXPECT_EQ(ra::diaDe(servicios[0]), QDate(2026, 3, 20));
    // diaDe converts to local time before taking the date, so a UTC moment after midnight can
    // still fall on the previous local day.
    EXPECT_EQ(ra::diaDe(servicios[2]), QDate(2026, 3, 11));

    struct Caso {
        std::optional<UserModel> usuario;
        std::vector<int> dias;  // days of March with services
        QStringList leyenda;
    };
    // No user, or a services director, sees every service. A technician sees only services
    // carrying their own id, so an id with none gives an empty month and an empty legend.
    const Caso casos[] = {
        {std::nullopt, {11, 20}, {"t1", "t2"}},
        {usuarioAgenda(UserRole::directorServicios, "d1"), {11, 20}, {"t1", "t2"}},
        {usuarioAgenda(UserRole::tecnico, "t2"), {11}, {"t2"}},
        {usuarioAgenda(UserRole::tecnico, "t9"), {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario ? c.usuario->id.toStdString() : "sin usuario");
        ra::IndiceAgenda indice;
        // Both the companies list and the search text given to calcularMes are empty, so nothing
        // is filtered by company.
        indice.reconstruir(servicios, c.usuario, {});
        const ra::MesAgenda mes = indice.calcularMes(QDate(2026, 3, 1), {});
        std::vector<int> dias;
        for (int d = 1; d <= 31; ++d) {
            // dias is indexed from 0, so day d sits at d − 1.
            if (mes.dias[static_cast<std::size_t>(d - 1)].conServicios) dias.push_back(d);
        }
        EXPECT_EQ(dias, c.dias);
        QStringList leyenda;
        for (const auto& e : mes.leyenda) leyenda << e.tecnicoId;
        EXPECT_EQ(leyenda, c.leyenda);
    }
    ra::IndiceAgenda indice;
    indice.reconstruir(servicios, std::nullopt, {});
    // Index 9 is the 10th, the day s1 had before being rescheduled.
    EXPECT_FALSE(indice.calcularMes(QDate(2026, 3, 1), {}).dias[9].conServicios) << "el día original del reprogramado queda libre";
}

TEST(AgendaIndice, ColoresPuntosYLeyenda) {
    // Thirteen technicians, listed in reverse order of their ids: the colours follow the sorted
    // ids over every month; the legend, the order of first appearance.
    std::vector<ServicioTecnicoModel> servicios;
    QStringList ids;
    // Ids are zero-padded to two digits (t13 down to t01), so their sorted order is also their
    // numeric order.
    for (int i = 13; i >= 1; --i) ids << QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < ids.size(); ++i) {
        // Service i goes on 1 + i April, so t13 is on the 1st and t01 on the 13th.
        servicios.push_back(servicioAgenda(QStringLiteral("s%1").arg(i), ids[i], FechaHora::local(2026, 4, 1 + i, 8, 0)));
    }
    // Day 20 of March: six technicians (one twice), a service without technician.
    for (int i = 0; i < 6; ++i) {
        servicios.push_back(servicioAgenda(QStringLiteral("m%1").arg(i), ids[i], FechaHora::local(2026, 3, 20, 8 + i, 0)));
    }
    // Index 14 sits just after m0, so t13 gets a second service that day at 07:00, before its
    // 08:00 one.
    servicios.insert(servicios.begin() + 14, servicioAgenda("m-repetido", ids[0], FechaHora::local(2026, 3, 20, 7, 0)));
    // A blank technician id counts as no technician.
    servicios.push_back(servicioAgenda("sin-tecnico", "  ", FechaHora::local(2026, 3, 21, 8, 0)));
    // The first of April: the thirteenth technician and the first, of one colour.
    servicios.push_back(servicioAgenda("a-t01", ids[12], FechaHora::local(2026, 4, 1, 15, 0)));

    ra::IndiceAgenda indice;
    indice.reconstruir(servicios, std::nullopt, {});
    // Colours come from an id's place among all sorted ids: t01 is first and t12 twelfth. The
    // thirteenth wraps back to the first entry.
    EXPECT_EQ(indice.colorDe("t01"), QColor::fromRgb(ra::kPaletaTecnicos[0]));
    EXPECT_EQ(indice.colorDe("t12"), QColor::fromRgb(ra::kPaletaTecnicos[11]));
    EXPECT_EQ(indice.colorDe("t13"), QColor::fromRgb(ra::kPaletaTecnicos[0])) << "el decimotercero comparte el primer color";
    // Lookups trim the id; an id never seen gives an invalid QColor.
    EXPECT_EQ(indice.colorDe(" t05 "), QColor::fromRgb(ra::kPaletaTecnicos[4])) << "ids sin espacios alrededor";
    EXPECT_FALSE(indice.colorDe("otro").isValid());

    const ra::MesAgenda marzo = indice.calcularMes(QDate(2026, 3, 1), {});
    const ra::DiaAgenda& dia20 = marzo.dias[19];
    // The six distinct technicians count t13 once despite its two services. They give at most four
    // dots, those of the first four ids, t13 to t10.
    ASSERT_EQ(dia20.puntos.size(), 4u) << "seis técnicos dan cuatro puntos";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dia20.puntos[static_cast<std::size_t>(i)], indice.colorDe(ids[i]));
    EXPECT_TRUE(marzo.dias[20].conServicios);
    EXPECT_TRUE(marzo.dias[20].puntos.empty()) << "sin técnico: punto naranja, ningún punto de técnico";
    // The legend lists every technician in the index, not only March's, in order of first
    // appearance in the list. So t13 leads, carrying the wrapped first colour.
    ASSERT_EQ(marzo.leyenda.size(), 13u) << "la leyenda cubre todos los meses";
    EXPECT_EQ(marzo.leyenda.front().tecnicoId, QStringLiteral("t13"));
    EXPECT_EQ(marzo.leyenda.front().color, QColor::fromRgb(ra::kPaletaTecnicos[0]));

    const ra::MesAgenda abril = indice.calcularMes(QDate(2026, 4, 1), {});
    // Dots are per technician, not per colour: t13 and t01 share a colour yet give two dots.
    EXPECT_EQ(abril.dias[0].puntos, std::vector<QColor>(2, QColor::fromRgb(ra::kPaletaTecnicos[0])))
        << "dos técnicos del mismo color siguen siendo dos puntos";
}

TEST(AgendaIndice, LaBusquedaAcotaPorEmpresaSinMoverLosColores) {
    const std::vector<EmpresaModel> empresas = {{.id = QStringLiteral("e1"), .nombre = QStringLiteral("Básculas Ñandú S.A.S.")},
                                                {.id = QStringLiteral("e2"), .nombre = QStringLiteral("Laboratorio Andino")},
                                                {.id = QStringLiteral("e3"), .nombre = QStringLiteral("Básculas del Norte")}};
    const std::vector<ServicioTecnicoModel> servicios = {
        servicioAgenda("s1", "t3", FechaHora::local(2026, 3, 2, 8, 0), "e1"),
        servicioAgenda("s2", "t1", FechaHora::local(2026, 3, 3, 8, 0), "e2"),
        servicioAgenda("s3", "t2", FechaHora::local(2026, 3, 4, 8, 0), "e3"),
        servicioAgenda("s4", "t4", FechaHora::local(2026, 3, 5, 8, 0), "borrada"),
    };
    ra::IndiceAgenda indice;
    // s4's company "borrada" is not in the list, so s4 shows only when there is no search.
    indice.reconstruir(servicios, std::nullopt, empresas);
    struct Caso {
        const char* campo;
        std::vector<int> dias;
        QStringList leyenda;
    };
    // textoBusqueda trims and folds case, so "  BÁSCULAS " matches both companies whose name holds
    // "Básculas". Within the filtered services the legend keeps list order.
    const Caso casos[] = {
        {"", {2, 3, 4, 5}, {"t3", "t1", "t2", "t4"}},
        {"  BÁSCULAS ", {2, 4}, {"t3", "t2"}},
        {"ñandú", {2}, {"t3"}},
        {"nada", {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const ra::MesAgenda mes = indice.calcularMes(QDate(2026, 3, 1), ra::textoBusqueda(QString::fromUtf8(c.campo)));
        std::vector<int> dias;
        for (int d = 1; d <= 31; ++d) {
            if (mes.dias[static_cast<std::size_t>(d - 1)].conServicios) dias.push_back(d);
        }
        EXPECT_EQ(dias, c.dias);
        QStringList leyenda;
        for (const auto& e : mes.leyenda) {
            leyenda << e.tecnicoId;
            // Each legend colour must equal colorDe, the index-wide colour, under every search.
            EXPECT_EQ(e.color, indice.colorDe(e.tecnicoId));
        }
        EXPECT_EQ(leyenda, c.leyenda);
    }
    // Among t1 to t4, t3 is third in sorted order, hence entry 2, whatever the search.
    EXPECT_EQ(indice.colorDe("t3"), QColor::fromRgb(ra::kPaletaTecnicos[2])) << "el color no depende de la búsqueda";
}

TEST(ServiciosDelDia, OrdenPorHoraYSoloLosPropios) {
    ServicioTecnicoModel llegado = servicioAgenda("r1", "t1", FechaHora::local(2026, 3, 9, 7, 0));
    llegado.fechaReprogramacion = FechaHora::local(2026, 3, 10, 12, 15);
    ServicioTecnicoModel ido = servicioAgenda("r2", "t1", FechaHora::local(2026, 3, 10, 9, 0));
    ido.fechaReprogramacion = FechaHora::local(2026, 3, 11, 9, 0);
    const std::vector<ServicioTecnicoModel> servicios = {
        servicioAgenda("a", "t1", FechaHora::local(2026, 3, 10, 14, 30)), servicioAgenda("b", "t2", FechaHora::local(2026, 3, 10, 8, 5)),
        servicioAgenda("c", "t1", FechaHora::local(2026, 3, 10, 10, 0)), llegado, ido,
        servicioAgenda("d", "t1", FechaHora::local(2026, 3, 11, 8, 0))};
    const auto ids = [](const std::vector<ServicioTecnicoModel>& lista) {
        QStringList r;
        for (const auto& s : lista) r << *s.id;
        return r;
    };
    // On the 10th the order runs b 08:05, c 10:00, r1 (moved in) 12:15, then a 14:30. r2 moved out
    // to the 11th, and d stays on the 11th.
    EXPECT_EQ(ids(ra::serviciosDelDia(servicios, std::nullopt, QDate(2026, 3, 10))), QStringList({"b", "c", "r1", "a"}));
    // A technician gets only their own services, in the same time order.
    EXPECT_EQ(ids(ra::serviciosDelDia(servicios, usuarioAgenda(UserRole::tecnico, "t1"), QDate(2026, 3, 10))),
              QStringList({"c", "r1", "a"}));
    EXPECT_EQ(ra::horaDe(servicios[1]), QStringLiteral("08:05"));
    // The hour shown is the rescheduled one, not the original 07:00.
    EXPECT_EQ(ra::horaDe(llegado), QStringLiteral("12:15"));
}

TEST(ServiciosDelDia, EncabezadoYColoresDeEstado) {
    // The weekday is capitalised and the month written in lower case, both with accents.
    EXPECT_EQ(ra::tituloDia(QDate(2026, 1, 5)), QStringLiteral("Lunes, 5 de enero"));
    EXPECT_EQ(ra::tituloDia(QDate(2026, 3, 18)), QStringLiteral("Miércoles, 18 de marzo"));
    EXPECT_EQ(ra::tituloDia(QDate(2026, 8, 15)), QStringLiteral("Sábado, 15 de agosto"));
    // Singular only for exactly 1; zero takes the plural.
    EXPECT_EQ(ra::resumenDia(QDate(2026, 1, 5), 1), QStringLiteral("2026 · 1 servicio"));
    EXPECT_EQ(ra::resumenDia(QDate(2026, 1, 5), 0), QStringLiteral("2026 · 0 servicios"));
    EXPECT_EQ(ra::resumenDia(QDate(2026, 1, 5), 3), QStringLiteral("2026 · 3 servicios"));

    const QColor verde(0x2E7D32), azul(0x1565C0), naranja(0xEF6C00), rojo(0xC62828), gris(0x757575);
    const std::pair<const char*, QColor> casos[] = {
        {"Finalizado", verde},       {"En proceso", azul},   {"Pendiente", naranja},
        {"Cancelado", rojo},         {"Programado", gris},   {"Reprogramado", gris},
        {"Completado", gris},        {"Incompleto", gris},   {"Solicitud de reprogramación", gris},
        {"FINALIZADO EN PROCESO", verde}, {"", gris},
    };
    for (const auto& [estado, color] : casos) {
        // Upper-case "FINALIZADO EN PROCESO" still gives green, so matching is neither exact nor
        // case-sensitive and the Finalizado colour is the one chosen. Unlisted and empty states
        // are grey.
        EXPECT_EQ(ra::colorEstado(QString::fromUtf8(estado)), color) << estado;
    }
    // An empty state shows a placeholder; other states show as given.
    EXPECT_EQ(ra::textoEstado(QString()), QStringLiteral("Sin estado"));
    EXPECT_EQ(ra::textoEstado(QStringLiteral("Programado")), QStringLiteral("Programado"));
}

}  // namespace
}  // namespace korvan
