// The history and indicator screens against the API stand-in: the life sheet of an instrument
// (its search, timeline, stage labels, certificate cards and three documents), the key
// indicators (role, filters, periods, sections, figures, pairs, superseded loads), the company
// list and one company's history, and the menu entries that open them.

#include "entorno_api.h"
#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "../textos_pintados.h"

#include "providers/consultas_provider.h"
#include "providers/empresa_provider.h"
#include "providers/user_provider.h"
#include "screens/clientes/historial_empresas_screen.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/consultas/indicadores_screen.h"
#include "screens/consultas/partes_consultas.h"
#include "screens/consultas/reglas_consultas.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/menu/app_drawer.h"
#include "services/calibracion_acreditada_service.h"
#include "utils/diagnostico.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/graficos.h"
#include "widgets/kpi.h"
#include "widgets/lista_responsiva.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

namespace rc = reglas_consultas;
using pruebas::procesarEventos;
using pruebas::RespuestaGuion;

// Wraps `datos` in the `status`/`data` envelope of a successful server reply; every scripted 200
// response in these tests is built with it.
std::string respuestaOk(const Json& datos) { return Json{{"status", "ok"}, {"data", datos}}.dump(); }

// A full life sheet: an owner without a city, two events, one calibration and one certificate.
Json hojaCompleta() {
    // The `laboratorio` and `logistica` arrays are empty so that the printed documents can be
    // checked for "(0)" headings. The calibration's stage code and the intervention's separate
    // observations and recommendations let the screen and the PDF be told apart.
    return Json::parse(R"({
      "serial": "BAL-0042",
      "equipo": {"nombre": "Balanza analítica", "marca": "Pesatec", "modelo": "PX-220", "tipo": "Balanza", "magnitud": "Masa", "rango": "0-220 g"},
      "empresa": {"nombre": "Laboratorios Andinos", "nit": "900123456"},
      "sede": {"nombre": "Planta Norte"},
      "estado_actual": "en_servicio",
      "tecnicos": ["Laura Méndez", "Jorge Pardo"],
      "cronologia": [
        {"fecha": "2025-03-04T09:15:00", "proceso": "servicio_tecnico", "evento": "Mantenimiento", "estado_anterior": "en_proceso", "estado": "finalizado", "documento": "SRV-0142", "detalle": "Sin novedad"},
        {"fecha": "2025-03-10T14:00:00", "proceso": "laboratorio", "evento": "Ingreso", "estado": "finalizado"}
      ],
      "servicios": [{"consecutivo": "SRV-0142", "fecha": "2025-03-04", "tipo_servicio": "Mantenimiento", "tecnico_nombre": "Laura Méndez", "estado": "finalizado"}],
      "intervenciones": [{"fecha_intervencion": "2025-03-04", "tipo_intervencion": "Preventivo", "trabajo_realizado": "Limpieza", "estado_equipo": "Operativo", "observaciones": "Obs visible", "recomendaciones": "Rec impresa"}],
      "repuestos": [{"nombre": "Celda", "cantidad": 1, "unidad": "und", "observacion": "Cambio"}],
      "laboratorio": [],
      "certificados": [{"numero_certificado": "CC-77", "consecutivo": "CER-9", "plantilla": "masa_balanza", "fecha_emision": "2025-03-12", "responsable_nombre": "Ana Ruiz", "estado": "emitido"}],
      "calibraciones": [{"consecutivo": "CAL-3", "laboratorio_solicitud": "Metrolab", "modalidad": "entrega_directa", "etapa": "entregado_laboratorio", "actualizado_en": "2025-03-15T08:00:00"}],
      "logistica": []
    })");
}

// Each test gets a fresh scripted API environment and test frame; the screens are built against
// the frame's root providers.
class PantallasConsultas : public ::testing::Test {
protected:
    // Diagnostics go to an empty sink, and the session starts as service director, the role the
    // indicator tests assume unless they sign in again.
    void SetUp() override {
        diagnostico::establecerSalida([](const QString&) {});
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::directorServicios));
    }
    // The clock is restored because the period test pins it with `reloj::fijar`; a pinned clock
    // would otherwise carry into later tests.
    void TearDown() override {
        reloj::restablecer();
        diagnostico::restablecer();
    }

    // The provider is shared by every screen a test opens, so its `cargando()` and `error()`
    // reflect the last load any of them started.
    ConsultasProvider& consultas() { return marco.raiz().buscar<ConsultasProvider>(); }
    template <class T>
    T* abrir(T* pantalla) {
        marco.navegador().apilar(pantalla);
        // Pumps events after pushing, so that work the screen starts when first shown has begun
        // before the test looks at it. An example is the life sheet's query. The same pointer is
        // returned so the call can wrap a `new` expression.
        procesarEventos(4);
        return pantalla;
    }
    // Polls the condition for up to 10000 ms, then pumps a few more events so that slots queued by
    // the final change have run. Returns whether the condition became true, for use under
    // `ASSERT_TRUE`.
    bool esperar(const std::function<bool()>& condicion) {
        const bool listo = QTest::qWaitFor(condicion, 10000);
        procesarEventos(3);
        // Parts a screen replaced go now, so that only the shown ones are found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return listo;
    }
    // Lists the requests the scripted API received for one path; tests use its size to wait for a
    // given number of loads.
    std::vector<pruebas::PeticionRecibida> pedidas(const std::string& ruta) { return entorno.api.peticionesA(ruta); }

    // Declared before `marco`, so the scripted API exists before the frame is built.
    pruebas::EntornoApi entorno;
    pruebas::MarcoPrueba marco;
};

// --- Life sheet ---

TEST_F(PantallasConsultas, HojaDeVidaConSerialEnBlancoNoConsulta) {
    // The serial is only spaces, which counts as blank. The field still shows the raw text.
    auto* pantalla = abrir(new HojaVidaScreen(consultas(), QStringLiteral("   ")));
    EXPECT_EQ(pantalla->campoSerial()->text(), QStringLiteral("   "));
    // Both the button and Return in the field are tried, so neither trigger may send a blank
    // query.
    pantalla->botonConsultar()->click();
    QTest::keyClick(pantalla->campoSerial(), Qt::Key_Return);
    procesarEventos(4);
    EXPECT_TRUE(pedidas("/hoja_vida_equipo.php").empty());
    EXPECT_FALSE(pantalla->resultado().has_value());
    EXPECT_FALSE(pantalla->accionDescargar()->isVisible());
}

