// The certificate screens in the application frame, against the loopback stand-in: the register
// (its rows, search and template filter, table or cards, actions by role, opening, download, the
// new certificate's instrument dialog), the certificate menu with its two cards and the
// traceability list.

#include "../certificados/apoyo_certificados.h"
#include "entorno_api.h"
#include "marco_prueba.h"
#include "mensajes_prueba.h"
#include "run_sync.h"
#include "teclado.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "providers/certificado_provider.h"
#include "providers/user_provider.h"
#include "repositories/equipo_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/modulo_documento_repository.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "screens/certificados/certificados_emitidos_screen.h"
#include "screens/certificados/certificados_screen.h"
#include "utils/diagnostico.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/comunes.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Builds a QString from UTF-8 bytes, so accented literals such as "Lácteos del Valle" or
// "Termómetro" compare equal to the text the screens show.
QString u8C(const char* t) { return QString::fromUtf8(t); }

class PantallasCertificados : public ::testing::Test {
protected:
    void SetUp() override {
        // Diagnostic output is discarded during the test and restored in TearDown.
        diagnostico::establecerSalida([](const QString&) {});
        // The default answer to the register download is an ok status with no rows, so the
        // register only shows what a test stores locally. Tests that need server rows or a failed
        // connection replace this answer.
        entorno.api.responder("GET", "/certificados_emitidos.php", RespuestaGuion::json(200, R"({"status":"ok","data":[]})"));
        marco = std::make_unique<MarcoPrueba>();
        // The technician role is the one that, in the role test below, gets the new-certificate
        // button and the Edit action.
        marco->iniciarSesion(usuarioDePrueba(UserRole::tecnico));
    }
    void TearDown() override {
        // Any response still held with esperarLiberacion is released first, and only then is the
        // frame destroyed.
        entorno.api.liberar();
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    // The single certificate provider found in the root. The screens read their rows from it, and
    // the tests reload it or wait on its cargando and sinConexion flags.
    CertificadoProvider& titular() { return raiz().buscar<CertificadoProvider>(); }

    // The root's objects, with the two ways into a certificate recorded instead of opened.
    ContextoCertificados contexto() {
        ContextoCertificados c = ContextoCertificados::de(raiz());
        // The selector only records the origin it was given and completes at once, so a test
        // checks how many times it was asked for through the size of selectores.
        c.abrirSelector = [this](QWidget*, CertificadoOrigen origen) -> QCoro::Task<> {
            selectores.push_back(origen);
            co_return;
        };
        // The form records the template code, the origin and the certificate the screen passed,
        // which lets tests check what consult, edit or a tap would have opened.
        c.abrirFormulario = [this](QWidget*, PlantillaCertificado p, CertificadoOrigen origen,
                                   CertificadoEmitidoModel certificado) -> QCoro::Task<> {
            formularios.push_back({p.codigo, origen, certificado});
            co_return;
        };
        return c;
    }

    // Sets the document's id field, then stores it as a "certificado" module document. It does not
    // reload the provider, so callers follow it with titular().cargar, as guardarTres does.
    void guardar(const char* id, Json documento) {
        documento["id"] = id;
        ModuloDocumentoRepository(marco->db()).guardar(QStringLiteral("certificado"), u8C(id), documento);
    }
    // Three certificates: "a" without consecutive, "b" edited at version 3, "c" of an unknown template.
    void guardarTres() {
        guardar("a", {{"plantilla", "phmetro"},
                      {"origen_tipo", "servicio"},
                      {"origen_id", "srv-1_eq-1"},
                      {"servicio_id", "srv-1"},
                      {"equipo_id", "eq-1"},
                      {"numero_certificado", "pH 2603 01"},
                      {"serial", "SN-ABC"},
                      {"empresa_nombre", "Lácteos del Valle"},
                      {"equipo_descripcion", "Medidor de pH"},
                      {"responsable_nombre", "Carlos Ruiz"},
                      {"estado", "emitido"},
                      {"fecha_emision", "2026-03-01T10:00:00.000"}});
        guardar("b", {{"plantilla", "pesaje"},
                      {"origen_tipo", "equipo"},
                      {"origen_id", "eq-2"},
                      {"consecutivo", "K-0042"},
                      {"numero_certificado", "P26- 57"},
                      {"serial", "B-77"},
                      {"empresa_nombre", "Aceites S.A."},
                      {"equipo_descripcion", "Balanza"},
                      {"responsable_nombre", "Ana Gómez"},
                      {"estado", "editado"},
                      {"version", 3},
                      {"fecha_emision", "2026-03-02T10:00:00.000"}});
        // Certificate "c" has an unknown template, no date and no serial. It drives the dash in
        // the date column, the raw "x" in the type column and the unknown-template download
        // message.
        guardar("c", {{"plantilla", "x"},
                      {"origen_tipo", "equipo"},
                      {"origen_id", "eq-3"},
                      {"consecutivo", "K-0001"},
                      {"numero_certificado", "X 1"},
                      {"estado", "emitido"},
                      {"responsable_nombre", "Ana Gómez"}});
        // Reloads the provider and waits for the result, so a screen opened afterwards already has
        // the three certificates.
        runSync(titular().cargar(false));
    }

    // Takes an optional prebuilt screen, for tests that need a custom context. It counts the
    // register downloads made so far before pushing, so the wait below only accepts a download
    // triggered by this opening.
    CertificadosEmitidosScreen* abrirRegistro(CertificadosEmitidosScreen* s = nullptr) {
        if (!s) s = new CertificadosEmitidosScreen(contexto());
        const std::size_t descargas = entorno.api.peticionesA("/certificados_emitidos.php").size();
        marco->navegador().apilar(s);
        // After the first frame the register loads, the download first: until it ends it holds
        // the push engine, and a pass asked for meanwhile is dropped.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return entorno.api.peticionesA("/certificados_emitidos.php").size() > descargas && !titular().cargando(); }, 10000));
        // Runs extra event passes after the load ends so the screen can take in the loaded rows
        // before the test reads them.
        procesarEventos(6);
        return s;
    }
    // Reads the text of column c from the rows as shown, so the result reflects the current
    // filter, search and newest-first order.
    static QStringList columna(const ListaResponsivaBase* lista, int c) {
        QStringList r;
        const QAbstractItemModel* m = lista->filasMostradas();
        for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, c).data().toString();
        return r;
    }
    // The last column carries the row's actions under rol::acciones. It returns each action's help
    // text in order, and that index is what pulsarAccion takes: for a technician 0 is Consultar, 1
    // Descargar and 2 Editar.
    static QStringList acciones(const ListaResponsivaBase* lista, int fila) {
        const QAbstractItemModel* m = lista->filasMostradas();
        QStringList r;
        for (const AccionFila& a : m->index(fila, m->columnCount() - 1).data(rol::acciones).value<QList<AccionFila>>()) r << a.ayuda;
        return r;
    }
    // Accepts the message shown over the main window and returns its text, for checking download
    // results.
    QString mensaje() { return aceptarMensaje(&marco->ventana()); }

