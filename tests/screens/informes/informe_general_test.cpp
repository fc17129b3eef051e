// The report form on screen: the whole save from the service detail's report tab against the API
// stand-in (two cards with two photos each, the signature, the preview, the stored records and
// the upload, then one push pass), the card's rules (serial exclusion, the free texts, adding a
// card, the parts offered from the balances), the damaged parts and a loading that failed.

#include "carpeta_temporal.h"
#include "entorno_api.h"
#include "informe_prueba.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "services/api/sesion_actual.h"
#include "teclado.h"

#include "navegador.h"
#include "repositories/borrador_informe_general_repository.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/partes_informe.h"
#include "screens/informes/seccion_danados.h"
#include "screens/informes/tarjeta_equipo_informe.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/servicios/firma_recepcion_dialog.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "services/api/sesion_actual.h"
#include "sync/sync_manager.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"
#include "widgets/panel_firma.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::RespuestaGuion;
using pruebas::runSync;

// Polls `condicion` for up to `ms` milliseconds, 15 seconds by default, and returns false on
// timeout. Callers wrap the result in ASSERT or EXPECT so that a hang shows up as a failure.
bool esperarEnInforme(const std::function<bool()>& condicion, int ms = 15000) {
    return QTest::qWaitFor([&] {
        // Each poll first runs one round of the shared event helper, so the condition sees state
        // changed by queued slots, timers and asynchronous continuations.
        procesarEventos(1);
        return condicion();
    }, ms);
}

// The application's data folder inside the test's own while the test runs.
class CarpetaDatos {
public:
    // Records whether XDG_DATA_HOME was set and its value before pointing it at `ruta`. This lets
    // the destructor put back the exact earlier state. On Unix, Qt's standard data locations
    // derive from this variable, so the application's files land under the test's folder.
    explicit CarpetaDatos(const QString& ruta) : _antes(qgetenv("XDG_DATA_HOME")), _habia(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", ruta.toUtf8());
    }
    // An unset variable and one set to an empty value are not the same to readers of the
    // environment. So the variable is unset again rather than given back an empty `_antes`.
    ~CarpetaDatos() {
        if (_habia) {
            qputenv("XDG_DATA_HOME", _antes);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }

private:
    // `_antes` is meaningful only when `_habia` is true. The flag tells an empty earlier value
    // apart from none at all.
    QByteArray _antes;
    bool _habia;
};

// Each test runs against a report seeded for one visit. The tests drive the real widgets through
// clicks and typing, then read the screen's state, the database and the scripted API's request
// log.
class InformeGeneralPantalla : public ::testing::Test {
protected:
    // The session token is set on the root before the report data is seeded. `servicio` keeps the
    // seeded visit, which abrirSolo opens directly.
    void SetUp() override {
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-informe"));
        servicio = pruebas::sembrarInformeDePrueba(marco);
    }

