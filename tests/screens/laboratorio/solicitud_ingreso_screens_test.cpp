// The two admission screens in the application frame: the new-request form (company search,
// site, count, header draft and its restore, the request handed on) and the items screen (the
// drafts by instrument, the autosave, the catalogue lookup, the mass table and its services
// dialog, the leave handler), and the save against the API stand-in with the push engine: its
// batches, a save cut off and taken up again, and two requests in a row from one form.

#include "entorno_api.h"
#include "formulario.h"
#include "huella_guardado.h"
#include "marco_prueba.h"
#include "reloj_manual.h"
#include "run_sync.h"
#include "teclado.h"
#include "turnos_bucle.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "korvan_app.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/ubicacion_provider.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/equipo_repository.h"
#include "repositories/ubicacion_repository.h"
#include "screens/laboratorio/crear_solicitud_ingreso_screen.h"
#include "screens/laboratorio/detalle_equipo_servicio_screen.h"
#include "screens/laboratorio/dialogos_ingreso.h"
#include "screens/laboratorio/tabla_equipos_masivos.h"
#include "screens/laboratorio/tarjeta_equipo_ingreso.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/mensajes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvan;
using namespace korvan::pruebas;
namespace rgi = korvan::reglas_ingreso;
using Campo = CrearSolicitudIngresoScreen::Campo;
using CampoTarjeta = TarjetaEquipoIngreso::Campo;

namespace {

// Converts UTF-8 literals, such as accented names, to QString.
QString u8(const char* texto) { return QString::fromUtf8(texto); }

// Each test gets a fresh frame with user u-1 signed in as ingenieraJunior. Diagnostic lines are
// captured into registro.
class PantallasIngreso : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        marco = std::make_unique<MarcoPrueba>();
        marco->iniciarSesion(usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("u-1")));
    }
    void TearDown() override {
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    // Screens receive the app's services through contextoIngreso.
    ContextoIngreso contexto() { return contextoIngreso(raiz()); }
    BorradorIngresoEquipoRepository& borradores() { return raiz().buscar<BorradorIngresoEquipoRepository>(); }

    // Writes the company through the repository as if it came from the API. EmpresaProvider sees
    // it only after cargarEmpresas, which each test calls.
    void empresa(const char* id, const char* nombre, const char* nit, bool activa = true) {
        EmpresaModel e;
        e.id = QString::fromUtf8(id);
        e.nombre = u8(nombre);
        e.nit = QString::fromUtf8(nit);
        e.activa = activa;
        e.fechaCreacion = FechaHora::local(2025, 1, 1);
        EmpresaRepository(db()).guardarOActualizarDesdeApi(e);
    }
    // Every site gets the same address, city, department and mail, so a test can check which
    // report fields choosing a site fills. The phone is optional.
    void sede(const char* id, const char* empresaId, const char* nombre, std::optional<QString> telefono = {}) {
        UbicacionModel u;
        u.id = QString::fromUtf8(id);
        u.empresaId = QString::fromUtf8(empresaId);
        u.nombre = u8(nombre);
        u.direccion = QStringLiteral("Calle 10 # 4-20");
        u.ciudad = QStringLiteral("Cali");
        u.departamento = QStringLiteral("Valle");
        u.telefono = std::move(telefono);
        u.correo = QStringLiteral("planta@molinos.co");
        UbicacionRepository(db()).guardarOActualizarDesdeApi(u);
    }
    // A null serial or internal serial leaves that field unset. Code and name derive from the id:
    // "eq-1" gives CI-eq-1 and "Balanza eq-1". The provider is reloaded so suggestions see the new
    // instrument.
    void instrumento(const char* id, const char* serial, const char* interno, const char* ubicacionId = "ubi-1") {
        EquipoModel e;
        e.id = QString::fromUtf8(id);
        e.empresaId = QStringLiteral("emp-1");
        e.ubicacionId = QString::fromUtf8(ubicacionId);
        e.codigoInterno = QStringLiteral("CI-") + e.id.value();
        e.serial = serial ? std::optional(QString::fromUtf8(serial)) : std::nullopt;
        e.serialInterno = interno ? std::optional(QString::fromUtf8(interno)) : std::nullopt;
        e.nombre = QStringLiteral("Balanza ") + e.id.value();
        e.tipo = QStringLiteral("Balanza");
        e.marca = QStringLiteral("Ohaus");
        e.modelo = QStringLiteral("PX-224");
        e.rango = QStringLiteral("0-220 g");
        EquipoRepository(db()).guardarOActualizarDesdeApi(e);
        raiz().buscar<EquipoProvider>().cargarEquipos();
    }

    // The new-request screen gets the manual clock, so its draft timer fires only when a test
    // advances reloj.
    CrearSolicitudIngresoScreen* abrirNueva() {
        auto* s = new CrearSolicitudIngresoScreen(contexto(), reloj);
        marco->navegador().apilar(s);
        procesarEventos();
        return s;
    }
    // Builds a saved-looking header: state SOLICITADA, requester u-1, company emp-1. The default
    // id "171" is the one whose drafts and items the tests read as 171-1, 171-2 and so on.
    static SolicitudIngresoModel solicitud(const QString& tipo, std::int64_t cantidad, const QString& id = QStringLiteral("171")) {
        SolicitudIngresoModel s;
        s.id = id;
        s.estado = QStringLiteral("SOLICITADA");
        s.solicitadoPorId = QStringLiteral("u-1");
        s.empresaId = QStringLiteral("emp-1");
        s.aNombreDe = QStringLiteral("Molinos SAS");
        s.fechaSolicitud = s.fechaCreacion = FechaHora::local(2025, 3, 4, 9, 0);
        s.tipoSolicitud = tipo;
        s.cantidadEquipos = cantidad;
        return s;
    }
    // Opens the items screen for the given request, with the manual clock.
    DetalleEquipoServicioScreen* abrirEquipos(const SolicitudIngresoModel& s) {
        auto* p = new DetalleEquipoServicioScreen(contexto(), s, reloj);
        marco->navegador().apilar(p);
        procesarEventos();
        return p;
    }
    // Instrument i of a screen, complete with its serial.
    static void completar(DetalleEquipoServicioScreen* p, int i) {
        p->cambiarEntrada(i, [i](rgi::EntradaEquipo& e) {
            e.serial = QStringLiteral("SN-%1").arg(i + 1);
            e.nombre = QStringLiteral("Balanza");
            e.marca = QStringLiteral("Ohaus");
            e.ubicacion = QStringLiteral("Bodega");
            e.servicios = {QStringLiteral("Diagnóstico")};
        });
    }
    // Ids of the draft rows stored for a request, in the order the repository returns them.
    QStringList idsBorradores(const QString& grupo) {
        QStringList r;
        for (const Json& b : borradores().obtenerPorSolicitud(grupo)) r << json::textoFormaDe(b, "id").value_or(QString());
        return r;
    }
    // Counts the rows of a table by name.
    int cuantas(const char* tabla) {
        return static_cast<int>(*db().consultar(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(tabla))).front().entero(u"n"));
    }
    // Waits up to ten seconds for a message dialog and returns its text, or an empty string if
    // none opens.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 10000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        return m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
    }
    void aceptar() {
        if (DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana())) m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
    }
    // Runs the save and waits for its message.
    QString guardar(DetalleEquipoServicioScreen* p) {
        p->guardarSolicitud();
        const QString texto = mensaje();
        aceptar();
        return texto;
    }

    EntornoApi entorno;
    QStringList registro;
    RelojManual reloj;
    std::unique_ptr<MarcoPrueba> marco;
};

// ---- new request ----

TEST_F(PantallasIngreso, LaBusquedaDeEmpresasPorNitYNombreSoloActivas) {
    empresa("emp-1", "Molinos del Valle", "900123");
    empresa("emp-2", "Lácteos 123", "800555");
    // emp-3's NIT contains "123", but it is inactive and must never be listed.
    empresa("emp-3", "Cerrada 123", "123999", false);
    empresa("emp-4", "Aceites", "700000");
    raiz().buscar<EmpresaProvider>().cargarEmpresas();
    CrearSolicitudIngresoScreen* s = abrirNueva();
    auto* busqueda = static_cast<QLineEdit*>(s->campo(Campo::empresa));
    // Reads each shown row's key role, which holds the company id.
    const auto coinciden = [&] {
        QStringList r;
        const auto* filas = s->coincidencias()->filasMostradas();
        for (int i = 0; i < filas->rowCount(); ++i) r << filas->index(i, 0).data(rol::clave).toString();
        return r;
    };
    const struct {
        const char* texto;
        QStringList ids;
    } casos[] = {
        {"123", {"emp-1", "emp-2"}},  // NIT of one, name of the other, in the list's order; never the inactive one
        {"  LÁCTEOS ", {"emp-2"}},
        {"   ", {}},
        {"aceites", {"emp-4"}},
        {"nada", {}},
    };
    for (const auto& c : casos) {
        // Selecting all first makes each case replace the whole search text.
        busqueda->selectAll();
        escribir(busqueda, u8(c.texto));
        procesarEventos(1);
        EXPECT_EQ(coinciden(), c.ids) << c.texto;
        // The match list is visible only when something matches.
        EXPECT_EQ(s->coincidencias()->isVisibleTo(s), !c.ids.isEmpty()) << c.texto;
    }
    // Typing never chooses a company, so Continue stays disabled.
    EXPECT_FALSE(s->empresa()) << "escribir no elige empresa";
    EXPECT_FALSE(s->botonContinuar()->isEnabled());
}