    // One recorded form opening, as captured by contexto().
    struct Formulario {
        QString plantilla;
        CertificadoOrigen origen;
        CertificadoEmitidoModel certificado;
    };
    EntornoApi entorno;
    std::unique_ptr<MarcoPrueba> marco;
    std::vector<CertificadoOrigen> selectores;
    std::vector<Formulario> formularios;
};

TEST_F(PantallasCertificados, ElRegistroMuestraSusColumnasFiltraYBuscaComoTablaOTarjetas) {
    guardarTres();
    CertificadosEmitidosScreen* s = abrirRegistro();
    ListaResponsivaBase* lista = s->lista();
    // The default window is wide enough for the table form; the narrow case is checked at the end
    // of this test.
    EXPECT_EQ(lista->forma(), ListaResponsivaBase::Forma::tabla);
    QStringList titulos;
    // The count stops one short of columnCount because the last column holds the row actions, not
    // a titled field.
    for (int c = 0; c < lista->filasMostradas()->columnCount() - 1; ++c) {
        titulos << lista->filasMostradas()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titulos, (QStringList{"Consecutivo", u8C("N.º certificado"), "Empresa", "Equipo", "Serial", "Tipo", u8C("Emisión"),
                                    "Responsable", "Estado"}));
    // Newest first; the one without a date counts as 1 January 2000.
    EXPECT_EQ(columna(lista, 0), (QStringList{"K-0042", "Pendiente de sincronizar", "K-0001"}));
    // Known templates show their name. The unknown template "x" shows its code as stored.
    EXPECT_EQ(columna(lista, 5), (QStringList{u8C("Ajuste y verificación de pesaje"), "Medidor de pH", "x"}));
    // Certificate "c" has no fecha_emision and shows a dash instead of a date.
    EXPECT_EQ(columna(lista, 6), (QStringList{"02/03/2026", "01/03/2026", u8C("—")}));
    // The pill shows the state humanised, like every state pill.
    EXPECT_EQ(columna(lista, 8), (QStringList{"Editado v3", "Emitido", "Emitido"}));

    // Each case sets the template filter and the search together, and both must match. The search
    // reaches serial, company and equipment description, ignoring case even for "LÁCTEOS". It does
    // not reach the responsible person, so "carlos" finds nothing.
    const struct {
        const char* tipo;
        const char* busqueda;
        QStringList consecutivos;
    } casos[] = {
        {"", "sn-abc", {"Pendiente de sincronizar"}},
        {"", "LÁCTEOS", {"Pendiente de sincronizar"}},
        {"", "carlos", {}},
        {"", "medidor", {"Pendiente de sincronizar"}},
        {"pesaje", "", {"K-0042"}},
        {"pesaje", "k-00", {"K-0042"}},
        {"phmetro", "k-0042", {}},
        {"", "", {"K-0042", "Pendiente de sincronizar", "K-0001"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.tipo) + " / " + caso.busqueda);
        s->tipo()->setCurrentIndex(std::max(0, s->tipo()->findData(u8C(caso.tipo))));
        // Cleared first because escribir types into the field and would add to the previous case's
        // text.
        s->busqueda()->clear();
        escribir(s->busqueda(), u8C(caso.busqueda));
        EXPECT_EQ(columna(lista, 0), caso.consecutivos);
        // No matching row switches the content to the empty state rather than showing an empty
        // list.
        EXPECT_EQ(s->contenido(), caso.consecutivos.isEmpty() ? CertificadosEmitidosScreen::Contenido::vacio
                                                               : CertificadosEmitidosScreen::Contenido::lista);
    }
    EXPECT_EQ(s->tipo()->itemText(0), "Todos");
    EXPECT_EQ(s->tipo()->count(), static_cast<int>(PlantillasCertificado::todas().size()) + 1);

    // At 700 pixels wide the same list switches from table to cards.
    marco->ventana().resize(700, 720);
    procesarEventos(4);
    EXPECT_EQ(lista->forma(), ListaResponsivaBase::Forma::tarjetas);
}

