// The two lists of laboratory items: the equipment list (search, counters, colours, technician,
// empty state, long client names in the window's own width) and the traceability browser (state rule, counters that toggle the filter, search,
// the history sheet read oldest first, also without a server).

#include "../filas_lista.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "providers/user_provider.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "repositories/usuario_repository.h"
#include "screens/laboratorio/equipos_en_servicio_screen.h"
#include "screens/laboratorio/partes_equipos_laboratorio.h"
#include "screens/laboratorio/reglas_equipos_laboratorio.h"
#include "screens/laboratorio/trazabilidad_equipos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvan;
using namespace korvan::pruebas;
namespace rel = korvan::reglas_equipos_lab;

namespace {

// Builds one equipment-list row with the model "XR-200", the type "Balanza" and the NIT
// "900123456" fixed. The id and the consecutive both take `consecutivo`. The defaults give an
// Ohaus item for "Molinos SAS" with serial "SN-77". Passing std::nullopt leaves the serial absent,
// which the search cases use to show that a missing serial matches nothing.
rel::FilaEquipoLab filaEquiposLab(const char* consecutivo, const char* estado, const char* marca = "Ohaus",
                                  const char* cliente = "Molinos SAS", std::optional<QString> serial = QStringLiteral("SN-77")) {
    rel::FilaEquipoLab f;
    f.equipo.id = QString::fromUtf8(consecutivo);
    f.equipo.consecutivo = QString::fromUtf8(consecutivo);
    f.equipo.estado = QString::fromUtf8(estado);
    f.equipo.marca = QString::fromUtf8(marca);
    f.equipo.modelo = QStringLiteral("XR-200");
    f.equipo.tipoEquipo = QStringLiteral("Balanza");
    f.equipo.serial = std::move(serial);
    f.cliente = QString::fromUtf8(cliente);
    f.nit = QStringLiteral("900123456");
    return f;
}

}  // namespace

// ---- rules ----

TEST(ReglasEquiposLaboratorio, BusquedaDeLaListaDeEquipos) {
    // The two rows differ on every searched field. The first has a brand, state, client and
    // serial. The second has an empty client and no serial, so only the all-blank query reaches
    // it.
    const rel::FilaEquipoLab fila = filaEquiposLab("LAB-25.1", "Recibido");
    const rel::FilaEquipoLab sinSerial = filaEquiposLab("ES-1", "Ingresado al laboratorio", "Mettler", "", std::nullopt);
    // Each case holds a raw query and the expected result for each row. The query goes through
    // consultaNormalizada first, so trimming and case folding are checked together with the
    // matcher.
    const struct {
        const char* texto;
        bool laPrimera;
        bool laSegunda;
    } casos[] = {
        {"ohaus", true, false},        // a brand, although the hint omits it
        {"   ", true, true},           // blanks only: every item
        {"recibido", true, false},     // the state
        {"  lab-25 ", true, false},    // the consecutive, trimmed and any case
        {"molinos", true, false},      // the client
        {"sn-", true, false},          // a missing serial matches nothing
        {"xr-200", false, false},      // the model is not searched here
        {"900123", false, false},      // nor the NIT
    };
    for (const auto& c : casos) {
        // One normalised query is fed to both rows. For example, "  lab-25 " becomes "lab-25",
        // which is found inside "LAB-25.1" but not inside "ES-1".
        const QString q = rel::consultaNormalizada(QString::fromUtf8(c.texto));
        EXPECT_EQ(rel::coincideListaEquipos(fila, q), c.laPrimera) << c.texto;
        EXPECT_EQ(rel::coincideListaEquipos(sinSerial, q), c.laSegunda) << c.texto;
    }
}