// Constructing the screen sends nothing. Showing it sends exactly one query, with the serial
// trimmed while the field keeps its spaces.
TEST_F(PantallasConsultas, HojaDeVidaConSerialConsultaUnaVezAlMostrarse) {
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(hojaCompleta())));
    auto* pantalla = new HojaVidaScreen(consultas(), QStringLiteral(" BAL-0042 "));
    // Events are pumped before the push to prove that construction alone does not query.
    procesarEventos(3);
    EXPECT_TRUE(pedidas("/hoja_vida_equipo.php").empty()) << "nada antes de mostrarse";
    abrir(pantalla);
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    const auto peticiones = pedidas("/hoja_vida_equipo.php");
    // Exactly one request: showing the screen queries once, and the result arriving does not
    // trigger another.
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(peticiones[0].parametro("serial"), "BAL-0042");
    EXPECT_EQ(pantalla->campoSerial()->text(), QStringLiteral(" BAL-0042 "));
    // The download action becomes visible only once a result is held.
    EXPECT_TRUE(pantalla->accionDescargar()->isVisible());

    // The header card: pairs with a value only, the site without its city.
    const auto par = [&](const QString& etiqueta) { return pantalla->findChild<QWidget*>(QStringLiteral("par:") + etiqueta); };
    // Pairs are found by the object name "par:" plus the label. The site pair holds two labels,
    // label then value, and no city is appended because the fixture's site has none.
    ASSERT_NE(par("Sede"), nullptr);
    QStringList textosSede;
    for (QLabel* l : par("Sede")->findChildren<QLabel*>()) textosSede << l->text();
    EXPECT_EQ(textosSede, QStringList({"Sede", "Planta Norte"}));
    EXPECT_NE(par("Empresa"), nullptr);
    EXPECT_NE(par("Técnicos"), nullptr);

    // The timeline: the previous state, the arrow and the new one; without a previous state only
    // the new one.
    const QString linea = pantalla->findChild<QWidget*>(QStringLiteral("lineaTiempo"))->accessibleDescription();
    // Dates are shown as dd/MM/yyyy HH:mm. Codes such as `servicio_tecnico` and `en_proceso`
    // become "Servicio tecnico" and "En proceso". The document and the detail follow the states,
    // each after " · ".
    EXPECT_TRUE(linea.contains(QStringLiteral("04/03/2025 09:15 · Servicio tecnico\nMantenimiento\nEn proceso → Finalizado · SRV-0142 · Sin novedad")))
        << linea.toStdString();
    // `endsWith` checks that the second event comes last, so events keep the server's order. It
    // has no previous state, so no arrow is written.
    EXPECT_TRUE(linea.endsWith(QStringLiteral("10/03/2025 14:00 · Laboratorio\nIngreso\nFinalizado"))) << linea.toStdString();

    // The stage's label on screen; the intervention table shows the observations.
    auto* calibraciones = pantalla->findChild<ListaResponsivaBase*>(QStringLiteral("tabla:Calibraciones acreditadas"));
    ASSERT_NE(calibraciones, nullptr);
    // Reads the text of row 0 at the given column of a list's base model.
    const auto celda = [](ListaResponsivaBase* lista, int columna) {
        return lista->modeloBase()->index(0, columna).data().toString();
    };
    // Column 3 turns the stage code `entregado_laboratorio` into its label. Column 4 shows the
    // update time in the timeline's date format.
    EXPECT_EQ(celda(calibraciones, 3), QStringLiteral("Entregado al laboratorio"));
    EXPECT_EQ(celda(calibraciones, 4), QStringLiteral("15/03/2025 08:00"));
    auto* intervenciones = pantalla->findChild<ListaResponsivaBase*>(QStringLiteral("tabla:Diagnósticos e intervenciones"));
    ASSERT_NE(intervenciones, nullptr);
    // Observations are shown in the screen table, but no printed document carries them; the print
    // test checks the reverse.
    EXPECT_EQ(celda(intervenciones, 4), QStringLiteral("Obs visible"));
    EXPECT_NE(pantalla->findChild<QWidget*>(QStringLiteral("seccion:Laboratorio")), nullptr);
    // An empty section still has its "seccion:" widget but builds no table; it shows its
    // no-records text instead.
    EXPECT_EQ(pantalla->findChild<ListaResponsivaBase*>(QStringLiteral("tabla:Laboratorio")), nullptr) << "sin filas: Sin registros.";
    // A fresh server reply leaves the sync banner text empty.
    EXPECT_TRUE(pantalla->findChild<BannerSincronizacion*>()->texto().isEmpty()) << "respuesta del servidor: sin aviso";
}

// After one good load, a dropped connection serves the stored copy for the same serial. A serial
// never loaded ends with no result and the provider's error.
TEST_F(PantallasConsultas, HojaDeVidaSinConexionMuestraLaCopiaOElError) {
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(hojaCompleta())));
    auto* pantalla = abrir(new HojaVidaScreen(consultas(), QStringLiteral("BAL-0042")));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));

    // `cerrada()` scripts a dropped connection for every later request to this path.
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::cerrada());
    pantalla->buscar();
    // Waits for the second request and for loading to stop; waiting on the result alone would pass
    // at once, since the first load already set it.
    ASSERT_TRUE(esperar([&] { return pedidas("/hoja_vida_equipo.php").size() == 2 && !consultas().cargando(); }));
    ASSERT_TRUE(pantalla->resultado().has_value());
    // `desdeCache` marks the result as the stored copy from the earlier load of the same serial.
    EXPECT_TRUE(pantalla->resultado()->desdeCache);
    EXPECT_EQ(pantalla->findChild<BannerSincronizacion*>()->texto(),
              QStringLiteral("Sin conexión: se muestran los últimos datos sincronizados."));

    // No copy exists for "OTRO-1", so the failed load clears the result.
    pantalla->campoSerial()->setText(QStringLiteral("OTRO-1"));
    pantalla->buscar();
    ASSERT_TRUE(esperar([&] { return !pantalla->resultado().has_value(); }));
    auto* vacio = pantalla->findChild<QLabel*>(QStringLiteral("tituloVacio"));
    ASSERT_NE(vacio, nullptr);
    // The empty-state title shows exactly the provider's error text.
    EXPECT_EQ(vacio->text(), *consultas().error());
    EXPECT_FALSE(pantalla->accionDescargar()->isVisible());
}