TEST_F(PantallasCertificados, UnRegistroLargoMuestraPrimeroSusPrimerasFilasYLuegoTodasEnOrden) {
    // More certificates than the register works out on the event loop: its rows are computed on
    // the thread pool, the first ones shown first.
    constexpr int kLargo = 2100;
    {
        ModuloDocumentoRepository repositorio(marco->db());
        for (int i = 0; i < kLargo; ++i) {
            Json d = {{"id", "L" + std::to_string(i)},
                      {"plantilla", "pesaje"},
                      {"consecutivo", "L-" + std::to_string(i)},
                      {"numero_certificado", "N " + std::to_string(i)},
                      {"estado", "emitido"},
                      {"fecha_emision", FechaHora::local(2025, 1, 1).sumarSegundos(i * 60).aIso8601().toStdString()}};
            repositorio.guardar(QStringLiteral("certificado"), QStringLiteral("L%1").arg(i), d);
        }
    }
    runSync(titular().cargar(false));
    auto* s = new CertificadosEmitidosScreen(contexto());
    marco->navegador().apilar(s);
    // Right after pushing, the rows are still being worked out, and the screen reports cargando
    // instead of an empty or partial list.
    EXPECT_TRUE(s->rehaciendoFilas());
    EXPECT_EQ(s->contenido(), CertificadosEmitidosScreen::Contenido::cargando);
    // The first batch of rows appears before the whole rebuild ends; both waits allow up to 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([s] { return s->filasVisibles() > 0; }, 20000));
    // Newest first from the first rows shown on.
    EXPECT_EQ(columna(s->lista(), 0).mid(0, 3), (QStringList{"L-2099", "L-2098", "L-2097"}));
    EXPECT_EQ(s->contenido(), CertificadosEmitidosScreen::Contenido::lista);
    ASSERT_TRUE(QTest::qWaitFor([s] { return !s->rehaciendoFilas(); }, 20000));
    ASSERT_EQ(s->filasVisibles(), kLargo);
    const QStringList todas = columna(s->lista(), 0);
    EXPECT_EQ(todas.first(), "L-2099");
    EXPECT_EQ(todas.last(), "L-0");

    // One more, stored and announced: on top once its row is worked out, and found by the search.
    guardar("nuevo", {{"plantilla", "pesaje"}, {"consecutivo", "L-9999"}, {"estado", "emitido"}, {"fecha_emision", "2026-01-01T08:00:00.000"}});
    runSync(titular().cargar(false));
    // Waits for both the rebuild to end and all 2101 rows to be present, so the checks that follow
    // see the complete list.
    ASSERT_TRUE(QTest::qWaitFor([s] { return !s->rehaciendoFilas() && s->filasVisibles() == kLargo + 1; }, 20000));
    EXPECT_EQ(columna(s->lista(), 0).first(), "L-9999");
    // The search field is still empty here, so typing needs no clearing first.
    escribir(s->busqueda(), QStringLiteral("l-9999"));
    EXPECT_EQ(columna(s->lista(), 0), (QStringList{"L-9999"}));
}

