/*
 * Checks the rules behind the technical services screen through the reglas_servicios functions.
 * They decide which services a filter shows and in what order, which rows an Excel export takes
 * from a selection, and what the export button says. They also build the cells of an Excel row and
 * resolve names from copied lookup lists. Each test builds models with the servicio helper and
 * compares their codes or ids as ordered lists, so every expectation also fixes the ordering.
 */
#include "screens/servicios/reglas_servicios_tecnicos.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

namespace rs = reglas_servicios;

// Fills only the fields the filters read; the technician defaults to "7", the state to programado
// and the company is always E1, so callers change other fields on the returned copy.
ServicioTecnicoModel servicio(QString id, QString consecutivo, FechaHora fecha, QString tecnico = QStringLiteral("7"),
                              QString estado = EstadoServicioTecnico::programado) {
    ServicioTecnicoModel s;
    s.id = std::move(id);
    s.consecutivo = std::move(consecutivo);
    s.fecha = fecha;
    s.tecnicoId = std::move(tecnico);
    s.estado = std::move(estado);
    s.empresaId = QStringLiteral("E1");
    return s;
}

// Keeps the order of the pointers it gets, so comparing its result checks both membership and
// sorting.
QStringList consecutivos(const std::vector<const ServicioTecnicoModel*>& lista) {
    QStringList textos;
    for (const auto* s : lista) textos.append(s->consecutivo);
    return textos;
}

// Five services: one rescheduled to the 10th, one at 23:59:59 of the 10th, one in another
// state's spelling, one of another technician and company with an OTS.
std::vector<ServicioTecnicoModel> muestra() {
    std::vector<ServicioTecnicoModel> lista;
    lista.push_back(servicio("1", "SRV-0001", FechaHora::local(2026, 3, 9, 8)));
    // The rescheduled date is what the filters use: service 1 is dated the 9th, yet the 10th shows
    // it and "hasta" the 9th leaves it out.
    lista.back().fechaReprogramacion = FechaHora::local(2026, 3, 10, 0, 0, 0);
    // The last second of the 10th is still inside a one-day filter for the 10th.
    lista.push_back(servicio("2", "SRV-0002", FechaHora::local(2026, 3, 10, 23, 59, 59)));
    // Midnight of the 11th falls outside the 10th. The state spelling differs from the filter's
    // "En proceso" only in case.
    lista.push_back(servicio("3", "srv-0003", FechaHora::local(2026, 3, 11, 0, 0, 0), "7", "En Proceso"));
    lista.push_back(servicio("4", "SRV-0004", FechaHora::local(2026, 3, 10, 12), "8"));
    lista.back().empresaId = QStringLiteral("E2");
    // Only this service has an OTS, so the search "558" can reach it only through that field.
    lista.back().ots = QStringLiteral("OT-55821");
    // This code does not contain "srv-000", so a search for that text leaves this service out.
    lista.push_back(servicio("5", "PENDIENTE-abc", FechaHora::local(2026, 3, 9, 12)));
    return lista;
}