// Each of the three document types must open a PDF preview with its own file name, heading order,
// empty-section handling, stage codes and recommendations.
TEST_F(PantallasConsultas, HojaDeVidaImprimeSusTresDocumentos) {
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(hojaCompleta())));
    auto* pantalla = abrir(new HojaVidaScreen(consultas(), QStringLiteral("BAL-0042")));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    // `tipo` is passed to `descargar`. `titulo` becomes the file name with its spaces turned to
    // underscores. `secciones` lists the headings with row counts, in printed order.
    const struct {
        QString tipo, titulo;
        QStringList secciones;
    } casos[] = {
        {"completa", "Hoja de vida del equipo",
         {"CRONOLOGÍA (2)", "SERVICIOS TÉCNICOS (1)", "DIAGNÓSTICOS E INTERVENCIONES (1)", "REPUESTOS UTILIZADOS (1)",
          "LABORATORIO (0)", "CERTIFICADOS (1)", "CALIBRACIONES ACREDITADAS (1)", "ENTREGAS (0)"}},
        {"intervenciones", "Historial de intervenciones",
         {"DIAGNÓSTICOS E INTERVENCIONES (1)", "SERVICIOS TÉCNICOS (1)", "REPUESTOS UTILIZADOS (1)", "CRONOLOGÍA (2)"}},
        {"documentos", "Informes y certificados relacionados",
         {"SERVICIOS TÉCNICOS (1)", "DIAGNÓSTICOS E INTERVENCIONES (1)", "CERTIFICADOS (1)", "CALIBRACIONES ACREDITADAS (1)"}},
    };
    // Each case goes back to the life sheet at its end, so the next wait succeeds only when a new
    // preview is on top.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo.toStdString());
        pantalla->descargar(caso.tipo);
        ASSERT_TRUE(esperar([&] { return marco.actual<VistaPreviaPdfScreen>() != nullptr; }));
        VistaPreviaPdfScreen* vista = marco.actual<VistaPreviaPdfScreen>();
        // For example, "Hoja de vida del equipo" becomes "Hoja_de_vida_del_equipo_BAL-0042.pdf".
        EXPECT_EQ(vista->nombreArchivo(), QString(caso.titulo).replace(u' ', u'_') + QStringLiteral("_BAL-0042.pdf"));
        const QString texto = pruebas::textosPaginasPdf(vista->bytes()).join(u'\n');
        // `desde` moves to each heading found, and later headings are searched from there, which
        // enforces order. A missing heading leaves `desde` unchanged, so the rest are still
        // checked.
        qsizetype desde = 0;
        for (const QString& seccion : caso.secciones) {
            const qsizetype en = texto.indexOf(seccion, desde);
            EXPECT_GE(en, 0) << seccion.toStdString() << " en su orden";
            if (en >= 0) desde = en;
        }
        // The empty "LABORATORIO (0)" and "ENTREGAS (0)" headings may appear only in the documents
        // whose list names them; here that is only the complete sheet.
        for (const QString& otra : {QStringLiteral("LABORATORIO (0)"), QStringLiteral("ENTREGAS (0)")}) {
            if (!caso.secciones.contains(otra)) {
                EXPECT_FALSE(texto.contains(otra)) << otra.toStdString();
            }
        }
        // The document keeps the stage's code and the interventions' recommendations.
        if (caso.secciones.contains(QStringLiteral("CALIBRACIONES ACREDITADAS (1)"))) {
            // The PDF prints the raw stage code where the screen shows the label.
            EXPECT_TRUE(texto.contains(QStringLiteral("entregado_laboratorio")));
            EXPECT_FALSE(texto.contains(QStringLiteral("Entregado al laboratorio")));
        }
        // Every document prints the recommendations and none prints the observations, the reverse
        // of the on-screen intervention table.
        EXPECT_TRUE(texto.contains(QStringLiteral("Rec impresa")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Obs visible")));
        // Back to the life sheet, so the next case triggers its download from there.
        marco.navegador().retroceder();
        procesarEventos(3);
    }
}

TEST_F(PantallasConsultas, UnCertificadoDeLaHojaDeVidaAbreSuDocumentoOMuestraElError) {
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(hojaCompleta())));
    auto* pantalla = abrir(new HojaVidaScreen(consultas(), QStringLiteral("BAL-0042")));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    auto* certificados = pantalla->findChild<ListaResponsivaBase*>(QStringLiteral("listaCertificados"));
    ASSERT_NE(certificados, nullptr);
    // Collects the strings the certificate list painted. The first card line joins the number and
    // consecutive with two spaces on each side of the dot.
    const QStringList pintados = pruebas::textosPintados(*certificados);
    EXPECT_TRUE(pintados.contains(QStringLiteral("CC-77  ·  CER-9"))) << pintados.join(u'|').toStdString();
    // The second line shows the template code as a label ("masa_balanza" to "Masa balanza"), the
    // issue date as dd/MM/yyyy, and the responsible person.
    EXPECT_TRUE(pintados.contains(QStringLiteral("Masa balanza · 12/03/2025 · Ana Ruiz"))) << pintados.join(u'|').toStdString();
    // `rc::filas` yields the rows of the "certificados" section. The fixture row names a template
    // but carries no measurement values.
    pantalla->abrirCertificado({.indice = 0, .datos = rc::filas(hojaCompleta(), "certificados").at(0).datos});
    ASSERT_TRUE(esperar([&] { return DialogoMensaje::abierto(&marco.ventana()) != nullptr; }));
    DialogoMensaje* m = DialogoMensaje::abierto(&marco.ventana());
    // The generator does not know `masa_balanza`, so a message dialog appears. Its text is the
    // fixed prefix followed by "Plantilla desconocida: " and the template code.
    EXPECT_EQ(m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto(),
              QStringLiteral("No se pudo generar el certificado: Plantilla desconocida: masa_balanza"));
    // The dialog is closed before the next step, so `DialogoMensaje::abierto` cannot find it
    // again.
    m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
    procesarEventos();

    // A row of a known template, as the server sends it with its values, opens its document.
    const Json fila = Json::parse(R"({"numero_certificado": "pH250314-57", "consecutivo": "CER-10", "plantilla": "phmetro",
        "version": 2, "datos": {"general": {"cliente": "Lácteos del Valle S.A.S.", "resolucion": "0,01"},
                                "tablas": {"mediciones": [{"patron": "7.01", "instrumento": "7.03"}]}}})");
    pantalla->abrirCertificado({.indice = 1, .datos = fila});
    ASSERT_TRUE(esperar([&] { return marco.actual<VistaPreviaPdfScreen>() != nullptr; }));
    VistaPreviaPdfScreen* vista = marco.actual<VistaPreviaPdfScreen>();
    // The file name is the certificate number plus ".pdf".
    EXPECT_EQ(vista->nombreArchivo(), QStringLiteral("pH250314-57.pdf"));
    // `simplified()` collapses spaces and line breaks, so a label and a value drawn as separate
    // PDF text runs still match as "Cliente <value>".
    const QString texto = pruebas::textosPaginasPdf(vista->bytes()).join(u' ').simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("Cliente Lácteos del Valle S.A.S."))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Versión 2")));
}

