// The general stock screen in the application frame, against the API stand-in: who sees what,
// the three filters and the counts, the edit and new-part dialogs, the deletion, and the
// download at opening with the push engine.

#include "base_pantallas_inventario.h"
#include "teclado.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "database/tablas/movimientos_inventario.h"
#include "database/tablas/sync_pendientes.h"
#include "korvan_app.h"
#include "providers/inventario_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "screens/inventario/dialogos_inventario.h"
#include "screens/inventario/inventario_repuestos_screen.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvan;
using namespace korvan::pruebas;
namespace ri = korvan::reglas_inventario;
using ri::FiltroStock;

namespace {

// Fixture for the general stock screen on the shared inventory base, given "/inventarios.php"; its
// helpers read the shown rows, the four stock cards, row actions and combo entries.
class PantallaInventario : public BasePantallasInventario {
protected:
    PantallaInventario() : BasePantallasInventario("/inventarios.php") {}

    InventarioProvider& inventario() { return raiz().buscar<InventarioProvider>(); }
    // Each call logs in again as "u-1", so a test can switch role while a screen stays open.
    void sesion(UserRole rol) { marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1"))); }

    // Each ParteDePrueba gives, in order, id, code, name, category, stock and minimum stock, as
    // the cells checked below show.
    void partes(std::initializer_list<ParteDePrueba> lista) {
        for (const ParteDePrueba& p : lista) agregarParteInventario(db(), p);
    }

    // The screen on top of the frame, once its load and download have ended (`esperar` false:
    // right after its first frame).
    InventarioRepuestosScreen* abrir(bool esperar = true) {
        // The spy is made before the screen, so no change signal of the opening is missed.
        QSignalSpy cambios(&inventario(), &InventarioProvider::cambiado);
        auto* s = new InventarioRepuestosScreen(inventario(), raiz().buscar<UserProvider>());
        marco->navegador().apilar(s);
        procesarEventos();
        if (esperar) {
            // Waits up to 10 s for the second `cambiado` or for the logged line that the central
            // download was skipped, so an opening whose download fails does not hang the wait.
            EXPECT_TRUE(QTest::qWaitFor([&] { return cambios.size() >= 2 || registrado(QStringLiteral("sin descarga central")); }, 10000));
            procesarEventos();
        }
        return s;
    }

    // Reads the key role of column 0 from the shown, filtered rows, in their displayed order.
    static QStringList mostradas(InventarioRepuestosScreen* s) {
        QStringList r;
        const QAbstractItemModel* m = s->lista()->filasMostradas();
        for (int f = 0; f < m->rowCount(); ++f) r << m->index(f, 0).data(rol::clave).toString();
        return r;
    }
    // Card counts in the order all, available, low, out of stock.
    static QList<int> conteos(InventarioRepuestosScreen* s) {
        QList<int> r;
        for (FiltroStock f : {FiltroStock::todos, FiltroStock::disponible, FiltroStock::bajo, FiltroStock::agotado}) {
            r << s->tarjeta(f)->cantidad();
        }
        return r;
    }
    static QList<AccionFila> acciones(InventarioRepuestosScreen* s, const QString& clave) {
        const auto& m = s->lista()->modelo();
        return m.index(m.filaDeClave(clave), m.columnaAcciones()).data(rol::acciones).value<QList<AccionFila>>();
    }
    static QStringList entradas(QComboBox* c) {
        QStringList r;
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
        return r;
    }
    // Runs the row's button with tooltip `ayuda`.
    void pulsarAccion(InventarioRepuestosScreen* s, const QString& clave, const QString& ayuda) {
        // Buttons without a handler are skipped, so on a read-only row nothing runs.
        for (const AccionFila& a : acciones(s, clave)) {
            if (a.ayuda == ayuda && a.alPulsar) a.alPulsar();
        }
        procesarEventos();
    }
    // Asserts a form is open, clicks save and runs six rounds of events so the save and any
    // message are in place.
    void guardar(FormularioRepuesto* d) {
        ASSERT_NE(d, nullptr);
        d->boton(FormularioRepuesto::kGuardar)->click();
        procesarEventos(6);
    }

    // One column of one row of the "inventarios" table, read through the base helper.
    QString valor(const QString& columna, const QString& id) { return valorEn(QStringLiteral("inventarios"), columna, id); }
    // Empties the upload queue, so a step's checks see only what that step queued.
    void vaciarCola() { db().ejecutar(QStringLiteral("DELETE FROM sync_pendientes")); }
    // Counts the rows of movimientos_inventario; a stock adjustment adds one.
    int movimientos() {
        return static_cast<int>(db().consultar(QStringLiteral("SELECT id FROM movimientos_inventario")).size());
    }
};

TEST_F(PantallaInventario, CadaRolVeLoSuyo) {
    partes({{"p1", "F-01", "Filtro", "Lubricación", 5, 1}});
    struct Caso {
        UserRole rol;
        const char* titulo;
        bool lista;
        QStringList ayudas;
        bool nuevo;
    };
    // The technician gets "Mi inventario" and a notice, with nothing loaded or downloaded; the
    // supervisor a read-only row; the director working edit and delete buttons and the new button.
    const Caso casos[] = {
        {UserRole::tecnico, "Mi inventario", false, {}, false},
        {UserRole::supervisorServicios, "Inventario General", true, {"Solo lectura"}, false},
        {UserRole::directorServicios, "Inventario General", true, {"Editar repuesto", "Eliminar repuesto"}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString());
        // Requests are forgotten per role, so the single-GET check counts this opening only.
        api.olvidarPeticiones();
        sesion(c.rol);
        // Only roles with a list wait for load and download.
        InventarioRepuestosScreen* s = abrir(c.lista);
        EXPECT_EQ(s->findChild<BarraTitulo*>()->titulo(), QString::fromUtf8(c.titulo));
        ASSERT_EQ(s->lista() != nullptr, c.lista);
        EXPECT_EQ(s->botonNuevo() != nullptr, c.nuevo);
        if (!c.lista) {
            EXPECT_EQ(s->findChild<TextoAjustado*>(QStringLiteral("avisoPagina"))->texto(),
                      QStringLiteral("El inventario general no está disponible para técnicos."));
            // Ten rounds give a late load or download the chance to happen before proving none
            // did.
            procesarEventos(10);
            EXPECT_TRUE(inventario().inventario().empty()) << "nothing loaded";
            EXPECT_EQ(api.cuantas(), 0u) << "nothing downloaded";
        } else {
            QStringList ayudas;
            for (const AccionFila& a : acciones(s, QStringLiteral("p1"))) {
                ayudas << a.ayuda;
                // Buttons have handlers only for the role that also gets the new button; the
                // supervisor's "Solo lectura" has none.
                EXPECT_EQ(static_cast<bool>(a.alPulsar), c.nuevo);
            }
            EXPECT_EQ(ayudas, c.ayudas);
            EXPECT_EQ(api.peticionesA("/inventarios.php").size(), 1u);
        }
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(PantallaInventario, FiltrosYConteos) {
    sesion(UserRole::directorServicios);
    // With stock and minimum: b (10, 2), d (4, 3) and e (2, 0) are available; a (5, 5) and f (1,
    // 1) are low, so stock equal to the minimum counts as low; c (0, 0) is out. Counts {6, 3, 2,
    // 1}.
    partes({{"a", "F-01", "Filtro de aceite", "Lubricación", 5, 5},
            {"b", "B-02", "Banda", "Filtros y mallas", 10, 2},
            {"c", "C-03", "Celda de carga", "Pesaje", 0, 0},
            {"d", "F-04", "Filtro de aire", "Lubricación", 4, 3},
            {"e", "E-05", "Empaque", "   ", 2, 0},
            {"f", "G-06", "Grasa", "Lubricación", 1, 1}});
    InventarioRepuestosScreen* s = abrir();
    // Categories follow the "all" entry in sorted order; e's blank category "   " gives no entry.
    EXPECT_EQ(entradas(s->categorias()), (QStringList{"Todas las categorías", "Filtros y mallas", "Lubricación", "Pesaje"}));

    struct Paso {
        const char* que;
        const char* busqueda;  // typed after emptying the field
        int categoria;         // entry of the list
        FiltroStock tarjeta;
        QStringList filas;
    };
    // Entry 2 is "Lubricación". In the first step "  FILTRO  " is trimmed and case ignored: a and
    // d match by name, b only by its category "Filtros y mallas". In the fifth, "f" drops f, whose
    // name "Grasa" and code "G-06" hold no f.
    const Paso pasos[] = {
        {"capitals and blanks; a match on the category alone", "  FILTRO  ", 0, FiltroStock::todos, {"a", "b", "d"}},
        {"low stock, a category and a text", "filtro", 2, FiltroStock::bajo, {"a"}},
        {"the same with the category only", "", 2, FiltroStock::bajo, {"a", "f"}},
        {"out of stock", "", 0, FiltroStock::agotado, {"c"}},
        {"every part after out of stock, search and category applying", "f", 2, FiltroStock::todos, {"a", "d"}},
        {"nothing matches", "zzz", 0, FiltroStock::todos, {}},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        // Each step empties the field, types, picks the category and clicks the card, so no step
        // inherits a search from the one before.
        s->busqueda()->clear();
        escribir(s->busqueda(), QString::fromUtf8(p.busqueda));
        s->categorias()->setCurrentIndex(p.categoria);
        s->tarjeta(p.tarjeta)->click();
        procesarEventos();
        EXPECT_EQ(mostradas(s), p.filas);
        // The filters narrow the rows only; the counts always cover all six parts.
        EXPECT_EQ(conteos(s), (QList<int>{6, 3, 2, 1})) << "the counts cover the whole stock";
        // The no-results notice and the list swap, exactly one of them visible.
        EXPECT_EQ(s->sinResultados()->isVisible(), p.filas.isEmpty());
        EXPECT_EQ(s->lista()->isVisible(), !p.filas.isEmpty());
        // Only the clicked card is checked.
        for (FiltroStock f : {FiltroStock::todos, FiltroStock::disponible, FiltroStock::bajo, FiltroStock::agotado}) {
            EXPECT_EQ(s->tarjeta(f)->isChecked(), f == p.tarjeta);
        }
    }

    // The table's cells.
    const auto& m = s->lista()->modelo();
    const int fila = m.filaDeClave(QStringLiteral("a"));
    QStringList celdas;
    // Every column before the actions one: code, category, name, stock, minimum, a status text and
    // an empty cell.
    for (int c = 0; c < m.columnaAcciones(); ++c) celdas << m.index(fila, c).data().toString();
    EXPECT_EQ(celdas, (QStringList{"F-01", "Lubricación", "Filtro de aceite", "5", "5", "Stock bajo", ""}));
}

TEST_F(PantallaInventario, UnaCategoriaElegidaQueYaNoExisteSigueMostradaHastaElegirOtra) {
    sesion(UserRole::superAdministrador);
    partes({{"a", "A-1", "Celda", "Pesaje", 1, 0}, {"b", "B-1", "Banda", "Bandas", 1, 0}});
    InventarioRepuestosScreen* s = abrir();
    // Entries are "Todas las categorías", "Bandas", "Pesaje", so index 2 is "Pesaje".
    s->categorias()->setCurrentIndex(2);  // "Pesaje"
    procesarEventos();
    EXPECT_EQ(mostradas(s), QStringList{"a"});

    InventarioModel cambiada = *inventario().obtenerPorId(QStringLiteral("a"));
    cambiada.categoria = QStringLiteral("Celdas");
    // Moving a to "Celdas" leaves no part in "Pesaje".
    inventario().actualizarRepuesto(cambiada, QStringLiteral("u-1"));
    procesarEventos();
    // The chosen entry stays selected and listed though no part has it now, and the list keeps
    // filtering by it, so it shows nothing.
    EXPECT_EQ(s->categorias()->currentText(), QStringLiteral("Pesaje"));
    EXPECT_EQ(entradas(s->categorias()), (QStringList{"Todas las categorías", "Bandas", "Celdas", "Pesaje"}));
    EXPECT_TRUE(mostradas(s).isEmpty()) << "it keeps filtering";
    EXPECT_TRUE(s->sinResultados()->isVisible());

    // Once another entry is chosen, the entries drop "Pesaje".
    s->categorias()->setCurrentIndex(0);
    procesarEventos();
    EXPECT_EQ(entradas(s->categorias()), (QStringList{"Todas las categorías", "Bandas", "Celdas"}));
    EXPECT_EQ(mostradas(s), (QStringList{"a", "b"}));
}

TEST_F(PantallaInventario, EditarUnRepuesto) {
    sesion(UserRole::directorServicios);
    // "mal" has stock −2, used last for an adjustment the holder refuses; p2's blank category
    // becomes a choice in the dialog.
    partes({{"p1", "F-01", "Filtro", "Lubricación", 3, 2.5}, {"p2", "B-02", "Banda", "   ", 1, 0}, {"mal", "M-1", "Roto", "X", -2, 0}});
    InventarioRepuestosScreen* s = abrir();
    // Emptied after opening, so cola() shows only what each edit queued.
    vaciarCola();

    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Editar repuesto"));
    auto* d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), QStringLiteral("Editar repuesto"));
    // Stock 3 shows as "3.0" and the minimum as "2.5".
    EXPECT_EQ(d->campo(QStringLiteral("Stock"))->text(), QStringLiteral("3.0"));
    EXPECT_EQ(d->campo(QStringLiteral("Stock mínimo"))->text(), QStringLiteral("2.5"));
    QStringList categorias;
    for (int i = 0; i < d->categorias()->count(); ++i) categorias << d->categorias()->itemText(i);
    // The dialog offers every part's category as stored, blank and all, unlike the screen's
    // filter.
    EXPECT_EQ(categorias, (QStringList{"Lubricación", "   ", "X"})) << "a blank category is a choice here";

    // Refusals over the open dialog, which keeps what was typed.
    for (const char* malo : {"-1", "tres"}) {
        d->campo(QStringLiteral("Stock"))->setText(QString::fromUtf8(malo));
        guardar(d);
        EXPECT_EQ(mensaje(), ri::kErrorEdicion) << malo;
        aceptar();
        EXPECT_EQ(dialogo<EditarRepuestoDialog>(), d);
        EXPECT_EQ(d->campo(QStringLiteral("Stock"))->text(), QString::fromUtf8(malo));
    }
    EXPECT_TRUE(cola().isEmpty());

    // "3,5" and an emptied unit; pressed twice, saved once.
    d->campo(QStringLiteral("Stock"))->setText(QStringLiteral("3,5"));
    d->campo(QStringLiteral("Unidad"))->setText(QString());
    // The second click comes before events run; one movement and one update show it was ignored.
    d->boton(FormularioRepuesto::kGuardar)->click();
    d->boton(FormularioRepuesto::kGuardar)->click();
    procesarEventos(6);
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto actualizado correctamente."));
    aceptar();
    EXPECT_EQ(valor(QStringLiteral("stock"), QStringLiteral("p1")), QStringLiteral("3.5"));
    // An emptied unit is stored as "Unidad".
    EXPECT_EQ(valor(QStringLiteral("unidad"), QStringLiteral("p1")), QStringLiteral("Unidad"));
    EXPECT_EQ(movimientos(), 1);
    // A changed stock queues the adjustment first, then the update.
    EXPECT_EQ(cola(), (QStringList{"ajustar_stock_inventario.php CREAR", "inventarios.php ACTUALIZAR"}));
    // The table shows two decimals, "3.50", while the table column holds "3.5".
    EXPECT_EQ(s->lista()->modelo().index(0, 3).data().toString(), QStringLiteral("3.50"));

    // The same stock: only the update.
    vaciarCola();
    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Editar repuesto"));
    d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    d->campo(QStringLiteral("Descripción"))->setText(QStringLiteral("Filtro grande"));
    guardar(d);
    aceptar();
    // Still one movement from before: an unchanged stock adds none.
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(cola(), QStringList{"inventarios.php ACTUALIZAR"});

    // A stock the holder took while the dialog was open (its download) stays when the field is
    // left as shown: no adjustment undoes it.
    vaciarCola();
    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Editar repuesto"));
    d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    // The stock changes behind the open dialog and the holder reloads it.
    db().ejecutar(QStringLiteral("UPDATE inventarios SET stock = 9 WHERE id = 'p1'"));
    inventario().cargarInventario();
    d->campo(QStringLiteral("Descripción"))->setText(QStringLiteral("Filtro mayor"));
    guardar(d);
    aceptar();
    // The field still showed 3.5; saving kept 9 and queued no adjustment, so only a stock the user
    // changed is adjusted.
    EXPECT_EQ(valor(QStringLiteral("stock"), QStringLiteral("p1")), QStringLiteral("9.0"));
    EXPECT_EQ(valor(QStringLiteral("nombre"), QStringLiteral("p1")), QStringLiteral("Filtro mayor"));
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(cola(), QStringList{"inventarios.php ACTUALIZAR"});

    // A refused adjustment: the error is shown over the dialog, which stays open; nothing changes.
    vaciarCola();
    pulsarAccion(s, QStringLiteral("mal"), QStringLiteral("Editar repuesto"));
    d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    d->campo(QStringLiteral("Stock"))->setText(QStringLiteral("4"));
    d->campo(QStringLiteral("Descripción"))->setText(QStringLiteral("Otro nombre"));
    guardar(d);
    // The refusal only has to be contained in the message, which may carry more text.
    EXPECT_TRUE(mensaje().contains(QStringLiteral("El stock local del repuesto no es válido."))) << mensaje().toStdString();
    aceptar();
    EXPECT_EQ(dialogo<EditarRepuestoDialog>(), d);
    // guardando() is false again, so the dialog can be saved once more.
    EXPECT_FALSE(d->guardando());
    EXPECT_EQ(d->campo(QStringLiteral("Descripción"))->text(), QStringLiteral("Otro nombre"));
    EXPECT_EQ(valor(QStringLiteral("nombre"), QStringLiteral("mal")), QStringLiteral("Roto"));
    EXPECT_TRUE(cola().isEmpty());
    EXPECT_EQ(movimientos(), 1);
    // The refusal is also written to the log.
    EXPECT_TRUE(registrado(QStringLiteral("El stock local del repuesto no es válido."))) << "logged";
    d->boton(0)->click();
    procesarEventos();
    EXPECT_EQ(dialogo(), nullptr);
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr) << "cancelling shows nothing";
}

TEST_F(PantallaInventario, UnaDescargaConElDialogoAbiertoNoLaDeshaceUnCambioDeNombre) {
    sesion(UserRole::directorServicios);
    partes({{"p1", "F-01", "Filtro", "Lubricación", 10, 2}});
    InventarioRepuestosScreen* s = abrir();
    vaciarCola();
    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Editar repuesto"));
    auto* d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->campo(QStringLiteral("Stock"))->text(), QStringLiteral("10.0"));