    // Opens the report screen on its own, not through the service detail's tab, and waits until
    // the state leaves the loading phase. The phase may end as lista or as fallida; the
    // failed-load test relies on the latter. Three extra event rounds then let the cards finish
    // building.
    InformeGeneralScreen* abrirSolo() {
        auto* pantalla = new InformeGeneralScreen(servicio);
        marco.navegador().apilar(pantalla);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void, and this one returns the screen.
        EXPECT_TRUE(esperarEnInforme([&] { return pantalla->estado().fase() != EstadoInformeGeneral::Fase::cargando; }));
        procesarEventos(3);
        return pantalla;
    }
    // Replaces the whole content of a line edit the way a user would. The text is selected, then
    // typed text overwrites it, or a single Backspace deletes it when `texto` is empty. The
    // field's edit handlers therefore fire as for real typing, which the lock and match rules
    // depend on.
    static void teclear(QLineEdit* campo, const QString& texto) {
        campo->setFocus();
        campo->selectAll();
        if (texto.isEmpty()) {
            QTest::keyClick(campo, Qt::Key_Backspace);
        } else {
            pruebas::escribir(campo, texto);
        }
        procesarEventos(1);
    }
    // Fills a card's identity fields by their visible labels. An empty serial or internal serial
    // is skipped rather than typed, because entering either one locks the other. Brand, model and
    // location always get the same fixed values.
    void llenarIdentidad(TarjetaEquipoInforme* t, const QString& serial, const QString& interno, const QString& nombre) {
        if (!serial.isEmpty()) teclear(t->campo(QStringLiteral("Serial *")), serial);
        if (!interno.isEmpty()) teclear(t->campo(QStringLiteral("Serial interno LUXANDRIVO *")), interno);
        teclear(t->campo(QStringLiteral("Equipo / Instrumento *")), nombre);
        teclear(t->campo(QStringLiteral("Marca *")), QStringLiteral("Ohaus"));
        teclear(t->campo(QStringLiteral("Modelo *")), QStringLiteral("Defender 3000"));
        teclear(t->campo(QStringLiteral("Ubicación del Equipo *")), QStringLiteral("Bodega de secado"));
    }
    // Adds the photos in `rutas` to card `indice`. With `galeria` true, one scripted answer
    // holding every path serves one gallery pick. Otherwise there is one camera press per path,
    // each with its own answer. Either way it finally waits until the card's photo count has grown
    // by rutas.size().
    void agregarFotos(InformeGeneralScreen* p, int indice, const QStringList& rutas, bool galeria) {
        // Taken before any click, so the closing check counts only this call's additions. For
        // example, 0 before and two paths means waiting for 2.
        const int antes = static_cast<int>(p->estado().valores().bloques[static_cast<std::size_t>(indice)].fotos.size());
        if (galeria) {
            // The test platform hands out queued answers in order to the next file request. A
            // gallery pick takes the whole list as one answer.
            marco.plataforma.archivos->respuestas.push_back(rutas);
            p->tarjeta(indice)->findChild<QPushButton*>(QStringLiteral("galeria"))->click();
        } else {
            for (const QString& r : rutas) {
                marco.plataforma.archivos->respuestas.push_back({r});
                // The target is recomputed before each shot. The next answer is queued only once
                // the previous photo has arrived, so shots cannot overtake each other: from 0, it
                // waits for 1, then for 2.
                const int hasta = static_cast<int>(p->estado().valores().bloques[static_cast<std::size_t>(indice)].fotos.size()) + 1;
                p->tarjeta(indice)->findChild<QPushButton*>(QStringLiteral("tomarFoto"))->click();
                // An ASSERT failing here returns only from this helper. The calling test goes on
                // running, but the failure is already recorded.
                ASSERT_TRUE(esperarEnInforme([&] {
                    return static_cast<int>(p->estado().valores().bloques[static_cast<std::size_t>(indice)].fotos.size()) == hasta;
                }));
            }
        }
        ASSERT_TRUE(esperarEnInforme([&] {
            return static_cast<int>(p->estado().valores().bloques[static_cast<std::size_t>(indice)].fotos.size()) == antes + rutas.size();
        }));
        procesarEventos(2);
    }
    // `tabla` is concatenated into the SQL text, so it must be a fixed table name. COUNT(*) always
    // yields exactly one row, which makes front() and the optional's dereference hold for any
    // existing table.
    int filas(const QString& tabla) {
        return static_cast<int>(*marco.db().consultar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabla).front().entero(u"n"));
    }
    // DISTINCT and ORDER BY make the result independent of how many rows each endpoint queued and
    // in what order. A null endpoint comes back as an empty string.
    QStringList endpointsEnCola() {
        QStringList r;
        for (const FilaSql& f : marco.db().consultar(QStringLiteral("SELECT DISTINCT endpoint FROM sync_pendientes ORDER BY 1"))) {
            r << f.texto(u"endpoint").value_or(QString());
        }
        return r;
    }

    // Declaration order matters. The temporary folder exists before CarpetaDatos redirects the
    // data folder into it, and the frame is built only after that redirection. Destruction runs in
    // reverse, so the frame goes first and the variable is restored before the folder is removed.
    pruebas::CarpetaTemporal carpeta;
    CarpetaDatos datos{carpeta.archivo(QStringLiteral("datos"))};
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
    ServicioTecnicoModel servicio;
};