TEST(HojaDeVidaReglas, EtiquetasDeEtapasYDocumentosSinEmpresa) {
    // There are 11 calibration stage labels.
    EXPECT_EQ(etiquetasEtapaCalibracion().size(), 11);
    EXPECT_EQ(CalibracionAcreditadaService::etiqueta(QStringLiteral("no_apto_devuelto")), QStringLiteral("No apto — devuelto"));
    // An unknown stage code comes back unchanged as its own label.
    EXPECT_EQ(CalibracionAcreditadaService::etiqueta(QStringLiteral("otra_etapa")), QStringLiteral("otra_etapa"));
    // A sheet with only a serial still builds every header pair. The owner and NIT values are
    // empty, and type/magnitude joins two empty strings with " / ".
    const rc::DocumentoConsulta d = rc::documentoHojaVida(Json{{"serial", "S 1"}}, QStringLiteral("documentos"));
    EXPECT_EQ(d.encabezado.at(2), (QPair<QString, QString>{"Empresa propietaria", ""}));
    EXPECT_EQ(d.encabezado.at(3), (QPair<QString, QString>{"NIT", ""}));
    EXPECT_EQ(d.encabezado.at(4), (QPair<QString, QString>{"Tipo / Magnitud", " / "}));
    // In the "documentos" variant, certificates are the third section (index 2), matching the
    // print order: services, interventions, certificates, calibrations.
    EXPECT_EQ(d.secciones.at(2).titulo, QStringLiteral("Certificados"));
    EXPECT_TRUE(d.secciones.at(2).filas.empty());
    // The document's file name has no ".pdf" yet. Only the title's spaces become underscores; the
    // serial's space is kept.
    EXPECT_EQ(d.nombreArchivo, QStringLiteral("Informes_y_certificados_relacionados_S 1"));
}

// --- Indicators ---

Json indicadoresDe(const Json& secciones) { return Json{{"indicadores", secciones}}; }

// For five roles the test checks the title, the header line, whether filter lists exist, and that
// the first request carries only the two dates.
TEST_F(PantallasConsultas, IndicadoresPorRolYSinFiltrosParaTresRoles) {
    for (const UserRole rol : {UserRole::gerencia, UserRole::tecnico, UserRole::logistica, UserRole::comercial, UserRole::directorServicios}) {
        SCOPED_TRACE(nombreRol(rol).toStdString());
        // Each round signs in again and clears the recorded requests, so the size check counts
        // only this round's load.
        marco.iniciarSesion(pruebas::usuarioDePrueba(rol));
        entorno.api.olvidarPeticiones();
        entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(indicadoresDe({}))));
        auto* pantalla = abrir(new IndicadoresScreen(consultas(), marco.raiz().buscar<UserProvider>(),
                                                     marco.raiz().buscar<EmpresaProvider>()));
        ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
        const bool gerencia = rol == UserRole::gerencia;
        // Only management gets the "Tablero ejecutivo" title and the general-state header; every
        // other role sees "Indicadores" and "Mis indicadores".
        EXPECT_EQ(pantalla->findChild<BarraTitulo*>()->titulo(), gerencia ? "Tablero ejecutivo" : "Indicadores");
        EXPECT_EQ(pantalla->findChild<QLabel*>(QStringLiteral("lineaEncabezado"))->text(),
                  gerencia ? "Estado general de la operación" : "Mis indicadores");
        // Company and technician lists are built only for management and service director.
        const bool conFiltros = rol == UserRole::gerencia || rol == UserRole::directorServicios;
        EXPECT_EQ(pantalla->listaEmpresas() != nullptr, conFiltros);
        EXPECT_EQ(pantalla->listaTecnicos() != nullptr, conFiltros);
        const auto peticiones = pedidas("/dashboard_indicadores.php");
        ASSERT_EQ(peticiones.size(), 1u);
        // With no company or technician chosen, the query holds just `desde` and `hasta`, whatever
        // the role.
        EXPECT_EQ(peticiones[0].consulta.size(), 2u);
        EXPECT_TRUE(peticiones[0].consulta.count("desde") && peticiones[0].consulta.count("hasta"));
        marco.navegador().retroceder();
        procesarEventos(3);
    }
    // With no signed-in user, `conFiltros` still returns true.
    EXPECT_TRUE(IndicadoresScreen::conFiltros(std::nullopt)) << "sin usuario también";
}

