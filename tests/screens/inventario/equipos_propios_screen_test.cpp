// The own-equipment screen and the inventory hub in the application frame: the local rows shown
// on opening while the download fails, the table or cards by width, the filter, the responsible
// names, the gates per role, the form's checks in order and a stored state kept; the hub's two
// layouts and its cards.

#include "../filas_lista.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/inventario_equipos.h"
#include "korvan_app.h"
#include "providers/inventario_equipo_provider.h"
#include "providers/user_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/inventario/dialogo_equipo_propio.h"
#include "screens/inventario/inventario_equipos_screen.h"
#include "screens/inventario/inventario_herramientas_screen.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "screens/inventario/inventario_screen.h"
#include "utils/diagnostico.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Fixture shared by the own-equipment tests and the hub tests below: a frame with one known
// technician and three local equipment rows, while every download of the equipment list answers
// 500.
class PantallaEquiposPropios : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts log lines that report a failed download, so abrir can wait for the download that
        // follows the local rows instead of sleeping a fixed time.
        diagnostico::establecerSalida([this](const QString& linea) {
            if (linea.contains(QStringLiteral("descarga fallida"))) ++descargasFallidas;
        });
        // The server is down: whatever shows came from the local table.
        api.responder("GET", "/inventario_equipos.php", RespuestaGuion::json(500, R"({"status":"error"})"));
        marco = std::make_unique<MarcoPrueba>();
        // The user is stored and then loaded into UserProvider, so "t1" can be shown by name;
        // "u-404", used by e2, is never stored and stays unknown.
        raiz().buscar<UsuarioRepository>().guardarUsuario(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t1"), QStringLiteral("Tomás Rey")));
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
        // Three rows chosen for the responsible column: e1 has a known user, e2 an id that matches
        // no user and e3 none. Their categories "Humedad" and "Humedad relativa" also let the
        // filter test tell an exact match from a partial one.
        equipo("e1", "Balanza", "Pesaje", "Disponible", "t1");
        equipo("e2", "Higrómetro", "Humedad", "Activo", "u-404");
        equipo("e3", "Termohigrómetro", "Humedad relativa", "OK", nullptr);
    }
    void TearDown() override {
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    InventarioEquipoProvider& equipos() { return raiz().buscar<InventarioEquipoProvider>(); }

    // Inserts one row straight into the local table, with the code "C-" plus the id and a fixed
    // update date; a null responsible becomes an empty optional rather than an empty string.
    void equipo(const char* id, const char* nombre, const char* categoria, const char* estado, const char* responsable) {
        InventarioEquipoModel e{.id = QString::fromUtf8(id),
                                .codigoInterno = QStringLiteral("C-") + QString::fromUtf8(id),
                                .nombre = QString::fromUtf8(nombre),
                                .categoria = QString::fromUtf8(categoria),
                                .estado = QString::fromUtf8(estado),
                                .responsableUsuarioId = responsable ? std::optional(QString::fromUtf8(responsable)) : std::nullopt,
                                .fechaActualizacion = FechaHora::local(2025, 1, 1)};
        db().insertar(db().inventarioEquipos(), InventarioEquiposCompanion::desde(e));
    }

    // Logs in as "u-1" with the given role, pushes a new screen and waits up to 10 s for one more
    // failed-download line than were counted before the push. Only a screen that built its list
    // waits; a role without access gets no list, so nothing is waited for.
    InventarioEquiposScreen* abrir(UserRole rol) {
        marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1")));
        auto* s = new InventarioEquiposScreen(equipos(), raiz().buscar<UserProvider>());
        const int antes = descargasFallidas;
        marco->navegador().apilar(s);
        // After the first frame the local rows, then the download, which fails here.
        if (s->lista()) EXPECT_TRUE(QTest::qWaitFor([&] { return descargasFallidas > antes; }, 10000));
        procesarEventos(4);
        return s;
    }
    static QStringList mostradas(InventarioEquiposScreen* s) { return clavesMostradas(s->lista()); }
    static QString celda(InventarioEquiposScreen* s, const QString& id, int columna) { return celdaDeClave(s->lista(), id, columna); }
    // Returns the texts of the row's action buttons, falling back to the tooltip when a button has
    // no text. The marker "sin columna" stands for a table with no actions column, so a role
    // without actions compares like any other list.
    static QStringList acciones(InventarioEquiposScreen* s, const QString& id) {
        const auto& m = s->lista()->modelo();
        if (m.columnaAcciones() < 0) return {QStringLiteral("sin columna")};
        QStringList r;
        for (const AccionFila& a : m.index(m.filaDeClave(id), m.columnaAcciones()).data(rol::acciones).value<QList<AccionFila>>()) {
            r << (a.texto.isEmpty() ? a.ayuda : a.texto);
        }
        return r;
    }
    // Resizes the window until the list is `ancho` pixels wide.
    void anchoLista(InventarioEquiposScreen* s, int ancho) {
        // At most four rounds: each grows or shrinks the window by the list's shortfall, e.g. a
        // list 850 wide asked to be 900 makes the window 50 wider, and it repeats only if the
        // layout left the list off target.
        for (int i = 0; i < 4 && s->lista()->width() != ancho; ++i) {
            marco->ventana().resize(marco->ventana().width() + ancho - s->lista()->width(), marco->ventana().height());
            procesarEventos(3);
        }
        ASSERT_EQ(s->lista()->width(), ancho);
    }
    FormularioEquipoPropio* formulario() {
        procesarEventos();
        // The form is the topmost modal layer over the window; the cast gives null when nothing,
        // or something other than the form, is on top.
        return qobject_cast<FormularioEquipoPropio*>(CapaModal::superior(&marco->ventana()));
    }
    // Waits up to 10 s for a message dialog, reads its text and presses accept, so the next step
    // starts with no dialog open; returns an empty string when none appeared.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 10000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        const QString texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
        return texto;
    }

    // `api` is bound to a member of `entorno`, which is declared first and so built first; `marco`
    // is reset explicitly in TearDown.
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    int descargasFallidas = 0;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(PantallaEquiposPropios, MuestraLoLocalFiltraYCambiaDeFormaPorAncho) {
    InventarioEquiposScreen* s = abrir(UserRole::superAdministrador);
    EXPECT_FALSE(s->vacia()) << "the local rows show although the download failed";
    EXPECT_EQ(mostradas(s), (QStringList{"e1", "e2", "e3"}));
    // Column 5 holds the responsible: a known user by name, an unknown id as it is stored, and a
    // missing one as "Sin asignar".
    EXPECT_EQ(celda(s, QStringLiteral("e1"), 5), QStringLiteral("Tomás Rey"));
    EXPECT_EQ(celda(s, QStringLiteral("e2"), 5), QStringLiteral("u-404"));
    EXPECT_EQ(celda(s, QStringLiteral("e3"), 5), QStringLiteral("Sin asignar"));
    EXPECT_EQ(celda(s, QStringLiteral("e3"), 4), QStringLiteral("—"));
    EXPECT_EQ(celda(s, QStringLiteral("e1"), 7), QStringLiteral("No aplica"));

    // "Humedad" leaves out e3, whose category is "Humedad relativa", so the category filter is an
    // equality test, not a prefix or substring match.
    s->elegirCategoria(QStringLiteral("Humedad"));
    EXPECT_EQ(mostradas(s), QStringList{"e2"}) << "the category is compared exactly";
    s->elegirCategoria(QStringLiteral("Todas"));
    // The search is trimmed and ignores case: "  PESAJE " finds e1 through its category "Pesaje",
    // since no name contains it.
    s->busqueda()->setText(QStringLiteral("  PESAJE "));
    EXPECT_EQ(mostradas(s), QStringList{"e1"}) << "found by its category";
    // A search with no match leaves the screen empty; the field is then cleared so the width
    // checks run over all three rows.
    s->busqueda()->setText(QStringLiteral("nada así"));
    EXPECT_TRUE(s->vacia());
    s->busqueda()->clear();

    // 900 is the narrowest width that keeps the table; one pixel less turns the list into cards.
    anchoLista(s, 900);
    EXPECT_EQ(s->lista()->forma(), ListaResponsivaBase::Forma::tabla);
    anchoLista(s, 899);
    EXPECT_EQ(s->lista()->forma(), ListaResponsivaBase::Forma::tarjetas);
}