TEST_F(PantallasIngreso, LaSedeSobrescribeLosCincoCamposDelInforme) {
    empresa("emp-1", "Molinos del Valle", "900123");
    sede("ubi-1", "emp-1", "Planta Yumbo", QStringLiteral("602 555 0101"));
    raiz().buscar<EmpresaProvider>().cargarEmpresas();
    CrearSolicitudIngresoScreen* s = abrirNueva();
    // The five report fields are typed first, to see which ones the site choice overwrites.
    for (Campo c : {Campo::aNombreDe, Campo::direccionInforme, Campo::telefonoInforme, Campo::ciudadInforme, Campo::correoInforme}) {
        escribir(static_cast<QLineEdit*>(s->campo(c)), QStringLiteral("tecleado"));
    }
    // Choosing the company fills the NIT and enables the site list with its one site, but leaves
    // the report fields as typed.
    s->seleccionarEmpresa(raiz().buscar<EmpresaProvider>().empresas().front());
    EXPECT_EQ(s->texto(Campo::aNombreDe), QStringLiteral("tecleado")) << "elegir la empresa no llena el informe";
    EXPECT_EQ(s->texto(Campo::nit), QStringLiteral("900123"));
    EXPECT_TRUE(s->sede()->isEnabled());
    ASSERT_EQ(s->sede()->count(), 1);
    EXPECT_EQ(s->sede()->itemText(0), QStringLiteral("Planta Yumbo"));
    // Choosing the site overwrites all five report fields: the addressee from the company name,
    // the rest from the site. Continue becomes enabled.
    s->elegirSede(0);
    EXPECT_EQ(s->texto(Campo::aNombreDe), QStringLiteral("Molinos del Valle"));
    EXPECT_EQ(s->texto(Campo::direccionInforme), QStringLiteral("Calle 10 # 4-20"));
    EXPECT_EQ(s->texto(Campo::telefonoInforme), QStringLiteral("602 555 0101"));
    EXPECT_EQ(s->texto(Campo::ciudadInforme), QStringLiteral("Cali"));
    EXPECT_EQ(s->texto(Campo::correoInforme), QStringLiteral("planta@molinos.co"));
    EXPECT_TRUE(s->informacionSede()->isVisibleTo(s));
    EXPECT_TRUE(s->botonContinuar()->isEnabled());

    // Clearing the company drops company and site, empties the search and disables the site list.
    // The report fields keep what the site wrote.
    s->accionLimpiarEmpresa()->trigger();
    EXPECT_FALSE(s->empresa());
    EXPECT_FALSE(s->ubicacion());
    EXPECT_EQ(s->texto(Campo::empresa), QString());
    EXPECT_EQ(s->texto(Campo::ciudadInforme), QStringLiteral("Cali")) << "limpiar conserva el informe";
    EXPECT_FALSE(s->sede()->isEnabled());
}

TEST_F(PantallasIngreso, LaCantidadPorTipoEnLaPantalla) {
    CrearSolicitudIngresoScreen* s = abrirNueva();
    auto* campo = static_cast<QLineEdit*>(s->campo(Campo::cantidad));
    // Masiva starts at 5, its minimum, so minus is disabled there.
    s->elegirTipo(rgi::kMasiva);
    EXPECT_EQ(s->cantidad(), 5);
    EXPECT_FALSE(s->botonMenos()->isEnabled()) << "menos apagado en 5";
    s->botonMas()->click();
    s->botonMas()->click();
    EXPECT_EQ(campo->text(), QStringLiteral("7"));
    campo->selectAll();
    // 3 is below Masiva's minimum. The field shows 3 while the count stays at the last valid
    // value, 7.
    escribir(campo, QStringLiteral("3"));
    EXPECT_EQ(s->cantidad(), 7) << "3 bajo Masiva no cambia la cantidad";
    EXPECT_EQ(campo->text(), QStringLiteral("3"));
    // Switching type resets the count to that type's default: 1 for Individual, 5 for Masiva.
    s->opcionTipo(rgi::kIndividual)->click();
    EXPECT_EQ(s->cantidad(), 1);
    EXPECT_EQ(campo->text(), QStringLiteral("1"));
    s->opcionTipo(rgi::kMasiva)->click();
    EXPECT_EQ(s->cantidad(), 5);
    s->elegirTipo(rgi::kIndividual);
    // From 1, five clicks on plus stop at 4, Individual's maximum.
    for (int i = 0; i < 5; ++i) s->botonMas()->click();
    EXPECT_EQ(s->cantidad(), 4) << "más se detiene en 4";
}