TEST_F(PantallasConsultas, IndicadoresPeriodosYFiltrosEnLaPeticion) {
    // The clock is pinned to 13 Jan 2026 10:30, so every computed range is fixed; `TearDown`
    // unpins it.
    reloj::fijar([] { return FechaHora::local(2026, 1, 13, 10, 30).microsegundosDesdeEpoca(); });
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(indicadoresDe({}))));
    auto* pantalla = abrir(new IndicadoresScreen(consultas(), marco.raiz().buscar<UserProvider>(),
                                                 marco.raiz().buscar<EmpresaProvider>()));
    ASSERT_TRUE(esperar([&] { return pedidas("/dashboard_indicadores.php").size() == 1; }));
    // The first load covers the current month, from 2026-01-01.
    EXPECT_EQ(pedidas("/dashboard_indicadores.php")[0].parametro("desde"), "2026-01-01");
    // The quarter chip starts on the first of the month two months back. For 13 Jan 2026 that is 1
    // Nov 2025; the button shows both ends as dd/MM/yyyy joined by an en dash.
    pantalla->chip(QStringLiteral("trimestre"))->click();
    ASSERT_TRUE(esperar([&] { return pedidas("/dashboard_indicadores.php").size() == 2; }));
    EXPECT_EQ(pantalla->botonPeriodo()->text(), QStringLiteral("01/11/2025 – 13/01/2026"));
    auto p = pedidas("/dashboard_indicadores.php")[1];
    EXPECT_EQ(p.parametro("desde"), "2025-11-01");
    EXPECT_EQ(p.parametro("hasta"), "2026-01-13");

    // Choosing a company and then a technician each starts a load, giving four requests in all.
    pantalla->elegirEmpresa(QStringLiteral("E-7"));
    pantalla->elegirTecnico(QStringLiteral("t 1"));
    ASSERT_TRUE(esperar([&] { return pedidas("/dashboard_indicadores.php").size() == 4; }));
    // The two loads travel at once; the later one carries both choices.
    const auto ultimas = pedidas("/dashboard_indicadores.php");
    // Exactly one request carries both choices together with the quarter's start date.
    const auto conAmbos = std::count_if(ultimas.begin(), ultimas.end(), [](const pruebas::PeticionRecibida& r) {
        return r.parametro("empresa_id") == "E-7" && r.parametro("tecnico_id") == "t 1" && r.parametro("desde") == "2025-11-01";
    });
    EXPECT_EQ(conAmbos, 1);
    // The cache key lists `desde`, `hasta`, `empresa_id` and `tecnico_id` in that order, and
    // leaves the space in "t 1" as written.
    EXPECT_EQ(ConsultasService::claveIndicadores(pantalla->parametros()),
              QStringLiteral("indicadores:desde=2025-11-01&hasta=2026-01-13&empresa_id=E-7&tecnico_id=t 1"));

    // Month starts on the first of the current month. Quarter starts on the first of the month two
    // back, so 5 Feb 2026 gives 1 Dec 2025 and 5 May gives 1 Mar. Year starts on 1 Jan. The end of
    // every range is the given moment.
    const struct {
        QString tipo;
        QDateTime ahora;
        QDate desde;
    } periodos[] = {
        {"mes", QDateTime(QDate(2026, 3, 31), QTime(18, 0)), QDate(2026, 3, 1)},
        {"trimestre", QDateTime(QDate(2026, 2, 5), QTime(8, 0)), QDate(2025, 12, 1)},
        {"trimestre", QDateTime(QDate(2026, 5, 5), QTime(8, 0)), QDate(2026, 3, 1)},
        {"anio", QDateTime(QDate(2026, 7, 9), QTime(8, 0)), QDate(2026, 1, 1)},
    };
    for (const auto& c : periodos) {
        // The start is at midnight of its day, while the end keeps the time of `ahora`.
        const auto [desde, hasta] = rc::periodo(c.tipo, c.ahora);
        EXPECT_EQ(desde, QDateTime(c.desde, QTime(0, 0))) << c.tipo.toStdString();
        EXPECT_EQ(hasta, c.ahora);
    }
}

TEST_F(PantallasConsultas, IndicadoresSeccionesEnSuOrdenYValoresVacios) {
    // `calidad` is null and comes first in the text, yet the screen still lists "Resumen general"
    // before "Calidad". The section order is the screen's own.
    const Json datos = indicadoresDe(Json::parse(R"({
        "calidad": null,
        "resumen": {"agendados": 12.0, "en_proceso": 3.5, "realizados": "7 de 9", "pendientes_entrega": null, "equipos_enviados": 0,
                    "total_servicios": 20, "pendientes": 2}
    })"));
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(datos)));
    auto* pantalla = abrir(new IndicadoresScreen(consultas(), marco.raiz().buscar<UserProvider>(),
                                                 marco.raiz().buscar<EmpresaProvider>()));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    EXPECT_EQ(pantalla->secciones(), QStringList({"Resumen general", "Calidad"}));
    const auto valor = [&](const QString& titulo) {
        auto* t = pantalla->findChild<TarjetaKpi*>(QStringLiteral("kpi:") + titulo);
        return t ? t->findChild<QLabel*>(QStringLiteral("valorKpi"))->text() : QStringLiteral("<ausente>");
    };
    // The integral double 12.0 shows "12", 3.5 shows "3.5", and a string shows verbatim.
    // "Reprogramados" has no value and shows "—", while the pending-delivery tile is not built for
    // this data at all.
    EXPECT_EQ(valor("Servicios agendados"), "12");
    EXPECT_EQ(valor("En proceso"), "3.5");
    EXPECT_EQ(valor("Realizados"), "7 de 9");
    EXPECT_EQ(valor("Reprogramados"), "—");
    EXPECT_EQ(valor("Equipos pendientes de entrega"), "<ausente>");
    EXPECT_EQ(valor("Equipos enviados"), "0");
    EXPECT_EQ(valor("Informes generados"), "—") << "una sección nula muestra sus figuras vacías";
    // A chart with no data paints its no-data text for the period.
    const QStringList pintados = pruebas::textosPintados(*pantalla->findChild<GraficoBarras*>(QStringLiteral("grafico:Certificados emitidos por tipo")));
    EXPECT_TRUE(pintados.contains(QStringLiteral("Sin datos en el periodo.")));
    // Four hero figures without "equipos_laboratorio".
    EXPECT_EQ(pantalla->findChild<QWidget*>(QStringLiteral("heroes"))->findChildren<QWidget*>(QRegularExpression("^heroe:")).size(), 4);
}

