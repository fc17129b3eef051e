// A certificate from end to end against the API stand-in: issued from the report card of a
// service with one instrument (message, preview, form closed, one "emitir" queued, the pass, the
// selector showing it issued, an edit with its reason and one cancelled), issued from the
// laboratory row (the item's consecutive in the summary and the document), and an instrument the
// device does not hold.

#include "entorno_api.h"
#include "informe_prueba.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"
#include "teclado.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "navegador.h"
#include "providers/certificado_provider.h"
#include "services/api/sesion_actual.h"
#include "screens/certificados/certificado_form_screen.h"
#include "screens/certificados/selector_certificado.h"
#include "screens/informes/certificado_servicio.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/tarjeta_equipo_informe.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/laboratorio/acciones_equipo_laboratorio.h"
#include "screens/laboratorio/reglas_trabajo_laboratorio.h"
#include "informes/estado_informe_general.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"
#include "widgets/barra_titulo.h"
#include "widgets/capa_modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Polls the condition, pumping one event round per poll, for up to fifteen seconds by default; it
// returns false on timeout.
bool esperarFlujo(const std::function<bool()>& condicion, int ms = 15000) {
    return QTest::qWaitFor([&] {
        procesarEventos(1);
        return condicion();
    }, ms);
}

// The "accion" of every queued certificate payload, in insertion order, so tests can see what the
// pass still has to send.
QStringList accionesEncoladas(AppDatabase& db) {
    QStringList r;
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE endpoint = ? ORDER BY rowid"),
                                         {QStringLiteral("certificados_emitidos.php")})) {
        r << json::textoForma((*json::parsear(*f.texto(u"payload")))["accion"]);
    }
    return r;
}

// ASSERT in a void helper only returns from the helper, so callers go on after a missing field.
void teclearEn(QLineEdit* campo, const QString& texto) {
    ASSERT_TRUE(campo);
    // Focus and select-all make the typed text replace whatever the field already held.
    campo->setFocus();
    campo->selectAll();
    pruebas::escribir(campo, texto);
    procesarEventos(1);
}

// Fills a weighing form so that it can be issued, with `sello`.
void llenarPesaje(CertificadoFormScreen* f, const QString& sello) {
    // General fields are found by the name "general-" followed by their key.
    const auto g = [f](const char* clave) { return f->findChild<QLineEdit*>(QStringLiteral("general-") + QString::fromLatin1(clave)); };
    // Table cells are named by table, row, column and the form's current `generacion()`, so the
    // lookup must use the current value.
    const auto c = [f](const char* tabla, int fila, const char* columna) {
        return f->findChild<QLineEdit*>(QStringLiteral("%1-%2-%3-%4").arg(QString::fromLatin1(tabla)).arg(fila).arg(QString::fromLatin1(columna)).arg(f->generacion()));
    };
    // Resolution, seal, both loads, two repeatability readings and one error point are the values
    // the tests rely on to leave no field missing.
    teclearEn(g("resolucion"), QStringLiteral("0.1"));
    teclearEn(g("sello"), sello);
    teclearEn(g("carga_repetibilidad"), QStringLiteral("100"));
    teclearEn(g("carga_excentricidad"), QStringLiteral("50"));
    teclearEn(c("repetibilidad", 0, "indicacion"), QStringLiteral("100.1"));
    teclearEn(c("repetibilidad", 1, "indicacion"), QStringLiteral("100.0"));
    teclearEn(c("errores_indicacion", 0, "patron"), QStringLiteral("10"));
    teclearEn(c("errores_indicacion", 0, "indicacion"), QStringLiteral("10.1"));
}