// Each role in turn opens the screen, checks the new button and the actions of e1 in the table,
// then again on a card, and goes back before the next role.
TEST_F(PantallaEquiposPropios, CadaRolVeSusAcciones) {
    struct Caso {
        UserRole rol;
        bool nuevo;
        QStringList acciones;
    };
    // Management gets no actions column, the director may only edit, the super administrator may
    // edit and delete; only the last two get the new button.
    const Caso casos[] = {
        {UserRole::gerencia, false, {QStringLiteral("sin columna")}},
        {UserRole::directorServicios, true, {QStringLiteral("Editar")}},
        {UserRole::superAdministrador, true, {QStringLiteral("Editar"), QStringLiteral("Eliminar")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString());
        InventarioEquiposScreen* s = abrir(c.rol);
        EXPECT_EQ(s->botonNuevo() != nullptr, c.nuevo);
        EXPECT_EQ(acciones(s, QStringLiteral("e1")), c.acciones);
        // On a card the same actions open as a menu from its one button.
        anchoLista(s, 600);
        s->lista()->pulsarAccion(0, 0);
        procesarEventos();
        // The marker stays when no menu opens, matching the "sin columna" expected for a role
        // without actions.
        QStringList menu{QStringLiteral("sin columna")};
        if (auto* m = s->lista()->vistaTarjetas()->findChild<QMenu*>()) {
            menu.clear();
            for (const QAction* a : m->actions()) menu << a->text();
            // Closed so the next role starts with no menu open.
            m->close();
        }
        EXPECT_EQ(menu, c.acciones);
        marco->navegador().retroceder();
        procesarEventos();
    }
    // A role that may not see the general inventory gets the notice only.
    InventarioEquiposScreen* s = abrir(UserRole::tecnico);
    EXPECT_EQ(s->lista(), nullptr);
    ASSERT_NE(s->findChild<QLabel*>(QStringLiteral("avisoSinPermiso")), nullptr);
}

TEST_F(PantallaEquiposPropios, ElFormularioCompruebaEnOrdenYConservaElEstado) {
    InventarioEquiposScreen* s = abrir(UserRole::superAdministrador);
    s->nuevoEquipo();
    FormularioEquipoPropio* f = formulario();
    ASSERT_NE(f, nullptr);
    // The code is blank and the quantity 0, both invalid; the first message names only code and
    // name, so those are checked before the quantity.
    f->campo(QStringLiteral("Código interno"))->setText(QStringLiteral("   "));
    f->campo(QStringLiteral("Nombre"))->setText(QStringLiteral("Balanza"));
    f->campo(QStringLiteral("Cantidad"))->setText(QStringLiteral("0"));
    f->boton(FormularioEquipoPropio::kGuardar)->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Código y nombre son obligatorios."));
    f->campo(QStringLiteral("Código interno"))->setText(QStringLiteral("EQ-9"));
    f->boton(FormularioEquipoPropio::kGuardar)->click();
    // With the code filled, the same quantity 0 is now what is refused.
    EXPECT_EQ(mensaje(), QStringLiteral("La cantidad debe ser mayor que cero."));
    ASSERT_EQ(formulario(), f) << "the form stays open";
    // Button 0 closes the form without saving; the edit that follows finds a new form on top.
    f->boton(0)->click();
    procesarEventos(3);

    // Editing the record received as "Activo": no state is shown selected and the state is kept.
    const InventarioEquipoModel activo = *InventarioEquipoRepository(db()).obtenerPorId(QStringLiteral("e2"));
    s->editarEquipo(activo);
    f = formulario();
    ASSERT_NE(f, nullptr);
    // "Activo" is not among the offered states, so the combo shows no choice (index -1) instead of
    // falling back to its first entry.
    EXPECT_EQ(f->estado()->currentIndex(), -1);
    f->campo(QStringLiteral("Nombre"))->setText(QStringLiteral("Higrómetro digital"));
    f->boton(FormularioEquipoPropio::kGuardar)->click();
    procesarEventos(3);
    EXPECT_EQ(mensaje(), QStringLiteral("Equipo actualizado."));
    const InventarioEquipoModel guardado = *InventarioEquipoRepository(db()).obtenerPorId(QStringLiteral("e2"));
    EXPECT_EQ(guardado.estado, QStringLiteral("Activo"));
    EXPECT_EQ(guardado.nombre, QStringLiteral("Higrómetro digital"));
    EXPECT_EQ(guardado.responsableUsuarioId, QStringLiteral("u-404")) << "a responsible outside the choices is kept";
}

// Reuses the equipment fixture for its frame, its known user and its failing equipment download.
class HubInventario : public PantallaEquiposPropios {
protected:
    // The hub takes no provider; it is pushed after the login like the equipment screen, without
    // waiting for any download.
    InventarioScreen* abrirHub(UserRole rol) {
        marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1")));
        auto* s = new InventarioScreen;
        marco->navegador().apilar(s);
        procesarEventos(4);
        return s;
    }
    // Same adjusting loop as anchoLista, measured on the widget that holds the cards, the parent
    // of the first one.
    void anchoTarjetas(InventarioScreen* s, int ancho) {
        QWidget* zona = s->tarjetas().front()->parentWidget();
        for (int i = 0; i < 4 && zona->width() != ancho; ++i) {
            marco->ventana().resize(marco->ventana().width() + ancho - zona->width(), marco->ventana().height());
            procesarEventos(3);
        }
        ASSERT_EQ(zona->width(), ancho);
    }
};

TEST_F(HubInventario, RejillaDesde700YTarjetasQueAbrenSuPantalla) {
    InventarioScreen* s = abrirHub(UserRole::tecnico);
    ASSERT_EQ(s->tarjetas().size(), 3);
    // At 700 the cards form a grid of two columns: (700 − 20) / 2 = 340 wide each, the second
    // starting at 340 + 20 = 360, the third on a new row 20 below the first.
    anchoTarjetas(s, 700);
    EXPECT_TRUE(s->enRejilla());
    const QRect primera = s->tarjetas()[0]->geometry();
    EXPECT_EQ(primera.width(), 340);
    // The height is the width over 1.8, truncated: 340 / 1.8 = 188.8, so 188.
    EXPECT_EQ(primera.height(), int(340 / 1.8));
    EXPECT_EQ(s->tarjetas()[1]->geometry().left(), 360);
    EXPECT_EQ(s->tarjetas()[2]->geometry().top(), primera.height() + 20);
    anchoTarjetas(s, 699);
    EXPECT_FALSE(s->enRejilla());
    // At 699 the cards stack in one full-width column; the second starts at 230, a first card 210
    // high plus a gap of 20.
    EXPECT_EQ(s->tarjetas()[1]->geometry(), QRect(0, 230, 699, 210));

    // Each card opens its screen; a technician gets the stock screen's refusal.
    s->tarjetas()[0]->tocar();
    procesarEventos(3);
    auto* repuestos = marco->actual<InventarioRepuestosScreen>();
    ASSERT_NE(repuestos, nullptr);
    bool aviso = false;
    // The notice may sit in a QLabel or in a TextoAjustado, so both kinds of child are searched.
    for (QLabel* l : repuestos->findChildren<QLabel*>()) aviso = aviso || l->text() == QStringLiteral("El inventario general no está disponible para técnicos.");
    for (TextoAjustado* t : repuestos->findChildren<TextoAjustado*>()) aviso = aviso || t->texto() == QStringLiteral("El inventario general no está disponible para técnicos.");
    EXPECT_TRUE(aviso);
    // Going back returns to the hub so the next card can be tapped.
    marco->navegador().retroceder();
    procesarEventos();
    s->tarjetas()[1]->tocar();
    procesarEventos(3);
    EXPECT_NE(marco->actual<InventarioHerramientasScreen>(), nullptr);
    marco->navegador().retroceder();
    procesarEventos();
    s->tarjetas()[2]->tocar();
    procesarEventos(3);
    EXPECT_NE(marco->actual<InventarioEquiposScreen>(), nullptr);
}

}  // namespace