TEST(IndicadoresReglas, ValoresYDinero) {
    // A missing value shows "—". An integral double drops its decimals, and other numbers keep one
    // decimal, so 7.26 shows "7.3". Strings pass through, and `true` prints as "true".
    const std::vector<std::pair<Json, QString>> valores = {
        {Json(), "—"}, {Json(12), "12"}, {Json(12.0), "12"}, {Json(3.5), "3.5"}, {Json(7.26), "7.3"},
        {Json(-4.0), "-4"}, {Json("texto"), "texto"}, {Json(true), "true"},
    };
    for (const auto& [v, texto] : valores) EXPECT_EQ(rc::valorIndicador(&v), texto) << v.dump();
    EXPECT_EQ(rc::valorIndicador(nullptr), "—");
    // Absent or null money shows "No registrado". Other amounts get "$" and at most one decimal,
    // so 1500.75 shows "$1500.8".
    const std::vector<std::pair<std::optional<Json>, QString>> montos = {
        {std::nullopt, "No registrado"}, {Json(), "No registrado"}, {Json(750), "$750"}, {Json(1500.75), "$1500.8"}, {Json(1500), "$1500"},
    };
    // The optional is passed as a pointer to its value, or `nullptr` when it is empty.
    for (const auto& [v, texto] : montos) EXPECT_EQ(rc::dinero(v ? &*v : nullptr), texto);
}

TEST_F(PantallasConsultas, IndicadoresIntegridadYActividad) {
    // The administration section holds two equal entries under `srv_duplicados` plus a last SRV
    // number, an empty failed-mail list, and one recent activity entry.
    const Json dos = indicadoresDe({{"administracion",
                                     {{"integridad_consecutivos", {{"srv_duplicados", {"SRV-1", "SRV-1"}}, {"ultimo_srv", "SRV-9"}}},
                                      {"correos_fallidos", Json::array()},
                                      {"actividad_reciente", {{{"usuario_texto", "ana"}, {"evento", "inicio_sesion"}, {"resultado", "fallo"}}}}}}});
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(dos)));
    auto* pantalla = abrir(new IndicadoresScreen(consultas(), marco.raiz().buscar<UserProvider>(),
                                                 marco.raiz().buscar<EmpresaProvider>()));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    // Returns a KPI card's value and detail texts, with empty strings for whatever is missing.
    const auto tile = [&](const QString& titulo) {
        auto* t = pantalla->findChild<TarjetaKpi*>(QStringLiteral("kpi:") + titulo);
        QLabel* detalle = t ? t->findChild<QLabel*>(QStringLiteral("detalleKpi")) : nullptr;
        return std::pair{t ? t->findChild<QLabel*>(QStringLiteral("valorKpi"))->text() : QString(), detalle ? detalle->text() : QString()};
    };
    // The duplicate count is the list's length, 2, even though both entries are equal. The detail
    // shows the last SRV number and 0 for items without a consecutive.
    EXPECT_EQ(tile("Integridad de consecutivos SRV"), (std::pair<QString, QString>{"2 duplicados", "Último SRV-9 · sin consecutivo: 0"}));
    // With no last LOG or CAL numbers, each shows "—", and so does the tile value.
    EXPECT_EQ(tile("Últimos consecutivos"), (std::pair<QString, QString>{"—", "LOG — · CAL —"}));
    QStringList textos;
    for (auto* t : pantalla->findChildren<TextoAjustado*>()) textos << t->texto();
    EXPECT_TRUE(textos.contains(QStringLiteral("Sin notificaciones fallidas.")));
    // An activity line is the user, " · ", and the event code made readable, so `inicio_sesion`
    // becomes "Inicio sesion".
    EXPECT_TRUE(textos.contains(QStringLiteral("ana · Inicio sesion")));

    // An empty administration object has no duplicates, so the tile reads "OK" and the last SRV
    // number reads "—".
    const Json ninguno = indicadoresDe({{"administracion", Json::object()}});
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(ninguno)));
    // `cargar` reloads with the same parameters. The wait covers both the second request and the
    // end of loading.
    pantalla->cargar();
    ASSERT_TRUE(esperar([&] { return pedidas("/dashboard_indicadores.php").size() == 2 && !consultas().cargando(); }));
    EXPECT_EQ(tile("Integridad de consecutivos SRV"), (std::pair<QString, QString>{"OK", "Último — · sin consecutivo: 0"}));
}

TEST_F(PantallasConsultas, IndicadoresDescartaLaRespuestaDeUnaCargaSuperada) {
    // The first reply is held until `liberar()`. `responderUnaVez` applies it to the first request
    // only, and later requests get the reply holding "resumen".
    RespuestaGuion lenta = RespuestaGuion::json(200, respuestaOk(indicadoresDe({{"calidad", Json::object()}})));
    lenta.esperarLiberacion = true;
    entorno.api.responderUnaVez("GET", "/dashboard_indicadores.php", lenta);
    entorno.api.responder("GET", "/dashboard_indicadores.php", RespuestaGuion::json(200, respuestaOk(indicadoresDe({{"resumen", Json::object()}}))));
    auto* pantalla = abrir(new IndicadoresScreen(consultas(), marco.raiz().buscar<UserProvider>(),
                                                 marco.raiz().buscar<EmpresaProvider>()));
    ASSERT_TRUE(esperar([&] { return pedidas("/dashboard_indicadores.php").size() == 1; }));
    // A second load starts while the first reply is still held.
    pantalla->cargar();
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    // The second load's answer arrives first and is shown.
    EXPECT_EQ(pantalla->secciones(), QStringList{"Resumen general"});
    // Releases the held first reply, then gives it 300 ms to arrive and be processed.
    entorno.api.liberar();
    QTest::qWait(300);
    procesarEventos(3);
    EXPECT_EQ(pantalla->secciones(), QStringList{"Resumen general"}) << "la carga superada no reemplaza la última";
}