TEST_F(PantallasCertificados, AccionesPorRolYCertificadoDePlantillaDesconocida) {
    guardarTres();
    CertificadosEmitidosScreen* s = abrirRegistro();
    ASSERT_NE(s->botonNuevo(), nullptr);
    EXPECT_EQ(acciones(s->lista(), 0), (QStringList{"Consultar", "Descargar", "Editar"}));

    // Consult and edit open the form with the whole document and its origin.
    s->lista()->pulsarAccion(1, 2);
    s->lista()->tocarMostrada(1);
    procesarEventos(4);
    ASSERT_EQ(formularios.size(), 2u);
    EXPECT_EQ(formularios[0].plantilla, "phmetro");
    EXPECT_TRUE(formularios[0].certificado.completo());
    // The "servicio" origin is rebuilt from the document's servicio_id and equipo_id, and no
    // company is set.
    EXPECT_EQ(formularios[0].origen.origenTipo, "servicio");
    EXPECT_EQ(formularios[0].origen.servicioId, QStringLiteral("srv-1"));
    EXPECT_EQ(formularios[0].origen.equipoId, QStringLiteral("eq-1"));
    EXPECT_EQ(formularios[0].origen.empresaId, std::nullopt);

    // An unknown template: nothing opens, and the download says why.
    formularios.clear();
    // Row 2 is certificate "c", with the unknown template. Consultar, Editar and a tap each record
    // nothing.
    s->lista()->pulsarAccion(2, 0);
    s->lista()->pulsarAccion(2, 2);
    s->lista()->tocarMostrada(2);
    procesarEventos(4);
    EXPECT_TRUE(formularios.empty());
    // Descargar on the same row reports the failure through a message that names the unknown
    // template code.
    s->lista()->pulsarAccion(2, 1);
    EXPECT_EQ(mensaje(), "No se pudo generar el PDF: Plantilla desconocida: x");

    // Management views and downloads only.
    marco->iniciarSesion(usuarioDePrueba(UserRole::gerencia, QStringLiteral("u-9")));
    procesarEventos(4);
    EXPECT_EQ(s->botonNuevo(), nullptr);
    EXPECT_EQ(acciones(s->lista(), 0), (QStringList{"Consultar", "Descargar"}));
}

