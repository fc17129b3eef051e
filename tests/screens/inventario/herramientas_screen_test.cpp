// The tools screen in the application frame: its edge cases as one table (state filter and its
// normalisation, counts, card taps, empty and filtered contents, responsible names, permissions),
// the form (refusals, quantities, values outside the offered entries), a failed write shown on
// its own, a failed load with "Reintentar", and the work done once per list and per build.

#include "../filas_lista.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventario_herramientas.h"
#include "korvan_app.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/dialogos_herramientas.h"
#include "screens/inventario/inventario_herramientas_screen.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;
using PantallaH = korvan::InventarioHerramientasScreen;

namespace {

// Fixture: a frame whose tools download answers an empty list, two known users, and every log line
// kept in registro so tests can count audit lines.
class PantallaHerramientas : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        // Status ok with no rows; the tests still find the rows inserted locally, so this empty
        // download leaves them in place.
        api.responder("GET", "/inventario_herramientas.php", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco = std::make_unique<MarcoPrueba>();
        // Two users known by name: "t1" for the name shown in the table and "c1" for a responsible
        // the tool form does not offer.
        raiz().buscar<UsuarioRepository>().guardarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t1"), QStringLiteral("Tomás Rey")));
        raiz().buscar<UsuarioRepository>().guardarUsuario(usuarioDePrueba(UserRole::comercial, QStringLiteral("c1"), QStringLiteral("Clara Díaz")));
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    }
    void TearDown() override {
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    InventarioHerramientaProvider& herramientas() { return raiz().buscar<InventarioHerramientaProvider>(); }

    // Inserts a row straight into the local table; the defaults give the name "Llave", no
    // responsible and quantity 1, and the code is "C-" plus the id.
    void herramienta(const char* id, const char* estado, const char* nombre = "Llave", const char* responsable = nullptr,
                     std::int64_t cantidad = 1) {
        InventarioHerramientasCompanion fila = InventarioHerramientasCompanion::insert(
            {.id = QString::fromUtf8(id),
             .codigoInterno = QStringLiteral("C-") + QString::fromUtf8(id),
             .nombre = QString::fromUtf8(nombre),
             .estado = QString::fromUtf8(estado),
             .cantidad = cantidad,
             .responsableUsuarioId = responsable ? std::optional<QString>(QString::fromUtf8(responsable)) : std::nullopt,
             .fechaActualizacion = FechaHora::local(2025, 1, 1)});
        db().insertar(db().inventarioHerramientas(), fila);
    }

    // The screen on top of the frame once the holder's start-up work and the screen's own load
    // have run.
    PantallaH* abrir(UserRole rol) {
        marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1")));
        // The holder's start-up work runs to completion before the screen is built, so what the
        // test then sees comes from the screen's own load.
        runSync(herramientas().inicializacion());
        auto* s = new PantallaH(herramientas(), raiz().buscar<UserProvider>());
        marco->navegador().apilar(s);
        procesarEventos(4);
        return s;
    }

    static QStringList mostradas(PantallaH* s) { return clavesMostradas(s->lista()); }
    static QString celda(PantallaH* s, const QString& id, int columna) { return celdaDeClave(s->lista(), id, columna); }
    // Tooltips of the row's buttons; a button with no handler gets " (nada)", so a read-only
    // button can be told from a working one.
    static QStringList ayudas(PantallaH* s, const QString& id) {
        const auto& m = s->lista()->modelo();
        QStringList r;
        for (const AccionFila& a : m.index(m.filaDeClave(id), m.columnaAcciones()).data(rol::acciones).value<QList<AccionFila>>()) {
            r << a.ayuda + (a.alPulsar ? QString() : QStringLiteral(" (nada)"));
        }
        return r;
    }
    // Card counts in the order total, available, assigned, maintenance.
    static QList<int> conteos(PantallaH* s) {
        QList<int> r;
        for (PantallaH::Tarjeta t : {PantallaH::Tarjeta::total, PantallaH::Tarjeta::disponibles, PantallaH::Tarjeta::asignadas,
                                    PantallaH::Tarjeta::mantenimiento}) {
            r << s->tarjeta(t)->cantidad();
        }
        return r;
    }
    // Runs the handler of each button with the given tooltip; buttons without a handler are
    // skipped.
    static void pulsar(PantallaH* s, const QString& id, const QString& ayuda) {
        const auto& m = s->lista()->modelo();
        for (const AccionFila& a : m.index(m.filaDeClave(id), m.columnaAcciones()).data(rol::acciones).value<QList<AccionFila>>()) {
            if (a.ayuda == ayuda && a.alPulsar) a.alPulsar();
        }
        procesarEventos();
    }
    FormularioHerramienta* formulario() {
        procesarEventos();
        return qobject_cast<FormularioHerramienta*>(CapaModal::superior(&marco->ventana()));
    }
    QString mensaje() { return aceptarMensaje(&marco->ventana()); }
    // Clicks save, then processes events so the result, a closed form or a message, is in place
    // before the next check.
    void guardar(FormularioHerramienta* f) {
        f->boton(FormularioHerramienta::kGuardar)->click();
        procesarEventos(4);
    }
    // Counts kept log lines containing the text, used to prove a line was written exactly once.
    int lineasDe(const QString& texto) const {
        return static_cast<int>(std::count_if(registro.begin(), registro.end(), [&](const QString& l) { return l.contains(texto); }));
    }
    // The holder's loaded copy of a tool, or a default model when the id is not loaded.
    InventarioHerramientaModel cargada(const QString& id) {
        for (const InventarioHerramientaModel& h : herramientas().herramientas()) {
            if (h.id == id) return h;
        }
        return {};
    }

    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    // Filled by the log sink set in SetUp; read through lineasDe.
    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(PantallaHerramientas, LosCasosDeLaTablaDeHerramientas) {
    // Six states for the normalisation: " asignado " with blanks and lower case, "Asignada", "En
    // mantenimiento", "Disponible", "INACTIVO", and "OK", which fits no card. Tool 2 points to
    // "ido", a user that does not exist.
    herramienta("1", " asignado ", "Llave inglesa", "t1");
    herramienta("2", "Asignada", "Pinza", "ido");
    herramienta("3", "En mantenimiento");
    herramienta("4", "Disponible", "Destornillador de pala");
    herramienta("5", "INACTIVO");
    herramienta("6", "OK");
    PantallaH* s = abrir(UserRole::directorServicios);
    ASSERT_NE(s->lista(), nullptr);
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::tabla);
    EXPECT_EQ(mostradas(s), (QStringList{"1", "2", "3", "4", "5", "6"})) << "INACTIVO se lista como las demás";
    // INACTIVO leaves tool 5 out, so the total is 5; tools 1 and 2 both count as assigned, 3 as
    // maintenance, 4 as available, and 6 only in the total.
    EXPECT_EQ(conteos(s), (QList<int>{5, 1, 2, 1})) << "INACTIVO no cuenta, ni en el total";
    EXPECT_EQ(celda(s, QStringLiteral("1"), 7), QStringLiteral("Tomás Rey"));
    // An unknown responsible id shows "Usuario no encontrado", whereas the equipment screen shows
    // the id itself.
    EXPECT_EQ(celda(s, QStringLiteral("2"), 7), QStringLiteral("Usuario no encontrado"));
    EXPECT_EQ(celda(s, QStringLiteral("3"), 7), QStringLiteral("Sin asignar"));
    EXPECT_EQ(ayudas(s, QStringLiteral("1")), (QStringList{"Editar herramienta", "Eliminar herramienta"}));
    ASSERT_NE(s->botonNuevo(), nullptr);

    struct Caso {
        const char* nombre;
        std::function<void()> accion;
        QStringList filas;
        const char* selector;
        PantallaH::Contenido contenido;
        bool totalElegida;
    };
    QComboBox* estados = s->estados();
    const auto elegir = [estados](const char* texto) { estados->setCurrentIndex(estados->findText(QString::fromUtf8(texto))); };
    // The steps run in order on one screen, each from the state the one before left; the "PALA"
    // search is still typed when "Dañado" is chosen, so "limpiar filtros" has to clear both the
    // search and the state.
    const Caso casos[] = {
        {"filtro Asignado", [&] { elegir("Asignado"); }, {"1", "2"}, "Asignado", PantallaH::Contenido::tabla, false},
        {"filtro Mantenimiento", [&] { elegir("Mantenimiento"); }, {"3"}, "Mantenimiento", PantallaH::Contenido::tabla, false},
        {"tarjeta Disponibles", [&] { s->tarjeta(PantallaH::Tarjeta::disponibles)->click(); }, {"4"}, "Disponible",
         PantallaH::Contenido::tabla, false},
        {"tarjeta Total", [&] { s->tarjeta(PantallaH::Tarjeta::total)->click(); }, {"1", "2", "3", "4", "5", "6"}, "Todos los estados",
         PantallaH::Contenido::tabla, true},
        {"búsqueda en mayúsculas en medio del nombre", [&] { s->busqueda()->setText(QStringLiteral("  PALA ")); }, {"4"},
         "Todos los estados", PantallaH::Contenido::tabla, true},
        {"búsqueda sin resultado con filtro", [&] { elegir("Dañado"); }, {}, "Dañado", PantallaH::Contenido::sinResultados, false},
        {"limpiar filtros", [&] { s->botonLimpiarFiltros()->click(); }, {"1", "2", "3", "4", "5", "6"}, "Todos los estados",
         PantallaH::Contenido::tabla, true},
        {"búsqueda de blancos", [&] { s->busqueda()->setText(QStringLiteral("   ")); }, {"1", "2", "3", "4", "5", "6"},
         "Todos los estados", PantallaH::Contenido::tabla, true},
    };
    // For each step: the rows shown, the state combo's text, which content is shown, and whether
    // the total card is checked.
    for (const Caso& c : casos) {
        c.accion();
        procesarEventos();
        EXPECT_EQ(mostradas(s), c.filas) << c.nombre;
        EXPECT_EQ(estados->currentText(), QString::fromUtf8(c.selector)) << c.nombre;
        EXPECT_EQ(s->contenido(), c.contenido) << c.nombre;
        EXPECT_EQ(s->tarjeta(PantallaH::Tarjeta::total)->isChecked(), c.totalElegida) << c.nombre;
    }
    // The last step's search holds only blanks, and it acts as no search at all.
    EXPECT_TRUE(s->busqueda()->text().trimmed().isEmpty());
}

// A role that may not administer sees the list read-only.
TEST_F(PantallaHerramientas, SinPermisoSoloElOjoYUnRegistroVacioSinLimpiarFiltros) {
    PantallaH* s = abrir(UserRole::supervisorServicios);
    // With no tools the content is the empty state; the clear-filters button stays hidden and
    // there is no new button.
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::vacio);
    EXPECT_FALSE(s->botonLimpiarFiltros()->isVisible());
    EXPECT_EQ(s->botonNuevo(), nullptr);
    herramienta("1", "OK");
    // The reload brings the inserted row in without reopening the screen.
    herramientas().cargarHerramientas();
    procesarEventos();
    EXPECT_EQ(ayudas(s, QStringLiteral("1")), QStringList{"Solo lectura (nada)"});
    // The permission line is logged once although the list was loaded twice, at opening and on the
    // reload.
    EXPECT_EQ(lineasDe(QStringLiteral("PUEDE ADMINISTRAR: false")), 1);
}