TEST(IndicadoresPar, SeApilaHasta759YVaLadoALadoDesde760) {
    // Below 760 px wide the two charts stack with a 12 px vertical gap. From 760 they sit side by
    // side with a 12 px gap, each taking (760 − 12) / 2 = 374 px.
    for (const auto& [ancho, lado] : {std::pair{759, false}, std::pair{760, true}}) {
        QWidget caja;
        auto* a = new GraficoBarras(QStringLiteral("A"), {}, Qt::blue);
        auto* b = new GraficoBarras(QStringLiteral("B"), {}, Qt::red);
        auto* par = new ParIndicadores(a, b, &caja);
        // The pair is sized to its `heightForWidth`, and its layout is activated and placed
        // directly, so the children get their geometry without the widget ever being shown.
        par->resize(ancho, par->heightForWidth(ancho));
        caja.resize(ancho, 600);
        par->layout()->activate();
        par->layout()->setGeometry(QRect(0, 0, ancho, par->heightForWidth(ancho)));
        // Side by side is detected by both charts having the same top edge.
        EXPECT_EQ(a->geometry().top() == b->geometry().top(), lado) << ancho;
        if (lado) {
            // `QRect::right()` is inclusive, hence the −1 when measuring the gap.
            EXPECT_EQ(b->geometry().left() - a->geometry().right() - 1, 12);
            EXPECT_EQ(a->width(), (ancho - 12) / 2);
        } else {
            EXPECT_EQ(b->geometry().top() - a->geometry().bottom() - 1, 12);
            EXPECT_EQ(a->width(), ancho);
        }
    }
}

// --- Company history ---

TEST_F(PantallasConsultas, ListaDeEmpresasSinFiltrosEnBlancoYSinConexion) {
    // One company with two sites, the second without a city, plus a service total and a
    // last-attention date.
    const Json empresas = Json::array({Json{{"id", 7}, {"nombre", "Acme Ltda"}, {"nit", "900"},
                                            {"sedes", {{{"nombre", "Norte"}, {"ciudad", "Cali"}}, {{"nombre", "Sur"}}}},
                                            {"total_servicios", 4}, {"ultima_atencion", "2025-02-03"}}});
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::json(200, respuestaOk(empresas)));
    auto* pantalla = abrir(new EmpresasHistorialScreen(consultas()));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    // All four search fields are set to spaces, which count as blank.
    for (int i = 0; i < 4; ++i) pantalla->campo(i)->setText(QStringLiteral("   "));
    pantalla->botonBuscar()->click();
    ASSERT_TRUE(esperar([&] { return pedidas("/historial_empresa.php").size() == 2 && !consultas().cargando(); }));
    // Blank fields are left out, so both the first load and the search send only `listado=1`.
    for (const auto& p : pedidas("/historial_empresa.php")) {
        EXPECT_EQ(p.consulta.size(), 1u);
        EXPECT_EQ(p.parametro("listado"), "1");
    }
    auto* lista = qobject_cast<ListaResponsivaBase*>(pantalla->lista());
    ASSERT_NE(lista, nullptr);
    const auto celda = [&](int columna) { return lista->modeloBase()->index(0, columna).data().toString(); };
    // Sites are joined with ", ", each as "name (city)", and a site with no city keeps empty
    // parentheses.
    EXPECT_EQ(celda(2), QStringLiteral("Norte (Cali), Sur ()"));
    EXPECT_EQ(celda(3), QStringLiteral("4"));
    EXPECT_EQ(celda(4), QStringLiteral("0"));
    // The last-attention date is shown as dd/MM/yyyy.
    EXPECT_EQ(celda(6), QStringLiteral("03/02/2025"));

    // Offline: the cached rows under the banner.
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::cerrada());
    // The same blank search was loaded before, so the offline attempt falls back to its stored
    // rows under the banner.
    pantalla->buscar();
    ASSERT_TRUE(esperar([&] { return pedidas("/historial_empresa.php").size() == 3 && !consultas().cargando(); }));
    ASSERT_TRUE(pantalla->resultado() && pantalla->resultado()->desdeCache);
    EXPECT_EQ(pantalla->findChild<BannerSincronizacion*>()->texto(),
              QStringLiteral("Sin conexión: se muestran los últimos datos sincronizados."));
    ASSERT_NE(pantalla->lista(), nullptr);

    // A search never made before: the error text and no table.
    pantalla->campo(1)->setText(QStringLiteral("123"));
    pantalla->buscar();
    ASSERT_TRUE(esperar([&] { return !pantalla->resultado().has_value() && !consultas().cargando(); }));
    EXPECT_EQ(pantalla->lista(), nullptr);
    auto* error = pantalla->findChild<QLabel*>(QStringLiteral("tituloVacio"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Sin conexión con el servidor. Los datos se conservan en el dispositivo."));

    // A row opens its company's history.
    pantalla->abrir({.indice = 0, .datos = empresas[0]});
    procesarEventos();
    auto* historial = marco.actual<EmpresaHistorialScreen>();
    ASSERT_NE(historial, nullptr);
    EXPECT_EQ(historial->empresaId(), QStringLiteral("7"));
}

TEST_F(PantallasConsultas, HistorialDeEmpresaSinResumenYSusFilas) {
    // One equipment row lacks a serial. The site row has a serial, but its section does not open
    // anything.
    const Json datos = {{"empresa", {{"nombre", "Acme Ltda"}, {"nit", "900"}}},
                        {"equipos", {{{"nombre", "Sin serial"}}, {{"nombre", "Balanza"}, {"serial", "BAL-1"}}}},
                        {"sedes", {{{"nombre", "Norte"}, {"serial", "X"}}}}};
    entorno.api.responder("GET", "/historial_empresa.php", RespuestaGuion::json(200, respuestaOk(datos)));
    auto* pantalla = abrir(new EmpresaHistorialScreen(consultas(), QStringLiteral("E-7"), QStringLiteral("Acme Ltda")));
    ASSERT_TRUE(esperar([&] { return pantalla->resultado().has_value(); }));
    // The history request carries the `empresa_id` the screen was built with.
    EXPECT_EQ(pedidas("/historial_empresa.php").at(0).parametro("empresa_id"), "E-7");
    EXPECT_TRUE(pantalla->accionPdf()->isVisible());
    QStringList tiles;
    for (auto* t : pantalla->findChildren<TarjetaKpi*>()) tiles << t->findChild<QLabel*>(QStringLiteral("valorKpi"))->text();
    // With no "resumen" in the reply, all seven tiles show "0".
    EXPECT_EQ(tiles, QStringList(7, QStringLiteral("0")));
    // Missing first and last attention dates each show "—".
    EXPECT_EQ(pantalla->findChild<TextoAjustado*>(QStringLiteral("lineaEmpresa"))->texto(),
              QStringLiteral("NIT 900  ·  Atendida desde —  ·  Última atención —"));

    // Records the stack depth, so taps that open nothing can be detected.
    const int paginas = marco.navegador().count();
    pantalla->tocarFila(QStringLiteral("equipos"), {.indice = 0, .datos = datos["equipos"][0]});
    pantalla->tocarFila(QStringLiteral("sedes"), {.indice = 0, .datos = datos["sedes"][0]});
    procesarEventos();
    EXPECT_EQ(marco.navegador().count(), paginas) << "sin serial, o en una sección que no abre, nada";
    entorno.api.responder("GET", "/hoja_vida_equipo.php", RespuestaGuion::json(200, respuestaOk(hojaCompleta())));
    // A row with a serial opens the life sheet with that serial filled in; the stub answers the
    // query that sheet sends when shown.
    pantalla->tocarFila(QStringLiteral("equipos"), {.indice = 1, .datos = datos["equipos"][1]});
    procesarEventos();
    auto* hoja = marco.actual<HojaVidaScreen>();
    ASSERT_NE(hoja, nullptr);
    EXPECT_EQ(hoja->campoSerial()->text(), QStringLiteral("BAL-1"));
    marco.navegador().retroceder();
    procesarEventos(3);

    // `imprimir` builds the history PDF, named "Historial_" plus the company name with spaces
    // turned to underscores.
    pantalla->imprimir();
    ASSERT_TRUE(esperar([&] { return marco.actual<VistaPreviaPdfScreen>() != nullptr; }));
    VistaPreviaPdfScreen* vista = marco.actual<VistaPreviaPdfScreen>();
    EXPECT_EQ(vista->nombreArchivo(), QStringLiteral("Historial_Acme_Ltda.pdf"));
    const QString texto = pruebas::textosPaginasPdf(vista->bytes()).join(u'\n');
    qsizetype desde = 0;
    // All nine sections print in this order with their row counts. EQUIPOS counts both rows,
    // including the one without a serial.
    for (const QString& seccion : QStringList{"SEDES (1)", "CONTACTOS (0)", "SERVICIOS TÉCNICOS (0)", "INFORMES TÉCNICOS (0)",
                                   "CERTIFICADOS EMITIDOS (0)", "EQUIPOS (2)", "EQUIPOS EN LABORATORIO (0)",
                                   "CALIBRACIONES ACREDITADAS (0)", "HISTORIAL DE ENTREGAS (0)"}) {
        const qsizetype en = texto.indexOf(seccion, desde);
        EXPECT_GE(en, 0) << seccion.toStdString();
        if (en >= 0) desde = en;
    }
    // The report's text cleaner writes the middle dot as "*".
    EXPECT_TRUE(texto.contains(QStringLiteral("Acme Ltda * NIT 900"))) << texto.left(300).toStdString();
}

TEST(HistorialEmpresaReglas, EncabezadoDelDocumento) {
    // Summary keys become labels by turning underscores into spaces and capitalising the first
    // letter. A date is reformatted to dd/MM/yyyy.
    const Json datos = Json::parse(R"({"resumen": {"servicios": 4, "primera_atencion": "2024-05-06", "ultima_atencion": null, "nota_x": null},
                                       "empresa": {"nit": "1"}})");
    // A null last-attention date shows "—", while the null `nota_x` shows an empty value.
    const rc::DocumentoConsulta d = rc::documentoHistorialEmpresa(datos, QStringLiteral("Mi  Empresa"));
    // The subtitle keeps the name as given, double space included, and adds " · NIT ".
    EXPECT_EQ(d.subtitulo, QStringLiteral("Mi  Empresa · NIT 1"));
    // Each space is replaced on its own, so "Mi  Empresa" becomes "Mi__Empresa".
    EXPECT_EQ(d.nombreArchivo, QStringLiteral("Historial_Mi__Empresa"));
    const QList<QPair<QString, QString>> esperado = {
        {"Servicios", "4"}, {"Primera atencion", "06/05/2024"}, {"Ultima atencion", "—"}, {"Nota x", ""}};
    EXPECT_EQ(d.encabezado, esperado);
    // The document always has nine sections, the same ones the print test finds.
    EXPECT_EQ(d.secciones.size(), 9u);
}