// Only the exact stored texts get their own colour. A plural, a missing accent, a leading blank
// and a state outside the list, such as "Recibido", all fall to one shared value. This shows the
// list's colour rule compares the raw text without trimming or folding.
TEST(ReglasEquiposLaboratorio, ColoresDeEstadoDeLaLista) {
    const struct {
        const char* estado;
        QRgb color;
    } casos[] = {
        {"Ingresado al laboratorio", 0x2196F3}, {"En diagnóstico", 0xFF9800}, {"En intervención", 0x673AB7},
        {"En espera", 0xFF8F00},                {"Intervenido", 0x009688},    {"Listo para entrega", 0x4CAF50},
        {"Entregado", 0x9E9E9E},                {"Cancelado", 0xF44336},      {"Listos para entrega", 0x607D8B},
        {"Recibido", 0x607D8B},                 {"En diagnostico", 0x607D8B}, {" Entregado", 0x607D8B},
    };
    // Both sides are compared through rgb(), so only the red, green and blue parts decide the
    // result.
    for (const auto& c : casos) EXPECT_EQ(rel::colorEstadoEquipo(QString::fromUtf8(c.estado)).rgb(), QColor(c.color).rgb()) << c.estado;
}

// responsable looks the technician id up in the directory. An id missing from the map and an
// absent id both give kSinAsignar.
TEST(ReglasEquiposLaboratorio, ResponsableSinAsignar) {
    const QHash<QString, QString> nombres{{QStringLiteral("t-1"), QStringLiteral("Tomás Ruiz")}};
    EXPECT_EQ(rel::responsable(QStringLiteral("t-1"), nombres), QStringLiteral("Tomás Ruiz"));
    EXPECT_EQ(rel::responsable(QStringLiteral("t-9"), nombres), rel::kSinAsignar) << "técnico fuera del directorio";
    EXPECT_EQ(rel::responsable(std::nullopt, nombres), rel::kSinAsignar);
}

// The state rule of the traceability browser: appearance, counter and filter of each stored text.
TEST(ReglasEquiposLaboratorio, EstadosDeTrazabilidadRecortadosYEnMinusculas) {
    using I = rel::IconoEstadoTraz;
    // Here appearance is more lenient than counting. " EN DIAGNÓSTICO " and "En diagnostico" share
    // the magnifier and colour, but only the accented text reaches counter 2. Unknown states such
    // as "Listo para entrega" get the circle and no counter.
    const struct {
        const char* estado;
        QRgb color;
        I icono;
        int contador;  // -1: none counts it
    } casos[] = {
        {" EN DIAGNÓSTICO ", 0xFF5722, I::lupa, 2},
        {"En diagnostico", 0xFF5722, I::lupa, -1},  // without accent: its colour, no counter
        {"en intervencion", 0xFFA000, I::herramienta, -1},
        {"En intervención", 0xFFA000, I::herramienta, 3},
        {"recibido", 0x9C27B0, I::caja, 1},
        {"Ingresado al laboratorio", 0x2196F3, I::entrada, 0},
        {"Finalizado", 0x4CAF50, I::hecho, 4},
        {"ENTREGADO", 0x424242, I::camion, 5},
        {"Listo para entrega", 0x9E9E9E, I::circulo, -1},
        {"Pendiente de recepción", 0x9E9E9E, I::circulo, -1},
    };
    for (const auto& c : casos) {
        const QString estado = QString::fromUtf8(c.estado);
        const rel::AparienciaEstado a = rel::apariencia(estado);
        EXPECT_EQ(a.color.rgb(), QColor(c.color).rgb()) << c.estado;
        EXPECT_EQ(a.icono, c.icono) << c.estado;
        // A span of one item lets each state be counted alone. Exactly the slot named by
        // `contador` must hold 1 and the other five 0; with -1 all six stay 0.
        EquipoEnServicioModel e;
        e.estado = estado;
        const std::array<int, 6> cuentas = rel::contarPorEstadoTrazabilidad(std::span(&e, 1));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(cuentas[static_cast<std::size_t>(i)], i == c.contador ? 1 : 0) << c.estado << " " << i;
        rel::FilaEquipoLab f;
        f.equipo = e;
        // kTodos with an empty query matches every state, including those no counter takes.
        EXPECT_TRUE(rel::coincideTrazabilidad(f, rel::kTodos, {})) << c.estado;
        // The i-th entry of estadosTrazabilidad must filter exactly the states counted in slot i.
        // So the filter list and the counters share one order; for example, "Finalizado" is slot
        // 4.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(rel::coincideTrazabilidad(f, rel::estadosTrazabilidad()[static_cast<std::size_t>(i)], {}), i == c.contador)
                << c.estado << " " << i;
        }
    }
}

