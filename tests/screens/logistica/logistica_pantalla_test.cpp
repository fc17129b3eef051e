// The logistics screen in the application frame, against the API stand-in: the download on
// opening and on "Actualizar", the offline notice, the two tabs with their tiles and the shared
// chip, the row's buttons by role, the three step dialogs (one step per confirmation, a refusal
// keeping the dialog's inputs), the laboratory report by the request's size, and the detail with
// its supports, certificates and history button.

#include "carpeta_temporal.h"
#include "dialogos_sistema_prueba.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "lectura_pdf.h"
#include "models/proceso_logistica_model.h"
#include "plataforma/selector_archivos_qt.h"
#include "providers/certificado_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/logistica_provider.h"
#include "repositories/equipo_en_servicio_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/logistica/dialogos_logistica.h"
#include "screens/logistica/logistica_screen.h"
#include "screens/logistica/reglas_logistica.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "utils/diagnostico.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Turns a UTF-8 literal into a QString, so the accented and dash characters in the expected texts
// compare correctly against the screen's strings.
QString u8Pl(const char* t) { return QString::fromUtf8(t); }

// Builds one logistics process document as the local store keeps it. origen_tipo follows the kind:
// "intervenido" gives "equipo_en_servicio", and any other kind gives "calibracion_equipo".
// origen_id and serial are derived from the id, so procesoPl("a", ...) yields origen_id "eq-a" and
// serial "SN-a". The detail test's certificates point at that "eq-a".
Json procesoPl(const char* id, const char* tipo, const char* estado, Json extra = Json::object()) {
    Json d{{"id", id},
           {"tipo_proceso", tipo},
           {"estado", estado},
           {"origen_tipo", std::string(tipo) == "intervenido" ? "equipo_en_servicio" : "calibracion_equipo"},
           {"origen_id", std::string("eq-") + id},
           {"empresa_nombre", "Lácteos del Valle"},
           {"equipo_descripcion", "Balanza Ohaus"},
           {"serial", std::string("SN-") + id},
           {"informe_ref", "INF-1"},
           {"fecha_liberacion", "2026-05-01T09:30:00"},
           {"archivos", Json::array()}};
    // Keys in extra overwrite the defaults one by one. So {"empresa_nombre", ""} blanks the
    // company, and {"archivos", [...]} replaces the empty file list.
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

class PantallaLogistica : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs a sink that discards diagnostic text so it stays out of the test output.
        // TearDown restores the default.
        diagnostico::establecerSalida([](const QString&) {});
        // Each download started by opening the screen gets an "ok" answer with an empty data list.
        // The rows a test seeds with guardar are still expected on screen after it.
        api.responder("GET", "/logistica.php", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        // The background push stays in flight: what a step queued stays countable.
        RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok"})");
        retenida.esperarLiberacion = true;
        api.responder("POST", "/logistica.php", retenida);
        // The frame is built without a root widget factory, at a fixed 1280x800 size.
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1280, 800));
        // The display name given here is the person the reception dialog is expected to prefill.
        marco->iniciarSesion(usuarioDePrueba(UserRole::logistica, QStringLiteral("u-log"), QStringLiteral("Carla Ríos")));
    }
    // The order matters. Open dialogs close first, then the held POST is released so the push
    // waiting on it can end, and only then is the frame destroyed.
    void TearDown() override {
        marco->cerrarDialogo();
        api.liberar();
        marco.reset();
        diagnostico::restablecer();
    }

    AppDatabase& db() { return marco->db(); }
    LogisticaProvider& logistica() { return marco->raiz().buscar<LogisticaProvider>(); }
    // Writes the document straight into the local logistics module store, keyed by its own "id".
    // The provider only sees it after recargar.
    void guardar(const Json& d) { ModuloDocumentoRepository(db()).guardar(kModuloLogistica, json::textoODefecto(d, "id"), d); }
    // Reads from the provider's in-memory list rather than the store, so it reflects a step's
    // result as soon as the step has applied it.
    std::optional<ProcesoLogisticaModel> porId(const QString& id) { return reglas_logistica::porId(logistica().procesos(), id); }
    void recargar() { runSync(logistica().cargar(false)); }

    // Pushes a new screen onto the navigator and processes events so its opening download starts.
    // It then waits up to 10 s for the provider to stop loading, and processes events once more so
    // the lists show the result.
    LogisticaScreen* abrir() {
        auto* s = new LogisticaScreen(ContextoLogistica::de(marco->raiz()));
        marco->navegador().apilar(s);
        procesarEventos(4);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !logistica().cargando(); }, 10000));
        procesarEventos();
        return s;
    }
    // Finds the row by its key and reads the action list stored under rol::acciones in the last
    // column. A missing row yields an empty list rather than a failure.
    static QList<AccionFila> acciones(LogisticaScreen* s, int pestana, const char* id) {
        const auto& m = s->lista(pestana)->modelo();
        const int fila = m.filaDeClave(u8Pl(id));
        if (fila < 0) return {};
        return m.index(fila, m.columnCount() - 1).data(rol::acciones).value<QList<AccionFila>>();
    }
    // There is no check for a missing row here. filaDeClave then gives -1, the index is invalid,
    // and the cell reads as an empty string.
    static QString celda(LogisticaScreen* s, int pestana, const char* id, int columna) {
        const auto& m = s->lista(pestana)->modelo();
        return m.index(m.filaDeClave(u8Pl(id)), columna).data().toString();
    }
    // Uses each action's visible text and falls back to its help text, so icon-only buttons are
    // identified by their help.
    static QStringList ayudas(const QList<AccionFila>& a) {
        QStringList r;
        for (const AccionFila& x : a) r << (x.texto.isEmpty() ? x.ayuda : x.texto);
        return r;
    }
    // Collects the texts of every label named "valorKpi" under the tile grid, in findChildren
    // order.
    static QStringList valoresKpi(QWidget* rejilla) {
        QStringList r;
        for (const QLabel* l : rejilla->findChildren<QLabel*>(QStringLiteral("valorKpi"))) r << l->text();
        return r;
    }
    // Lists the keys of the rows left after the chip filter, in the order the table shows them.
    static QStringList mostradas(LogisticaScreen* s, int pestana) {
        QStringList r;
        const auto* f = s->lista(pestana)->filasMostradas();
        for (int i = 0; i < f->rowCount(); ++i) r << f->index(i, 0).data(rol::clave).toString();
        return r;
    }
    // Waits up to 10 s for the topmost modal layer to be a D. It returns null when that never
    // happens, so callers ASSERT on the result before using it.
    template <class D>
    D* dialogo() {
        (void)QTest::qWaitFor([this] { return qobject_cast<D*>(CapaModal::superior(&marco->ventana())) != nullptr; }, 10000);
        return qobject_cast<D*>(CapaModal::superior(&marco->ventana()));
    }
    // The message shown now, closed with "ACEPTAR"; empty when none opens.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 20000);
        return aceptarMensaje(&marco->ventana());
    }
    // Counts pending sync rows for logistica.php whose payload "accion" matches. Because the
    // background POST is held, each queued step stays in the table to be counted.
    int enCola(const char* accion) {
        int n = 0;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = 'logistica.php'"))) {
            if (json::textoODefecto(*json::parsear(*f.texto(u"payload")), "accion") == u8Pl(accion)) ++n;
        }
        return n;
    }
    SelectorArchivosFalso& selector() { return *marco->plataforma.archivos; }
    // Writes a small 64x48 JPEG into the temporary folder and returns its path, for use as a photo
    // or waybill image.
    QString foto(const char* nombre) {
        const QString ruta = carpeta.archivo(u8Pl(nombre));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(img.save(ruta, "JPG"));
        return ruta;
    }
    // Produces a file of 9 × 1024 × 1024 = 9,437,184 bytes, just above the 8 MB limit the dispatch
    // dialog refuses.
    QString archivoGrande(const char* nombre) {
        QFile f(carpeta.archivo(u8Pl(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(9 * 1024 * 1024));
        return f.fileName();
    }
    // Lets a picker's work on the thread pool end.
    static void esperarSeleccion() {
        // Events are processed first so the picker's work is queued. The pool is then drained, and
        // further events let whatever the finished work posts back reach the dialog.
        procesarEventos();
        QThreadPool::globalInstance()->waitForDone();
        procesarEventos(4);
    }

    // api binds to entorno.api during construction, so entorno must stay declared before it.
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    CarpetaTemporal carpeta;
    std::unique_ptr<MarcoPrueba> marco;
};

// Seeds three "intervenido" processes, which belong on the first tab, and one accredited
// calibration, which belongs on the second.
TEST_F(PantallaLogistica, AbrirDescargaYLasPestanasCompartenElFiltro) {
    guardar(procesoPl("a", "intervenido", "pendiente_recepcion", {{"consecutivo", "LOG-1"}}));
    guardar(procesoPl("b", "intervenido", "enviado",
                      {{"modalidad_envio", "transportadora"}, {"transportadora", "Envia"}, {"numero_guia", "G-7"}, {"empresa_nombre", ""}}));
    guardar(procesoPl("c", "intervenido", "finalizado", {{"modalidad_envio", "mensajeria_directa"}, {"mensajero", "Pedro"}}));
    guardar(procesoPl("d", "calibracion_acreditada", "recibido"));
    recargar();
    LogisticaScreen* s = abrir();
    // Opening the screen downloads exactly once.
    EXPECT_EQ(api.peticionesA("/logistica.php").size(), 1u);
    ASSERT_EQ(s->contenido(0), LogisticaScreen::Contenido::lista);
    EXPECT_EQ(mostradas(s, 0).size(), 3);
    EXPECT_EQ(celda(s, 0, "a", 0), "LOG-1");
    // Process "b" has no consecutivo, so its first column shows the pending-sync text. Its blank
    // company shows the dash in column 1.
    EXPECT_EQ(celda(s, 0, "b", 0), "Pendiente de sincronizar");
    EXPECT_EQ(celda(s, 0, "b", 1), u8Pl("—"));
    // fecha_liberacion "2026-05-01T09:30:00" is shown as day/month/year with hours and minutes.
    EXPECT_EQ(celda(s, 0, "a", 4), "01/05/2026 09:30");
    EXPECT_EQ(celda(s, 0, "a", 5), u8Pl("—"));
    // The shipping column combines carrier and waybill for carrier dispatch, shows the courier for
    // direct delivery, and shows a dash when neither is set.
    EXPECT_EQ(celda(s, 0, "b", 5), u8Pl("Envia · Guía G-7"));
    EXPECT_EQ(celda(s, 0, "c", 5), "Mensajero: Pedro");
    EXPECT_EQ(celda(s, 0, "a", 6), u8Pl("Pendiente de recepción"));
    EXPECT_EQ(mostradas(s, 1), QStringList{"d"});

    // "Enviado" on the first tab: one row, the tiles still count the whole kind.
    s->chips(0)[3]->click();
    EXPECT_EQ(mostradas(s, 0), QStringList{"b"});
    EXPECT_EQ(valoresKpi(s->rejilla(0)), QStringList({"1", "0", "1", "1"}));
    EXPECT_EQ(valoresKpi(s->rejilla(1)), QStringList({"0", "1", "0", "0"}));
    // The other tab keeps the choice and shows its empty state.
    s->elegirPestana(1);
    EXPECT_TRUE(s->chips(1)[3]->isChecked());
    EXPECT_FALSE(s->chips(1)[0]->isChecked());
    EXPECT_EQ(s->contenido(1), LogisticaScreen::Contenido::vacio);
    // Clicking chip 0 on the second tab also checks chip 0 on the first, which shows the sharing
    // works both ways.
    s->chips(1)[0]->click();
    EXPECT_EQ(s->contenido(1), LogisticaScreen::Contenido::lista);
    EXPECT_TRUE(s->chips(0)[0]->isChecked());

    // "Actualizar" (the pull) downloads again.
    s->accionActualizar()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return api.peticionesA("/logistica.php").size() == 2u; }, 10000));
}