class FlujoCertificado : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is fixed to one day so the certificate numbers and file names the tests expect
        // do not change between runs.
        reloj::fijar([] { return FechaHora::local(2025, 3, 14, 9, 0).microsegundosDesdeEpoca(); });
        RespuestaGuion respuesta;
        // Every POST to the certificate endpoint is held until released, which keeps the queued
        // action visible to the tests.
        respuesta.esperarLiberacion = true;
        respuesta.cuerpoAlResponder = [copia = copiaServidor] {
            std::lock_guard bloqueo(copia->mutex);
            return copia->cuerpo;
        };
        entorno.api.responder("POST", "/certificados_emitidos.php", respuesta);
        marco = std::make_unique<MarcoPrueba>();
        // A session token is set before any test sends a request.
        marco->raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-cert"));
    }
    void TearDown() override {
        entorno.api.liberar();
        // Any dialog still open is closed before the frame is destroyed, and the clock is restored
        // last.
        marco->cerrarDialogo();
        marco.reset();
        reloj::restablecer();
    }
    // What the stand-in answers next: the stored document as the server keeps it.
    void responderConLoGuardado(const QString& id) {
        Json doc = marco->raiz().buscar<CertificadoProvider>().completo(id)->mapa();
        doc.erase("_pendiente");
        doc["consecutivo"] = "K-57";
        std::lock_guard bloqueo(copiaServidor->mutex);
        copiaServidor->cuerpo = Json{{"status", "ok"}, {"data", doc}}.dump();
    }
    // EXPECT rather than ASSERT, so on timeout it returns null and callers check with their own
    // ASSERT.
    CapaModal* selector(QWidget* sobre) {
        EXPECT_TRUE(esperarFlujo([&] { return CapaModal::superior(sobre) != nullptr; }));
        return CapaModal::superior(sobre);
    }
    QWidget* ventana() { return &marco->ventana(); }

    struct Copia {
        std::mutex mutex;
        // The default answer carries no data.
        std::string cuerpo = R"({"status":"ok"})";
    };
    std::shared_ptr<Copia> copiaServidor = std::make_shared<Copia>();
    EntornoApi entorno;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(FlujoCertificado, DesdeLaTarjetaDelInforme) {
    ServicioTecnicoModel servicio = sembrarInformeDePrueba(*marco);
    auto* informe = new InformeGeneralScreen(servicio);
    marco->navegador().apilar(informe);
    // The report has to finish loading before its blocks can be changed.
    ASSERT_TRUE(esperarFlujo([&] { return informe->estado().fase() != EstadoInformeGeneral::Fase::cargando; }));
    // The first block gets a catalogue id; that id is part of the certificate id used below.
    informe->estado().modificarBloque(0, [](BloqueEquipo& b) { b.equipoId = QStringLiteral("cat-7"); });
    // Answering "Sí" to the certificate question is done before pressing the certificate button.
    informe->tarjeta(0)->opcion(QStringLiteral("certificado"), QStringLiteral("Sí"))->click();
    procesarEventos(2);
    informe->tarjeta(0)->botonCertificado()->click();

    CapaModal* hoja = selector(informe);
    ASSERT_TRUE(hoja);
    // The origin line joins the instrument's serial and the client.
    EXPECT_EQ(hoja->findChild<QLabel*>(QStringLiteral("lineaOrigen"))->text(), QStringLiteral("Serial AB12-XZ · Básculas del Café Ltda."));
    hoja->findChild<QPushButton*>(QStringLiteral("plantilla_pesaje_2026"))->click();
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<CertificadoFormScreen>() != nullptr; }));
    CertificadoFormScreen* f = marco->actual<CertificadoFormScreen>();
    EXPECT_EQ(f->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Calibración de pesaje 2026"));
    llenarPesaje(f, QStringLiteral("57"));
    // On failure, the missing fields are printed, joined by "|".
    ASSERT_TRUE(f->resultado().faltantes.isEmpty()) << f->resultado().faltantes.join(u'|').toStdString();
    // A QPointer shows when the form has been deleted after going back.
    QPointer<CertificadoFormScreen> forma = f;
    f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"))->click();
    // The expected number pairs the fixed clock's day with the seal typed, "57".
    EXPECT_EQ(aceptarMensaje(ventana()), QStringLiteral("Certificado P20250314 - 57 emitido."));
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }));
    EXPECT_EQ(marco->actual<VistaPreviaPdfScreen>()->nombreArchivo(), QStringLiteral("P20250314-57.pdf"));
    // Exactly one "emitir" is queued, still held because the POST is not released yet.
    EXPECT_EQ(accionesEncoladas(marco->db()), QStringList{QStringLiteral("emitir")});
    // Going back from the preview also removes the form, leaving the report on top.
    marco->navegador().retroceder();
    ASSERT_TRUE(esperarFlujo([&] { return forma.isNull(); }));
    EXPECT_EQ(marco->navegador().currentWidget(), informe);

    // The pass carries it; the server's copy comes back.
    const QString id = QStringLiteral("cert:servicio:s1_cat-7:pesaje_2026");
    // The answer is set before the release so that the held request returns the server's copy.
    responderConLoGuardado(id);
    entorno.api.liberar();
    ASSERT_TRUE(esperarFlujo([&] { return accionesEncoladas(marco->db()).isEmpty(); }));
    // The provider takes the consecutive from the server's copy.
    ASSERT_TRUE(esperarFlujo([&] { return marco->raiz().buscar<CertificadoProvider>().completo(id)->consecutivo() == QStringLiteral("K-57"); }));
    // Answers are held again for the edit that follows.
    entorno.api.retener();

    // The selector now shows it issued; an edit asks for its reason.
    informe->tarjeta(0)->botonCertificado()->click();
    hoja = selector(informe);
    QPushButton* tarjeta = hoja->findChild<QPushButton*>(QStringLiteral("plantilla_pesaje_2026"));
    EXPECT_EQ(tarjeta->findChild<QLabel*>(QStringLiteral("accion"))->text(), QStringLiteral("Consultar / editar"));
    // The selector's subtitle now ends with the issued number.
    EXPECT_TRUE(tarjeta->findChild<QLabel*>(QStringLiteral("subtitulo"))->text().endsWith(QStringLiteral(" · emitido: P20250314 - 57")));
    tarjeta->click();
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<CertificadoFormScreen>() != nullptr; }));
    f = marco->actual<CertificadoFormScreen>();
    forma = f;
    EXPECT_EQ(f->findChild<BarraTitulo*>()->titulo(), QStringLiteral("Calibración de pesaje 2026 · P20250314 - 57"));
    auto* observaciones = f->findChild<QPlainTextEdit*>(QStringLiteral("general-observaciones"));
    observaciones->setFocus();
    pruebas::escribir(observaciones, QStringLiteral("Sello cambiado"));
    QPushButton* guardar = f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"));
    guardar->click();
    ASSERT_TRUE(esperarFlujo([&] { return CapaModal::superior(f) != nullptr; }));
    // Cancelling the reason dialog queues nothing and leaves the form not saving.
    CapaModal::superior(f)->findChild<QPushButton*>(QStringLiteral("botonCancelarMotivo"))->click();
    procesarEventos(3);
    EXPECT_TRUE(accionesEncoladas(marco->db()).isEmpty());
    EXPECT_FALSE(f->guardando());

    guardar->click();
    ASSERT_TRUE(esperarFlujo([&] { return CapaModal::superior(f) != nullptr; }));
    pruebas::escribir(CapaModal::superior(f)->findChild<QPlainTextEdit*>(QStringLiteral("motivoEdicion")), QStringLiteral("Ajuste de sello"));
    CapaModal::superior(f)->findChild<QPushButton*>(QStringLiteral("botonGuardarMotivo"))->click();
    // Saving with a reason makes a new version rather than a new certificate.
    EXPECT_EQ(aceptarMensaje(ventana()), QStringLiteral("Nueva versión guardada."));
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }));
    const CertificadoEmitidoModel editado = *marco->raiz().buscar<CertificadoProvider>().completo(id);
    EXPECT_EQ(editado.version(), 2);
    EXPECT_EQ(editado.general().buscar(u"observaciones") ? *editado.general().buscar(u"observaciones") : QString(),
              QStringLiteral("Sello cambiado"));
    // Only the "editar" is queued: the "emitir" went out in the pass and the cancelled attempt
    // added nothing.
    EXPECT_EQ(accionesEncoladas(marco->db()), QStringList{QStringLiteral("editar")});
    marco->navegador().retroceder();
    ASSERT_TRUE(esperarFlujo([&] { return forma.isNull(); }));
}