TEST(ReglasEquiposLaboratorio, BusquedaDeTrazabilidadYFiltroQueVuelveATodos) {
    const rel::FilaEquipoLab f = filaEquiposLab("LAB-25.1", "Finalizado");
    // The browser's search covers model, brand, NIT, client, type and serial, which the list
    // search does not. The empty query matches everything.
    for (const char* q : {"xr-200", "  OHAUS ", "900123", "molinos", "balanza", "sn-77", ""}) {
        EXPECT_TRUE(rel::coincideTrazabilidad(f, rel::kTodos, rel::consultaNormalizada(QString::fromUtf8(q)))) << q;
    }
    // "finalizado" is passed already lower-case and still misses, so the state text is not among
    // the searched fields.
    EXPECT_FALSE(rel::coincideTrazabilidad(f, rel::kTodos, QStringLiteral("finalizado"))) << "el estado no se busca";
    // The state filter wins over a matching query: an item in "Finalizado" is hidden under
    // "Entregado" even though "ohaus" matches its brand.
    EXPECT_FALSE(rel::coincideTrazabilidad(f, QStringLiteral("Entregado"), QStringLiteral("ohaus")));
    QString filtro = rel::kTodos;
    // alternarFiltro replaces the filter when a different state is picked. Picking the current
    // state again returns to kTodos, which is the toggle the counter cards rely on.
    filtro = rel::alternarFiltro(filtro, QStringLiteral("Finalizado"));
    EXPECT_EQ(filtro, QStringLiteral("Finalizado"));
    filtro = rel::alternarFiltro(filtro, QStringLiteral("Recibido"));
    EXPECT_EQ(filtro, QStringLiteral("Recibido"));
    filtro = rel::alternarFiltro(filtro, QStringLiteral("Recibido"));
    EXPECT_EQ(filtro, rel::kTodos);
}

// ---- screens ----

namespace {

class ListasEquiposLab : public ::testing::Test {
protected:
    void SetUp() override {
        // The diagnostic output is redirected before the frame is built, so lines logged while the
        // app starts also reach `registro`. The history test later searches that list.
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        // The frame starts with no page, at 1200 x 800, and the screens are pushed later by abrir.
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1200, 800));
        UsuarioRepository usuarios(db());
        // Technician "t-1" is stored locally and the user provider reloads from the local base, so
        // the screens can resolve "t-1" to a name. "t-9" is never stored, to show the unassigned
        // case.
        usuarios.guardarOActualizarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1"), QStringLiteral("Tomás Ruiz")));
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        // The session user "u-1" is also the requester named by the solicitud helper.
        marco->iniciarSesion(usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("u-1")));
    }
    void TearDown() override {
        // The open dialog is closed and the frame destroyed before the diagnostic output is
        // restored. Until then, the lambda capturing `this` may still receive lines.
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }
    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    EquipoEnServicioProvider& equipos() { return raiz().buscar<EquipoEnServicioProvider>(); }

    // An item added through the holder (with its first traceability entry).
    void item(const QString& id, const QString& estado, const char* marca = "Ohaus", std::optional<QString> tecnico = std::nullopt,
              std::optional<QString> solicitud = std::nullopt) {
        // The consecutive equals the id, and the serial is "SN-" plus the id (for example
        // "SN-e-1", shown later in the history sheet). An item without a request keeps an empty
        // solicitudId, so no client is found for it.
        EquipoEnServicioModel e;
        e.id = id;
        e.consecutivo = id;
        e.solicitudId = solicitud.value_or(QString());
        e.fechaIngreso = FechaHora::local(2025, 3, 4, 9, 0);
        e.estado = estado;
        e.tipoEquipo = QStringLiteral("Balanza");
        e.serial = QStringLiteral("SN-") + id;
        e.marca = QString::fromUtf8(marca);
        e.modelo = QStringLiteral("XR-200");
        e.tecnicoId = std::move(tecnico);
        equipos().agregarEquipo(e);
    }
    // The request "s-1" in the name of `cliente`, added through its holder.
    bool solicitud(const QString& cliente) {
        // The request is always "s-1" with NIT "900123" and one item. Items linked to "s-1" show
        // `cliente` as their client. The result is whether the provider accepted the request,
        // which the tests assert.
        SolicitudIngresoModel s;
        s.id = QStringLiteral("s-1");
        s.consecutivo = QStringLiteral("LAB-1");
        s.fechaSolicitud = s.fechaCreacion = FechaHora::local(2025, 3, 3, 9, 0);
        s.solicitadoPorId = QStringLiteral("u-1");
        s.aNombreDe = cliente;
        s.nit = QStringLiteral("900123");
        s.tipoSolicitud = QStringLiteral("INDIVIDUAL");
        s.cantidadEquipos = 1;
        s.estado = QStringLiteral("SOLICITADA");
        return raiz().buscar<SolicitudIngresoProvider>().agregarSolicitudEnApi(s);
    }
    template <class P>
    P* abrir() {
        // The screen is pushed onto the navigator, and pending events run so that it has built its
        // rows before any assertion reads them.
        auto* p = new P;
        marco->navegador().apilar(p);
        procesarEventos();
        return p;
    }
    template <class P>
    static QStringList mostradas(P* p) {
        // Reads the key role of column 0 for each shown row, in display order. So it reflects
        // search and filter, not the whole list.
        QStringList r;
        const auto* filas = p->lista()->filasMostradas();
        for (int i = 0; i < filas->rowCount(); ++i) r << filas->index(i, 0).data(rol::clave).toString();
        return r;
    }
    template <class P>
    static QString celda(P* p, const QString& clave, int columna) {
        // Scans the shown rows for the key and returns that column's display text. A key that is
        // not shown gives an empty string.
        const auto* filas = p->lista()->filasMostradas();
        for (int i = 0; i < filas->rowCount(); ++i) {
            if (filas->index(i, 0).data(rol::clave).toString() == clave) return filas->index(i, columna).data().toString();
        }
        return {};
    }

    // The scripted server environment, where each test sets replies per route (as the history test
    // does for the traceability download).
    EntornoApi entorno;
    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;
};

}  // namespace