TEST_F(PantallasCertificados, NuevoCertificadoEligeEntreSesentaEquiposYAbreElSelector) {
    EmpresaRepository(marco->db()).guardarOActualizarDesdeApi({.id = u8C("e1"), .nombre = u8C("Lácteos del Valle"), .nit = u8C("900")});
    EquipoRepository equipos(marco->db());
    for (int i = 0; i < 200; ++i) {
        // Ids are zero-padded from eq-000 to eq-199, and only eq-150 is named Termómetro, so a
        // search for it has exactly one answer.
        equipos.guardarOActualizarDesdeApi({.id = QStringLiteral("eq-%1").arg(i, 3, 10, QLatin1Char('0')),
                                            .empresaId = u8C("e1"),
                                            .codigoInterno = QStringLiteral("CI-%1").arg(i),
                                            .serial = QStringLiteral("SN-%1").arg(i),
                                            .nombre = i == 150 ? u8C("Termómetro") : u8C("Balanza"),
                                            .marca = u8C("Metrolab"),
                                            .modelo = u8C("B")});
    }
    CertificadosEmitidosScreen* s = abrirRegistro();
    // No certificates are stored, so the register settles on its empty state before the button is
    // pressed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s->contenido() == CertificadosEmitidosScreen::Contenido::vacio; }, 5000));
    s->botonNuevo()->click();
    procesarEventos(4);
    auto* d = qobject_cast<DialogoNuevoCertificado*>(CapaModal::superior(&marco->ventana()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), "Seleccione el equipo");
    EXPECT_EQ(d->caja().size(), QSize(520, 460));
    EXPECT_TRUE(d->busqueda()->hasFocus());
    // Of the 200 stored instruments the dialog lists 60.
    EXPECT_EQ(d->lista()->modelo().rowCount(), 60);
    escribir(d->busqueda(), u8C("termó"));
    ASSERT_EQ(d->lista()->modelo().rowCount(), 1);
    // Appending "x" gives "termóx", which matches nothing and shows the no-match label.
    escribir(d->busqueda(), u8C("x"));
    EXPECT_TRUE(d->sinCoincidencias()->isVisible());
    // Replaced with an uppercase, accented query. Row 0 must still be eq-150, so this search also
    // ignores case.
    d->busqueda()->setText(u8C("TERMÓMETRO"));
    d->lista()->tocarMostrada(0);
    procesarEventos(6);
    // Choosing an instrument closes the dialog before the selector is asked to open.
    EXPECT_EQ(CapaModal::superior(&marco->ventana()), nullptr);
    ASSERT_EQ(selectores.size(), 1u);
    EXPECT_EQ(selectores[0].origenTipo, "equipo");
    EXPECT_EQ(selectores[0].equipoId, QStringLiteral("eq-150"));
    EXPECT_EQ(selectores[0].empresaId, QStringLiteral("e1"));
}

TEST_F(PantallasCertificados, AlAbrirDescargaYSinConexionAvisaSobreLaListaLocal) {
    // The server returns one certificate, which must appear in the register after the download on
    // opening.
    entorno.api.responder("GET", "/certificados_emitidos.php",
                          RespuestaGuion::json(200, Json{{"status", "ok"},
                                                         {"data",
                                                          {{{"id", "srv"},
                                                            {"plantilla", "pesaje"},
                                                            {"origen_tipo", "equipo"},
                                                            {"origen_id", "eq-5"},
                                                            {"consecutivo", "K-0100"},
                                                            {"fecha_emision", "2026-04-01T08:00:00"}}}}}
                                                        .dump()));
    CertificadosEmitidosScreen* s = abrirRegistro();
    ASSERT_TRUE(QTest::qWaitFor([&] { return columna(s->lista(), 0) == QStringList{"K-0100"}; }, 5000));
    EXPECT_FALSE(entorno.api.peticionesA("/certificados_emitidos.php").empty());
    // Leaving the screen so the next opening builds a new register and triggers a new download.
    marco->navegador().retroceder();
    procesarEventos();

    // The next download finds the connection closed.
    entorno.api.responder("GET", "/certificados_emitidos.php", RespuestaGuion::cerrada());
    s = abrirRegistro();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titular().sinConexion() && !titular().cargando(); }, 5000));
    procesarEventos(4);
    auto* banner = qobject_cast<BannerSincronizacion*>(s->banner());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->texto(), u8C("Sin conexión: se muestran los últimos datos sincronizados."));
    // Offline, the register still shows the row from the earlier successful download, under the
    // banner that warns about it.
    EXPECT_EQ(columna(s->lista(), 0), QStringList{"K-0100"});
}