// --- Menu ---

TEST_F(PantallasConsultas, LasEntradasDelMenuAbrenSusPantallas) {
    // Signs in as management, whose indicators screen carries the "Tablero ejecutivo" title that
    // the third entry is named after.
    marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::gerencia));
    auto* tablero = new DashboardScreen;
    marco.navegador().apilar(tablero);
    procesarEventos(3);
    // Each case pairs a drawer entry's text with a check that the matching screen is on top.
    const struct {
        QString entrada;
        std::function<bool()> abierta;
    } casos[] = {
        {"Hoja de vida de equipos", [&] { return marco.actual<HojaVidaScreen>() != nullptr; }},
        {"Historial de empresas", [&] { return marco.actual<EmpresasHistorialScreen>() != nullptr; }},
        {"Tablero ejecutivo", [&] { return marco.actual<IndicadoresScreen>() != nullptr; }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entrada.toStdString());
        // The menu is opened again each round before the entry is looked up by its text.
        tablero->abrirMenu();
        EntradaMenu* entrada = tablero->menu()->drawer()->entrada(caso.entrada);
        ASSERT_NE(entrada, nullptr);
        // A real mouse click goes through the entry's own event handling rather than a direct
        // call.
        QTest::mouseClick(entrada, Qt::LeftButton);
        procesarEventos(3);
        EXPECT_TRUE(caso.abierta());
        // Going back returns to the dashboard, so each round starts from the same page.
        marco.navegador().retroceder();
        procesarEventos(3);
    }
}

}  // namespace
}  // namespace korvan