TEST_F(PantallasIngreso, ElBorradorInicialSeRestaura) {
    empresa("emp-1", "Molinos del Valle", "900123");
    sede("ubi-1", "emp-1", "Planta Yumbo");
    // The header draft's key for user u-1; it is the same for every request that user starts.
    const QString id = BorradorIngresoEquipoRepository::idSolicitudInicial(QStringLiteral("u-1"));
    const struct {
        const char* caso;
        Json empresaId;
        Json cantidad;
        bool conEmpresa;
        std::int64_t esperada;
    } casos[] = {
        {"empresa y sede", "emp-1", 7, true, 7},
        {"empresa que ya no existe", "emp-9", 7.9, false, 7},
        {"cantidad en texto", nullptr, "7", false, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Index -1 marks the header draft rather than an item's.
        borradores().guardar({.id = id,
                              .solicitudId = id,
                              .indice = -1,
                              .datos = Json{{"solicitudId", "555"},
                                            {"empresaId", c.empresaId},
                                            {"ubicacionId", "ubi-1"},
                                            {"empresa", "Molinos del Valle"},
                                            {"nit", "900123"},
                                            {"centroCostos", "CC-7"},
                                            {"ciudadInforme", "Cali"},
                                            {"tipoSolicitud", "INDIVIDUAL"},
                                            {"cantidadEquipos", c.cantidad}}});
        // The restore has finished by the time abrirNueva returns.
        CrearSolicitudIngresoScreen* s = abrirNueva();
        EXPECT_FALSE(s->restaurando());
        EXPECT_EQ(s->solicitudId(), QStringLiteral("555")) << "el id del borrador reemplaza el de la pantalla";
        // Company and site come back only if the company exists. The typed texts come back either
        // way, and unstored fields such as the mail stay empty.
        EXPECT_EQ(s->empresa().has_value(), c.conEmpresa);
        EXPECT_EQ(s->ubicacion().has_value(), c.conEmpresa);
        EXPECT_EQ(s->texto(Campo::empresa), QStringLiteral("Molinos del Valle"));
        EXPECT_EQ(s->texto(Campo::centroCostos), QStringLiteral("CC-7"));
        EXPECT_EQ(s->texto(Campo::ciudadInforme), QStringLiteral("Cali"));
        EXPECT_EQ(s->texto(Campo::correoInforme), QString());
        EXPECT_EQ(s->tipoSolicitud(), rgi::kIndividual);
        // 7.9 is read as 7 and the text "7" falls back to 1. A count of 7 survives under
        // Individual, even though plus stops at 4 there.
        EXPECT_EQ(s->cantidad(), c.esperada) << "la restauración no aplica los límites del tipo";
        // No timer is left running by the restore.
        EXPECT_EQ(reloj.activos(), 0) << "restaurar no programa borrador";
        // Each case leaves the screen, so the next abrirNueva restores afresh.
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(PantallasIngreso, ElBorradorInicialSigueAlFormularioYContinuarAbreLosEquipos) {
    empresa("emp-1", "Molinos del Valle", "900123");
    sede("ubi-1", "emp-1", "Planta Yumbo");
    raiz().buscar<EmpresaProvider>().cargarEmpresas();
    CrearSolicitudIngresoScreen* s = abrirNueva();
    s->seleccionarEmpresa(raiz().buscar<EmpresaProvider>().empresas().front());
    s->elegirSede(0);
    // centroCostos is typed with padding, to see where it is trimmed.
    escribir(static_cast<QLineEdit*>(s->campo(Campo::centroCostos)), QStringLiteral("  CC-7 "));
    const QString id = BorradorIngresoEquipoRepository::idSolicitudInicial(QStringLiteral("u-1"));
    // The header draft waits 500 ms on the manual clock: nothing is written at 499 ms, and the
    // draft is written at 500 ms.
    reloj.avanzar(std::chrono::milliseconds(499));
    EXPECT_TRUE(borradores().obtenerPorSolicitud(id).empty());
    reloj.avanzar(std::chrono::milliseconds(1));
    const std::vector<Json> escritos = borradores().obtenerPorSolicitud(id);
    ASSERT_EQ(escritos.size(), 1u);
    const Json& datos = escritos.front()["datos"];
    // The draft keeps the text as typed. The count is 1, Individual's default.
    EXPECT_EQ(json::textoDe(datos, "centroCostos"), QStringLiteral("  CC-7 ")) << "tal como se escribió";
    EXPECT_EQ(json::textoDe(datos, "ubicacionId"), QStringLiteral("ubi-1"));
    EXPECT_EQ(datos["cantidadEquipos"], 1);

    // continuar writes the draft at once and opens the items screen. The request there has the
    // same id, trimmed centroCostos, the chosen site, Masiva's count of 5, state SOLICITADA and no
    // consecutivo yet.
    s->elegirTipo(rgi::kMasiva);
    s->continuar();
    procesarEventos();
    auto* equipos = marco->actual<DetalleEquipoServicioScreen>();
    ASSERT_NE(equipos, nullptr);
    EXPECT_EQ(equipos->solicitud().id, s->solicitudId());
    EXPECT_EQ(equipos->solicitud().centroCostos, QStringLiteral("CC-7"));
    EXPECT_EQ(equipos->solicitud().ubicacionId, QStringLiteral("ubi-1"));
    EXPECT_EQ(equipos->solicitud().cantidadEquipos, 5);
    EXPECT_EQ(equipos->solicitud().estado, QStringLiteral("SOLICITADA"));
    EXPECT_EQ(equipos->solicitud().consecutivo, QString());
    EXPECT_EQ(json::textoDe(borradores().obtenerPorSolicitud(id).front()["datos"], "tipoSolicitud"), rgi::kMasiva)
        << "continuar escribe el borrador al momento";
    // An unsaved request is titled as pending.
    EXPECT_EQ(equipos->findChild<QLabel*>(QStringLiteral("tituloSolicitud"))->text(), QStringLiteral("Solicitud pendiente"));
}

// ---- items ----

TEST_F(PantallasIngreso, LosBorradoresDeEquiposVuelvenPorIndice) {
    // Drafts at indices -1, 0, 2 and 3 for a three-item request: -1 is the header's index, and 3
    // is past the last item.
    const struct {
        std::int64_t indice;
        const char* serial;
    } guardados[] = {{-1, "menos uno"}, {0, "SN-A"}, {2, "SN-C"}, {3, "fuera"}};
    for (const auto& g : guardados) {
        borradores().guardar({.id = QStringLiteral("171-x%1").arg(g.indice),
                              .solicitudId = QStringLiteral("171"),
                              .indice = g.indice,
                              .datos = Json{{"serial", g.serial}, {"servicios", Json::array({"Garantía"})}}});
    }
    // Only indices 0 to 2 fill entries. Index 1 has no draft and stays empty, while -1 and 3 are
    // left out.
    DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kIndividual, 3));
    EXPECT_TRUE(p->restaurados());
    ASSERT_EQ(p->entradas().size(), 3u);
    EXPECT_EQ(p->entradas()[0].serial, QStringLiteral("SN-A"));
    EXPECT_EQ(p->entradas()[1].serial, QString());
    EXPECT_EQ(p->entradas()[2].serial, QStringLiteral("SN-C"));
    // Restored values reach the cards: the serial text and the ticked service.
    EXPECT_EQ(p->tarjeta(2)->linea(CampoTarjeta::serial)->text(), QStringLiteral("SN-C"));
    EXPECT_TRUE(p->tarjeta(2)->servicio(u8("Garantía"))->isChecked());
    EXPECT_EQ(reloj.activos(), 0) << "restaurar no escribe borradores";

    // A draft whose index is not a number: the restore fails and the save refuses.
    marco->navegador().retroceder();
    procesarEventos();
    // A non-numeric index makes the whole restore fail and log an error. The save then refuses
    // with its message and stores no request.
    db().ejecutar(QStringLiteral("UPDATE borradores_ingreso_equipos SET indice = 'dos' WHERE id = '171-x2'"));
    p = abrirEquipos(solicitud(rgi::kIndividual, 3));
    EXPECT_FALSE(p->restaurados());
    EXPECT_TRUE(std::any_of(registro.begin(), registro.end(), [](const QString& l) { return l.contains("ERROR RECUPERANDO BORRADORES DE INGRESO"); }));
    for (int i = 0; i < 3; ++i) completar(p, i);
    EXPECT_EQ(guardar(p), QStringLiteral("No fue posible recuperar los borradores. Intente nuevamente."));
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 0);
}

TEST_F(PantallasIngreso, CincoTeclasEnMenosDeMedioSegundoEscribenUnBorrador) {
    DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kIndividual, 2));
    int escrituras = 0;
    // The probe counts writes to the drafts table.
    db().establecerSondaEscritura([&escrituras](const QString& tabla) {
        if (tabla == u"borradores_ingreso_equipos") ++escrituras;
    });
    QLineEdit* marca = p->tarjeta(0)->linea(CampoTarjeta::marca);
    // Five keys 90 ms apart each restart the 500 ms wait, so after 450 ms nothing has been
    // written.
    for (const char* tecla : {"O", "h", "a", "u", "s"}) {
        escribir(marca, QString::fromLatin1(tecla));
        reloj.avanzar(std::chrono::milliseconds(90));
    }
    EXPECT_EQ(escrituras, 0);
    // After typing in the second card and a quiet 500 ms, one draft is written per touched item:
    // two in all. The first holds the whole word.
    escribir(p->tarjeta(1)->linea(CampoTarjeta::nombre), QStringLiteral("Termómetro"));
    reloj.avanzar(std::chrono::milliseconds(500));
    EXPECT_EQ(escrituras, 2) << "una por equipo";
    EXPECT_EQ(json::textoDe(borradores().obtenerPorSolicitud(QStringLiteral("171")).front()["datos"], "marca"), QStringLiteral("Ohaus"));
    db().establecerSondaEscritura({});
}

TEST_F(PantallasIngreso, UnaSugerenciaDelCatalogoLlenaElEquipo) {
    // eq-1 has serial AB-100 and a site of its own. eq-2 has serial xab-9 and internal serial
    // LX-2. eq-3 has only the internal serial AB-3.
    instrumento("eq-1", "AB-100", nullptr, "ubi-7");
    instrumento("eq-2", "xab-9", "LX-2");
    instrumento("eq-3", nullptr, "AB-3");
    DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kIndividual, 1));
    TarjetaEquipoIngreso* t = p->tarjeta(0);
    // " aB " is trimmed and matched by substring, ignoring case, against serials only. It finds
    // AB-100 and xab-9 but not eq-3, whose AB-3 is an internal serial.
    escribir(t->linea(CampoTarjeta::serial), QStringLiteral(" aB "));
    EXPECT_EQ(t->numeroSugerencias(), 2) << "el serial en cualquier caso, nunca sin serial";
    // Typing a serial sets the internal serial to "No aplica" and disables its field.
    EXPECT_EQ(p->entradas()[0].serialInterno, QStringLiteral("No aplica"));
    EXPECT_FALSE(t->linea(CampoTarjeta::serialInterno)->isEnabled());
    const EquipoModel elegido = t->sugerenciasMostradas().front();
    ASSERT_EQ(elegido.id, QStringLiteral("eq-1"));
    // Loading copies the catalogue instrument into the entry: its id, serial, empty internal
    // serial, name, brand, model, range as capacity and its ubicacionId as location. The
    // suggestions close.
    p->cargarEquipoExistente(0, elegido);
    const rgi::EntradaEquipo& e = p->entradas()[0];
    EXPECT_EQ(e.equipoId, QStringLiteral("eq-1"));
    EXPECT_EQ(e.serial, QStringLiteral("AB-100"));
    EXPECT_EQ(e.serialInterno, QString());
    EXPECT_EQ(e.nombre, QStringLiteral("Balanza eq-1"));
    EXPECT_EQ(e.marca, QStringLiteral("Ohaus"));
    EXPECT_EQ(e.modelo, QStringLiteral("PX-224"));
    EXPECT_EQ(e.capacidad, QStringLiteral("0-220 g"));
    EXPECT_EQ(e.ubicacion, QStringLiteral("ubi-7")) << "la sede del instrumento";
    EXPECT_EQ(t->linea(CampoTarjeta::ubicacion)->text(), QStringLiteral("ubi-7"));
    EXPECT_EQ(t->numeroSugerencias(), 0);

    // An instrument with both serials: both fields stay open, so one can be cleared.
    p->cargarEquipoExistente(0, raiz().buscar<EquipoProvider>().obtenerPorId(QStringLiteral("eq-2")).value());
    EXPECT_TRUE(t->linea(CampoTarjeta::serial)->isEnabled());
    EXPECT_TRUE(t->linea(CampoTarjeta::serialInterno)->isEnabled());
    EXPECT_TRUE(p->validarEquipos().has_value());
    t->linea(CampoTarjeta::serialInterno)->clear();
    EXPECT_FALSE(t->linea(CampoTarjeta::serialInterno)->isEnabled());
}