TEST_F(PantallaHerramientas, ElFormularioGuardaYUnFalloSeMuestraSinPerderNada) {
    // State "Prestada" and user "c1" are both outside what the form offers.
    herramienta("h1", "Prestada", "Llave", "c1");
    PantallaH* s = abrir(UserRole::superAdministrador);
    // A blank code is refused and the form stays with its content.
    s->nuevaHerramienta();
    FormularioHerramienta* f = formulario();
    ASSERT_NE(f, nullptr);
    // A new form starts on "Disponible" and "Sin asignar".
    EXPECT_EQ(f->estado()->currentText(), QStringLiteral("Disponible"));
    EXPECT_EQ(f->responsable()->currentText(), QStringLiteral("Sin asignar"));
    f->campo(QStringLiteral("Código interno *"))->setText(QStringLiteral("   "));
    f->campo(QStringLiteral("Nombre de la herramienta *"))->setText(QStringLiteral("Taladro"));
    // "cinco" is no number; it is not refused but saved as 1, as checked once the code is filled.
    f->campo(QStringLiteral("Cantidad"))->setText(QStringLiteral("cinco"));
    guardar(f);
    // The blank code is what is refused, and the form keeps the typed name.
    EXPECT_EQ(mensaje(), QStringLiteral("Código interno y nombre son obligatorios."));
    ASSERT_EQ(formulario(), f);
    EXPECT_EQ(f->campo(QStringLiteral("Nombre de la herramienta *"))->text(), QStringLiteral("Taladro"));
    // Letters in the quantity are saved as 1.
    f->campo(QStringLiteral("Código interno *"))->setText(QStringLiteral(" T-1 "));
    guardar(f);
    EXPECT_EQ(formulario(), nullptr);
    const auto nuevas = db().seleccionar(db().inventarioHerramientas(),
                                         {.donde = db().inventarioHerramientas().codigoInterno().igual(QStringLiteral("T-1"))});
    ASSERT_EQ(nuevas.size(), 1u);
    EXPECT_EQ(nuevas.front().cantidad, 1);
    // Column 6 shows the quantity.
    EXPECT_EQ(celda(s, nuevas.front().id, 6), QStringLiteral("1"));

    // The edit of a tool whose state and responsible user are outside the offered entries: no
    // choice shown, both kept; quantity 5 shows 5.
    s->editarHerramienta(cargada(QStringLiteral("h1")));
    f = formulario();
    ASSERT_NE(f, nullptr);
    // Both combos show no choice (index -1) for values they do not offer; saving keeps both, as
    // columns 5 and 7 then show.
    EXPECT_EQ(f->estado()->currentIndex(), -1);
    EXPECT_EQ(f->responsable()->currentIndex(), -1);
    f->campo(QStringLiteral("Cantidad"))->setText(QStringLiteral("5"));
    guardar(f);
    EXPECT_EQ(formulario(), nullptr);
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 6), QStringLiteral("5"));
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 5), QStringLiteral("Prestada"));
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 7), QStringLiteral("Clara Díaz"));

    // A write that fails: its own error over the form, the form and the list stay.
    const QStringList antes = mostradas(s);
    // A write probe that throws for this table makes every write to it fail with the given text.
    db().establecerSondaEscritura([](const QString& tabla) {
        if (tabla == QLatin1String("inventario_herramientas")) throw Fallo(QStringLiteral("disco lleno"));
    });
    s->nuevaHerramienta();
    f = formulario();
    ASSERT_NE(f, nullptr);
    f->campo(QStringLiteral("Código interno *"))->setText(QStringLiteral("T-2"));
    f->campo(QStringLiteral("Nombre de la herramienta *"))->setText(QStringLiteral("Sierra"));
    guardar(f);
    // The error dialog shows the exception's own text.
    EXPECT_EQ(mensaje(), QStringLiteral("disco lleno"));
    EXPECT_EQ(formulario(), f);
    EXPECT_EQ(f->campo(QStringLiteral("Nombre de la herramienta *"))->text(), QStringLiteral("Sierra"));
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::tabla);
    EXPECT_EQ(mostradas(s), antes);
    // The probe is removed before cancelling, so later writes to the table succeed again.
    db().establecerSondaEscritura({});
    f->boton(0)->click();
    procesarEventos();
}