TEST_F(PantallasCertificados, UnCertificadoEmitidoSeVeEnSeguidaYTrasLaPasadaConSuConsecutivoYSeDescarga) {
    // The id the POST answer carries back, for a phmetro certificate issued from equipment eq-1.
    const QString id = QStringLiteral("cert:equipo:eq-1:phmetro");
    RespuestaGuion emitido = RespuestaGuion::json(200, Json{{"status", "ok"},
                                                            {"data",
                                                             {{"id", json::utf8(id)},
                                                              {"plantilla", "phmetro"},
                                                              {"origen_tipo", "equipo"},
                                                              {"origen_id", "eq-1"},
                                                              {"numero_certificado", "pH 1"},
                                                              {"consecutivo", "K-0042"}}}}
                                                           .dump());
    // Held until the row was seen without its consecutive.
    emitido.esperarLiberacion = true;
    // The issue is sent as a POST to the same endpoint, and its answer is held until released.
    entorno.api.responder("POST", "/certificados_emitidos.php", emitido);
    // The only instrument stored, so row 0 of the dialog is eq-1.
    EquipoRepository(marco->db()).guardarOActualizarDesdeApi(
        {.id = u8C("eq-1"), .empresaId = u8C("e1"), .codigoInterno = u8C("CI-1"), .nombre = u8C("Medidor"), .marca = u8C("H"), .modelo = u8C("1")});
    ContextoCertificados c = contexto();
    // The selector issues the certificate as the form would.
    c.abrirSelector = [this](QWidget*, CertificadoOrigen origen) -> QCoro::Task<> {
        const PlantillaCertificado& p = *PlantillasCertificado::porCodigo(u"phmetro");
        // Saves new rows with complete general data and no earlier certificate. With the POST
        // held, the row shows locally without a consecutive.
        co_await titular().guardar(filasNuevas(p), generalCompleto(), std::nullopt, origen, p);
    };
    auto* s = abrirRegistro(new CertificadosEmitidosScreen(c));
    s->botonNuevo()->click();
    procesarEventos(4);
    auto* d = qobject_cast<DialogoNuevoCertificado*>(CapaModal::superior(&marco->ventana()));
    ASSERT_NE(d, nullptr);
    d->lista()->tocarMostrada(0);
    // The new row is visible before the server has answered, labelled as pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return columna(s->lista(), 0) == QStringList{"Pendiente de sincronizar"}; }, 5000));

    // Downloading saves the PDF under the number without blanks.
    QTemporaryDir carpeta;
    const QString destino = carpeta.filePath(QStringLiteral("elegido.pdf"));
    marco->plataforma.archivos->respuestas.push_back({destino});
    s->lista()->pulsarAccion(0, 1);
    EXPECT_EQ(mensaje(), u8C("Archivo guardado en ") + QDir::toNativeSeparators(destino));
    ASSERT_EQ(marco->plataforma.archivos->llamadas.size(), 1u);
    const QString sugerido = marco->plataforma.archivos->llamadas[0].nombreSugerido;
    EXPECT_TRUE(sugerido.endsWith(QStringLiteral(".pdf"))) << sugerido.toStdString();
    EXPECT_FALSE(sugerido.contains(u' '));
    QFile pdf(destino);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The chosen file was written and starts with the PDF header.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    // After the pass, the server's consecutive.
    entorno.api.liberar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return columna(s->lista(), 0) == QStringList{"K-0042"}; }, 10000));
}

