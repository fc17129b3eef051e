// The accredited-calibration screens in the application frame: the list (filter, empty state,
// loading, offline notice), the detail (pairs, stage data, buttons by role, redraw from the
// holder), the stage dialog (prefills, attachment buttons, refusals over the dialog, dates not
// touched), the hand-over to logistics, and the request form with its catalogue dialog.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "models/proceso_logistica_model.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/empresa_provider.h"
#include "providers/logistica_provider.h"
#include "providers/user_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "repositories/ubicacion_repository.h"
#include "screens/calibracion/calibracion_detalle_screen.h"
#include "screens/calibracion/calibracion_form_screen.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "screens/calibracion/dialogo_etapa_calibracion.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds a QString from UTF-8 bytes; every literal with accents or the dash sign goes through it
// so that it compares equal to the text the screens show.
QString u8(const char* t) { return QString::fromUtf8(t); }

// Each test gets a fresh frame over the scripted API, with an empty default answer for the list
// endpoint so that any load of requests finds a reply.
class PantallasCalibracion : public ::testing::Test {
protected:
    void SetUp() override {
        // The default is registered before the frame is built; the offline and slow-load tests
        // register their own answer for the same endpoint later.
        api.responder("GET", "/calibraciones_acreditadas.php", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco = std::make_unique<MarcoPrueba>();
    }
    void TearDown() override {
        api.liberar();
        marco.reset();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    CalibracionAcreditadaProvider& cal() { return raiz().buscar<CalibracionAcreditadaProvider>(); }
    ContextoCalibracion contexto() { return ContextoCalibracion::de(raiz()); }

    // The document goes straight into the local module table under its "id", and the provider is
    // reloaded synchronously; screens already open redraw from it, as the detail test relies on
    // when it stores the server's copy.
    void guardarSolicitud(const Json& d) {
        ModuloDocumentoRepository(db()).guardar(kModuloCalibracion, json::textoODefecto(d, "id"), d);
        runSync(cal().cargar(false));
    }
    // A request of the reception modality: item 1 "recibido_luxandrivo" (with data), item 2
    // "retornado" (with a certificate record).
    Json recepcion() {
        // The three items cover a stage with data, the final "retornado" stage with a stored
        // certificate file, and a "solicitado" item whose data is an empty object.
        return {{"id", "cal-a"},
                {"modalidad", "recepcion_luxandrivo"},
                {"empresa_id", "emp-1"},
                {"empresa_nombre", "Lácteos del Valle"},
                {"nit", "900123"},
                {"sede", "Planta Cali"},
                {"laboratorio", "Metrología Andina"},
                {"consecutivo", "CAL-0007"},
                {"estado", "en_proceso"},
                {"creado_en", "2026-05-01T09:30:00.000"},
                {"equipos",
                 {{{"id", "cal-a-1"}, {"consecutivo", "CAL-0007.1"}, {"equipo", "Balanza"}, {"marca", "Metrolab"}, {"modelo", "B-20"},
                   {"serial", "SN-1"}, {"magnitud", "Masa"}, {"etapa", "recibido_luxandrivo"},
                   {"datos", {{"aptitud", "apto"}, {"usado", false}, {"fecha_recepcion", "2026-05-04"}, {"responsable_recepcion", "Ana"}}},
                   {"archivos", Json::array()}},
                  {{"id", "cal-a-2"}, {"consecutivo", "CAL-0007.2"}, {"equipo", "Termómetro"}, {"marca", "Fluke"}, {"modelo", "T1"},
                   {"serial", "SN-2"}, {"etapa", "retornado"},
                   {"datos", {{"fecha_retorno", "2026-05-04"}, {"numero_certificado_externo", "EXT-9"}}},
                   {"archivos", {{{"id", "f1"}, {"categoria", "certificado"}, {"nombre", "c.pdf"}}}}},
                  {{"id", "cal-a-3"}, {"consecutivo", "CAL-0007.3"}, {"equipo", "Pesa"}, {"serial", "SN-3"}, {"etapa", "solicitado"},
                   {"datos", Json::object()}}}}};
    }
    // A direct-delivery request without laboratory, still without consecutive.
    Json directa() {
        // The empty "laboratorio" and "consecutivo" drive the placeholder texts in the list and
        // the detail; the only item has no "datos" key at all and no "creado_en" is given.
        return {{"id", "cal-b"},
                {"modalidad", "entrega_directa"},
                {"empresa_id", "emp-2"},
                {"empresa_nombre", "Aceites S.A."},
                {"nit", "800"},
                {"laboratorio", ""},
                {"consecutivo", ""},
                {"estado", "solicitada"},
                {"equipos", {{{"id", "cal-b-1"}, {"consecutivo", "(pendiente).1"}, {"serial", "SN-9"}, {"etapa", "solicitado"}}}}};
    }

    // Six event rounds let the first load and paint settle before the test reads the table.
    CalibracionesScreen* abrirLista() {
        auto* s = new CalibracionesScreen(contexto());
        marco->navegador().apilar(s);
        procesarEventos(6);
        return s;
    }
    CalibracionDetalleScreen* abrirDetalle(const char* id) {
        auto* s = new CalibracionDetalleScreen(contexto(), u8(id));
        marco->navegador().apilar(s);
        procesarEventos(4);
        return s;
    }
    // The cast yields null when the top modal is not a stage dialog, or when there is none, which
    // is how the tests check that the dialog has closed.
    DialogoEtapaCalibracion* dialogoEtapa() {
        procesarEventos();
        return qobject_cast<DialogoEtapaCalibracion*>(CapaModal::superior(&marco->ventana()));
    }
    // The message shown now, closed with "ACEPTAR"; empty when none opens.
    QString mensaje() { return aceptarMensaje(&marco->ventana()); }
    // Texts of every label with that object name under `w`, in findChildren order; an empty list
    // means no such label exists.
    QStringList textos(QWidget* w, const QString& nombre) {
        QStringList r;
        for (const QLabel* l : w->findChildren<QLabel*>(nombre)) r << l->text();
        return r;
    }
    // The result is dereferenced without a check, so the id must already be stored.
    Json guardada(const char* id) { return *ModuloDocumentoRepository(db()).obtener(kModuloCalibracion, u8(id)); }
    // Rows of the sync queue for the calibration endpoint, in insertion order, parsed back to JSON
    // so tests can count and inspect queued saves.
    std::vector<Json> colaCal() {
        std::vector<Json> r;
        for (const FilaSql& f : db().consultar(
                 QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = 'calibraciones_acreditadas.php' ORDER BY rowid"))) {
            r.push_back(*json::parsear(*f.texto(u"payload")));
        }
        return r;
    }

    // `api` binds to `entorno.api` at construction, so `entorno` must stay declared before it.
    EntornoApi entorno;
    ApiSimulada& api = entorno.api;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(PantallasCalibracion, LaListaFiltraMuestraVacioYNoTapaLaTablaAlCargar) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::comercial));
    guardarSolicitud(recepcion());
    guardarSolicitud(directa());
    CalibracionesScreen* s = abrirLista();
    // Two stored requests make the table, not the empty state, the starting content.
    ASSERT_EQ(s->contenido(), CalibracionesScreen::Contenido::lista);
    const auto& m = s->lista()->modelo();
    const int fila = m.filaDeClave(QStringLiteral("cal-b"));
    // The request with an empty "consecutivo" shows the pending text in column 0, and its empty
    // laboratory shows the dash in column 4.
    EXPECT_EQ(m.index(fila, 0).data().toString(), "Pendiente de sincronizar");
    EXPECT_EQ(m.index(fila, 4).data().toString(), u8("—"));
    // Column 5 counts the items (three for "cal-a"), and column 6 shows the creation timestamp as
    // day/month/year.
    EXPECT_EQ(m.index(m.filaDeClave(QStringLiteral("cal-a")), 5).data().toString(), "3");
    EXPECT_EQ(m.index(m.filaDeClave(QStringLiteral("cal-a")), 6).data().toString(), "01/05/2026");
    // The commercial role gets the new-request button; the offline test shows the technician
    // without it.
    ASSERT_NE(s->botonNueva(), nullptr);

    // One filter chip by index, with the content and row count it should leave.
    struct Caso {
        int chip;
        CalibracionesScreen::Contenido contenido;
        int filas;
    };
    // "Finalizada" with no finished request shows the empty state though others exist.
    for (const Caso& c : {Caso{3, CalibracionesScreen::Contenido::vacio, 0}, Caso{1, CalibracionesScreen::Contenido::lista, 1},
                          Caso{0, CalibracionesScreen::Contenido::lista, 2}}) {
        // The order matters: going from the empty state back to a chip with rows checks that the
        // table returns after the empty state was shown.
        s->chips()[c.chip]->click();
        EXPECT_EQ(s->contenido(), c.contenido) << c.chip;
        EXPECT_EQ(s->lista()->modelo().rowCount(), c.filas);
        // Exactly the clicked chip stays checked, so the four chips act as one exclusive group.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s->chips()[i]->isChecked(), i == c.chip);
    }

    // A download that takes its time: the table stays, no progress indicator.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":[]})");
    // The reply is held until `api.liberar()`, which keeps the provider in its loading state for
    // the checks below.
    retenida.esperarLiberacion = true;
    api.responder("GET", "/calibraciones_acreditadas.php", retenida);
    auto carga = cal().cargar();
    procesarEventos();
    // While loading, the screen keeps showing the table rather than switching content.
    EXPECT_TRUE(cal().cargando());
    EXPECT_EQ(s->contenido(), CalibracionesScreen::Contenido::lista);
    api.liberar();
    // The load is awaited after the release so its future completes before the fixture is torn
    // down.
    runSync(std::move(carga));
}

TEST_F(PantallasCalibracion, SinConexionElAvisoSoloEnLaLista) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico));
    guardarSolicitud(directa());
    // A closed connection makes the load fail, which the provider reports as offline.
    api.responder("GET", "/calibraciones_acreditadas.php", RespuestaGuion::cerrada());
    CalibracionesScreen* lista = abrirLista();
    // Waits up to five seconds for the provider to be offline and no longer loading, since the
    // failure arrives asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([this] { return cal().sinConexion() && !cal().cargando(); }, 5000));
    procesarEventos();
    EXPECT_EQ(lista->botonNueva(), nullptr);
    // The stored request still fills the list from local data.
    EXPECT_EQ(lista->contenido(), CalibracionesScreen::Contenido::lista);
    auto* banner = qobject_cast<BannerSincronizacion*>(lista->banner());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->texto(), u8("Sin conexión: se muestran los últimos datos sincronizados."));
    CalibracionDetalleScreen* detalle = abrirDetalle("cal-b");
    // The detail carries a sync banner too, but its text stays empty: the offline notice is only
    // on the list.
    EXPECT_EQ(detalle->contenido()->findChild<BannerSincronizacion*>()->texto(), QString());
}