// With the download failing, the screen still lists what the local store had. Both tabs show the
// offline banner, and no message dialog interrupts.
TEST_F(PantallaLogistica, SinConexionLaListaLocalYElAviso) {
    guardar(procesoPl("a", "intervenido", "recibido"));
    recargar();
    // From here the download answers with a closed connection, while the seeded row is already
    // loaded.
    api.responder("GET", "/logistica.php", RespuestaGuion::cerrada());
    LogisticaScreen* s = abrir();
    ASSERT_TRUE(QTest::qWaitFor([this] { return logistica().sinConexion() && !logistica().cargando(); }, 10000));
    procesarEventos();
    EXPECT_EQ(mostradas(s, 0), QStringList{"a"});
    for (int pestana : {0, 1}) {
        auto* banner = qobject_cast<BannerSincronizacion*>(s->banner(pestana));
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->texto(), u8Pl("Sin conexión: se muestran los últimos datos sincronizados."));
    }
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
}

TEST_F(PantallaLogistica, BotonesDeCadaFilaSegunRolYEstado) {
    guardar(procesoPl("p", "intervenido", "pendiente_recepcion"));
    guardar(procesoPl("f", "intervenido", "finalizado"));
    guardar(procesoPl("x", "intervenido", "en_bodega"));
    guardar(procesoPl("k", "calibracion_acreditada", "enviado"));
    recargar();
    // Holds the expected actions for the pending-reception row "p" and for the sent calibration
    // row "k", per role.
    struct Caso {
        UserRole rol;
        QStringList p, k;
    };
    // These three actions appear on every row, whatever the state or role.
    const QStringList base{"Abrir informe LAB", "Ver certificado CERT", "Consultar"};
    const Caso casos[] = {
        {UserRole::logistica, base + QStringList{u8Pl("Aceptar recepción")}, base + QStringList{"Finalizar entrega"}},
        {UserRole::gerencia, base, base},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(nombreRol(c.rol).toStdString());
        marco->iniciarSesion(usuarioDePrueba(c.rol));
        LogisticaScreen* s = abrir();
        EXPECT_EQ(ayudas(acciones(s, 0, "p")), c.p);
        EXPECT_EQ(ayudas(acciones(s, 0, "f")), base);
        EXPECT_EQ(ayudas(acciones(s, 0, "x")), base);
        // An unrecognised state is shown exactly as stored, and its row gets no step button.
        EXPECT_EQ(celda(s, 0, "x", 6), "en_bodega");
        const QList<AccionFila> k = acciones(s, 1, "k");
        EXPECT_EQ(ayudas(k), c.k);
        ASSERT_FALSE(k.isEmpty());
        // An accredited calibration has no laboratory report to open, so its first action exists
        // but is disabled.
        EXPECT_FALSE(k[0].habilitada) << "sin informe LAB en calibración acreditada";
        EXPECT_TRUE(acciones(s, 0, "p")[0].habilitada);
        // Leaving the screen makes the next iteration's abrir push a fresh one built under the
        // next role's session.
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(PantallaLogistica, LosTresPasosUnaVezPorConfirmacion) {
    guardar(procesoPl("a", "intervenido", "pendiente_recepcion"));
    recargar();
    LogisticaScreen* s = abrir();

    // Accept: the person comes filled; a double press runs one step.
    s->abrirPaso(porId("a").value());
    auto* recepcion = dialogo<DialogoRecepcionLogistica>();
    ASSERT_NE(recepcion, nullptr);
    EXPECT_EQ(recepcion->persona()->text(), u8Pl("Carla Ríos"));
    recepcion->observaciones()->setPlainText(QStringLiteral("Llegó completo"));
    // The second confirm arrives while the first is still running. The button is disabled and only
    // one "recibir" ends up queued.
    recepcion->confirmar();
    recepcion->confirmar();
    EXPECT_FALSE(recepcion->botonConfirmar()->isEnabled());
    EXPECT_EQ(mensaje(), u8Pl("Recepción registrada."));
    EXPECT_EQ(enCola("recibir"), 1);
    // The row shows its new state and next action at once.
    EXPECT_EQ(celda(s, 0, "a", 6), u8Pl("Recibido por Logística"));
    EXPECT_TRUE(ayudas(acciones(s, 0, "a")).contains(u8Pl("Registrar envío")));

    // A dialog left open over the copy from before the reception: the step is tested against
    // the holder's current copy and refused; nothing is queued twice.
    auto* viejo = new DialogoRecepcionLogistica(s, logistica(), ProcesoLogisticaModel::fromMap(procesoPl("a", "intervenido",
                                                                                                      "pendiente_recepcion")),
                                                QStringLiteral("Otro"));
    viejo->abrir();
    viejo->confirmar();
    EXPECT_EQ(mensaje(), u8Pl("El proceso está \"Recibido por Logística\": no se puede recibir."));
    EXPECT_EQ(enCola("recibir"), 1);
    // Closes the stale dialog directly with result -1.
    viejo->terminar(-1);
    procesarEventos();

    // Dispatch by carrier without a waybill: refused, the dialog keeps modality, date, file and photos.
    s->abrirPaso(porId("a").value());
    auto* envio = dialogo<DialogoEnvioLogistica>();
    ASSERT_NE(envio, nullptr);
    // Direct courier is the default modality, so the carrier fields start hidden.
    EXPECT_EQ(envio->modalidad(), DialogoEnvioLogistica::kDirecta);
    envio->mensajero()->setText(QStringLiteral("Pedro"));
    envio->botonModalidad(DialogoEnvioLogistica::kTransportadora)->click();
    EXPECT_TRUE(envio->transportadora()->isVisible());
    EXPECT_FALSE(envio->mensajero()->isVisible());
    envio->transportadora()->setText(QStringLiteral("Envia"));
    envio->numeroGuia()->setText(QStringLiteral("G-9"));
    envio->establecerFecha(FechaHora::local(2026, 5, 6, 14, 20));
    // The fake picker answers with queued responses, one per click, so each answer is pushed
    // before its button is pressed.
    selector().respuestas.push_back({foto("evidencia.jpg")});
    envio->botonCamara()->click();
    esperarSeleccion();
    selector().respuestas.push_back({foto("galeria.jpg")});
    envio->botonGaleria()->click();
    esperarSeleccion();
    // Photos from both the camera and the gallery land in one evidence list: 2 in total.
    EXPECT_EQ(envio->botonCamara()->text(), u8Pl("Evidencia fotográfica (2)"));
    // A waybill over 8 MB: its refusal in full, nothing picked.
    selector().respuestas.push_back({archivoGrande("guia.pdf")});
    envio->botonGuia()->click();
    // The oversize refusal is shown in full, "Bad state:" prefix included, and no waybill is kept.
    EXPECT_EQ(mensaje(), u8Pl("Bad state: El archivo \"guia.pdf\" supera 8 MB."));
    EXPECT_FALSE(envio->guia().has_value());
    envio->confirmar();
    // Carrier dispatch with neither a new nor an existing waybill is refused. The dialog stays on
    // top with modality, date and both photos intact, and can be confirmed again.
    EXPECT_EQ(mensaje(), u8Pl("Adjunte el PDF o la imagen de la guía."));
    ASSERT_EQ(CapaModal::superior(&marco->ventana()), envio);
    EXPECT_EQ(envio->modalidad(), DialogoEnvioLogistica::kTransportadora);
    EXPECT_EQ(envio->botonFecha()->text(), u8Pl("Fecha y hora de envío: 06/05/2026 14:20"));
    EXPECT_EQ(envio->fotos().size(), 2u);
    EXPECT_TRUE(envio->botonConfirmar()->isEnabled());
    // Back to the courier and again: what was typed under each stays.
    envio->elegirModalidad(DialogoEnvioLogistica::kDirecta);
    EXPECT_EQ(envio->mensajero()->text(), "Pedro");
    envio->elegirModalidad(DialogoEnvioLogistica::kTransportadora);
    EXPECT_EQ(envio->numeroGuia()->text(), "G-9");
    selector().respuestas.push_back({foto("guia.jpg")});
    envio->botonGuia()->click();
    esperarSeleccion();
    ASSERT_TRUE(envio->guia().has_value());
    EXPECT_EQ(envio->botonGuia()->text(), "guia.jpg");
    // Nothing is queued before the confirmation succeeds.
    EXPECT_EQ(enCola("enviar"), 0);
    envio->confirmar();
    EXPECT_EQ(mensaje(), u8Pl("Envío registrado."));
    EXPECT_EQ(enCola("enviar"), 1);
    const ProcesoLogisticaModel enviado = porId("a").value();
    EXPECT_EQ(enviado.estado(), "enviado");
    EXPECT_EQ(enviado.numeroGuia(), "G-9");
    // Three files: the two evidence photos plus the waybill image.
    EXPECT_EQ(enviado.archivos().size(), 3u);
    EXPECT_EQ(celda(s, 0, "a", 5), u8Pl("Envia · Guía G-9"));
    EXPECT_TRUE(ayudas(acciones(s, 0, "a")).contains("Finalizar entrega"));

    // Close.
    s->abrirPaso(enviado);
    auto* fin = dialogo<DialogoFinalizacionLogistica>();
    ASSERT_NE(fin, nullptr);
    // The closing date has no time part, so the button shows the date only.
    fin->establecerFecha(FechaHora::local(2026, 5, 8));
    EXPECT_EQ(fin->botonFecha()->text(), "Fecha de entrega: 08/05/2026");
    fin->recibidoPor()->setText(QStringLiteral("Portería"));
    fin->confirmar();
    EXPECT_EQ(mensaje(), u8Pl("Entrega finalizada. El equipo queda como entregado."));
    EXPECT_EQ(celda(s, 0, "a", 6), "Finalizado");
    // Once finished, the row falls back to the three base actions.
    EXPECT_EQ(ayudas(acciones(s, 0, "a")).size(), 3);
}

// The process already carries a file with category "guia", so carrier dispatch without a new
// waybill attachment passes.
TEST_F(PantallaLogistica, UnaTransportadoraSinGuiaNuevaPasaSiElProcesoYaTieneUna) {
    guardar(procesoPl("g", "intervenido", "recibido",
                      {{"archivos", {{{"id", "f-1"}, {"categoria", "guia"}, {"nombre", "guia.pdf"}}}}}));
    recargar();
    LogisticaScreen* s = abrir();
    s->abrirPaso(porId("g").value());
    auto* envio = dialogo<DialogoEnvioLogistica>();
    ASSERT_NE(envio, nullptr);
    envio->elegirModalidad(DialogoEnvioLogistica::kTransportadora);
    envio->transportadora()->setText(QStringLiteral("Coordinadora"));
    envio->numeroGuia()->setText(QStringLiteral("C-1"));
    envio->confirmar();
    EXPECT_EQ(mensaje(), u8Pl("Envío registrado."));
    EXPECT_EQ(porId("g")->estado(), "enviado");
}

// The waybill picked through the host's own file dialog, opened from the dispatch dialog: the
// file dialog takes the typed path and the Enter, and the dispatch by carrier completes.
TEST_F(PantallaLogistica, EnvioPorTransportadoraConLaGuiaDelDialogoDeArchivosDelSistema) {
    // Swaps the fake picker for the Qt one, so the waybill is chosen through the system file
    // dialog.
    marco->plataforma.servicios->registrarSelectorArchivos(std::make_shared<anfitrion::SelectorArchivosQt>());
    // The test waits for the window to become active before interacting with the dispatch dialog.
    marco->ventana().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&marco->ventana()));
    guardar(procesoPl("t", "intervenido", "recibido"));
    recargar();
    LogisticaScreen* s = abrir();
    s->abrirPaso(porId("t").value());
    auto* envio = dialogo<DialogoEnvioLogistica>();
    ASSERT_NE(envio, nullptr);
    QTest::mouseClick(envio->botonModalidad(DialogoEnvioLogistica::kTransportadora), Qt::LeftButton);
    QTest::keyClicks(envio->transportadora(), QStringLiteral("Servientrega"));
    QTest::keyClicks(envio->numeroGuia(), QStringLiteral("S-77"));
    // The space in the name checks that the typed path and the button text keep it intact.
    const QString guia = foto("guia envio.jpg");
    QTest::mouseClick(envio->botonGuia(), Qt::LeftButton);
    ASSERT_TRUE(elegirEnDialogoDeArchivos(guia));
    esperarSeleccion();
    ASSERT_TRUE(envio->guia().has_value());
    EXPECT_EQ(envio->botonGuia()->text(), "guia envio.jpg");
    QTest::mouseClick(envio->botonConfirmar(), Qt::LeftButton);
    EXPECT_EQ(mensaje(), u8Pl("Envío registrado."));
    EXPECT_EQ(enCola("enviar"), 1);
    const ProcesoLogisticaModel enviado = porId("t").value();
    EXPECT_EQ(enviado.estado(), "enviado");
    EXPECT_EQ(enviado.numeroGuia(), "S-77");
    // Only the waybill is attached here, with no evidence photos, so one file.
    EXPECT_EQ(enviado.archivos().size(), 1u);
}