TEST_F(ListasEquiposLab, LaListaDeEquiposCuentaBuscaYMuestraSuVacio) {
    // The request must exist before e-1 is added, so that e-1 can take "Molinos SAS" from it.
    ASSERT_TRUE(solicitud(QStringLiteral("Molinos SAS")));
    item(QStringLiteral("e-1"), QStringLiteral("Ingresado al laboratorio"), "Ohaus", QStringLiteral("t-1"), QStringLiteral("s-1"));
    item(QStringLiteral("e-2"), QStringLiteral("En intervención"), "Mettler", QStringLiteral("t-9"));
    item(QStringLiteral("e-3"), QStringLiteral("Listo para entrega"), "Mettler");
    item(QStringLiteral("e-4"), QStringLiteral("Listos para entrega"), "Mettler");
    item(QStringLiteral("e-5"), QStringLiteral("Recibido"), "Kern");

    auto* p = abrir<EquiposEnServicioScreen>();
    // Of the five items: e-1 counts as entered, e-2 as in intervention and e-3 as ready. The
    // plural e-4 and "Recibido" e-5 count only in the total of 5.
    const rel::ContadoresEquipos todos{.total = 5, .ingresados = 1, .enIntervencion = 1, .listos = 1};
    EXPECT_EQ(p->contadores(), todos) << "\"Listos para entrega\" no cuenta en ninguno";
    // The fourth card shows the ready count, 1.
    EXPECT_EQ(p->tarjetasContadores()[3]->valor(), 1);
    EXPECT_EQ(mostradas(p), (QStringList{"e-1", "e-2", "e-3", "e-4", "e-5"}));
    EXPECT_EQ(celda(p, QStringLiteral("e-1"), 1), QStringLiteral("Molinos SAS")) << "el cliente de su solicitud";
    // e-2 names no request, so its client column shows "—".
    EXPECT_EQ(celda(p, QStringLiteral("e-2"), 1), QStringLiteral("—"));
    // The entry date 2025-03-04 09:00 is shown as "04/03/2025", without the time.
    EXPECT_EQ(celda(p, QStringLiteral("e-1"), 4), QStringLiteral("04/03/2025"));
    EXPECT_EQ(celda(p, QStringLiteral("e-1"), 5), QStringLiteral("Tomás Ruiz"));
    // "t-9" is missing from the directory and e-3 has no technician, yet both read "Sin asignar".
    EXPECT_EQ(celda(p, QStringLiteral("e-2"), 5), QStringLiteral("Sin asignar")) << "técnico desconocido";
    EXPECT_EQ(celda(p, QStringLiteral("e-3"), 5), QStringLiteral("Sin asignar"));

    const struct {
        const char* texto;
        QStringList claves;
    } casos[] = {
        {"kern", {"e-5"}},
        {"recibido", {"e-5"}},
        {"molinos", {"e-1"}},
        {"   ", {"e-1", "e-2", "e-3", "e-4", "e-5"}},
        {"nada", {}},
    };
    for (const auto& c : casos) {
        // Each change of text filters at once, with no event processing in between. The counters
        // keep counting every item.
        p->busqueda()->setText(QString::fromUtf8(c.texto));
        EXPECT_EQ(mostradas(p), c.claves) << c.texto;
        EXPECT_EQ(p->vacia(), c.claves.isEmpty()) << c.texto;
        EXPECT_EQ(p->contadores(), todos) << "la búsqueda no cambia los contadores";
    }
    // The search is cleared first so the new item is not hidden by the last query, "nada".
    // Processing events then lets the screen follow the provider's change.
    p->busqueda()->clear();
    item(QStringLiteral("e-6"), QStringLiteral("Ingresado al laboratorio"));
    procesarEventos();
    EXPECT_EQ(p->contadores().ingresados, 2) << "la lista sigue al titular";
    EXPECT_EQ(mostradas(p).size(), 6);
}