TEST_F(PantallaHerramientas, EliminarPideConfirmacionYUnFalloSeMuestraSinTocarLaLista) {
    herramienta("h1", "OK", "Llave");
    PantallaH* s = abrir(UserRole::superAdministrador);
    // Presses the row's delete button and returns the modal then on top, the confirmation if one
    // opened.
    const auto pregunta = [&]() -> CapaModal* {
        pulsar(s, QStringLiteral("h1"), QStringLiteral("Eliminar herramienta"));
        return CapaModal::superior(&marco->ventana());
    };
    // Cancelling changes nothing.
    CapaModal* p = pregunta();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->titulo(), QStringLiteral("Eliminar herramienta"));
    EXPECT_EQ(p->findChild<TextoAjustado*>(QStringLiteral("textoConfirmacion"))->texto(),
              QStringLiteral("¿Desea eliminar \"Llave\" del inventario?"));
    EXPECT_EQ(p->boton(1)->text(), QStringLiteral("Eliminar"));
    // Button 0 cancels; button 1 is the confirming "Eliminar".
    p->boton(0)->click();
    procesarEventos();
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 5), QStringLiteral("OK"));

    // A failed write: its own text in the error dialog, the table and the queue as they were.
    db().establecerSondaEscritura([](const QString& tabla) {
        if (tabla == QLatin1String("inventario_herramientas")) throw Fallo(QStringLiteral("disco lleno"));
    });
    p = pregunta();
    ASSERT_NE(p, nullptr);
    p->boton(1)->click();
    procesarEventos();
    EXPECT_EQ(mensaje(), QStringLiteral("disco lleno"));
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::tabla);
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 5), QStringLiteral("OK"));
    // The failed write queued nothing for upload.
    EXPECT_TRUE(db().consultar(QStringLiteral("SELECT id FROM sync_pendientes")).empty());
    db().establecerSondaEscritura({});

    // The soft delete: the tool stays in the table as "INACTIVO", with no message.
    p = pregunta();
    ASSERT_NE(p, nullptr);
    p->boton(1)->click();
    procesarEventos(4);
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
    EXPECT_EQ(mostradas(s), QStringList{"h1"});
    // Deleting only sets the state to "INACTIVO" and keeps the row shown; exactly one entry is
    // queued for upload.
    EXPECT_EQ(celda(s, QStringLiteral("h1"), 5), QStringLiteral("INACTIVO"));
    EXPECT_EQ(db().consultar(QStringLiteral("SELECT id FROM sync_pendientes")).size(), 1u);
}