TEST_F(PantallaLogistica, InformeLabIndividualConCuatroYMasivoConCinco) {
    // Inserts a finished piece of equipment in service under a request id, with its own laboratory
    // consecutive.
    const auto item = [this](const QString& id, const QString& solicitud, const QString& consecutivo) {
        EquipoEnServicioModel e;
        e.id = id;
        e.solicitudId = solicitud;
        e.consecutivo = consecutivo;
        e.fechaIngreso = FechaHora::local(2026, 3, 5, 8, 0);
        e.estado = QStringLiteral("Finalizado");
        e.tipoEquipo = QStringLiteral("Balanza");
        e.serial = QStringLiteral("SN-") + id;
        EquipoEnServicioRepository(db()).insertar(e);
    };
    // Request "sol-4" gets four items and "sol-5" gets five. Process "i" points at the second item
    // of the first and "m" at the third of the second.
    for (int i = 1; i <= 4; ++i) item(QStringLiteral("c%1").arg(i), QStringLiteral("sol-4"), QStringLiteral("LAB-4.%1").arg(i));
    for (int i = 1; i <= 5; ++i) item(QStringLiteral("m%1").arg(i), QStringLiteral("sol-5"), QStringLiteral("LAB-5.%1").arg(i));
    guardar(procesoPl("i", "intervenido", "recibido", {{"origen_id", "c2"}}));
    guardar(procesoPl("m", "intervenido", "recibido", {{"origen_id", "m3"}}));
    guardar(procesoPl("z", "intervenido", "recibido", {{"origen_id", "no-existe"}}));
    guardar(procesoPl("k", "calibracion_acreditada", "recibido"));
    recargar();
    LogisticaScreen* s = abrir();

    struct Caso {
        const char* proceso;
        const char* nombre;
        const char* titulo;
    };
    // The file name always uses the process's own item consecutive. The PDF title is per item for
    // the four-item request and general, under the request's prefix "LAB-5", for the five-item
    // one.
    for (const Caso& c : {Caso{"i", "Informe_LAB_LAB-4.2.pdf", "Informe LAB-4.2"},
                          Caso{"m", "Informe_LAB_LAB-5.3.pdf", "Informe general LAB-5"}}) {
        SCOPED_TRACE(c.proceso);
        s->abrirInformeLab(porId(u8Pl(c.proceso)).value());
        // Generation can take a while, so the wait is up to 20 s for the preview page to become
        // current.
        ASSERT_TRUE(QTest::qWaitFor([this] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }, 20000));
        VistaPreviaPdfScreen* vista = marco->actual<VistaPreviaPdfScreen>();
        EXPECT_EQ(vista->nombreArchivo(), u8Pl(c.nombre));
        const auto info = informacionPdf(vista->bytes());
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->at(QStringLiteral("Title")), u8Pl(c.titulo));
        marco->navegador().retroceder();
        procesarEventos();
    }

    // An origin id with no equipment row gives the wrapped error. The accredited calibration gives
    // its own message, and both leave the logistics screen current.
    s->abrirInformeLab(porId("z").value());
    EXPECT_EQ(mensaje(), u8Pl("No fue posible abrir el informe LAB: Exception: No se encontró el equipo asociado al informe LAB."));
    s->abrirInformeLab(porId("k").value());
    EXPECT_EQ(mensaje(), u8Pl("El proceso no tiene un equipo de laboratorio válido."));
    EXPECT_EQ(marco->actual<LogisticaScreen>(), s);
}