// In the window's own width (1280 x 720) the table fits beside its buttons however long the
// client's name: the buttons' column covers no other column.
TEST_F(ListasEquiposLab, EnElAnchoDeLaVentanaLosBotonesNoTapanNingunaColumna) {
    // The window size is set before the items and the screen exist, so the first layout already
    // uses 1280 x 720.
    marco->ventana().resize(1280, 720);
    // Two of the three items share this long client name through request "s-1", making the client
    // column as wide as it can get.
    ASSERT_TRUE(solicitud(QStringLiteral("Básculas, Balanzas e Instrumentos de Pesaje del Norte de Santander S.A.S.")));
    item(QStringLiteral("LAB-2025-0141.1"), QStringLiteral("Ingresado al laboratorio"), "Ohaus", QStringLiteral("t-1"), QStringLiteral("s-1"));
    item(QStringLiteral("LAB-2025-0141.2"), QStringLiteral("Listo para entrega"), "Mettler", std::nullopt, QStringLiteral("s-1"));
    item(QStringLiteral("ES-1742000000000"), QStringLiteral("En intervención"), "Kern", QStringLiteral("t-1"));

    auto* p = abrir<EquiposEnServicioScreen>();
    // Extra rounds of events let the responsive list settle on its final form and column widths.
    procesarEventos(3);
    // Covered columns only make sense in the table form, so the check stops here if another form
    // was chosen.
    ASSERT_EQ(p->lista()->forma(), ListaResponsivaBase::Forma::tabla);
    EXPECT_EQ(columnasTapadas(p->lista()), QStringList{});
    // A scroll maximum of 0 means every column fits the viewport's width.
    EXPECT_EQ(p->lista()->vistaTabla()->horizontalScrollBar()->maximum(), 0) << "nothing to scroll to";
}

TEST_F(ListasEquiposLab, SinEquiposMuestraElEstadoVacio) {
    auto* p = abrir<EquiposEnServicioScreen>();
    EXPECT_TRUE(p->vacia());
    // With no items the counters equal a default-constructed set.
    EXPECT_EQ(p->contadores(), rel::ContadoresEquipos{});
}