TEST_F(PantallasIngreso, LaTablaMasivaYSuDialogoDeServicios) {
    // With six items the screen shows the mass table and no cards.
    DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kMasiva, 6));
    ModeloEquiposMasivos* m = p->modeloMasivo();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(p->tarjeta(0), nullptr);
    const QModelIndex serial = m->index(2, ModeloEquiposMasivos::serial);
    const QModelIndex interno = m->index(2, ModeloEquiposMasivos::serialInterno);
    // Writing a serial in row 2 disables that row's internal serial cell, and clearing the serial
    // enables it again.
    EXPECT_TRUE(m->setData(serial, QStringLiteral("S-3")));
    EXPECT_FALSE(interno.flags() & Qt::ItemIsEnabled) << "escribir un serial apaga el otro";
    EXPECT_TRUE(m->setData(serial, QString()));
    EXPECT_TRUE(interno.flags() & Qt::ItemIsEnabled);

    // Typing through the table's own editor reaches the entry at each key.
    p->tablaMasiva()->setCurrentIndex(m->index(0, ModeloEquiposMasivos::marca));
    p->tablaMasiva()->edit(m->index(0, ModeloEquiposMasivos::marca));
    procesarEventos(1);
    auto* editor = p->tablaMasiva()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    escribir(editor, QStringLiteral("Mettler"));
    EXPECT_EQ(p->entradas()[0].marca, QStringLiteral("Mettler"));

    // The dialog for row 1 is titled with the 1-based number 2.
    p->mostrarServiciosMasivos(1);
    procesarEventos();
    auto* d = qobject_cast<DialogoServiciosEquipo*>(CapaModal::superior(&marco->ventana()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), QStringLiteral("Servicios del equipo 2"));
    d->casilla(QStringLiteral("Verificación"))->click();
    escribir(d->otroServicio(), QStringLiteral(" Limpieza "));
    // Ticking and typing write into the entry as they happen, padding included, so Cancel leaves
    // them in place.
    d->boton(0)->click();  // "Cancelar"
    procesarEventos();
    EXPECT_EQ(p->entradas()[1].servicios, QStringList{u8("Verificación")}) << "cancelar no deshace lo marcado";
    EXPECT_EQ(p->entradas()[1].otroServicio, QStringLiteral(" Limpieza "));
    p->mostrarServiciosMasivos(1);
    procesarEventos();
    d = qobject_cast<DialogoServiciosEquipo*>(CapaModal::superior(&marco->ventana()));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->casilla(u8("Verificación"))->isChecked());
    // Guardar trims the typed service and appends it after the ticked ones. The table's service
    // column joins them with ", ".
    d->boton(DialogoServiciosEquipo::kGuardar)->click();
    procesarEventos();
    EXPECT_EQ(p->entradas()[1].servicios, (QStringList{u8("Verificación"), QStringLiteral("Limpieza")}));
    EXPECT_EQ(m->index(1, ModeloEquiposMasivos::servicio).data().toString(), u8("Verificación, Limpieza"));
}

TEST_F(PantallasIngreso, SalirEscribeLosBorradoresSalvoTrasGuardar) {
    // A plain page under the items screen gives Back somewhere to return to.
    marco->navegador().apilar(new QWidget);
    DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kIndividual, 2));
    escribir(p->tarjeta(0)->linea(CampoTarjeta::marca), QStringLiteral("Ohaus"));
    const int paginas = marco->navegador().count();
    // Back does not pop at once: the drafts are prepared first.
    p->findChild<QToolButton*>(QStringLiteral("botonAtras"))->click();
    EXPECT_EQ(marco->navegador().count(), paginas) << "la salida espera los borradores";
    // They are made off the GUI thread and written in batches.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marco->navegador().count() == paginas - 1; }, 5000));
    // Every item gets a draft, including the untouched one. Ids are the request id plus the
    // 1-based index.
    EXPECT_EQ(idsBorradores(QStringLiteral("171")), (QStringList{"171-1", "171-2"})) << "todos, también el que no se tocó";

    // After a successful save, leaving writes nothing back.
    p = abrirEquipos(solicitud(rgi::kIndividual, 2));
    completar(p, 0);
    completar(p, 1);
    // A successful save removes the drafts and keeps the screen open. Leaving afterwards writes
    // none back.
    EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 2 equipos guardados localmente. Sincronización pendiente."));
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty());
    EXPECT_EQ(marco->actual<DetalleEquipoServicioScreen>(), p) << "la pantalla sigue abierta";
    p->findChild<QToolButton*>(QStringLiteral("botonAtras"))->click();
    procesarEventos();
    EXPECT_NE(marco->actual<DetalleEquipoServicioScreen>(), p);
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty());
}

// ---- the save ----

class GuardadoIngreso : public PantallasIngreso {
protected:
    // Adds scripted OK answers for all four endpoints and puts the queue's timers on the manual
    // clock. avisos counts enqueue notices, each checked to arrive with the engine resumed.
    void SetUp() override {
        PantallasIngreso::SetUp();
        entorno.api.responder("POST", "/solicitudes_ingresos.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
        entorno.api.responder("POST", "/equipos_en_servicio.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
        entorno.api.responder("POST", "/trazabilidad_equipo.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
        entorno.api.responder("POST", "/notificaciones.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
        // The queue's own send-now countdown runs on the hand-driven clock: the notices counted
        // are the save's.
        contextoSync().establecerTemporizadores(reloj);
        contextoSync().alEncolar = [this] {
            ++avisos;
            EXPECT_FALSE(contextoSync().suspension().estaSuspendida()) << "el aviso llega con el motor reanudado";
        };
    }
    ContextoSincronizacion& contextoSync() { return ContextoSincronizacion::de(db()); }
    // Five or more items is typed Masiva, to match the count limits seen on the form. All items
    // are completed.
    DetalleEquipoServicioScreen* completa(std::int64_t n) {
        DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(n >= 5 ? rgi::kMasiva : rgi::kIndividual, n));
        for (int i = 0; i < n; ++i) completar(p, i);
        return p;
    }
    // Push passes until the queue is empty (items wait for their request's pass), at most five.
    void enviar() {
        // Runs at most five push passes while rows remain in sync_pendientes.
        for (int i = 0; i < 5 && cuantas("sync_pendientes") > 0; ++i) runSync(raiz().buscar<SyncManager>().sincronizarPendientes());
    }
    // The save with the write of the `k`-th item failing ("disco lleno"); gives its message.
    QString guardarFallandoEnEquipo(DetalleEquipoServicioScreen* p, int k) {
        // Counts writes to equipos_en_servicio and throws at the k-th. With k = 3, the request and
        // two items are stored.
        int equipos = 0;
        db().establecerSondaEscritura([&equipos, k](const QString& tabla) {
            if (tabla == u"equipos_en_servicio" && ++equipos == k) throw ErrorEstado(QStringLiteral("disco lleno"));
        });
        const QString texto = guardar(p);
        db().establecerSondaEscritura({});
        return texto;
    }
    int creacionesEnCola() {
        // Counts queued operations for the items endpoint only.
        return static_cast<int>(*db().consultar(QStringLiteral("SELECT count(*) AS n FROM sync_pendientes WHERE endpoint = "
                                                               "'equipos_en_servicio.php'"))
                                     .front()
                                     .entero(u"n"));
    }
    int avisos = 0;
};

TEST_F(GuardadoIngreso, NadaSaleDuranteElGuardadoYLaSolicitudLlegaAntesQueSusEquipos) {
    DetalleEquipoServicioScreen* p = completa(5);
    int escrituras = 0;
    // What the save queues (the frame's own start-up requests may land at any time).
    const auto enviosDelIngreso = [this] {
        std::size_t n = 0;
        for (const char* ruta : {"/solicitudes_ingresos.php", "/equipos_en_servicio.php", "/trazabilidad_equipo.php", "/notificaciones.php"}) {
            n += entorno.api.peticionesA(ruta).size();
        }
        return n;
    };
    // Every write except drafts happens with sync suspended, and no request from the save reaches
    // the API while the save runs.
    db().establecerSondaEscritura([&](const QString& tabla) {
        ++escrituras;
        if (tabla != u"borradores_ingreso_equipos") {
            EXPECT_TRUE(contextoSync().suspension().estaSuspendida()) << tabla.toStdString();
        }
        EXPECT_EQ(enviosDelIngreso(), 0u);
    });
    EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
    db().establecerSondaEscritura({});
    EXPECT_GT(escrituras, 0);
    // The save ends with one notice, the engine resumed and the drafts removed.
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty());

    // Once sent, the request goes first, then five items. Each item carries the request's
    // consecutivo plus ".n" and the pending-reception state.
    enviar();
    std::vector<std::string> rutas;
    QStringList consecutivos;
    for (const PeticionRecibida& r : entorno.api.peticiones()) {
        if (r.ruta != "/solicitudes_ingresos.php" && r.ruta != "/equipos_en_servicio.php") continue;
        rutas.push_back(r.ruta);
        if (r.ruta != "/equipos_en_servicio.php") continue;
        std::map<std::string, std::string> campos;
        for (const auto& [k, v] : camposFormulario(r.cuerpo)) campos[k] = v;
        consecutivos << QString::fromStdString(campos["consecutivo"]);
        EXPECT_EQ(campos["estado"], "Ingresado al laboratorio");
        EXPECT_EQ(campos["estadoRecepcion"], "Pendiente de recepción");
    }
    ASSERT_EQ(rutas.size(), 6u);
    EXPECT_EQ(rutas.front(), "/solicitudes_ingresos.php");
    const QString consecutivo = raiz().buscar<SolicitudIngresoProvider>().obtenerPorId(QStringLiteral("171"))->consecutivo;
    // A request saved offline gets a consecutivo beginning with LAB-PEND-.
    EXPECT_TRUE(consecutivo.startsWith(QStringLiteral("LAB-PEND-")));
    // The items among themselves go in the queue's order, which the save does not decide.
    consecutivos.sort();
    // For consecutivo C the items carry C.1 to C.5, sorted here because the queue's order among
    // them is not fixed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(consecutivos.value(i), consecutivo + QStringLiteral(".%1").arg(i + 1));
}

TEST_F(GuardadoIngreso, ElGuardadoEsperaQueTermineLaPasadaEnCurso) {
    // An earlier request is being sent and its answer is held: a pass is running.
    DetalleEquipoServicioScreen* previa = abrirEquipos(solicitud(rgi::kIndividual, 1, QStringLiteral("170")));
    completar(previa, 0);
    ASSERT_EQ(guardar(previa), QStringLiteral("Solicitud y 1 equipos guardados localmente. Sincronización pendiente."));
    // The next answer to the request endpoint is held, so the pass launched below blocks midway.
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":{}})");
    retenida.esperarLiberacion = true;
    entorno.api.responderUnaVez("POST", "/solicitudes_ingresos.php", retenida);
    auto pasadaTerminada = std::make_shared<bool>(false);
    // The pass is launched without waiting; pasadaTerminada is set when it ends.
    lanzarSinEsperarDelProceso([](QCoro::Task<> t, std::shared_ptr<bool> fin) -> QCoro::Task<> {
        co_await std::move(t);
        *fin = true;
    }(raiz().buscar<SyncManager>().sincronizarPendientes(), pasadaTerminada));
    // Once the held request reaches the API, the pass is known to be running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return entorno.api.peticionesA("/solicitudes_ingresos.php").size() == 1; }, 10000));

    DetalleEquipoServicioScreen* p = completa(5);
    p->guardarSolicitud();
    // The drafts are made on the thread pool and written in batches before the save waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return idsBorradores(QStringLiteral("171")).size() == 5; }, 10000));
    EXPECT_TRUE(p->guardando());
    EXPECT_FALSE(raiz().buscar<SolicitudIngresoProvider>().obtenerPorId(QStringLiteral("171"))) << "nada se guarda mientras la pasada sigue";
    EXPECT_EQ(idsBorradores(QStringLiteral("171")).size(), 5) << "los borradores ya se escribieron";

    // Releasing the answer lets the pass end; then the save stores everything and reports success.
    entorno.api.liberar();
    EXPECT_EQ(mensaje(), QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
    aceptar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *pasadaTerminada; }, 10000));
    // The pass stopped before 171, so only one request reached the API. Six items are stored: one
    // from 170 and five from 171.
    EXPECT_EQ(entorno.api.peticionesA("/solicitudes_ingresos.php").size(), 1u) << "la pasada se detuvo antes de lo guardado";
    EXPECT_EQ(cuantas("equipos_en_servicio"), 6);
    EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
}