// Each case sets one or two fields of FiltroServicios, and the empty filter shows all five
// services. Trace of the last case: programado drops service 3, and soloDe "7" drops service 4,
// leaving 2, 1 and 5.
TEST(ServiciosTecnicosReglas, FiltroPorCasos) {
    const auto lista = muestra();
    const QDate dia10(2026, 3, 10);
    const struct {
        const char* caso;
        FiltroServicios filtro;
        QStringList esperados;
    } casos[] = {
        {"sin filtro: consecutivo descendente por código", {}, {"srv-0003", "SRV-0004", "SRV-0002", "SRV-0001", "PENDIENTE-abc"}},
        {"solo propios", {.soloDe = QStringLiteral("8")}, {"SRV-0004"}},
        {"un día: de 00:00:00 a 23:59:59, por la fecha de referencia", {.desde = dia10, .hasta = dia10}, {"SRV-0004", "SRV-0002", "SRV-0001"}},
        {"desde", {.desde = QDate(2026, 3, 11)}, {"srv-0003"}},
        {"hasta", {.hasta = QDate(2026, 3, 9)}, {"PENDIENTE-abc"}},
        {"técnico", {.tecnicoId = QStringLiteral("8")}, {"SRV-0004"}},
        {"empresa", {.empresaId = QStringLiteral("E1")}, {"srv-0003", "SRV-0002", "SRV-0001", "PENDIENTE-abc"}},
        {"estado sin distinguir mayúsculas", {.estado = QStringLiteral("En proceso")}, {"srv-0003"}},
        {"búsqueda en minúsculas contra mayúsculas", {.busqueda = QStringLiteral("  srv-000 ")}, {"srv-0003", "SRV-0004", "SRV-0002", "SRV-0001"}},
        {"parte de la OTS", {.busqueda = QStringLiteral("558")}, {"SRV-0004"}},
        {"propios y estado", {.estado = EstadoServicioTecnico::programado, .soloDe = QStringLiteral("7")}, {"SRV-0002", "SRV-0001", "PENDIENTE-abc"}},
    };
    // The case name is printed with a failure, so it shows which row of the table broke.
    for (const auto& caso : casos) EXPECT_EQ(consecutivos(rs::visibles(lista, caso.filtro)), caso.esperados) << caso.caso;
}

TEST(ServiciosTecnicosReglas, SeleccionContadorYFilasExportadas) {
    const auto lista = muestra();
    // Filtering by technician 7 shows services 1, 2, 3 and 5, and hides 4.
    const auto visibles = rs::visibles(lista, {.tecnicoId = QStringLiteral("7")});
    QSet<QString> seleccion = {QStringLiteral("2"), QStringLiteral("4")};  // 4 is not shown
    // The count covers the whole selection, hidden id 4 included, so it reads 2 and not 1.
    EXPECT_EQ(rs::textoBotonExportar(seleccion), QStringLiteral("Excel (2)"));
    // Exported rows are the visible services whose id is selected, in visible order; a selected
    // but hidden id adds nothing.
    EXPECT_EQ(consecutivos(rs::filasExportar(seleccion, visibles)), QStringList{"SRV-0002"});
    EXPECT_TRUE(rs::filasExportar({QStringLiteral("4")}, visibles).empty());
    EXPECT_EQ(rs::textoBotonExportar({}), QStringLiteral("Excel (todo el filtro)"));
    // An empty selection exports everything the filter shows.
    EXPECT_EQ(rs::filasExportar({}, visibles).size(), visibles.size());

    // Twice with the same filter: the selection is back as it was; the hidden id stays throughout.
    const QSet<QString> antes = seleccion;
    // Not every visible id was selected, since 1, 3 and 5 were missing. So the press adds all
    // visible ids and keeps the hidden 4.
    rs::alternarTodos(seleccion, visibles);
    EXPECT_EQ(seleccion, (QSet<QString>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(consecutivos(rs::filasExportar(seleccion, visibles)),
              (QStringList{"srv-0003", "SRV-0002", "SRV-0001", "PENDIENTE-abc"}));
    // Every visible id is now selected, so the press removes them all. Only the hidden 4 is left.
    rs::alternarTodos(seleccion, visibles);
    EXPECT_EQ(seleccion, QSet<QString>{"4"});
    seleccion = antes;
    rs::alternarTodos(seleccion, visibles);
    rs::alternarTodos(seleccion, visibles);
    // Starting from {2, 4}, two presses give {4}, not {2, 4}: the first press selects all visible
    // ids, and the second clears them.
    EXPECT_EQ(seleccion, QSet<QString>{"4"});  // all visible were selected after the first press
}

TEST(ServiciosTecnicosReglas, FilaExcelYNombreDelArchivo) {
    auto s = servicio("1", "SRV-0001", FechaHora::local(2026, 3, 5, 8, 30));
    s.tipoServicio = QStringLiteral("Mantenimiento");
    // The six lookups are given in the order of the BusquedasServicio fields. They are fixed
    // stubs, so each cell below can be traced to one of them.
    const BusquedasServicio b{
        [](const QString&) { return QStringLiteral("—"); }, [](const QString&) { return QString(); },
        [](const QString&) { return QStringLiteral("Sede"); }, [](const QString& id) { return id; },
        [](const ServicioTecnicoModel&) { return QStringList{}; }, [](const ServicioTecnicoModel&) { return QStringList{"S1", "S2"}; }};
    // filaExcel gives 14 cells. A missing value becomes monostate (no cell), while a lookup that
    // returns empty text stays an empty text cell.
    const FilaXlsx fila = rs::filaExcel(s, b);
    ASSERT_EQ(fila.size(), 14u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fila[1]));   // no OTS: no cell
    EXPECT_EQ(std::get<QString>(fila[2]), QStringLiteral("—"));
    EXPECT_EQ(std::get<QString>(fila[3]), QString());               // an empty text cell
    EXPECT_EQ(std::get<QString>(fila[5]), QString());
    // A list lookup is joined with ", ", so {"S1", "S2"} becomes "S1, S2".
    EXPECT_EQ(std::get<QString>(fila[6]), QStringLiteral("S1, S2"));
    // The date goes into the cell as a FechaHora, not as formatted text.
    EXPECT_EQ(std::get<FechaHora>(fila[7]), s.fecha);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fila[12]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fila[13]));
    // The name carries the date as yyyyMMdd.
    EXPECT_EQ(rs::nombreArchivoExcel(QDate(2026, 3, 5)), QStringLiteral("Servicios_20260305.xlsx"));
    // A value is kept only if it is among the options; otherwise the result is empty text.
    EXPECT_EQ(rs::valorVigente(QStringLiteral("9"), {"", "7", "8"}), QString());
    EXPECT_EQ(rs::valorVigente(QStringLiteral("8"), {"", "7", "8"}), QStringLiteral("8"));
}