TEST_F(ListasEquiposLab, LosContadoresDeTrazabilidadAlternanElFiltro) {
    // e-1 and e-2 both reach counter 4, since the counter compares trimmed lower-case text. The
    // unaccented e-3 reaches no counter, and e-4 goes to counter 1.
    item(QStringLiteral("e-1"), QStringLiteral("Finalizado"));
    item(QStringLiteral("e-2"), QStringLiteral(" finalizado "));
    item(QStringLiteral("e-3"), QStringLiteral("En diagnostico"), "Kern");
    item(QStringLiteral("e-4"), QStringLiteral("Recibido"));
    auto* p = abrir<TrazabilidadEquiposScreen>();
    // The seven headings, the documents' column last.
    QStringList encabezados;
    const auto* filas = p->lista()->filasMostradas();
    // The headings come from the shown model's horizontal header data, column by column.
    for (int c = 0; c < filas->columnCount(); ++c) encabezados << filas->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(encabezados, (QStringList{"CONSECUTIVO", "EMPRESA", "NIT", "SERIAL", "EQUIPO", "ESTADO", "PDF"}));
    EXPECT_EQ(p->contadores()[4]->valor(), 2);
    EXPECT_EQ(p->contadores()[2]->valor(), 0) << "sin tilde no cuenta";
    // A click on the fourth-slot card sets the filter, marks the card and selects the same text in
    // the state dropdown. Only e-1 and e-2 remain.
    QTest::mouseClick(p->contadores()[4], Qt::LeftButton);
    EXPECT_EQ(p->filtro(), QStringLiteral("Finalizado"));
    EXPECT_TRUE(p->contadores()[4]->marcado());
    EXPECT_EQ(p->desplegableEstado()->currentText(), QStringLiteral("Finalizado"));
    EXPECT_EQ(mostradas(p), (QStringList{"e-1", "e-2"}));
    // A second click on the marked card goes back to kTodos, unmarks it and shows all four items.
    QTest::mouseClick(p->contadores()[4], Qt::LeftButton);
    EXPECT_EQ(p->filtro(), rel::kTodos);
    EXPECT_FALSE(p->contadores()[4]->marcado());
    EXPECT_EQ(mostradas(p).size(), 4);
    // Under the accented filter the unaccented e-3 does not match, and nothing else is in that
    // state, so no row remains.
    p->establecerFiltro(QStringLiteral("En diagnóstico"));
    EXPECT_TRUE(p->sinCoincidencias()) << "sin tilde solo lo muestra Todos";
    // The filter is reset first; otherwise the search would be combined with the empty state
    // filter.
    p->establecerFiltro(rel::kTodos);
    p->busqueda()->setText(QStringLiteral(" KERN "));
    EXPECT_EQ(mostradas(p), QStringList{"e-3"});
    // e-3 has no request, so its company reads "Sin empresa" and its NIT "—".
    EXPECT_EQ(celda(p, QStringLiteral("e-3"), 1), QStringLiteral("Sin empresa"));
    EXPECT_EQ(celda(p, QStringLiteral("e-3"), 2), QStringLiteral("—"));
}