TEST_F(PantallasCalibracion, LosBotonesDeCadaEquipoSegunElRol) {
    guardarSolicitud(recepcion());
    guardarSolicitud(directa());
    // The role, then whether the reception item offers its next stages, whether the direct item
    // offers its stage, and whether the returned item offers the hand-over.
    struct Caso {
        std::optional<UserRole> rol;
        bool etapaRecepcion, etapaDirecta, entrega;
    };
    // The director sees every button, logistics and a closed session none, commercial only the
    // direct stage, and the technician only the hand-over.
    const Caso casos[] = {
        {UserRole::comercial, false, true, false},
        {UserRole::tecnico, false, false, true},
        {UserRole::logistica, false, false, false},
        {UserRole::directorServicios, true, true, true},
        {std::nullopt, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rol ? nombreRol(*c.rol).toStdString() : "nadie");
        if (c.rol) {
            marco->iniciarSesion(usuarioDePrueba(*c.rol));
        } else {
            // The case without a role closes the session instead of logging a user in.
            runSync(raiz().buscar<UserProvider>().cerrarSesion());
        }
        CalibracionDetalleScreen* a = abrirDetalle("cal-a");
        EXPECT_EQ(a->botonEtapa("cal-a-1", "enviado_laboratorio") != nullptr, c.etapaRecepcion);
        EXPECT_EQ(a->botonEtapa("cal-a-1", "no_apto_devuelto") != nullptr, c.etapaRecepcion);
        EXPECT_EQ(a->botonEntrega("cal-a-2") != nullptr, c.entrega);
        // The hand-over belongs to the "retornado" item only; item 1 is still in reception.
        EXPECT_EQ(a->botonEntrega("cal-a-1"), nullptr);
        // "retornado" has no next stage; the history button always stays.
        EXPECT_TRUE(a->contenido()->findChildren<QPushButton*>(QRegularExpression("^etapa_cal-a-2_")).isEmpty());
        // The history button is present for every item, whatever the role.
        for (const char* id : {"cal-a-1", "cal-a-2", "cal-a-3"}) EXPECT_NE(a->botonHojaVida(id), nullptr);
        CalibracionDetalleScreen* b = abrirDetalle("cal-b");
        EXPECT_EQ(b->botonEtapa("cal-b-1", "entregado_laboratorio") != nullptr, c.etapaDirecta);
        // Both detail screens are popped so each case starts from the same navigator stack.
        marco->navegador().retroceder();
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(PantallasCalibracion, ElDetalleMuestraSusParesYDatosYSeRedibujaConLaCopiaDelServidor) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::directorServicios));
    guardarSolicitud(recepcion());
    guardarSolicitud(directa());
    CalibracionDetalleScreen* a = abrirDetalle("cal-a");
    EXPECT_EQ(a->titulo(), "CAL-0007");
    // Pair labels are named from their caption with the "par_" and "valor_" prefixes, so one name
    // finds exactly one row.
    EXPECT_EQ(textos(a->contenido(), QStringLiteral("par_Sede")), QStringList{"Sede"});
    EXPECT_EQ(textos(a->contenido(), QStringLiteral("valor_Modalidad")), QStringList{u8("Recepción en Luxandrivo")});
    QWidget* uno = a->contenido()->findChild<QWidget*>(QStringLiteral("equipo_cal-a-1"));
    // The heading joins the item's consecutive with its name, brand and model.
    EXPECT_EQ(textos(uno, QStringLiteral("encabezado")), QStringList{u8("CAL-0007.1  ·  Balanza Metrolab B-20")});
    EXPECT_EQ(textos(uno, QStringLiteral("lineaSerial")), QStringList{u8("Serial SN-1 · Masa")});
    // One line per data field: the key with underscores as spaces and a capital first letter,
    // false shown as "No", and the stored date reformatted day/month/year.
    EXPECT_EQ(textos(uno, QStringLiteral("lineaDato")),
              QStringList({"Aptitud: apto", "Usado: No", u8("Fecha recepcion: 04/05/2026"), "Responsable recepcion: Ana"}));
    EXPECT_EQ(uno->findChild<EstadoChip*>(QStringLiteral("etapa"))->texto(), "Recibido en Luxandrivo");
    // An item without data: no divider, no lines.
    QWidget* tres = a->contenido()->findChild<QWidget*>(QStringLiteral("equipo_cal-a-3"));
    // An item with empty data gets no divider and no data lines.
    EXPECT_EQ(tres->findChild<QFrame*>(QStringLiteral("divisorDatos")), nullptr);

    CalibracionDetalleScreen* b = abrirDetalle("cal-b");
    // Without a consecutive the title falls back to the pending-sync text.
    EXPECT_EQ(b->titulo(), "Solicitud (pendiente de sincronizar)");
    // An empty laboratory leaves out the whole pair, while the missing creation date below still
    // shows a row with the dash.
    EXPECT_TRUE(textos(b->contenido(), QStringLiteral("par_Laboratorio")).isEmpty());
    EXPECT_EQ(textos(b->contenido(), QStringLiteral("valor_Fecha")), QStringList{u8("—")});
    // The server's copy replaces the local one: the title and the item follow in place.
    Json servidor = directa();
    servidor["consecutivo"] = "CAL-0042";
    servidor["equipos"][0]["consecutivo"] = "CAL-0042.1";
    guardarSolicitud(servidor);
    EXPECT_EQ(b->titulo(), "CAL-0042");
    EXPECT_TRUE(textos(b->contenido(), QStringLiteral("encabezado")).front().startsWith(u8("CAL-0042.1  ·")));
    // An id that is not stored gives the empty-state widget instead of a detail.
    EXPECT_EQ(abrirDetalle("cal-x")->contenido()->findChild<EstadoVacio*>() != nullptr, true);
}