TEST_F(PantallaHerramientas, UnaCargaFallidaOfreceReintentarYElTrabajoSeHaceUnaVezPorListaYPorConstruccion) {
    herramienta("1", "OK");
    PantallaH* s = abrir(UserRole::superAdministrador);
    // recuentos tells how many times the screen has worked out its counts.
    const int recuentos = s->recuentos();
    // A notice that does not replace the list works nothing out again.
    herramientas().limpiarError();
    EXPECT_EQ(s->recuentos(), recuentos);
    // A reload brings one new list and exactly one recount; the audit lines stay at one each,
    // written once per build of the screen.
    herramientas().cargarHerramientas();
    EXPECT_EQ(s->recuentos(), recuentos + 1);
    EXPECT_EQ(lineasDe(QStringLiteral("===== AUDITORIA INVENTARIO HERRAMIENTAS =====")), 1);
    EXPECT_EQ(lineasDe(QStringLiteral("PUEDE ADMINISTRAR: true")), 1);
    EXPECT_EQ(lineasDe(QStringLiteral("ES SUPERADMIN: true")), 1);

    // Renaming the table makes the next load fail without touching the rows already held.
    db().ejecutar(QStringLiteral("ALTER TABLE inventario_herramientas RENAME TO herramientas_aparte"));
    herramientas().cargarHerramientas();
    procesarEventos();
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::error);
    EXPECT_EQ(mostradas(s), QStringList{"1"}) << "la lista anterior se conserva";
    db().ejecutar(QStringLiteral("ALTER TABLE herramientas_aparte RENAME TO inventario_herramientas"));
    // With the table back under its name, "Reintentar" loads again and the holder's error is
    // cleared.
    s->botonReintentar()->click();
    procesarEventos();
    EXPECT_EQ(s->contenido(), PantallaH::Contenido::tabla);
    EXPECT_FALSE(herramientas().error());
}

}  // namespace