TEST_F(GuardadoIngreso, UnFalloEnElTerceroDeCincoDejaDosYUnSegundoGuardadoCompleta) {
    DetalleEquipoServicioScreen* p = completa(5);
    // Failing the third item leaves the request and two items stored, with all five drafts kept.
    // The engine is resumed and one notice sent for what was queued.
    EXPECT_EQ(guardarFallandoEnEquipo(p, 3), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 1);
    EXPECT_EQ(cuantas("equipos_en_servicio"), 2);
    EXPECT_EQ(idsBorradores(QStringLiteral("171")).size(), 5);
    EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
    EXPECT_EQ(avisos, 1);
    EXPECT_FALSE(p->guardando());

    // The second save adds only the three missing items. Each of the five has exactly one queued
    // creation, and the drafts are gone.
    EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
    EXPECT_EQ(cuantas("equipos_en_servicio"), 5);
    EXPECT_EQ(creacionesEnCola(), 5) << "cada equipo con su creación en cola, una vez";
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty());
}

// A save cut off at the third item, corrected on the screen and saved again stores what the
// screen shows: an item or a request not yet sent has its row and its queued creation replaced,
// an item the server has gets its update; a request the server has cannot change, and the save
// says what it kept, with nothing more stored.
TEST_F(GuardadoIngreso, UnaCorreccionTrasUnGuardadoCortadoSeGuardaOSeRechaza) {
    // Four cases: whether a push ran between the tries, and whether the header's addressee
    // changed.
    struct Caso {
        const char* nombre;
        bool enviadoEntreIntentos;
        bool cambiaCabecera;
    };
    const QString serial = QStringLiteral("SN-CORREGIDO");
    const QString aNombreDe = QStringLiteral("Molinos del Pacífico SAS");
    for (const Caso& caso : {Caso{"sin enviar", false, false}, Caso{"enviado", true, false},
                             Caso{"cabecera sin enviar", false, true}, Caso{"cabecera enviada", true, true}}) {
        SCOPED_TRACE(caso.nombre);
        // Each case starts from empty tables, so counts and queue rows are its own.
        for (const char* tabla : {"solicitudes_ingresos", "equipos_en_servicio", "sync_pendientes", "borradores_ingreso_equipos"}) {
            db().ejecutar(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabla)));
        }
        // Reloading makes the provider forget the previous case's request.
        raiz().buscar<SolicitudIngresoProvider>().cargarSolicitudes();
        DetalleEquipoServicioScreen* p = completa(5);
        ASSERT_EQ(guardarFallandoEnEquipo(p, 3), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
        // After the push, the request and its first two items are on the server.
        if (caso.enviadoEntreIntentos) enviar();
        const QString consecutivo = raiz().buscar<SolicitudIngresoProvider>().obtenerPorId(QStringLiteral("171"))->consecutivo;

        // A new addressee, and the items screen reopened with the same id, restores its entries
        // from the drafts.
        if (caso.cambiaCabecera) {
            // Back to the header, another addressee, and the items screen again with the same id.
            SolicitudIngresoModel otra = solicitud(rgi::kMasiva, 5);
            otra.aNombreDe = aNombreDe;
            marco->navegador().retroceder();
            procesarEventos();
            p = abrirEquipos(otra);
            ASSERT_TRUE(QTest::qWaitFor([&] { return p->restaurados(); }, 5000));
        }
        // The first item's serial is corrected before the repeat.
        p->cambiarEntrada(0, [&](rgi::EntradaEquipo& e) { e.serial = serial; });
        const QString texto = guardar(p);

        // 171-1 is the first item; its row and its queued operations are checked.
        const auto fila = raiz().buscar<EquipoEnServicioProvider>().repositorio().obtenerPorId(QStringLiteral("171-1"));
        ASSERT_TRUE(fila);
        const auto cola = db().consultar(QStringLiteral("SELECT operacion, payload FROM sync_pendientes WHERE registro_id = ?"),
                                         {QStringLiteral("171-1")});
        // A changed header on a sent request is refused. The message names the consecutivo, the
        // kept addressee and the count "5 (2 guardados)", and nothing changes.
        if (caso.enviadoEntreIntentos && caso.cambiaCabecera) {
            EXPECT_EQ(texto, u8("No fue posible completar el ingreso: La solicitud ") + consecutivo +
                                 u8(" ya fue enviada al servidor y no admite cambios; conserva sus datos guardados: a nombre de: "
                                    "Molinos SAS; cantidad de equipos: 5 (2 guardados)."));
            EXPECT_EQ(cuantas("equipos_en_servicio"), 2) << "nada más se guarda";
            EXPECT_EQ(fila->serial, QStringLiteral("SN-1"));
            EXPECT_TRUE(cola.empty());
            EXPECT_EQ(raiz().buscar<SolicitudIngresoProvider>().repositorio().obtenerPorId(QStringLiteral("171"))->aNombreDe,
                      QStringLiteral("Molinos SAS"));
            continue;
        }
        // Otherwise all five items are stored and the first carries the new serial with its state
        // kept. It has one queued operation: ACTUALIZAR once sent, a replaced CREAR if not.
        EXPECT_EQ(texto, QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
        EXPECT_EQ(cuantas("equipos_en_servicio"), 5);
        EXPECT_EQ(fila->serial, serial);
        EXPECT_EQ(fila->estado, QStringLiteral("Ingresado al laboratorio")) << "lo demás del equipo queda";
        EXPECT_EQ(cola.size(), 1u) << "una sola operación del equipo";
        if (cola.empty()) continue;
        EXPECT_EQ(*cola.front().texto(u"operacion"), caso.enviadoEntreIntentos ? u"ACTUALIZAR" : u"CREAR");
        const Json payload = *json::parsear(*cola.front().texto(u"payload"));
        EXPECT_EQ(json::textoDe(payload, "serial"), serial);
        const QString nombre = caso.cambiaCabecera ? aNombreDe : QStringLiteral("Molinos SAS");
        EXPECT_EQ(json::textoDe(payload, "aNombreDe"), nombre);
        EXPECT_EQ(fila->aNombreDe, nombre);
        const auto guardada = raiz().buscar<SolicitudIngresoProvider>().repositorio().obtenerPorId(QStringLiteral("171"));
        EXPECT_EQ(guardada->aNombreDe, nombre);
        EXPECT_EQ(guardada->consecutivo, consecutivo);
        // An unsent request keeps one queued creation, whose payload now carries the current
        // addressee.
        if (!caso.enviadoEntreIntentos) {
            const auto creacion = db().consultar(QStringLiteral("SELECT payload FROM sync_pendientes WHERE registro_id = '171'"));
            ASSERT_EQ(creacion.size(), 1u);
            EXPECT_EQ(json::textoDe(*json::parsear(*creacion.front().texto(u"payload")), "aNombreDe"), nombre);
        }
        // Saved once more, nothing changes and nothing more is stored or queued.
        EXPECT_EQ(guardar(p), u8("No fue posible completar el ingreso: La solicitud ya fue guardada con sus 5 equipos."));
    }
}