TEST_F(PantallasCalibracion, ElDialogoDeEtapaPrellenaYGuardaUnaVez) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::directorServicios, QStringLiteral("u-1"), u8("Laura Méndez")));
    Json doc = recepcion();
    // Item 3's data is emptied explicitly so that nothing prefills its reception fields.
    doc["equipos"][2]["datos"] = Json::object();
    guardarSolicitud(doc);
    CalibracionDetalleScreen* a = abrirDetalle("cal-a");

    // Reception of an item without a responsible person: the user's name; nothing picked as
    // aptitude, no date sent.
    a->abrirEtapa(QStringLiteral("cal-a-3"), QStringLiteral("recibido_luxandrivo"));
    DialogoEtapaCalibracion* d = dialogoEtapa();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Recibido en Luxandrivo");
    // With no stored responsible person, the field takes the display name of the session user.
    EXPECT_EQ(qobject_cast<QLineEdit*>(d->control("responsable_recepcion"))->text(), u8("Laura Méndez"));
    // Index -1 means no aptitude is preselected.
    EXPECT_EQ(qobject_cast<QComboBox*>(d->control("aptitud"))->currentIndex(), -1);
    // This stage has no magnitude control, while the laboratory shipment opened below does.
    EXPECT_EQ(d->magnitud(), nullptr);
    // Each attachment button shows how many new files of its category are attached.
    EXPECT_EQ(d->botonCategoria("evidencia")->text(), "Evidencia (0)");
    qobject_cast<QComboBox*>(d->control("aptitud"))->setCurrentIndex(0);
    // setCurrentIndex does not emit `activated`, which Qt sends only on user interaction, so the
    // test emits it to reach the dialog's handler.
    emit qobject_cast<QComboBox*>(d->control("aptitud"))->activated(0);
    d->botonGuardar()->click();
    procesarEventos();
    // The refusal shows over the dialog, which stays; "Guardar" is off until it is read.
    EXPECT_FALSE(d->botonGuardar()->isEnabled());
    // Choosing an aptitude is not enough: the reception date and the physical state are still
    // missing.
    EXPECT_EQ(mensaje(), u8("Falta: fecha de recepción, estado físico."));
    // After the message is closed, the same dialog is still on top and its button is enabled
    // again.
    ASSERT_EQ(dialogoEtapa(), d);
    EXPECT_TRUE(d->botonGuardar()->isEnabled());
    // A refused save queues nothing.
    EXPECT_TRUE(colaCal().empty());
    // The first button is pressed to leave this dialog before the next one is opened.
    d->boton(0)->click();
    procesarEventos();

    // A stored responsible person is kept.
    a->abrirEtapa(QStringLiteral("cal-a-1"), QStringLiteral("enviado_laboratorio"));
    d = dialogoEtapa();
    // The laboratory field is prefilled from the request's "laboratorio".
    EXPECT_EQ(qobject_cast<QLineEdit*>(d->control("laboratorio"))->text(), u8("Metrología Andina"));
    ASSERT_NE(d->magnitud(), nullptr);
    EXPECT_EQ(d->magnitud()->text(), "Masa");
    EXPECT_EQ(d->botonCategoria("formulario")->text(), "Formulario (0)");
    d->boton(0)->click();
    procesarEventos();

    // A returned item that already holds a certificate: saved without a new file.
    doc["equipos"][1]["etapa"] = "recibido_laboratorio";
    guardarSolicitud(doc);
    a->abrirEtapa(QStringLiteral("cal-a-2"), QStringLiteral("retornado"));
    d = dialogoEtapa();
    // "(0 + guardado)" means no new file plus one stored file, which is enough for the category
    // marked as required with "*".
    EXPECT_EQ(d->botonCategoria("certificado")->text(), "Certificado * (0 + guardado)");
    EXPECT_EQ(d->botonCategoria("factura")->text(), "Factura (0)");
    d->botonGuardar()->click();
    procesarEventos(4);
    // A successful save shows the stage name in the message and closes the dialog.
    EXPECT_EQ(mensaje(), "Etapa actualizada: Retornado del laboratorio.");
    EXPECT_EQ(dialogoEtapa(), nullptr);
    const std::vector<Json> cola = colaCal();
    ASSERT_EQ(cola.size(), 1u);
    // Only the fields the working values hold: the stored date and number, nothing untouched.
    EXPECT_EQ(cola[0]["datos"]["campos"], Json({{"fecha_retorno", "2026-05-04"}, {"numero_certificado_externo", "EXT-9"}}));
    // The local document shows the new stage at once, before any sync.
    EXPECT_EQ(guardada("cal-a")["equipos"][1]["etapa"], "retornado");
}