TEST_F(PantallasCertificados, ElMenuDeCertificadosAbreSusTarjetasSegunElPermiso) {
    const struct {
        UserRole rol;
        bool abreAcreditada;
    } casos[] = {{UserRole::tecnico, false}, {UserRole::gerencia, true}, {UserRole::comercial, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(nombreRol(caso.rol).toStdString());
        marco->iniciarSesion(usuarioDePrueba(caso.rol));
        auto* menu = new CertificadosScreen(contexto());
        marco->navegador().apilar(menu);
        procesarEventos(2);
        ASSERT_EQ(menu->opciones().size(), 2);
        EXPECT_EQ(menu->opciones()[0]->titulo(), "Certificados por trazabilidad");
        EXPECT_EQ(menu->opciones()[1]->titulo(), u8C("Certificación acreditada"));
        QTest::mouseClick(menu->opciones()[1], Qt::LeftButton);
        procesarEventos(2);
        if (caso.abreAcreditada) {
            EXPECT_NE(marco->actual<CalibracionesScreen>(), nullptr);
            marco->navegador().retroceder();
            procesarEventos(2);
        }
        // For the technician the click leaves the menu on top. For the others, going back returns
        // to the same menu.
        EXPECT_EQ(marco->actual<CertificadosScreen>(), menu);
        QTest::mouseClick(menu->opciones()[0], Qt::LeftButton);
        procesarEventos(2);
        EXPECT_NE(marco->actual<CertificadosTrazabilidadScreen>(), nullptr);
        // Two steps back leave traceability and then the menu, so the next role starts from the
        // same stack.
        marco->navegador().retroceder();
        marco->navegador().retroceder();
        procesarEventos(2);
    }
}

TEST_F(PantallasCertificados, LaTrazabilidadListaBuscaFiltraPorTecnicoYSinPermisoQuedaVacia) {
    auto* vacia = new CertificadosTrazabilidadScreen(contexto());
    marco->navegador().apilar(vacia);
    procesarEventos(2);
    // With nothing stored the screen shows its empty state, and the technician filter is disabled.
    EXPECT_TRUE(vacia->muestraVacio());
    EXPECT_FALSE(vacia->tecnico()->isEnabled());
    EXPECT_EQ(vacia->tecnico()->itemText(0), u8C("Todos los técnicos"));

    // The already open screen picks up the stored certificates without being reopened.
    guardarTres();
    procesarEventos(2);
    EXPECT_FALSE(vacia->muestraVacio());
    EXPECT_TRUE(vacia->tecnico()->isEnabled());
    QStringList tecnicos;
    for (int i = 0; i < vacia->tecnico()->count(); ++i) tecnicos << vacia->tecnico()->itemText(i);
    // Each responsible person is listed once, even though Ana Gómez signs both "b" and "c".
    EXPECT_EQ(tecnicos, (QStringList{u8C("Todos los técnicos"), u8C("Ana Gómez"), "Carlos Ruiz"}));
    EXPECT_EQ(vacia->filasVisibles(), 3);

    // Index 1 is Ana Gómez and index 2 Carlos Ruiz. Unlike the register, this search does not
    // reach the serial, so "b-77" finds nothing, but it does reach the responsible person, as
    // "carlos" shows.
    const struct {
        int tecnico;
        const char* busqueda;
        QStringList consecutivos;
    } casos[] = {
        {0, "carlos", {"Pendiente de sincronizar"}},
        {1, "", {"K-0042", "K-0001"}},
        {1, "balanza", {"K-0042"}},
        {2, "aceites", {}},
        {0, "b-77", {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.busqueda);
        vacia->tecnico()->setCurrentIndex(caso.tecnico);
        // setCurrentIndex alone does not emit activated, which Qt only sends on a user choice, so
        // the test emits it to apply the filter.
        emit vacia->tecnico()->activated(caso.tecnico);
        vacia->busqueda()->setText(u8C(caso.busqueda));
        EXPECT_EQ(columna(vacia->lista(), 0), caso.consecutivos);
        EXPECT_EQ(vacia->muestraVacio(), caso.consecutivos.isEmpty());
    }
    vacia->tecnico()->setCurrentIndex(0);
    emit vacia->tecnico()->activated(0);
    vacia->busqueda()->setText(u8C("k-0042"));
    // The search leaves only K-0042, and tapping it asks for the pesaje form.
    vacia->lista()->tocarMostrada(0);
    procesarEventos(4);
    ASSERT_EQ(formularios.size(), 1u);
    EXPECT_EQ(formularios[0].plantilla, "pesaje");

    // Without the permission to see certificates: the empty state, whatever the device holds.
    marco->iniciarSesion(usuarioDePrueba(UserRole::comercial));
    procesarEventos(2);
    EXPECT_TRUE(vacia->muestraVacio());
    EXPECT_FALSE(vacia->tecnico()->isEnabled());
}

}  // namespace