TEST_F(InformeGeneralPantalla, DesdeLaPestanaDelDetalleDosEquiposSeGuardanFirmanMuestranYSuben) {
    // The PDF upload is scripted with success before anything opens. The save can then report the
    // server backup, and the upload count can be checked at the end.
    entorno.api.responder("POST", "/informes_pdf.php", RespuestaGuion::json(200, R"({"status":"ok","data":{"id":31}})"));
    auto* detalle = new ServicioDetalleScreen(ContextoDetalleServicio::de(marco.raiz()));
    marco.navegador().apilar(detalle);
    procesarEventos(5);
    detalle->tocarPestana(ServicioDetalleScreen::informe);
    // The report tab's page is itself an InformeGeneralScreen. The cast fails, and the test stops,
    // if the tab shows anything else.
    auto* p = qobject_cast<InformeGeneralScreen*>(detalle->pagina(ServicioDetalleScreen::informe));
    ASSERT_TRUE(p);
    ASSERT_TRUE(esperarEnInforme([&] { return p->estado().fase() == EstadoInformeGeneral::Fase::lista; }));
    procesarEventos(3);
    // The code SRV-0142 in the title comes from the seeded visit. It reappears in the PDF name and
    // the uploaded file's name.
    EXPECT_EQ(p->titulo(), QStringLiteral("Informe de Servicio Tecnico SRV-0142"));

    // Card 1: a serial, two photos from the gallery, one part used; then a second card.
    TarjetaEquipoInforme* uno = p->tarjeta(0);
    // Card one gets only a serial, so its internal serial is set to "No aplica" and locked. Its
    // photos come from one gallery pick.
    llenarIdentidad(uno, QStringLiteral("SN-100"), {}, QStringLiteral("Balanza de mesa"));
    agregarFotos(p, 0, pruebas::fotosEnCarpeta(carpeta.ruta(), 2, QStringLiteral("uno")), true);
    // Answering that parts were used shows tiles for the categories with stock. The "Pesaje" tile
    // lists part inv-1, whose checkbox selects it for this card.
    uno->opcion(QStringLiteral("repuestos"), QStringLiteral("Sí, se utilizaron repuestos"))->click();
    procesarEventos(2);
    ASSERT_FALSE(uno->mosaicosCategoria().isEmpty());
    for (QPushButton* m : uno->mosaicosCategoria()) {
        if (m->text() == QStringLiteral("Pesaje")) m->click();
    }
    procesarEventos(2);
    ASSERT_TRUE(uno->filaRepuesto(QStringLiteral("inv-1")));
    uno->filaRepuesto(QStringLiteral("inv-1"))->findChild<QCheckBox*>()->click();
    procesarEventos(2);
    // "Sí" on the last card's "agregar" question appends a second card.
    uno->opcion(QStringLiteral("agregar"), QStringLiteral("Sí"))->click();
    procesarEventos(3);
    ASSERT_EQ(p->tarjetas(), 2);
    TarjetaEquipoInforme* dos = p->tarjeta(1);
    // Card two identifies its instrument by internal serial alone, and its photos go through the
    // camera path, one shot each.
    llenarIdentidad(dos, {}, QStringLiteral("LX-0002"), QStringLiteral("Termohigrómetro"));
    agregarFotos(p, 1, pruebas::fotosEnCarpeta(carpeta.ruta(), 2, QStringLiteral("dos")), false);

    // A damaged part of the technician's stock with its reason.
    SeccionDanados* danados = p->seccionDanados();
    // "fus" matches exactly one part of the technician's stock. Adding it creates one damaged
    // entry, whose free-text box takes the reason.
    teclear(danados->busqueda(), QStringLiteral("fus"));
    ASSERT_EQ(danados->resultados()->modelo().rowCount(), 1);
    danados->agregar(danados->resultados()->modelo().fila(0));
    procesarEventos(2);
    ASSERT_EQ(danados->entradas(), 1);
    QPlainTextEdit* motivo = danados->entrada(0)->findChild<QPlainTextEdit*>();
    motivo->setFocus();
    pruebas::escribir(motivo, QStringLiteral("Quemado por sobretensión"));
    procesarEventos(2);

    // Save (a second press meanwhile does nothing): the signature dialog, filled from the
    // receiving contact, then the preview.
    p->botonGuardar()->click();
    // The first press switches the state to saving and relabels the button. The second press while
    // saving has no effect of its own, which the single report row and single upload below bear
    // out.
    EXPECT_TRUE(p->estado().guardando());
    EXPECT_EQ(p->botonGuardar()->text(), QStringLiteral("Guardando informe..."));
    p->botonGuardar()->click();
    FirmaRecepcionDialog* firma = nullptr;
    // The signature dialog is looked for as the top modal layer. On timeout, the message says
    // whether a message dialog opened instead, such as a validation refusal.
    ASSERT_TRUE(esperarEnInforme([&] { return (firma = qobject_cast<FirmaRecepcionDialog*>(CapaModal::superior(&marco.ventana()))) != nullptr; }))
        << (DialogoMensaje::abierto(&marco.ventana()) ? "mensaje abierto" : "");
    // The name field is prefilled from the seeded visit's receiving contact.
    EXPECT_EQ(firma->campoNombre()->text(), QStringLiteral("María José Peña"));
    // A press, three moves and a release draw one stroke across the signature panel before its
    // save is pressed.
    QTest::mousePress(firma->panel(), Qt::LeftButton, {}, QPoint(30, 40));
    for (const QPoint& punto : {QPoint(80, 110), QPoint(150, 60), QPoint(220, 120)}) QTest::mouseMove(firma->panel(), punto);
    QTest::mouseRelease(firma->panel(), Qt::LeftButton, {}, QPoint(220, 120));
    firma->botonGuardar()->click();
    VistaPreviaPdfScreen* vista = nullptr;
    // After signing, the preview page is pushed with the PDF bytes, which start with the "%PDF-"
    // header. The file is named Informe_ plus the service code.
    ASSERT_TRUE(esperarEnInforme([&] { return (vista = marco.actual<VistaPreviaPdfScreen>()) != nullptr; }));
    EXPECT_EQ(vista->nombreArchivo(), QStringLiteral("Informe_SRV-0142.pdf"));
    EXPECT_TRUE(vista->bytes().startsWith("%PDF-"));
    // The draft is still there while the preview shows.
    EXPECT_TRUE(BorradorInformeGeneralRepository(marco.db()).obtener(QStringLiteral("s1")).has_value() ||
                !p->estado().informeGuardado());
    // Going back from the preview brings up the success message. Its text confirms the server
    // backup that the scripted upload answered.
    marco.navegador().retroceder();
    DialogoMensaje* exito = nullptr;
    ASSERT_TRUE(esperarEnInforme([&] { return (exito = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    EXPECT_EQ(exito->tipo(), TipoMensajeKorvan::exito);
    QStringList textos;
    for (const TextoAjustado* t : exito->findChildren<TextoAjustado*>()) textos << t->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("Informe guardado y respaldado en el servidor."))) << textos.join(u'|').toStdString();
    // Accepting the message also leaves the service detail, which the wait confirms.
    exito->boton(0)->click();
    ASSERT_TRUE(esperarEnInforme([&] { return marco.actual<ServicioDetalleScreen>() == nullptr; }));

    // What the visit left on the device.
    EXPECT_EQ(filas(QStringLiteral("informes_generales")), 1);
    EXPECT_EQ(filas(QStringLiteral("equipos")), 3);
    EXPECT_EQ(filas(QStringLiteral("equipo_intervenidos")), 2);
    EXPECT_EQ(filas(QStringLiteral("evidencias_fotograficas")), 4);
    EXPECT_EQ(filas(QStringLiteral("repuestos_utilizados")), 1);
    EXPECT_EQ(filas(QStringLiteral("repuestos_dados_de_baja")), 1);
    EXPECT_EQ(filas(QStringLiteral("movimientos_inventario")), 1);
    EXPECT_EQ(filas(QStringLiteral("borradores_informes_generales")), 0);
    // Every table written has at least one pending row under its own endpoint. The service's own
    // endpoint is listed as well.
    EXPECT_EQ(endpointsEnCola(), (QStringList{QStringLiteral("equipo_intervenidos.php"), QStringLiteral("equipos.php"),
                                              QStringLiteral("evidencias_fotograficas.php"), QStringLiteral("informes_generales.php"),
                                              QStringLiteral("movimientos_inventario.php"), QStringLiteral("repuestos_dados_de_baja.php"),
                                              QStringLiteral("repuestos_utilizados.php"), QStringLiteral("servicios_tecnicos.php")}));
    // The local copy lies in the application's data folder, named by the service.
    QStringList pdfs;
    // The PDF is found by the service id s1 anywhere under the redirected data folder, without
    // fixing its subfolder.
    QDirIterator archivos(carpeta.archivo(QStringLiteral("datos")), {QStringLiteral("s1.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (archivos.hasNext()) pdfs << archivos.next();
    EXPECT_FALSE(pdfs.isEmpty());
    // Exactly one upload took place, and its multipart part "nombre" carries the same file name as
    // the preview.
    const auto subidas = entorno.api.peticionesA("/informes_pdf.php");
    ASSERT_EQ(subidas.size(), 1u);
    EXPECT_EQ(subidas[0].parte("nombre")->contenido, "Informe_SRV-0142.pdf");

    // One pass sends the parts used, the movement and the write-off.
    for (const char* ruta : {"/repuestos_utilizados.php", "/movimientos_inventario.php", "/repuestos_dados_de_baja.php", "/equipos.php",
                             "/equipo_intervenidos.php", "/evidencias_fotograficas.php", "/informes_generales.php", "/servicios_tecnicos.php"}) {
        entorno.api.responder("POST", ruta, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
        entorno.api.responder("PUT", ruta, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    }
    runSync(marco.raiz().buscar<SyncManager>().sincronizarPendientes(true));
    for (const char* ruta : {"/repuestos_utilizados.php", "/movimientos_inventario.php", "/repuestos_dados_de_baja.php"}) {
        bool enviado = false;
        // A GET alone does not count; each of the three stock endpoints must have received at
        // least one write.
        for (const auto& peticion : entorno.api.peticionesA(ruta)) enviado = enviado || peticion.metodo != "GET";
        EXPECT_TRUE(enviado) << ruta;
    }
}

TEST_F(InformeGeneralPantalla, ReglasDeLaTarjeta) {
    InformeGeneralScreen* p = abrirSolo();
    ASSERT_EQ(p->tarjetas(), 1);
    TarjetaEquipoInforme* t = p->tarjeta(0);
    QLineEdit* serial = t->campo(QStringLiteral("Serial *"));
    QLineEdit* interno = t->campo(QStringLiteral("Serial interno LUXANDRIVO *"));

    // A serial puts "No aplica" and locks the internal serial; erasing it undoes both. It also
    // lists every catalogue match, of any client.
    teclear(serial, QStringLiteral("ab12"));
    EXPECT_EQ(interno->text(), QStringLiteral("No aplica"));
    EXPECT_FALSE(interno->isEnabled());
    ASSERT_TRUE(t->coincidencias()->isVisible());
    EXPECT_EQ(t->coincidencias()->modelo().rowCount(), 1);
    // Deleting the serial with Backspace undoes everything typing it did: the internal serial is
    // emptied and enabled, and the match list hides.
    teclear(serial, QString());
    EXPECT_EQ(interno->text(), QString());
    EXPECT_TRUE(interno->isEnabled());
    EXPECT_FALSE(t->coincidencias()->isVisible());
    // An internal serial locks the serial; erasing it frees it at once.
    teclear(interno, QStringLiteral("LX-1"));
    EXPECT_FALSE(serial->isEnabled());
    teclear(interno, QString());
    EXPECT_TRUE(serial->isEnabled());
    // A tapped match fills the card and links it.
    teclear(serial, QStringLiteral("XZ"));
    t->coincidencias()->tocarMostrada(0);
    procesarEventos(3);
    EXPECT_EQ(p->estado().valores().bloques[0].equipoId, QStringLiteral("cat-7"));
    EXPECT_EQ(t->campo(QStringLiteral("Equipo / Instrumento *"))->text(), QStringLiteral("Balanza de piso"));
    EXPECT_EQ(t->campo(QStringLiteral("Ubicación del Equipo *"))->text(), QStringLiteral("ubi-9"));
    EXPECT_FALSE(t->coincidencias()->isVisible());

    // Unchecking "Otro" clears its text.
    t->seccion(QStringLiteral("magnitud"))->establecerAbierta(true);
    t->casilla(QStringLiteral("magnitud"), QStringLiteral("Otro"))->click();
    QPlainTextEdit* otra = t->campoLargo(QStringLiteral("Especifique la magnitud / variable"));
    ASSERT_TRUE(otra->isVisibleTo(t));
    otra->setFocus();
    pruebas::escribir(otra, QStringLiteral("Presión"));
    EXPECT_EQ(p->estado().valores().bloques[0].otraMagnitud, QStringLiteral("Presión"));
    // Unchecking clears both the state and the widget and hides the box. A stale "Presión" would
    // otherwise stay in the block unseen.
    t->casilla(QStringLiteral("magnitud"), QStringLiteral("Otro"))->click();
    procesarEventos(1);
    EXPECT_EQ(p->estado().valores().bloques[0].otraMagnitud, QString());
    EXPECT_FALSE(otra->isVisibleTo(t));
    EXPECT_EQ(otra->toPlainText(), QString());

    // Parts: the categories of the positive balances ("Eléctricos" through its part of 3, not the
    // one of 0); a balance of 1.9 offers 1.
    t->opcion(QStringLiteral("repuestos"), QStringLiteral("Sí, se utilizaron repuestos"))->click();
    procesarEventos(2);
    QStringList categorias;
    for (QPushButton* m : t->mosaicosCategoria()) categorias << m->text();
    EXPECT_EQ(categorias, (QStringList{QStringLiteral("Eléctricos"), QStringLiteral("Pesaje")}));
    t->mosaicosCategoria().last()->click();
    procesarEventos(2);
    QWidget* fila = t->filaRepuesto(QStringLiteral("inv-1"));
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->findChild<QLabel*>(QStringLiteral("disponible"))->text(), QStringLiteral("Disponible: 1 und"));
    fila->findChild<QCheckBox*>()->click();
    procesarEventos(2);
    fila = t->filaRepuesto(QStringLiteral("inv-1"));
    QPushButton* mas = nullptr;
    for (QPushButton* b : fila->findChildren<QPushButton*>()) {
        if (b->accessibleName() == QStringLiteral("Aumentar")) mas = b;
    }
    ASSERT_TRUE(mas);
    // With inv-1 selected against the one unit offered, the increase button is disabled.
    EXPECT_FALSE(mas->isEnabled());
    // Choosing "No" empties the selection; the category stays.
    t->opcion(QStringLiteral("repuestos"), QStringLiteral("No se utilizaron repuestos"))->click();
    procesarEventos(1);
    EXPECT_EQ(p->estado().valores().bloques[0].repuestos.cantidad(QStringLiteral("Pesaje"), QStringLiteral("inv-1")), std::nullopt);

    // A card is added only from the last card.
    t->opcion(QStringLiteral("agregar"), QStringLiteral("Sí"))->click();
    procesarEventos(2);
    ASSERT_EQ(p->tarjetas(), 2);
    t->opcion(QStringLiteral("agregar"), QStringLiteral("No"))->click();
    t->opcion(QStringLiteral("agregar"), QStringLiteral("Sí"))->click();
    procesarEventos(2);
    EXPECT_EQ(p->tarjetas(), 2);
    p->tarjeta(1)->opcion(QStringLiteral("agregar"), QStringLiteral("Sí"))->click();
    procesarEventos(2);
    EXPECT_EQ(p->tarjetas(), 3);
    EXPECT_EQ(p->tarjeta(2)->findChild<QLabel*>()->text(), QStringLiteral("Equipo 3"));
}

TEST_F(InformeGeneralPantalla, UnEquipoConAmbosSerialesSeCorrigeYSeGuarda) {
    // A catalogue row with both a serial and an internal serial is inserted before the screen
    // opens, so the "ZZ-7" search can find it.
    marco.db().ejecutar(QStringLiteral("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, nombre, "
                                       "tipo, marca, modelo, estado) VALUES ('cat-zz', 'emp-1', 'ubi-1', 'EQ-ZZ', 'ZZ-77', 'LX-0077', "
                                       "'Balanza analítica', 'Balanza', 'Ohaus', 'PX224', 'Activo')"));
    InformeGeneralScreen* p = abrirSolo();
    TarjetaEquipoInforme* t = p->tarjeta(0);
    QLineEdit* serial = t->campo(QStringLiteral("Serial *"));
    QLineEdit* interno = t->campo(QStringLiteral("Serial interno LUXANDRIVO *"));
    teclear(serial, QStringLiteral("ZZ-7"));
    ASSERT_EQ(t->coincidencias()->modelo().rowCount(), 1);
    // Tapping the match copies both serials into the card. This is the one way the card ends up
    // holding both, which the save then rejects.
    t->coincidencias()->tocarMostrada(0);
    procesarEventos(3);
    ASSERT_EQ(p->estado().valores().bloques[0].equipoId, QStringLiteral("cat-zz"));
    EXPECT_EQ(serial->text(), QStringLiteral("ZZ-77"));
    EXPECT_EQ(interno->text(), QStringLiteral("LX-0077"));
    // The serial stays locked; the internal serial, which the save refuses beside a serial, can
    // be changed.
    EXPECT_FALSE(serial->isEnabled());
    EXPECT_TRUE(interno->isEnabled());
    agregarFotos(p, 0, pruebas::fotosEnCarpeta(carpeta.ruta(), 2), true);
    p->botonGuardar()->click();
    DialogoMensaje* aviso = nullptr;
    // The save stops with a message naming the serial rule. After it is accepted, the wait
    // confirms the state left saving, so a new press can start a save.
    ASSERT_TRUE(esperarEnInforme([&] { return (aviso = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    QStringList textos;
    for (const TextoAjustado* texto : aviso->findChildren<TextoAjustado*>()) textos << texto->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("Si el equipo tiene Serial, el Serial interno debe ser \"No aplica\"."))) << textos.join(u'|').toStdString();
    aviso->boton(0)->click();
    ASSERT_TRUE(esperarEnInforme([&] { return !p->estado().guardando(); }));

    // Emptied, the internal serial locks again and the serial frees; the save now passes the
    // card's checks and asks for the signature.
    teclear(interno, QString());
    EXPECT_FALSE(interno->isEnabled());
    EXPECT_TRUE(serial->isEnabled());
    p->botonGuardar()->click();
    FirmaRecepcionDialog* firma = nullptr;
    ASSERT_TRUE(esperarEnInforme([&] { return (firma = qobject_cast<FirmaRecepcionDialog*>(CapaModal::superior(&marco.ventana()))) != nullptr; }))
        << (DialogoMensaje::abierto(&marco.ventana()) ? "mensaje abierto" : "");
    // By the time the signature dialog shows, the catalogue row already holds "No aplica" as its
    // internal serial.
    EXPECT_EQ(marco.db().consultar(QStringLiteral("SELECT serial_interno FROM equipos WHERE id = 'cat-zz'")).front().texto(u"serial_interno"),
              QStringLiteral("No aplica"));
    // Ending the dialog without drawing lets the save finish. The wait confirms the state leaves
    // saving.
    firma->terminar();
    ASSERT_TRUE(esperarEnInforme([&] { return !p->estado().guardando(); }));
}

TEST_F(InformeGeneralPantalla, FotosDanadosYCertificado) {
    InformeGeneralScreen* p = abrirSolo();
    // Three images from the gallery in their order; a file that is no image is named.
    QStringList rutas = pruebas::fotosEnCarpeta(carpeta.ruta(), 3);
    // A file named like a JPEG but holding plain text is appended after three real images in one
    // gallery pick.
    const QString roto = carpeta.archivo(QStringLiteral("roto.jpg"));
    QFile f(roto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es una imagen");
    f.close();
    marco.plataforma.archivos->respuestas.push_back(rutas + QStringList{roto});
    p->tarjeta(0)->findChild<QPushButton*>(QStringLiteral("galeria"))->click();
    DialogoMensaje* aviso = nullptr;
    // The non-image file is reported in a message, and only the three valid images become photos,
    // in their original order.
    ASSERT_TRUE(esperarEnInforme([&] { return (aviso = DialogoMensaje::abierto(&marco.ventana())) != nullptr; }));
    aviso->boton(0)->click();
    const std::vector<FotoInforme>& fotos = p->estado().valores().bloques[0].fotos;
    ASSERT_EQ(fotos.size(), 3u);
    EXPECT_EQ(p->tarjeta(0)->fotosMostradas(), 3);
    QSet<QString> ids;
    for (const FotoInforme& foto : fotos) {
        // Each photo has its own id from the start: the draft and the save know it by it.
        EXPECT_TRUE(foto.id().startsWith(QStringLiteral("ev-")));
        ids.insert(foto.id());
        EXPECT_EQ(foto.foto().intervencionId, QStringLiteral("s1"));
        // Each photo keeps the visit s1 as intervencionId and is stored as bytes starting with the
        // JPEG start marker.
        EXPECT_TRUE(foto.foto().foto.startsWith("\xFF\xD8"));
    }
    EXPECT_EQ(ids.size(), 3);
    // Gallery picks go through the multi-file "abrirVarios" request of the platform's file
    // service.
    EXPECT_EQ(marco.plataforma.archivos->llamadas.back().tipo, QStringLiteral("abrirVarios"));
    // The camera's limit: a photo larger than 1200 comes back within it.
    {
        // The camera result is scaled so its longer side is 1200 while the aspect ratio is kept:
        // 2400 × 1800 is halved to 1200 × 900.
        QImage grande(2400, 1800, QImage::Format_RGB32);
        grande.fill(Qt::darkCyan);
        const QString ruta = carpeta.archivo(QStringLiteral("grande.png"));
        grande.save(ruta);
        marco.plataforma.archivos->respuestas.push_back({ruta});
        p->tarjeta(0)->findChild<QPushButton*>(QStringLiteral("tomarFoto"))->click();
        ASSERT_TRUE(esperarEnInforme([&] { return p->estado().valores().bloques[0].fotos.size() == 4u; }));
        const QImage leida = QImage::fromData(p->estado().valores().bloques[0].fotos.back().foto().foto);
        EXPECT_EQ(leida.size(), QSize(1200, 900));
    }

    // Damaged parts: the search of a blank text shows nothing; an added part is refused beyond
    // its balance (3).
    SeccionDanados* d = p->seccionDanados();
    // A search made only of spaces lists nothing. "CAB" matches only a part with zero balance,
    // which is not offered. "fUs" shows the search ignores case.
    teclear(d->busqueda(), QStringLiteral("  "));
    EXPECT_EQ(d->resultados()->modelo().rowCount(), 0);
    teclear(d->busqueda(), QStringLiteral("CAB"));
    EXPECT_EQ(d->resultados()->modelo().rowCount(), 0) << "saldo 0";
    teclear(d->busqueda(), QStringLiteral("fUs"));
    ASSERT_EQ(d->resultados()->modelo().rowCount(), 1);
    d->agregar(d->resultados()->modelo().fila(0));
    procesarEventos(2);
    // Adding a part clears the search box. Searching again shows the same part flagged as already
    // added.
    EXPECT_EQ(d->busqueda()->text(), QString());
    teclear(d->busqueda(), QStringLiteral("fus"));
    EXPECT_TRUE(d->resultados()->modelo().fila(0).agregado);
    // Three increases against a balance of 3 produce the refusal message, and the entry's quantity
    // stays at 3.0.
    d->aumentar(0);
    d->aumentar(0);
    d->aumentar(0);
    ASSERT_TRUE(esperarEnInforme([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }));
    QStringList textos;
    for (const TextoAjustado* t : DialogoMensaje::abierto(&marco.ventana())->findChildren<TextoAjustado*>()) textos << t->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("No puede registrar más de 3.0 und como dañados."))) << textos.join(u'|').toStdString();
    DialogoMensaje::abierto(&marco.ventana())->boton(0)->click();
    EXPECT_EQ(p->estado().valores().repuestosDadosDeBaja.front().cantidad, 3.0);

    // The certificate without a linked instrument.
    p->tarjeta(0)->opcion(QStringLiteral("certificado"), QStringLiteral("Sí"))->click();
    procesarEventos(2);
    ASSERT_TRUE(p->tarjeta(0)->botonCertificado()->isVisible());
    p->tarjeta(0)->botonCertificado()->click();
    ASSERT_TRUE(esperarEnInforme([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }));
    textos.clear();
    for (const TextoAjustado* t : DialogoMensaje::abierto(&marco.ventana())->findChildren<TextoAjustado*>()) textos << t->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("Para generar el certificado, primero debe guardar el informe y registrar el equipo.")));
    DialogoMensaje::abierto(&marco.ventana())->boton(0)->click();
    procesarEventos(2);
    // Linked to an instrument the device does not hold: the certificate's own check.
    p->estado().modificarBloque(0, [](BloqueEquipo& b) { b.equipoId = QStringLiteral("no-existe"); });
    p->tarjeta(0)->botonCertificado()->click();
    ASSERT_TRUE(esperarEnInforme([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }));
    textos.clear();
    for (const TextoAjustado* t : DialogoMensaje::abierto(&marco.ventana())->findChildren<TextoAjustado*>()) textos << t->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("El equipo no está registrado en el dispositivo."))) << textos.join(u'|').toStdString();
    DialogoMensaje::abierto(&marco.ventana())->boton(0)->click();
}

TEST_F(InformeGeneralPantalla, UnaCargaFallidaSeMuestraYNoHayGuardado) {
    // Dropping the equipos table makes loading fail. The screen ends in the fallida phase with the
    // failure panel and no save button.
    marco.db().ejecutar(QStringLiteral("DROP TABLE equipos"));
    InformeGeneralScreen* p = abrirSolo();
    EXPECT_EQ(p->estado().fase(), EstadoInformeGeneral::Fase::fallida);
    auto* fallo = p->findChild<QWidget*>(QStringLiteral("falloInforme"));
    ASSERT_TRUE(fallo);
    EXPECT_TRUE(fallo->isVisible());
    EXPECT_EQ(p->botonGuardar(), nullptr);
    // Calling the save on the failed state answers ocupado, so even a direct call cannot save from
    // a failed load.
    EXPECT_EQ(runSync(guardarInformeGeneral(&p->estado(), nullptr, nullptr)), ResultadoGuardado::ocupado);
}

}  // namespace
}  // namespace korvan