TEST_F(PantallasCalibracion, LaEntregaALogistica) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico, QStringLiteral("t-1")));
    Json doc = recepcion();
    // Item 1 is returned with no data, so it has no certificate number; item 3 is returned with an
    // empty serial, to be refused later.
    doc["equipos"][0]["etapa"] = "retornado";
    doc["equipos"][0]["datos"] = Json::object();
    doc["equipos"][2]["etapa"] = "retornado";
    doc["equipos"][2]["serial"] = "";
    guardarSolicitud(doc);
    LogisticaProvider& logistica = raiz().buscar<LogisticaProvider>();
    // Filters the provider's processes by origin id, so the reuse checks can count the processes
    // of each item.
    const auto procesosDe = [&](const char* origen) {
        std::vector<ProcesoLogisticaModel> r;
        for (const ProcesoLogisticaModel& p : logistica.procesos()) {
            if (p.origenId() == u8(origen)) r.push_back(p);
        }
        return r;
    };
    CalibracionDetalleScreen* a = abrirDetalle("cal-a");

    // The laboratory's certificate number is the reference.
    a->enviarALogistica(QStringLiteral("cal-a-2"));
    procesarEventos(6);
    EXPECT_EQ(mensaje(), u8("Equipo enviado a Logística para entrega."));
    ASSERT_EQ(procesosDe("cal-a-2").size(), 1u);
    const ProcesoLogisticaModel p = procesosDe("cal-a-2").front();
    EXPECT_EQ(p.certificadoRef(), QStringLiteral("EXT-9"));
    EXPECT_EQ(p.tipoProceso(), "calibracion_acreditada");
    EXPECT_EQ(p.origenTipo(), "calibracion_equipo");
    // The hand-over moves the item to "entregado_logistica" and removes its button.
    EXPECT_EQ(guardada("cal-a")["equipos"][1]["etapa"], "entregado_logistica");
    EXPECT_EQ(a->botonEntrega("cal-a-2"), nullptr);

    // Without it, the item's consecutive; an open process is reused, and the mark is made even
    // when the screen was left meanwhile.
    DatosLiberacion previa{.tipoProceso = u8("calibracion_acreditada"), .origenTipo = u8("calibracion_equipo"),
                           .origenId = u8("cal-a-1"), .serial = u8("SN-1"), .certificadoRef = u8("CAL-0007.1")};
    // An open process for item 1 is registered through the provider itself before the screen's
    // hand-over.
    runSync(logistica.liberar(previa));
    ASSERT_EQ(procesosDe("cal-a-1").size(), 1u);
    // The screen goes while the release is being stored.
    bool retirar = true;
    // On the first change signal the detail screen is popped, in the middle of the release.
    const QMetaObject::Connection alLiberar = QObject::connect(&logistica, &LogisticaProvider::cambiado, [&] {
        if (!retirar) return;
        retirar = false;
        marco->navegador().retroceder();
    });
    a->enviarALogistica(QStringLiteral("cal-a-1"));
    // The handler is disconnected as soon as the call returns, so `retirar` can only be false if
    // the change signal came during that call.
    QObject::disconnect(alLiberar);
    procesarEventos(8);
    EXPECT_FALSE(retirar);
    // Still one process: the open one was reused instead of a second being created.
    EXPECT_EQ(procesosDe("cal-a-1").size(), 1u);
    EXPECT_EQ(guardada("cal-a")["equipos"][0]["etapa"], "entregado_logistica");
    // With the screen gone, no message is shown, but the stage is still marked.
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);

    // A refusal of the release keeps the stage.
    a = abrirDetalle("cal-a");
    a->enviarALogistica(QStringLiteral("cal-a-3"));
    procesarEventos(4);
    EXPECT_EQ(mensaje(), u8("El equipo no tiene serial: regístrelo antes de enviarlo a Logística."));
    // The refused release leaves the stage and creates no process.
    EXPECT_EQ(guardada("cal-a")["equipos"][2]["etapa"], "retornado");
    EXPECT_TRUE(procesosDe("cal-a-3").empty());

    // A new release of an item without certificate number takes its consecutive.
    doc = guardada("cal-a");
    doc["equipos"][2]["serial"] = "SN-3";
    guardarSolicitud(doc);
    a->enviarALogistica(QStringLiteral("cal-a-3"));
    procesarEventos(6);
    EXPECT_EQ(mensaje(), u8("Equipo enviado a Logística para entrega."));
    // With no external number, the item's consecutive becomes the reference.
    EXPECT_EQ(procesosDe("cal-a-3").front().certificadoRef(), QStringLiteral("CAL-0007.3"));
}