// A save of three items cut off at the third (the request and two items stored), then the form
// corrected and saved again, stores what one whole save of the corrected form stores: the
// request's row and queued creation, each item's row, queued creation, entry and alerts, no
// drafts and nothing left of an item taken back. While the request waits in the queue its type
// and count follow the form like its other data.
TEST_F(GuardadoIngreso, UnaCorreccionTrasUnGuardadoCortadoGuardaLoQueUnGuardadoEntero) {
    struct Caso {
        const char* nombre;
        std::int64_t antes;
        std::int64_t despues;
        bool otraEmpresa;
        bool otroServicio;
        bool alertaDelSegundo;  // the second item got alerts of its own (those of the first were long past)
        bool cortadaOtraVez;    // the repeat is cut off too, at its first item
    };
    const Caso casos[] = {
        {"empresa, sede y servicio", 3, 3, true, true, false, false},
        {"menos equipos y otra empresa", 3, 2, true, false, false, true},
        {"menos equipos de los guardados", 3, 1, false, true, true, false},
        {"de masiva a individual", 5, 2, false, false, false, false},
        {"mas equipos", 3, 4, true, false, false, false},
    };
    NotificacionProvider& notificaciones = raiz().buscar<NotificacionProvider>();
    int numero = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case uses two fresh ids: the request cut and corrected, and a reference saved whole
        // from the same entries.
        const QString cortada = QStringLiteral("cortada%1").arg(++numero);
        const QString entera = QStringLiteral("entera%1").arg(numero);
        // The type follows the count: five or more is Masiva.
        const auto tipo = [](std::int64_t n) { return n >= 5 ? rgi::kMasiva : rgi::kIndividual; };
        DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(tipo(caso.antes), caso.antes, cortada));
        for (int i = 0; i < caso.antes; ++i) completar(p, i);
        ASSERT_EQ(guardarFallandoEnEquipo(p, 3), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
        // An alert for the request, added by hand and dated ten minutes back. The corrected save
        // must leave none with this id.
        const QString alerta = cortada + QStringLiteral("-2-estado-gerencia-1");
        if (caso.alertaDelSegundo) {
            ASSERT_TRUE(notificaciones.agregarNotificacion({.id = alerta,
                                                            .titulo = QStringLiteral("Equipo ingresado al laboratorio"),
                                                            .mensaje = QStringLiteral("El equipo ingresó al laboratorio."),
                                                            .servicioId = cortada,
                                                            .destinatarioRol = QStringLiteral("gerencia"),
                                                            .fecha = FechaHora::ahora().sumarSegundos(-600)}));
        }

        // Back to the header: the corrected request, and the items screen again with the same id.
        SolicitudIngresoModel corregida = solicitud(tipo(caso.despues), caso.despues, cortada);
        if (caso.otraEmpresa) {
            corregida.empresaId = QStringLiteral("emp-2");
            corregida.ubicacionId = QStringLiteral("ubi-2");
            corregida.nit = QStringLiteral("800555");
            corregida.aNombreDe = u8("Lácteos del Sur SAS");
            corregida.direccionInforme = QStringLiteral("Carrera 5 # 1-10");
            corregida.telefonoInforme = QStringLiteral("602 555 0199");
            corregida.ciudadInforme = QStringLiteral("Palmira");
            corregida.correoInforme = QStringLiteral("planta@lacteos.co");
        }
        marco->navegador().retroceder();
        procesarEventos();
        p = abrirEquipos(corregida);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->restaurados(); }, 5000));
        // Items past the original count are completed; the earlier ones come back from their
        // drafts.
        for (int i = static_cast<int>(caso.antes); i < caso.despues; ++i) completar(p, i);
        if (caso.otroServicio) {
            p->cambiarEntrada(0, [](rgi::EntradaEquipo& e) {
                e.servicios = {u8("Calibración por Trazabilidad"), QStringLiteral("Otro")};
                e.otroServicio = QStringLiteral("Ajuste de celda");
            });
        }
        if (caso.cortadaOtraVez) {
            // The request was corrected with its drafts, in one step before the items.
            ASSERT_EQ(guardarFallandoEnEquipo(p, 1), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
            EXPECT_EQ(idsBorradores(cortada), (QStringList{cortada + QStringLiteral("-1"), cortada + QStringLiteral("-2")}));
            const auto guardada = raiz().buscar<SolicitudIngresoProvider>().repositorio().obtenerPorId(cortada);
            EXPECT_EQ(guardada->cantidadEquipos, caso.despues);
            EXPECT_EQ(guardada->empresaId, QStringLiteral("emp-2"));
        }
        EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y %1 equipos guardados localmente. Sincronización pendiente.").arg(caso.despues));

        // The corrected form saved whole under another id.
        const std::vector<rgi::EntradaEquipo> entradas = p->entradas();
        marco->navegador().retroceder();
        procesarEventos();
        SolicitudIngresoModel otra = corregida;
        otra.id = entera;
        DetalleEquipoServicioScreen* q = abrirEquipos(otra);
        ASSERT_TRUE(QTest::qWaitFor([&] { return q->restaurados(); }, 5000));
        for (std::size_t i = 0; i < entradas.size(); ++i) {
            q->cambiarEntrada(static_cast<int>(i), [&](rgi::EntradaEquipo& e) { e = entradas[i]; });
        }
        EXPECT_EQ(guardar(q), QStringLiteral("Solicitud y %1 equipos guardados localmente. Sincronización pendiente.").arg(caso.despues));

        const QStringList huella = huellaGuardado(db(), cortada);
        EXPECT_EQ(huella, huellaGuardado(db(), entera));
        // The footprint has one "equipo " line per item and one request row with the corrected
        // company.
        EXPECT_EQ(std::count_if(huella.begin(), huella.end(), [](const QString& l) { return l.startsWith(QStringLiteral("equipo ")); }),
                  caso.despues);
        EXPECT_EQ(huella.filter(caso.otraEmpresa ? QStringLiteral("empresa_id=emp-2|ubicacion_id=ubi-2") : QStringLiteral("empresa_id=emp-1"))
                      .size(),
                  1)
            << "la fila de la solicitud sigue al formulario";
        // The hand-added alert is gone after the corrected save.
        EXPECT_FALSE(std::any_of(notificaciones.notificaciones().begin(), notificaciones.notificaciones().end(),
                                 [&](const NotificacionModel& n) { return n.id == alerta; }));
        marco->navegador().retroceder();
        procesarEventos();
    }
}