    // The server has 6 now; its download lands while the dialog still shows 10.
    api.responder("GET", "/inventarios.php",
                  RespuestaGuion::json(200, R"({"status":"ok","data":[{"id":"p1","codigo":"F-01","nombre":"Filtro",)"
                                            R"("categoria":"Lubricación","stock":6,"stockMinimo":2}]})"));
    // The download runs to completion and writes 6 into the local row before the save.
    runSync(inventario().sincronizarDesdeApi());
    ASSERT_EQ(valor(QStringLiteral("stock"), QStringLiteral("p1")), QStringLiteral("6.0"));

    d->campo(QStringLiteral("Descripción"))->setText(QStringLiteral("Filtro nuevo"));
    guardar(d);
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto actualizado correctamente."));
    aceptar();
    EXPECT_EQ(valor(QStringLiteral("nombre"), QStringLiteral("p1")), QStringLiteral("Filtro nuevo"));
    // Saving keeps the downloaded 6 instead of writing back the 10 the dialog opened with, adds no
    // movement and queues only the update.
    EXPECT_EQ(valor(QStringLiteral("stock"), QStringLiteral("p1")), QStringLiteral("6.0"));
    EXPECT_EQ(movimientos(), 0);
    EXPECT_EQ(cola(), QStringList{"inventarios.php ACTUALIZAR"});
}