TEST_F(PantallaLogistica, ElDetalleMuestraSoportesCertificadosYHojaDeVida) {
    // Process "a" carries two supports, the second marked local, and the courier fields that make
    // the modality and courier rows appear.
    guardar(procesoPl("a", "intervenido", "enviado",
                      {{"consecutivo", "LOG-5"},
                       {"persona_recibe", "Carla"},
                       {"modalidad_envio", "mensajeria_directa"},
                       {"mensajero", "Pedro"},
                       {"archivos",
                        {{{"id", "f-1"}, {"categoria", "guia"}, {"nombre", "guia.pdf"}},
                         {{"id", "local-1"}, {"categoria", "evidencia"}, {"nombre", "foto.jpg"}, {"local", true}}}}}));
    guardar(procesoPl("b", "intervenido", "recibido"));
    recargar();
    ModuloDocumentoRepository certificados(db());
    // Both certificates point at origen_id "eq-a", the value procesoPl derives for process "a".
    // The second has an unknown template and no consecutivo.
    certificados.guardar(QStringLiteral("certificado"), QStringLiteral("cert-1"),
                         Json::parse(R"({"id": "cert-1", "plantilla": "phmetro", "origen_tipo": "equipo_en_servicio", "origen_id": "eq-a",
                             "numero_certificado": "pH-1", "consecutivo": "CER-1", "version": 1,
                             "datos": {"general": {"cliente": "Lácteos del Valle S.A.S.", "resolucion": "0,01"},
                                       "tablas": {"mediciones": [{"patron": "7.01", "instrumento": "7.03"}]}}})"));
    certificados.guardar(QStringLiteral("certificado"), QStringLiteral("cert-2"),
                         Json{{"id", "cert-2"}, {"plantilla", "sin_plantilla"}, {"origen_tipo", "equipo_en_servicio"},
                              {"origen_id", "eq-a"}, {"numero_certificado", "X-2"}});
    // The certificate provider must load its documents before the detail can list them.
    runSync(marco->raiz().buscar<CertificadoProvider>().cargar(false));
    LogisticaScreen* s = abrir();

    const auto abrirDetalle = [&](const char* id) {
        s->abrirDetalle(porId(u8Pl(id)).value());
        return dialogo<DetalleLogistica>();
    };
    DetalleLogistica* d = abrirDetalle("a");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("tituloDetalle"))->text(), "LOG-5");
    QStringList etiquetas;
    // Only labels whose object name starts with "par_" are the field names. Their order is the
    // order of the detail's rows.
    for (const QLabel* l : d->findChildren<QLabel*>()) {
        if (l->objectName().startsWith(QStringLiteral("par_"))) etiquetas << l->text();
    }
    EXPECT_EQ(etiquetas, QStringList({"Tipo de proceso", "Empresa", "Equipo", "Serial", "Informe relacionado", "Liberado", "Recibido por",
                                      u8Pl("Modalidad de envío"), "Mensajero"}));
    // The value label's object name embeds the field name. Its text is expected as "Mensajeria
    // directa".
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("valor_Modalidad de envío"))->text(), "Mensajeria directa");
    ASSERT_EQ(d->soportes()->entradas().size(), 2u);
    // Entry order follows the document's archivos array, so index 1 is the local photo.
    EXPECT_TRUE(d->soportes()->entradas()[1].local);
    ASSERT_EQ(d->botonesCertificado().size(), 2);
    // Finds a certificate button by the certificate number at the start of its text.
    const auto boton = [&d](const char* numero) -> QPushButton* {
        for (QPushButton* b : d->botonesCertificado()) {
            if (b->text().startsWith(u8Pl(numero))) return b;
        }
        return nullptr;
    };
    ASSERT_NE(boton("X-2"), nullptr);
    ASSERT_NE(boton("pH-1"), nullptr);
    // The second line of a button shows the certificate's consecutivo, or the pending-sync text
    // when it has none.
    EXPECT_EQ(boton("X-2")->text(), "X-2\nPendiente de sincronizar");
    EXPECT_EQ(boton("pH-1")->text(), "pH-1\nCER-1");

    // An unknown template: the error, no preview, the sheet stays.
    boton("X-2")->click();
    EXPECT_EQ(mensaje(), u8Pl("No se pudo generar el certificado: Plantilla desconocida: sin_plantilla"));
    EXPECT_EQ(marco->actual<LogisticaScreen>(), s);
    ASSERT_EQ(CapaModal::superior(&marco->ventana()), d);
    // A known one: its preview page, the sheet gone.
    boton("pH-1")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }, 20000));
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->nombreArchivo(), "pH-1.pdf");
    procesarEventos();
    EXPECT_EQ(CapaModal::superior(&marco->ventana()), nullptr);
    marco->navegador().retroceder();
    procesarEventos();

    // Without certificates the line stands in their place; the history opens with the serial.
    d = abrirDetalle("b");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->botonesCertificado().isEmpty());
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("sinCertificados"))->text(), "Sin certificados KORVAN asociados.");
    // The history download is scripted before the click, so the history page opens on an "ok"
    // answer and the sheet closes.
    api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    d->botonHojaVida()->click();
    procesarEventos();
    ASSERT_NE(marco->actual<HojaVidaScreen>(), nullptr);
    EXPECT_EQ(CapaModal::superior(&marco->ventana()), nullptr);
}

}  // namespace