// A repeat the stored request cannot take is refused before anything is written, its drafts
// included: the request, its items, their entries and alerts, the queue and the drafts stay
// exactly as they were, and the message names what the request keeps, its count and how many
// of its items are stored among it.
TEST_F(GuardadoIngreso, UnaRepeticionRechazadaNoEscribeNada) {
    enum class Antes { enviada, recibido, trazabilidadEnviada };
    struct Caso {
        const char* nombre;
        Antes antes;
        std::int64_t cantidad;
        bool otraEmpresa;
        const char* motivo;  // after "La solicitud <C>"
    };
    const Caso casos[] = {
        {"otra empresa, ya enviada", Antes::enviada, 3, true,
         " ya fue enviada al servidor y no admite cambios; conserva sus datos guardados: empresa; sede; a nombre de: Molinos SAS; "
         "cantidad de equipos: 3 (2 guardados)."},
        {"menos equipos, ya enviada", Antes::enviada, 2, false,
         " ya fue enviada al servidor y no admite cambios; conserva sus datos guardados: cantidad de equipos: 3 (2 guardados)."},
        {"menos equipos, uno recibido", Antes::recibido, 1, false,
         " no puede quedar con 1 equipos: el equipo <C>.2 ya fue recibido en el laboratorio; conserva sus datos guardados: "
         "cantidad de equipos: 3 (2 guardados)."},
        {"menos equipos, con datos enviados", Antes::trazabilidadEnviada, 1, true,
         " no puede quedar con 1 equipos: el equipo <C>.2 ya tiene datos enviados al servidor; conserva sus datos guardados: "
         "cantidad de equipos: 3 (2 guardados)."},
    };
    // Snapshots every row of six tables in rowid order, with NULL spelled out, so before and after
    // can be compared exactly.
    const auto foto = [this] {
        QStringList filas;
        for (const char* tabla : {"solicitudes_ingresos", "equipos_en_servicio", "trazabilidades_equipo", "notificaciones",
                                  "sync_pendientes", "borradores_ingreso_equipos"}) {
            for (const FilaSql& f : db().consultar(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(tabla)))) {
                QStringList columnas;
                for (const QString& c : f.nombres()) columnas << c + u'=' + f.texto(c).value_or(QStringLiteral("NULL"));
                filas << QLatin1String(tabla) + u' ' + columnas.join(u'|');
            }
        }
        return filas;
    };
    int numero = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QString id = QStringLiteral("rechazada%1").arg(++numero);
        DetalleEquipoServicioScreen* p = abrirEquipos(solicitud(rgi::kIndividual, 3, id));
        for (int i = 0; i < 3; ++i) completar(p, i);
        ASSERT_EQ(guardarFallandoEnEquipo(p, 3), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
        // Each case makes the stored request resist change in its own way. Either it is pushed, or
        // item 2 is marked received, or item 2's traceability operations leave the queue as if
        // sent.
        switch (caso.antes) {
        case Antes::enviada:
            enviar();
            break;
        case Antes::recibido:
            db().ejecutar(QStringLiteral("UPDATE equipos_en_servicio SET estado_recepcion = 'Conforme' WHERE id = ?"), {id + QStringLiteral("-2")});
            break;
        case Antes::trazabilidadEnviada:
            db().ejecutar(QStringLiteral("DELETE FROM sync_pendientes WHERE registro_id IN (SELECT id FROM trazabilidades_equipo WHERE "
                                         "equipo_en_servicio_id = ?)"),
                          {id + QStringLiteral("-2")});
            break;
        }
        // The consecutivo fills the expected message, replacing each <C>.
        const QString consecutivo = raiz().buscar<SolicitudIngresoProvider>().repositorio().obtenerPorId(id)->consecutivo;

        SolicitudIngresoModel corregida = solicitud(rgi::kIndividual, caso.cantidad, id);
        if (caso.otraEmpresa) {
            corregida.empresaId = QStringLiteral("emp-2");
            corregida.ubicacionId = QStringLiteral("ubi-2");
            corregida.aNombreDe = u8("Lácteos del Sur SAS");
        }
        marco->navegador().retroceder();
        procesarEventos();
        p = abrirEquipos(corregida);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->restaurados(); }, 5000));
        p->cambiarEntrada(0, [](rgi::EntradaEquipo& e) { e.serial = QStringLiteral("SN-CORREGIDO"); });
        const QStringList antes = foto();
        const int avisosAntes = avisos;
        QStringList escritas;
        // Every table written is recorded; the list must stay empty, drafts included.
        db().establecerSondaEscritura([&escritas](const QString& tabla) { escritas << tabla; });

        EXPECT_EQ(guardar(p), u8("No fue posible completar el ingreso: La solicitud ") + consecutivo +
                                  u8(caso.motivo).replace(QStringLiteral("<C>"), consecutivo));

        db().establecerSondaEscritura({});
        EXPECT_EQ(escritas, QStringList()) << "nada se escribe";
        EXPECT_EQ(foto(), antes);
        // No notice and no suspension: the refusal comes before the engine is held.
        EXPECT_EQ(avisos, avisosAntes) << "el motor no llegó a retenerse";
        EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(GuardadoIngreso, ElBorradorInicialSeBorraSoloSiEsDeEstaSolicitud) {
    const QString inicial = BorradorIngresoEquipoRepository::idSolicitudInicial(QStringLiteral("u-1"));
    for (const char* suya : {"171", "999"}) {
        SCOPED_TRACE(suya);
        db().ejecutar(QStringLiteral("DELETE FROM solicitudes_ingresos"));
        db().ejecutar(QStringLiteral("DELETE FROM equipos_en_servicio"));
        raiz().buscar<SolicitudIngresoProvider>().cargarSolicitudes();
        // The header draft names either this request (171) or another one (999). Only the first is
        // removed by the save.
        borradores().guardar({.id = inicial, .solicitudId = inicial, .indice = -1, .datos = Json{{"solicitudId", suya}}});
        DetalleEquipoServicioScreen* p = completa(1);
        EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 1 equipos guardados localmente. Sincronización pendiente."));
        EXPECT_EQ(idsBorradores(inicial).isEmpty(), QString::fromLatin1(suya) == u"171");
        marco->navegador().retroceder();
        procesarEventos();
    }
}

TEST_F(GuardadoIngreso, SinMotorOConOtraCantidadGuardadaNoSeCreanEquipos) {
    // An earlier attempt stored this request id with three instruments, and the server has it.
    SolicitudIngresoProvider& solicitudes = raiz().buscar<SolicitudIngresoProvider>();
    // Stores request 171 as already on the server with three items; clearing the queue leaves it
    // nowhere to resend.
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(rgi::kIndividual, 3)));
    db().ejecutar(QStringLiteral("DELETE FROM sync_pendientes"));
    DetalleEquipoServicioScreen* p = completa(5);
    // Saving five items under that id is refused with the kept type and count. No items or drafts
    // are written and no notice is sent.
    EXPECT_EQ(guardar(p), u8("No fue posible completar el ingreso: La solicitud ") + solicitudes.obtenerPorId(QStringLiteral("171"))->consecutivo +
                              u8(" ya fue enviada al servidor y no admite cambios; conserva sus datos guardados: tipo de solicitud: "
                                 "INDIVIDUAL; cantidad de equipos: 3 (0 guardados)."));
    EXPECT_EQ(cuantas("equipos_en_servicio"), 0);
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty()) << "ni los borradores se escriben";
    EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
    EXPECT_EQ(avisos, 0) << "rechazado antes de retener el motor";

    // Clearing suspenderSincronizacion leaves no engine to hold. Request 172's drafts are written,
    // then the save fails without storing the request or sending a notice.
    contextoSync().suspenderSincronizacion = {};
    p = abrirEquipos(solicitud(rgi::kIndividual, 2, QStringLiteral("172")));
    completar(p, 0);
    completar(p, 1);
    EXPECT_EQ(guardar(p), u8("No fue posible completar el ingreso: El servicio de sincronización no está inicializado."));
    EXPECT_EQ(idsBorradores(QStringLiteral("172")), (QStringList{"172-1", "172-2"})) << "los borradores se escribieron";
    EXPECT_FALSE(raiz().buscar<SolicitudIngresoProvider>().obtenerPorId(QStringLiteral("172")));
    EXPECT_EQ(avisos, 0) << "sin motor retenido no se reanuda ni se avisa";
}

// Two requests saved one after the other from the same form are two requests, each with its own
// items: the form takes a new id once its request is saved, and the items screen left open does
// not store its request again nor say it did.
TEST_F(GuardadoIngreso, DosSolicitudesSeguidasDesdeElMismoFormularioSonDos) {
    empresa("emp-1", "Molinos del Valle", "900123");
    raiz().buscar<EmpresaProvider>().cargarEmpresas();
    CrearSolicitudIngresoScreen* s = abrirNueva();
    s->seleccionarEmpresa(raiz().buscar<EmpresaProvider>().empresas().front());
    // One click on plus makes the count 2 under Individual.
    s->botonMas()->click();
    const QString inicial = BorradorIngresoEquipoRepository::idSolicitudInicial(QStringLiteral("u-1"));
    QStringList ids;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // Each lap continues from the same form, completes two items and saves.
        s->continuar();
        procesarEventos();
        auto* p = marco->actual<DetalleEquipoServicioScreen>();
        ASSERT_NE(p, nullptr);
        ids << p->solicitud().id;
        completar(p, 0);
        completar(p, 1);
        EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 2 equipos guardados localmente. Sincronización pendiente."));
        // Saving removes the header draft.
        EXPECT_TRUE(borradores().obtenerPorSolicitud(inicial).empty());
        if (vuelta == 1) break;
        // The items screen left open refuses a second save. Edits after that write no drafts under
        // the saved id.
        EXPECT_EQ(guardar(p), u8("No fue posible completar el ingreso: La solicitud ya fue guardada con sus 2 equipos."));
        p->cambiarEntrada(0, [](rgi::EntradaEquipo& e) { e.marca = QStringLiteral("Mettler"); });
        reloj.avanzar(DetalleEquipoServicioScreen::kEsperaAutoguardado);
        EXPECT_TRUE(idsBorradores(ids[0]).isEmpty()) << "nada se vuelve a guardar como borrador de la solicitud guardada";

        // Back on the form, the id is new, and the next header draft carries it.
        p->findChild<QToolButton*>(QStringLiteral("botonAtras"))->click();
        procesarEventos();
        ASSERT_EQ(marco->actual<CrearSolicitudIngresoScreen>(), s);
        EXPECT_NE(s->solicitudId(), ids[0]);
        escribir(static_cast<QLineEdit*>(s->campo(Campo::centroCostos)), QStringLiteral("CC-8"));
        reloj.avanzar(CrearSolicitudIngresoScreen::kEsperaBorrador);
        const std::vector<Json> cabecera = borradores().obtenerPorSolicitud(inicial);
        ASSERT_EQ(cabecera.size(), 1u);
        EXPECT_EQ(json::textoDe(cabecera.front()["datos"], "solicitudId"), s->solicitudId()) << "el borrador lleva el id nuevo";
    }
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 2);
    // Each request has its own two items, with ids id-1 and id-2.
    for (const QString& id : ids) {
        QStringList suyos;
        for (const FilaSql& f : db().consultar(QStringLiteral("SELECT id FROM equipos_en_servicio WHERE solicitud_id = ? ORDER BY rowid"), {id})) {
            suyos << *f.texto(u"id");
        }
        EXPECT_EQ(suyos, (QStringList{id + QStringLiteral("-1"), id + QStringLiteral("-2")}));
    }
}