// The lookups over copies of the holders' lists (what the export reads away from the event loop):
// the first record of an id counts, records without an id are never found, and each lookup has
// its fallback text.
TEST(ServiciosTecnicosReglas, BusquedasSobreCopiasDeLasListas) {
    auto listas = std::make_shared<ListasBusqueda>();
    // The record with no id can never be found. For the duplicated "e1", the first record wins:
    // "Primera" with "900-1".
    listas->empresas = {{.nombre = QStringLiteral("Sin id")}, {.id = QStringLiteral("e1"), .nombre = QStringLiteral("Primera"), .nit = QStringLiteral("900-1")},
                        {.id = QStringLiteral("e1"), .nombre = QStringLiteral("Segunda"), .nit = QStringLiteral("900-2")}};
    listas->ubicaciones = {{.id = QStringLiteral("u1")}, {.id = QStringLiteral("u2"), .nombre = QStringLiteral("Planta Funza")}};
    UserModel ana;
    ana.id = QStringLiteral("t1");
    ana.nombre = QStringLiteral("Ana Ruiz");
    listas->usuarios = {ana};
    // Serials are trimmed. A blank serial falls back to the trimmed internal serial ("I-2"). q3
    // has no serial and adds none, and the second q1 is never reached.
    listas->equipos = {{.id = QStringLiteral("q1"), .serial = QStringLiteral(" S-1 "), .nombre = QStringLiteral("Balanza")},
                       {.id = QStringLiteral("q2"), .serial = QStringLiteral("  "), .serialInterno = QStringLiteral(" I-2 ")},
                       {.id = QStringLiteral("q3"), .nombre = QStringLiteral("Pipeta")},
                       {.id = QStringLiteral("q1"), .serial = QStringLiteral("otro"), .nombre = QStringLiteral("Otra")}};
    // The lookups read the shared lists that this pointer holds.
    const BusquedasServicio b = rs::busquedasSobre(listas);
    // Each fallback differs: company "—", NIT empty, site empty, and technician the id itself
    // ("t9").
    const struct {
        QString obtenido, esperado;
    } casos[] = {
        {b.empresaDe(QStringLiteral("e1")), QStringLiteral("Primera")}, {b.nitDe(QStringLiteral("e1")), QStringLiteral("900-1")},
        {b.empresaDe(QStringLiteral("e9")), QStringLiteral("—")},       {b.nitDe(QStringLiteral("e9")), QString()},
        {b.empresaDe(QString()), QStringLiteral("—")},
        {b.sedeDe(QStringLiteral("u1")), QString()},                    {b.sedeDe(QStringLiteral("u2")), QStringLiteral("Planta Funza")},
        {b.sedeDe(QStringLiteral("u9")), QString()},
        {b.tecnicoDe(QStringLiteral("t1")), QStringLiteral("Ana Ruiz")}, {b.tecnicoDe(QStringLiteral("t9")), QStringLiteral("t9")},
    };
    for (const auto& caso : casos) EXPECT_EQ(caso.obtenido, caso.esperado);
    ServicioTecnicoModel s;
    s.equiposIds = {QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q9"), QStringLiteral("q3")};
    // q2 has no name and q9 is unknown, so only two names come back, in the order of equiposIds.
    EXPECT_EQ(b.equiposDe(s), (QStringList{"Balanza", "Pipeta"}));
    EXPECT_EQ(b.serialesDe(s), (QStringList{"S-1", "I-2"}));

    // The rows of the export: the selected ones of the list, or all of it.
    const auto lista = muestra();
    EXPECT_EQ(rs::filasLibro(lista, {}, b).size(), lista.size());
    // Id 9 matches nothing, so only service 4 gives a row, and cell 0 holds its code.
    const auto filas = rs::filasLibro(lista, {QStringLiteral("4"), QStringLiteral("9")}, b);
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(std::get<QString>(filas[0][0]), QStringLiteral("SRV-0004"));
}

TEST(ServiciosTecnicosReglas, ServiciosConInformePorRol) {
    std::vector<ServicioTecnicoModel> lista;
    // The padded technician id checks that ids are compared after trimming.
    lista.push_back(servicio("a", "SRV-1", FechaHora::local(2026, 3, 1), QStringLiteral(" 42 "), EstadoServicioTecnico::finalizado));
    lista.push_back(servicio("b", "SRV-2", FechaHora::local(2026, 3, 5), QStringLiteral("43")));
    lista.push_back(servicio("c", "SRV-3", FechaHora::local(2026, 3, 7), QStringLiteral("42")));
    // A service that needs no report never appears, whatever the role.
    lista.back().requiereInforme = false;
    auto ids = [](const std::vector<ServicioTecnicoModel>& v) {
        QStringList t;
        for (const auto& s : v) t.append(*s.id);
        return t;
    };
    const struct {
        std::optional<UserRole> rol;
        QString id;
        QStringList esperados;
    } casos[] = {
        {UserRole::tecnico, QStringLiteral("42 "), {"a"}},
        {UserRole::supervisorServicios, QStringLiteral("42"), {"a"}},
        {UserRole::tecnico, QStringLiteral("  "), {}},
        {UserRole::directorServicios, QStringLiteral("42"), {"b", "a"}},
        {std::nullopt, QString(), {"b", "a"}},
    };
    // Technician and supervisor see only their own services; a blank id sees none. Director or no
    // role sees every service that needs a report, later date first: b on the 5th, then a on the
    // 1st.
    for (const auto& caso : casos) EXPECT_EQ(ids(rs::serviciosConInforme(lista, caso.rol, caso.id)), caso.esperados);
}

}  // namespace
}  // namespace korvan