// Seeds four companies (one inactive), two locations and three instruments for "e2", then opens
// the request form.
class FormularioCalibracion : public PantallasCalibracion {
protected:
    void SetUp() override {
        PantallasCalibracion::SetUp();
        marco->iniciarSesion(usuarioDePrueba(UserRole::comercial, QStringLiteral("u-7")));
        EmpresaRepository empresas(db());
        // The name "Ñandú" and the lowercase "alfa" are chosen to show how the company list sorts
        // them.
        for (const auto& [id, nombre, activa] : {std::tuple{"e1", "alfa Ltda", true}, std::tuple{"e2", "Zeta SAS", true},
                                                  std::tuple{"e3", "Beta SA", false}, std::tuple{"e4", "Ñandú", true}}) {
            EmpresaModel e{.id = u8(id), .nombre = u8(nombre), .nit = QStringLiteral("NIT-") + u8(id), .activa = activa};
            empresas.guardarOActualizarDesdeApi(e);
        }
        UbicacionRepository ubicaciones(db());
        ubicaciones.guardarOActualizarDesdeApi({.id = u8("u1"), .empresaId = u8("e2"), .nombre = u8("Planta"), .direccion = u8("Cra 1"),
                                                .ciudad = u8("Cali")});
        ubicaciones.guardarOActualizarDesdeApi({.id = u8("u2"), .empresaId = u8("e2"), .direccion = u8("Calle 9"), .ciudad = u8("Buga")});
        EquipoRepository equipos(db());
        for (const char* id : {"eq-1", "eq-2"}) {
            equipos.guardarOActualizarDesdeApi({.id = u8(id), .empresaId = u8("e2"), .nombre = u8("Balanza"), .marca = u8("M"), .modelo = u8("X")});
        }
        equipos.guardarOActualizarDesdeApi(
            {.id = u8("eq-3"), .empresaId = u8("e2"), .serial = u8("S3"), .nombre = u8("Termómetro"), .marca = u8("F"), .modelo = u8("T")});
        // The company provider is loaded so that the form's combo sees the seeded rows.
        raiz().buscar<EmpresaProvider>().cargarEmpresas();
        form = new CalibracionFormScreen(contexto());
        marco->navegador().apilar(form);
        procesarEventos(4);
    }
    // findData returns -1 for an unknown id, which clears the selection; `activated` is emitted by
    // hand because setCurrentIndex does not send it.
    void elegir(QComboBox* combo, const QString& id) {
        const int i = combo->findData(id);
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    DialogoCatalogoCalibracion* catalogo() {
        form->botonCatalogo()->click();
        procesarEventos();
        return qobject_cast<DialogoCatalogoCalibracion*>(CapaModal::superior(&marco->ventana()));
    }
    CalibracionFormScreen* form = nullptr;
};

TEST_F(FormularioCalibracion, EmpiezaConUnaFilaYOfreceLasEmpresasActivasEnOrdenDeCodigo) {
    EXPECT_EQ(form->filas(), 1);
    // With one row, that row's remove button is hidden.
    EXPECT_TRUE(form->botonQuitar(0)->isHidden());
    EXPECT_EQ(form->tituloFila(0), u8("Equipo 1  (CAL-…/1)"));
    EXPECT_EQ(form->botonRegistrar()->text(), "Registrar solicitud (1 equipo(s))");
    EXPECT_TRUE(form->segmento("recepcion_luxandrivo")->isChecked());
    QStringList empresas;
    for (int i = 0; i < form->empresas()->count(); ++i) empresas << form->empresas()->itemText(i);
    // Only active companies appear, sorted by code point: 'Z' (0x5A) before 'a' (0x61) before 'Ñ'
    // (0xD1).
    EXPECT_EQ(empresas, QStringList({u8("Zeta SAS · NIT NIT-e2"), u8("alfa Ltda · NIT NIT-e1"), u8("Ñandú · NIT NIT-e4")}));

    // Without a company, the catalogue is refused with a message.
    form->botonCatalogo()->click();
    EXPECT_EQ(mensaje(), "Primero seleccione la empresa.");
    elegir(form->empresas(), u8("e2"));
    QStringList sedes;
    for (int i = 0; i < form->sedes()->count(); ++i) sedes << form->sedes()->itemText(i);
    // Each location shows name and city; the unnamed one shows its address in the name's place.
    EXPECT_EQ(sedes, QStringList({u8("Planta · Cali"), u8("Calle 9 · Buga")}));
    elegir(form->sedes(), u8("u1"));
    ASSERT_TRUE(form->ubicacion());
    // Another company: no location chosen, its own locations.
    elegir(form->empresas(), u8("e1"));
    EXPECT_FALSE(form->ubicacion());
    EXPECT_EQ(form->sedes()->count(), 0);
}

TEST_F(FormularioCalibracion, ElCatalogoReemplazaLaFilaIntactaYAgregaEnSuOrden) {
    elegir(form->empresas(), u8("e2"));
    DialogoCatalogoCalibracion* d = catalogo();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Equipos de Zeta SAS");
    // The three rows are the three instruments seeded for "e2".
    ASSERT_EQ(d->lista()->modelo().rowCount(), 3);
    // Rows are ticked out of order (2, then 0), yet the rows are added in catalogue order.
    d->alternar(2);
    d->alternar(0);
    d->boton(1)->click();
    procesarEventos(4);
    // The untouched initial row is replaced, so there are two rows and not three.
    ASSERT_EQ(form->filas(), 2);
    EXPECT_EQ(form->campo(0, "equipo")->text(), "Balanza");
    EXPECT_EQ(form->equipoId(0), "eq-1");
    EXPECT_EQ(form->campo(1, "serial")->text(), "S3");
    // An instrument without magnitude leaves that field empty.
    EXPECT_EQ(form->campo(1, "magnitud")->text(), "");
    EXPECT_EQ(form->equipoId(1), "eq-3");
    EXPECT_FALSE(form->botonQuitar(0)->isHidden());

    // A row with text stays and the new ones follow it.
    form->quitarEquipo(1);
    d = catalogo();
    d->alternar(1);
    d->boton(1)->click();
    procesarEventos();
    EXPECT_EQ(form->filas(), 2);
    EXPECT_EQ(form->equipoId(1), "eq-2");

    // Nothing ticked on a form whose only row is empty leaves no row.
    form->quitarEquipo(1);
    form->quitarEquipo(0);
    form->agregarEquipo();
    catalogo()->boton(1)->click();
    procesarEventos();
    EXPECT_EQ(form->filas(), 0);
    EXPECT_EQ(form->botonRegistrar()->text(), "Registrar solicitud (0 equipo(s))");
    form->guardar();
    // Saving with zero rows is refused.
    EXPECT_EQ(mensaje(), "Agregue al menos un equipo.");
}

TEST_F(FormularioCalibracion, ElCatalogoMarcaCadaEquipoSinIdPorSuLugar) {
    // Two equal instruments without id: only their position can tell them apart.
    std::vector<EquipoModel> sinId(2, EquipoModel{.empresaId = u8("e2"), .nombre = u8("Pesa"), .marca = u8("M"), .modelo = u8("1")});
    auto* d = new DialogoCatalogoCalibracion(form, u8("Zeta SAS"), sinId);
    d->abrir();
    procesarEventos();
    d->alternar(1);
    // Ticking row 1 selects index 1 only, without also marking its twin at row 0.
    EXPECT_EQ(d->seleccion(), std::vector<int>{1});
    const auto& m = d->lista()->modelo();
    EXPECT_FALSE(m.fila(0).marcado);
    EXPECT_TRUE(m.fila(1).marcado);
    // A missing serial shows the dash.
    EXPECT_EQ(m.index(0, 0).data().toString(), u8("Pesa M 1 · Serial —"));
    // Ticking the same row again unticks it.
    d->alternar(1);
    EXPECT_TRUE(d->seleccion().empty());
    // The dialog was built here rather than through the form, so it is finished and deleted here.
    d->terminar();
    delete d;
}

TEST_F(FormularioCalibracion, GuardarRechazaYGuardaRecortado) {
    form->guardar();
    // The company is checked before any row.
    EXPECT_EQ(mensaje(), "Seleccione la empresa.");
    elegir(form->empresas(), u8("e2"));
    form->campo(0, "equipo")->setText(QStringLiteral("  Balanza "));
    form->guardar();
    // A row with only a name is refused for its serial, with the row number starting at 1.
    EXPECT_EQ(mensaje(), "Equipo 1: el serial es obligatorio.");
    EXPECT_TRUE(cal().solicitudes().empty());
    // After a refusal nothing is stored and the register button is usable again.
    EXPECT_TRUE(form->botonRegistrar()->isEnabled());

    form->campo(0, "serial")->setText(QStringLiteral(" SN-1 "));
    form->laboratorio()->setText(QStringLiteral("  Lab  "));
    form->observaciones()->setPlainText(QStringLiteral(" Urgente "));
    // Switching the modality segment changes the "modalidad" that is stored.
    form->segmento("entrega_directa")->click();
    form->guardar();
    EXPECT_EQ(mensaje(), "Solicitud registrada con 1 equipo(s). El consecutivo CAL se asigna al sincronizar.");
    ASSERT_EQ(cal().solicitudes().size(), 1u);
    const Json& d = cal().solicitudes().front().mapa();
    // The laboratory, observations and item fields are stored trimmed.
    EXPECT_EQ(d["laboratorio"], "Lab");
    EXPECT_EQ(d["observaciones"], "Urgente");
    EXPECT_EQ(d["modalidad"], "entrega_directa");
    // With no location chosen, both "ubicacion_id" and "sede" are null.
    EXPECT_EQ(d["ubicacion_id"], nullptr);
    EXPECT_EQ(d["sede"], nullptr);
    EXPECT_EQ(d["equipos"][0]["equipo"], "Balanza");
    EXPECT_EQ(d["equipos"][0]["serial"], "SN-1");
    // The requester is the session user set in SetUp.
    EXPECT_EQ(d["solicitado_por_id"], "u-7");
    // "ACEPTAR" went back to the list below.
    EXPECT_EQ(marco->actual<CalibracionFormScreen>(), nullptr);
}

}  // namespace