TEST_F(ListasEquiposLab, ElHistorialSeLeeDelDispositivoEnOrdenYSinServidor) {
    // Adding e-1 through the holder already stores one entry, which is why three are read back
    // below.
    item(QStringLiteral("e-1"), QStringLiteral("Ingresado al laboratorio"));
    item(QStringLiteral("e-2"), QStringLiteral("Recibido"));
    TrazabilidadEquipoRepository repositorio(db());
    // "t-c" is inserted before "t-b" but dated a day later. Reading "t-b" second and "t-c" third
    // shows the order follows the date, not the insertion.
    repositorio.insertar({.id = QStringLiteral("t-c"), .equipoEnServicioId = QStringLiteral("e-1"), .estado = QStringLiteral("Finalizado"),
                          .fecha = FechaHora::local(2031, 1, 3, 8, 5), .observacion = QStringLiteral("Listo")});
    repositorio.insertar({.id = QStringLiteral("t-b"), .equipoEnServicioId = QStringLiteral("e-1"), .estado = QStringLiteral("En diagnóstico"),
                          .fecha = FechaHora::local(2031, 1, 2, 14, 30), .observacion = QStringLiteral("   ")});
    std::vector<TrazabilidadEquipoModel> leidas = raiz().buscar<TrazabilidadEquipoProvider>().obtenerPorEquipo(QStringLiteral("e-1"));
    ASSERT_EQ(leidas.size(), 3u);
    EXPECT_EQ(leidas[1].id, QStringLiteral("t-b")) << "la más antigua primero";
    EXPECT_EQ(leidas[2].id, QStringLiteral("t-c"));
    // An id with no entries gives an empty vector rather than failing.
    EXPECT_TRUE(raiz().buscar<TrazabilidadEquipoProvider>().obtenerPorEquipo(QStringLiteral("nadie")).empty());

    // The server cannot be reached: the download fails and the history opens from the local entries.
    entorno.api.responder("GET", "/trazabilidad_equipo.php", RespuestaGuion::cerrada());
    auto* p = abrir<TrazabilidadEquiposScreen>();
    p->mostrarHistorial(*equipos().obtenerPorId(QStringLiteral("e-1")));
    // The sheet opens after the failed download, so the test waits up to 20 s for a modal layer to
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CapaModal::superior(&marco->ventana()) != nullptr; }, 20000));
    CapaModal* hoja = CapaModal::superior(&marco->ventana());
    EXPECT_EQ(hoja->titulo(), QStringLiteral("Trazabilidad del equipo"));
    auto* historial = hoja->findChild<HistorialTrazabilidad*>();
    ASSERT_NE(historial, nullptr);
    const QList<EntradaHistorial*> entradas = historial->entradas();
    ASSERT_EQ(entradas.size(), 3);
    // Only the last entry is flagged as last, and it is drawn without the connecting line.
    EXPECT_FALSE(entradas[0]->ultima());
    EXPECT_TRUE(entradas[2]->ultima()) << "la última sin línea";
    // "t-c" at 2031-01-03 08:05 is printed as "03/01/2031 08:05".
    EXPECT_EQ(entradas[2]->findChild<QLabel*>(QStringLiteral("fechaEntrada"))->text(), QStringLiteral("03/01/2031 08:05"));
    // The all-blank observation of "t-b" creates no observation widget.
    EXPECT_EQ(entradas[1]->findChild<QWidget*>(QStringLiteral("observacionEntrada")), nullptr) << "observación en blanco";
    // The equipment line joins the type and the serial, "SN-" plus the id.
    EXPECT_EQ(historial->findChild<QLabel*>(QStringLiteral("lineaEquipoHistorial"))->text(), QStringLiteral("Balanza • Serial: SN-e-1"));
    // The failed download is logged through diagnostico, which SetUp routes into `registro`.
    EXPECT_TRUE(registro.filter(QStringLiteral("no fue posible actualizar desde el servidor")).size() >= 1);
    // The first sheet is closed so that the next wait finds only the new one.
    marco->cerrarDialogo();

    // A copy of e-2 under an id with no stored entries, so the sheet has nothing to list.
    EquipoEnServicioModel sinEntradas = *equipos().obtenerPorId(QStringLiteral("e-2"));
    sinEntradas.id = QStringLiteral("sin-registro");
    p->mostrarHistorial(sinEntradas);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CapaModal::superior(&marco->ventana()) != nullptr; }, 20000));
    auto* vacio = CapaModal::superior(&marco->ventana())->findChild<QLabel*>(QStringLiteral("historialVacio"));
    ASSERT_NE(vacio, nullptr);
    EXPECT_EQ(vacio->text(), QStringLiteral("No hay registros de trazabilidad."));
}

TEST_F(ListasEquiposLab, LaCantidadPorEstadoCuentaElTextoExacto) {
    item(QStringLiteral("e-1"), QStringLiteral("En intervención"));
    item(QStringLiteral("e-2"), QStringLiteral(" En intervención"));
    item(QStringLiteral("e-3"), QStringLiteral("en intervención"));
    // Only e-1 is counted. The text with a leading blank and the lower-case one differ from "En
    // intervención", so cantidadPorEstado compares the exact stored text.
    EXPECT_EQ(equipos().cantidadPorEstado(QStringLiteral("En intervención")), 1) << "mayúsculas y blancos cuentan";
    EXPECT_EQ(equipos().cantidadPorEstado(QStringLiteral("Recibido")), 0);
}