TEST_F(PantallaInventario, EliminarUnRepuesto) {
    sesion(UserRole::superAdministrador);
    partes({{"p1", "F-01", "Filtro", "Lubricación", 3, 1}, {"   ", "SIN-ID", "Sin id", "X", 1, 0}, {"p3", "C-3", "Celda", "X", 1, 0}});
    // A movement for p3, inserted and queued, gives p3 a related row whose upload can be marked in
    // flight.
    db().insertar(db().movimientosInventario(),
                  MovimientosInventarioCompanion::insert({.id = QStringLiteral("m1"), .inventarioId = QStringLiteral("p3"),
                                                          .tipo = QStringLiteral("ENTRADA"), .cantidad = 1, .fecha = FechaHora::ahora()}));
    SyncPendientesRepository(db()).agregar({.endpoint = QStringLiteral("movimientos_inventario.php"),
                                            .entidad = QStringLiteral("movimiento_inventario"),
                                            .operacion = TipoOperacion::crear,
                                            .id = QStringLiteral("mov-q"),
                                            .payload = Json::object(),
                                            .registroId = QStringLiteral("m1")});
    InventarioRepuestosScreen* s = abrir();

    // The confirmation; cancelling changes nothing.
    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Eliminar repuesto"));
    // Without a type, dialogo() gives the top modal, here the confirmation.
    CapaModal* pregunta = dialogo();
    ASSERT_NE(pregunta, nullptr);
    EXPECT_EQ(pregunta->titulo(), QStringLiteral("Eliminar repuesto"));
    EXPECT_EQ(pregunta->findChild<TextoAjustado*>(QStringLiteral("textoConfirmacion"))->texto(),
              QStringLiteral("¿Estás seguro de eliminar el repuesto F-01 - Filtro?\n\nSe eliminarán también sus asignaciones, "
                             "movimientos, consumos e historial de bajas. Esta acción no se puede deshacer."));
    EXPECT_EQ(pregunta->boton(1)->text(), QStringLiteral("Eliminar"));
    // Cancelling leaves p1 in the table.
    pregunta->boton(0)->click();
    procesarEventos();
    EXPECT_EQ(valor(QStringLiteral("id"), QStringLiteral("p1")), QStringLiteral("p1"));

    struct Caso {
        const char* que;
        const char* clave;
        std::function<void()> antes;
        const char* texto;
    };
    // Holds the in-flight mark past the case that sets it; the last case resets it.
    std::optional<EnvioEnCurso> enCurso;
    // Cases run in order, each changing state between asking and confirming. p1 is deleted from
    // the table in the third, and the fourth drops the mark, so only the lost permission causes
    // its refusal.
    const Caso casos[] = {
        {"a blank id", "   ", {}, "No fue posible eliminar el repuesto: Exception: El repuesto no tiene un identificador válido."},
        {"a related row in flight", "p3",
         [&] {
             enCurso.emplace(raiz().contextoSincronizacion().operacionesEnCurso().marcar(
                 QStringLiteral("movimientos_inventario.php"), QStringLiteral("movimiento_inventario"), QStringLiteral("m1")));
         },
         "No fue posible eliminar el repuesto: Bad state: No se puede eliminar el repuesto: tiene una sincronización en curso."},
        {"gone from the table", "p1", [&] { db().ejecutar(QStringLiteral("DELETE FROM inventarios WHERE id = 'p1'")); },
         "No fue posible eliminar el repuesto: Bad state: El repuesto no existe en el inventario general."},
        {"the permission lost meanwhile", "p3",
         [&] {
             enCurso.reset();
             sesion(UserRole::supervisorServicios);
         },
         "No fue posible eliminar el repuesto: Exception: No tienes permisos para eliminar repuestos."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        pulsarAccion(s, QString::fromUtf8(c.clave), QStringLiteral("Eliminar repuesto"));
        CapaModal* p = dialogo();
        ASSERT_NE(p, nullptr);
        // The change lands after the confirmation opened and before it is accepted.
        if (c.antes) c.antes();
        p->boton(1)->click();
        procesarEventos();
        EXPECT_EQ(mensaje(), QString::fromUtf8(c.texto));
        aceptar();
    }
    // After the four refusals p3 is still there and the queued movement is untouched.
    EXPECT_EQ(valor(QStringLiteral("id"), QStringLiteral("p3")), QStringLiteral("p3"));
    EXPECT_EQ(cola(), QStringList{"movimientos_inventario.php CREAR"});

    // Back as super administrator, the delete of p3 goes through.
    sesion(UserRole::superAdministrador);
    pulsarAccion(s, QStringLiteral("p3"), QStringLiteral("Eliminar repuesto"));
    dialogo()->boton(1)->click();
    procesarEventos();
    EXPECT_EQ(mensaje(), QStringLiteral("Repuesto eliminado correctamente."));
    aceptar();
    EXPECT_EQ(valor(QStringLiteral("id"), QStringLiteral("p3")), QStringLiteral("-"));
    // The queued movement for p3 is gone and one delete is queued in its place.
    EXPECT_EQ(cola(), QStringList{"inventarios.php ELIMINAR"});
    // Only the blank-id row is left: p1 was removed directly and p3 by the delete.
    EXPECT_EQ(mostradas(s), QStringList{"   "});
}

TEST_F(PantallaInventario, NuevoRepuesto) {
    // This role may create parts; the stock starts empty.
    sesion(UserRole::controlInternoCalidad);
    InventarioRepuestosScreen* s = abrir();
    EXPECT_EQ(conteos(s), (QList<int>{0, 0, 0, 0}));
    EXPECT_TRUE(s->sinResultados()->isVisible());
    // On an empty stock the no-results notice shows kSinResultados.
    EXPECT_EQ(s->findChild<TextoAjustado*>(QStringLiteral("sinRepuestos"))->texto(), InventarioRepuestosScreen::kSinResultados);

    struct Caso {
        const char* que;
        std::function<void(NuevoRepuestoInventarioDialog*)> llenar;
        const char* codigo;
        const char* unidad;
        const char* stock;
    };
    // "as it opened" saves the dialog untouched: empty code, unit "Unidad", stock 0.0. The second
    // case shows a new part keeps the code's trailing blank and stores a cleared unit as empty,
    // unlike the edit; "2,5" becomes 2.5.
    const Caso casos[] = {
        {"as it opened", {}, "", "Unidad", "0.0"},
        {"a trailing blank, a cleared unit, a decimal comma",
         [](NuevoRepuestoInventarioDialog* d) {
             d->campo(QStringLiteral("Código"))->setText(QStringLiteral("F-9 "));
             d->campo(QStringLiteral("Unidad"))->clear();
             d->campo(QStringLiteral("Stock"))->setText(QStringLiteral("2,5"));
         },
         "F-9 ", "", "2.5"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        s->botonNuevo()->click();
        auto* d = dialogo<NuevoRepuestoInventarioDialog>();
        ASSERT_NE(d, nullptr);
        if (c.llenar) c.llenar(d);
        guardar(d);
        EXPECT_EQ(dialogo(), nullptr) << "it closes without a message";
        // Finds the row by the exact code, so "F-9 " must be stored with its blank.
        const auto filas = db().consultar(QStringLiteral("SELECT * FROM inventarios WHERE codigo = ?"), {QString::fromUtf8(c.codigo)});
        ASSERT_EQ(filas.size(), 1u);
        // Name and category stay empty, and the minimum is 0.0 in both cases.
        EXPECT_EQ(filas.front().texto(u"nombre"), QString());
        EXPECT_EQ(filas.front().texto(u"categoria"), QString());
        EXPECT_EQ(filas.front().texto(u"unidad"), QString::fromUtf8(c.unidad));
        EXPECT_EQ(filas.front().texto(u"stock"), QString::fromUtf8(c.stock));
        EXPECT_EQ(filas.front().texto(u"stock_minimo"), QStringLiteral("0.0"));
    }
    // Both new parts show, and each queued one create.
    EXPECT_EQ(s->lista()->filasMostradas()->rowCount(), 2);
    EXPECT_EQ(cola(), (QStringList{"inventarios.php CREAR", "inventarios.php CREAR"}));

    // A quantity that is no number, or negative, is refused over the dialog.
    s->botonNuevo()->click();
    auto* d = dialogo<NuevoRepuestoInventarioDialog>();
    ASSERT_NE(d, nullptr);
    // A negative minimum gives kErrorCantidadesNuevo over the dialog, which stays open, and no
    // third create is queued.
    d->campo(QStringLiteral("Stock mínimo"))->setText(QStringLiteral("-1"));
    guardar(d);
    EXPECT_EQ(mensaje(), ri::kErrorCantidadesNuevo);
    aceptar();
    EXPECT_EQ(dialogo<NuevoRepuestoInventarioDialog>(), d);
    EXPECT_EQ(cola().size(), 2);
}

TEST_F(PantallaInventario, SinConexionLaCopiaLocalYUnaLinea) {
    sesion(UserRole::gerencia);
    partes({{"p1", "F-01", "Filtro", "Lubricación", 3, 1}});
    // The connection closes for the download, so only the local copy can show.
    api.responder("GET", "/inventarios.php", RespuestaGuion::cerrada());
    // Drops lines logged earlier, so exactly one line is expected from the opening.
    registro.clear();
    InventarioRepuestosScreen* s = abrir();
    EXPECT_EQ(mostradas(s), QStringList{"p1"});
    ASSERT_EQ(registro.size(), 1) << registro.join(u'\n').toStdString();
    // The line gives the reason in brackets, starting with ApiException, and ends by saying the
    // local copy is shown; no dialog opens.
    EXPECT_TRUE(registro.front().startsWith(QStringLiteral("INVENTARIO: sin descarga central (ApiException")));
    EXPECT_TRUE(registro.front().endsWith(QStringLiteral("); se muestra la copia local."))) << registro.front().toStdString();
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
}

TEST_F(PantallaInventario, ElMotorDeEnvioYLaDescargaAlAbrir) {
    sesion(UserRole::directorServicios);
    partes({{"p1", "F-01", "Filtro", "Lubricación", 3, 1}});
    // Both upload calls answer ok, so one pass empties the queue.
    api.responder("PUT", "/inventarios.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    api.responder("POST", "/ajustar_stock_inventario.php", RespuestaGuion::json(200, R"({"status":"ok"})"));
    InventarioRepuestosScreen* s = abrir();

    // A changed stock reaches the server as one update and one adjustment after a pass.
    pulsarAccion(s, QStringLiteral("p1"), QStringLiteral("Editar repuesto"));
    auto* d = dialogo<EditarRepuestoDialog>();
    ASSERT_NE(d, nullptr);
    d->campo(QStringLiteral("Stock"))->setText(QStringLiteral("7"));
    guardar(d);
    aceptar();
    // A forced pass sends the queue; the inventory endpoint has then seen the opening GET and one
    // PUT, and the adjustment endpoint one POST.
    runSync(raiz().buscar<SyncManager>().sincronizarPendientes(true));
    EXPECT_EQ(api.peticionesA("/inventarios.php").size(), 2u) << "the download's GET and one PUT";
    EXPECT_EQ(api.peticionesA("/inventarios.php").back().metodo, "PUT");
    EXPECT_EQ(api.peticionesA("/ajustar_stock_inventario.php").size(), 1u);
    EXPECT_TRUE(cola().isEmpty());

    // The download at opening waits for a pass that is delivering a part: its GET goes after
    // the delivery, and the pass asked for meanwhile comes afterwards.
    marco->navegador().retroceder();
    procesarEventos();
    // A name change queues an update while no screen is open.
    InventarioModel editado = *inventario().obtenerPorId(QStringLiteral("p1"));
    editado.nombre = QStringLiteral("Filtro nuevo");
    inventario().actualizarRepuesto(editado, QStringLiteral("u-1"));
    // This PUT answer is held until api.liberar(), keeping the pass in the middle of its delivery.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok"})");
    retenida.esperarLiberacion = true;
    api.responder("PUT", "/inventarios.php", retenida);
    // Forgetting requests makes the held PUT the first one recorded on the endpoint.
    api.olvidarPeticiones();
    QCoro::Task<> pasada = raiz().buscar<SyncManager>().sincronizarPendientes(true);
    // Waits until the pass has sent its PUT, so the screen opens during the delivery.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api.peticionesA("/inventarios.php").empty(); }, 5000));
    // Opened without waiting, since its download has to wait for the pass.
    s = abrir(false);
    procesarEventos(10);
    EXPECT_EQ(api.peticionesA("/inventarios.php").size(), 1u) << "no GET while the PUT is on its way";
    api.liberar();
    // The pass ends once the PUT is released; only then does the screen's GET go out.
    runSync(std::move(pasada));
    ASSERT_TRUE(QTest::qWaitFor([&] { return api.peticionesA("/inventarios.php").size() == 2; }, 5000));
    const auto peticiones = api.peticionesA("/inventarios.php");
    EXPECT_EQ(peticiones[0].metodo, "PUT");
    EXPECT_EQ(peticiones[1].metodo, "GET");
    // The hold ends once the download's writes are done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !raiz().contextoSincronizacion().suspension().estaSuspendida(); }, 5000));
    // The name the PUT sent is still in the local row after the download.
    EXPECT_EQ(valor(QStringLiteral("nombre"), QStringLiteral("p1")), QStringLiteral("Filtro nuevo"));
}

}  // namespace