// The save's first step writes the drafts: when one cannot be written the save stops there with
// its message, before anything of the request is stored.
TEST_F(GuardadoIngreso, UnBorradorQueNoSeEscribeDetieneElGuardado) {
    // The first step writes drafts. A failing draft write stops the save before anything is stored
    // or any notice is sent, and a second save then succeeds.
    DetalleEquipoServicioScreen* p = completa(5);
    db().establecerSondaEscritura([](const QString& tabla) {
        if (tabla == u"borradores_ingreso_equipos") throw ErrorEstado(QStringLiteral("disco lleno"));
    });
    EXPECT_EQ(guardar(p), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
    db().establecerSondaEscritura({});
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 0);
    EXPECT_EQ(cuantas("equipos_en_servicio"), 0);
    EXPECT_EQ(avisos, 0) << "el motor no llegó a retenerse";
    EXPECT_FALSE(p->guardando());
    EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
}

// The items are written in batches with turns of the event loop between them (one item per batch
// here): a zero-interval timer fires while the busy mark shows, and what is stored is what the
// items added one by one, each in a transaction of its own, store. When the message shows, the
// alerts are stored and queued.
TEST_F(GuardadoIngreso, PorLotesLaVentanaRespondeYSeGuardaLoMismo) {
    // A zero batch duration gives one item per batch.
    contextoSync().establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    DetalleEquipoServicioScreen* p = completa(6);
    // Item 3 gets an internal serial only, a padded model, a catalogue id and a padded "Otro"
    // service. Its stored form must match the one-by-one path's.
    p->cambiarEntrada(2, [](rgi::EntradaEquipo& e) {
        e.serial.clear();
        e.serialInterno = QStringLiteral("INT-3");
        e.modelo = QStringLiteral("  PX-224 ");
        e.capacidad = QStringLiteral("0-220 g");
        e.equipoId = QStringLiteral("cat-3");
        e.servicios = {QStringLiteral("Otro")};
        e.otroServicio = QStringLiteral(" Limpieza ");
    });
    // Records each turn of the event loop while the save runs, together with the item count seen
    // at that turn.
    TurnosDelBucle turnos([p] { return p->guardando(); }, [this] { return cuantas("equipos_en_servicio"); });
    p->guardarSolicitud();
    EXPECT_EQ(mensaje(), QStringLiteral("Solicitud y 6 equipos guardados localmente. Sincronización pendiente."));
    turnos.detener();
    EXPECT_GT(turnos.turnos(), 0);
    // The window took turns while items were only partly stored.
    EXPECT_TRUE(turnos.vioEntre(0, 6)) << "la ventana respondió entre equipos";
    // When the message shows, the first item's five alerts are stored and queued.
    EXPECT_EQ(cuantas("notificaciones"), 5) << "los avisos del primer equipo, ya guardados";
    EXPECT_EQ(*db().consultar(QStringLiteral("SELECT count(*) AS n FROM sync_pendientes WHERE endpoint = 'notificaciones.php'"))
                   .front()
                   .entero(u"n"),
              5);
    aceptar();

    // The same request added the way it was before: the request, then each item on its own.
    SolicitudIngresoProvider& solicitudes = raiz().buscar<SolicitudIngresoProvider>();
    // Reference request 172 is added first, then each item on its own from the same entries. Its
    // footprint must match 171's.
    ASSERT_TRUE(solicitudes.agregarSolicitudEnApi(solicitud(rgi::kMasiva, 6, QStringLiteral("172"))));
    const SolicitudIngresoModel otra = *solicitudes.obtenerPorId(QStringLiteral("172"));
    for (int i = 0; i < 6; ++i) {
        raiz().buscar<EquipoEnServicioProvider>().agregarEquipo(rgi::construirEquipo(otra, p->entradas()[static_cast<std::size_t>(i)], i, FechaHora::ahora()));
    }
    const QStringList huella = huellaGuardado(db(), QStringLiteral("171"));
    EXPECT_EQ(std::count_if(huella.begin(), huella.end(), [](const QString& l) { return l.startsWith(QStringLiteral("equipo ")); }), 6);
    EXPECT_EQ(huella, huellaGuardado(db(), QStringLiteral("172")));
}

// A save cut off between batches is the same save when its form is opened again: the header draft
// gives its id back, the drafts its entries, and the second save adds the missing items only.
TEST_F(GuardadoIngreso, UnGuardadoCortadoSeCompletaAlVolverAAbrirElFormulario) {
    contextoSync().establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    empresa("emp-1", "Molinos del Valle", "900123");
    raiz().buscar<EmpresaProvider>().cargarEmpresas();
    CrearSolicitudIngresoScreen* s = abrirNueva();
    s->seleccionarEmpresa(raiz().buscar<EmpresaProvider>().empresas().front());
    s->elegirTipo(rgi::kMasiva);
    s->continuar();
    procesarEventos();
    auto* p = marco->actual<DetalleEquipoServicioScreen>();
    ASSERT_NE(p, nullptr);
    const QString id = p->solicitud().id;
    for (int i = 0; i < 5; ++i) completar(p, i);
    // Failing the fourth item leaves three stored.
    EXPECT_EQ(guardarFallandoEnEquipo(p, 4), QStringLiteral("No fue posible completar el ingreso: disco lleno"));
    EXPECT_EQ(cuantas("equipos_en_servicio"), 3);

    // Both screens go, as when the program stops; then the form is opened again.
    delete p;
    delete s;
    procesarEventos();
    s = abrirNueva();
    // The header draft brings the id back, and the item drafts the entries. The second save adds
    // the two missing items, with one creation each, and removes every draft.
    EXPECT_EQ(s->solicitudId(), id);
    s->continuar();
    procesarEventos();
    p = marco->actual<DetalleEquipoServicioScreen>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->restaurados(); }, 5000));
    EXPECT_EQ(p->solicitud().id, id);
    EXPECT_EQ(guardar(p), QStringLiteral("Solicitud y 5 equipos guardados localmente. Sincronización pendiente."));
    EXPECT_EQ(cuantas("solicitudes_ingresos"), 1);
    EXPECT_EQ(cuantas("equipos_en_servicio"), 5);
    EXPECT_EQ(creacionesEnCola(), 5) << "cada equipo una vez";
    EXPECT_TRUE(idsBorradores(id).isEmpty());
    EXPECT_TRUE(borradores().obtenerPorSolicitud(BorradorIngresoEquipoRepository::idSolicitudInicial(QStringLiteral("u-1"))).empty());
}

// The items screen closed while its save runs is not touched by the save's end; the save goes on
// to the last item.
TEST_F(GuardadoIngreso, LaPantallaCerradaDuranteElGuardadoNoSeToca) {
    contextoSync().establecerDuracionLoteDescarga(std::chrono::milliseconds(0));
    DetalleEquipoServicioScreen* p = completa(6);
    p->guardarSolicitud();
    // The screen is deleted once the first item is stored.
    ASSERT_TRUE(QTest::qWaitFor([this] { return cuantas("equipos_en_servicio") > 0; }, 10000));
    delete p;
    // The save still runs to the end and sends its notice. All six items are stored and the drafts
    // removed, with no dialog left and the engine resumed.
    ASSERT_TRUE(QTest::qWaitFor([this] { return avisos == 1; }, 10000));
    procesarEventos();
    EXPECT_EQ(cuantas("equipos_en_servicio"), 6);
    EXPECT_TRUE(idsBorradores(QStringLiteral("171")).isEmpty());
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr);
    EXPECT_FALSE(contextoSync().suspension().estaSuspendida());
}

}  // namespace