TEST_F(FlujoCertificado, DesdeLaFilaDelLaboratorioYSinEquipoEnElDispositivo) {
    marco->iniciarSesion(usuarioDePrueba(UserRole::directorServicios));
    // A bare page stands in as the screen the row actions belong to.
    auto* pagina = new QWidget;
    marco->navegador().apilar(pagina);
    procesarEventos(2);
    EquipoEnServicioModel equipo;
    equipo.id = QStringLiteral("ees-31");
    equipo.consecutivo = QStringLiteral("LAB-25-0031.1");
    equipo.cliente = QStringLiteral("Lácteos del Valle S.A.S.");
    equipo.tipoEquipo = QStringLiteral("Balanza analítica");
    equipo.serial = QStringLiteral("BA-220-77");
    const QList<AccionFila> acciones = AccionesEquipoLaboratorio::acciones(pagina, equipo, std::nullopt);
    const auto certificado = std::find_if(acciones.begin(), acciones.end(), [](const AccionFila& a) {
        // The certificate action is found by its help text prefix, not by its position in the
        // list.
        return a.ayuda.startsWith(reglas_trabajo_lab::kAyudaCertificado);
    });
    ASSERT_NE(certificado, acciones.end());
    EXPECT_TRUE(certificado->habilitada);
    certificado->alPulsar();

    // The selector opens over the page that was given to the row actions.
    CapaModal* hoja = selector(pagina);
    ASSERT_TRUE(hoja);
    EXPECT_EQ(hoja->findChild<QLabel*>(QStringLiteral("lineaOrigen"))->text(), QStringLiteral("Serial BA-220-77 · Lácteos del Valle S.A.S."));
    hoja->findChild<QPushButton*>(QStringLiteral("plantilla_pesaje_2026"))->click();
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<CertificadoFormScreen>() != nullptr; }));
    CertificadoFormScreen* f = marco->actual<CertificadoFormScreen>();
    // The summary shows the laboratory item's consecutive.
    EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("resumenConsecutivo"))->findChild<QLabel*>(QStringLiteral("valor"))->text(),
              QStringLiteral("LAB-25-0031.1"));
    llenarPesaje(f, QStringLiteral("8"));
    f->findChild<QPushButton*>(QStringLiteral("botonGuardarCertificado"))->click();
    EXPECT_EQ(aceptarMensaje(ventana()), QStringLiteral("Certificado P20250314 - 8 emitido."));
    ASSERT_TRUE(esperarFlujo([&] { return marco->actual<VistaPreviaPdfScreen>() != nullptr; }));
    const CertificadoEmitidoModel guardado =
        *marco->raiz().buscar<CertificadoProvider>().completo(QStringLiteral("cert:equipo_en_servicio:ees-31:pesaje_2026"));
    // The item's consecutive is also stored in the certificate's general data.
    EXPECT_EQ(*guardado.general().buscar(u"consecutivo_korvan"), QStringLiteral("LAB-25-0031.1"));
    marco->navegador().retroceder();
    ASSERT_TRUE(esperarFlujo([&] { return marco->navegador().currentWidget() == pagina; }));

    // A catalogue instrument the device does not hold: the message, no selector.
    ServicioTecnicoModel servicio{.id = QStringLiteral("s9"), .consecutivo = QStringLiteral("SRV-9")};
    // The task is kept in a variable while the message is read.
    auto tarea = abrirCertificadoServicio(pagina, servicio, QStringLiteral("no-existe"));
    // An unknown catalogue id shows this message instead of the selector.
    EXPECT_EQ(aceptarMensaje(ventana()), QStringLiteral("El equipo no está registrado en el dispositivo."));
    procesarEventos(3);
    // No modal remains over the page and the navigator stays on it.
    EXPECT_EQ(CapaModal::superior(pagina), nullptr);
    EXPECT_EQ(marco->navegador().currentWidget(), pagina);
}

}  // namespace
