// The walk-in reception: the empty form, the order of the save's checks, the answers, the catalogue
// dialog and its fill, the draft per user with its restore, the write chain, the saved item with
// its side effects and its create sent, a save that runs once and never adds a second item, and a
// save cut off then corrected on the same screen.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "reloj_manual.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "database/tablas/sync_pendientes.h"
#include "korvan_app.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/trazabilidad_equipo_repository.h"
#include "screens/laboratorio/cadena_escrituras.h"
#include "screens/laboratorio/dialogo_catalogo_recepcion.h"
#include "screens/laboratorio/recepcion_equipo_screen.h"
#include "screens/laboratorio/reglas_recepcion_individual.h"
#include "sync/sync_manager.h"
#include "utils/diagnostico.h"
#include "utils/json.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvan;
using namespace korvan::pruebas;
namespace rri = korvan::reglas_recepcion_individual;

// ---- rules ----

TEST(ReglasRecepcionIndividual, ElEquipoConstruidoDelFormulario) {
    // Every text starts as "  vN " with surrounding spaces, so each expectation below shows both
    // which index feeds which field and that construirEquipo trims it. For example, index 1 ends
    // up as cliente "v1" and index 8 as aNombreDe "v8".
    rri::FormularioRecepcion f;
    for (int n = 0; n < rri::kCampos; ++n) f.textos[static_cast<std::size_t>(n)] = QStringLiteral("  v%1 ").arg(n);
    // The six accessory slots from campo::accesorio1 are blanked to whitespace. Only the two
    // filled on the next lines should reach accesorios; slots holding nothing but spaces drop out
    // instead of leaving empty entries.
    for (int n = rri::campo::accesorio1; n < rri::campo::accesorio1 + 6; ++n) f.textos[static_cast<std::size_t>(n)] = QStringLiteral("  ");
    // Two of the six accessory slots get values, one of them padded. The expected list {"Cable",
    // "Estuche"} shows the values are trimmed and kept in slot order.
    f.textos[22] = QStringLiteral(" Cable ");
    f.textos[24] = QStringLiteral("Estuche");
    // Answers alternate: even positions are Sí and odd positions are No, with none left unset. The
    // booleans expected below (golpes true, fisuras and prueba funcional false) follow from each
    // question's position in this pattern.
    for (std::size_t i = 0; i < f.respuestas.size(); ++i) f.respuestas[i] = i % 2 ? rri::kNo : rri::kSi;
    f.estadoRecepcion = QStringLiteral("Con Daño");
    // The number passed last is what the ids are formed from: both id and consecutivo come out as
    // "ES-" followed by that number. The date passed here becomes fechaIngreso.
    const EquipoEnServicioModel e = rri::construirEquipo(f, QStringLiteral("cat-1"), FechaHora::local(2025, 5, 6, 7, 8), 1746533280123);
    EXPECT_EQ(e.id, QStringLiteral("ES-1746533280123"));
    EXPECT_EQ(e.consecutivo, QStringLiteral("ES-1746533280123"));
    EXPECT_EQ(e.equipoId, QStringLiteral("cat-1"));
    EXPECT_EQ(e.estado, QStringLiteral("Ingresado al laboratorio"));
    EXPECT_EQ(e.fechaIngreso, FechaHora::local(2025, 5, 6, 7, 8)) << "no la fecha de solicitud";
    EXPECT_EQ(e.accesorios, (QStringList{"Cable", "Estuche"})) << "los accesorios 2 y 4, en ese orden";
    EXPECT_EQ(e.cliente, QStringLiteral("v1"));
    EXPECT_EQ(e.aNombreDe, QStringLiteral("v8"));
    EXPECT_EQ(e.correoInforme, QStringLiteral("v13"));
    EXPECT_EQ(e.ubicacionEquipo, QStringLiteral("v20"));
    EXPECT_EQ(e.observacionesGenerales, QStringLiteral("v27"));
    EXPECT_EQ(e.observacionesFuncionalidad, QStringLiteral("v30"));
    EXPECT_EQ(e.presentaGolpes, true);
    EXPECT_EQ(e.presentaFisuras, false);
    EXPECT_EQ(e.permitePruebaFuncional, false);
    EXPECT_EQ(e.estadoRecepcion, QStringLiteral("Con Daño"));
    // estadoRecepcion comes from the form. estadoEntrega was never set on it and comes out as
    // "Conforme".
    EXPECT_EQ(e.estadoEntrega, QStringLiteral("Conforme"));
    // Photo, technician and request are all left empty by construirEquipo for a walk-in item.
    EXPECT_FALSE(e.fotoEquipo);
    EXPECT_FALSE(e.tecnicoId);
    EXPECT_FALSE(e.solicitudId) << "sin solicitud: sus alertas apuntan al equipo";
    // respuestaComoBool compares the text exactly. A lowercase variant is neither yes nor no, so
    // it gives nullopt rather than false.
    EXPECT_EQ(rri::respuestaComoBool(QStringLiteral("sí")), std::nullopt) << "solo \"Sí\" exacto";
}

TEST(ReglasRecepcionIndividual, BorradorDeIdaYVueltaYDeOtrosTipos) {
    // The draft key is a fixed prefix plus the user id. With no user the suffix is SIN_USUARIO, so
    // every anonymous session shares one draft.
    EXPECT_EQ(rri::idBorrador(usuarioDePrueba(UserRole::tecnico, QStringLiteral("u-7"))), QStringLiteral("RECEPCION_INDIVIDUAL_u-7"));
    EXPECT_EQ(rri::idBorrador(std::nullopt), QStringLiteral("RECEPCION_INDIVIDUAL_SIN_USUARIO"));
    rri::FormularioRecepcion f;
    f.textos[3] = QStringLiteral(" 900 ");
    f.equipoId = QStringLiteral("cat-9");
    f.respuestas[4] = rri::kNo;
    // The photo bytes only need to survive the round trip below unchanged; their content is not
    // inspected.
    f.foto = QByteArray("\x89PNG", 4);
    f.estadoRecepcion = QStringLiteral("Con Observaciones");
    const Json b = rri::borradorDe(f);
    // borradorDe stores texts as typed, under keys campo_N. Answers are stored under question
    // names: an unanswered one as JSON null, and a "No" as the text "No".
    EXPECT_EQ(b["campo_3"], " 900 ") << "sin recortar";
    EXPECT_TRUE(b["golpes"].is_null());
    EXPECT_EQ(b["corrosion"], "No");
    rri::FormularioRecepcion vuelta;
    rri::aplicarBorrador(b, vuelta);
    // borradorDe followed by aplicarBorrador must give back an equal form, including equipoId, the
    // photo bytes and estadoRecepcion.
    EXPECT_EQ(vuelta, f);

    // A malformed draft: campo_0 holds a number, estadoRecepcion is missing, and the fisuras
    // answer is a number instead of text or null.
    Json raro = b;
    raro["campo_0"] = 5;
    raro.erase("estadoRecepcion");
    raro["fisuras"] = 1;
    rri::FormularioRecepcion parcial;
    // aplicarBorrador throws ErrorFormato at the bad answer but has already applied what came
    // before it. The number became the text "5", the missing state left the default "Conforme",
    // and earlier answers stay as they were. After a throw, the target form can therefore be
    // partly filled.
    EXPECT_THROW(rri::aplicarBorrador(raro, parcial), ErrorFormato);
    EXPECT_EQ(parcial.textos[0], QStringLiteral("5")) << "un número como texto";
    EXPECT_EQ(parcial.estadoRecepcion, QStringLiteral("Conforme"));
    EXPECT_EQ(parcial.respuestas[0], std::nullopt) << "lo anterior al fallo queda";
}

TEST(ReglasRecepcionIndividual, BusquedaDelCatalogo) {
    EquipoModel e;
    e.nombre = QStringLiteral("Balanza analítica");
    e.codigoInterno = QStringLiteral("EQ-001");
    e.marca = QStringLiteral("Ohaus");
    e.modelo = QStringLiteral("PX224");
    // The query matches any of name, internal code, brand or model by substring, ignoring case.
    // For example "eq-0" matches "EQ-001". The empty query matches everything.
    for (const char* q : {"", "balanza", "eq-0", "OHAUS", "px2"}) EXPECT_TRUE(rri::coincideCatalogo(e, QString::fromUtf8(q))) << q;
    // This instrument has no serial, and "sn" appears in none of its other fields, so nothing
    // matches.
    EXPECT_FALSE(rri::coincideCatalogo(e, QStringLiteral("sn"))) << "sin serial no coincide";
    // The chosen-instrument line shows "Sin serial" in place of a missing serial.
    EXPECT_EQ(rri::lineaEquipoElegido(e), QStringLiteral("Código: EQ-001 | Serial: Sin serial"));
}

// Writes run one at a time in the order added; a failed one does not stop the next, each caller
// sees its own outcome and the chain's end waits for all.
TEST(CadenaEscrituras, EnOrdenYUnFalloNoDetieneLaSiguiente) {
    CadenaEscrituras cadena;
    QStringList orden;
    QStringList resultados;
    // seguir records each write's outcome by name instead of letting it escape. Without it, b's
    // exception would surface in the test itself rather than as "b falló".
    const auto seguir = [&](QCoro::Task<> t, QString nombre) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            resultados << nombre + QStringLiteral(" ok");
        } catch (const std::exception&) {
            resultados << nombre + QStringLiteral(" falló");
        }
    };
    // agregar only queues the write. The checks after c confirm that none of the lambdas has run
    // yet when the tasks are created.
    auto a = seguir(cadena.agregar([&] { orden << "a"; }), QStringLiteral("a"));
    auto b = seguir(cadena.agregar([&] {
                        orden << "b";
                        throw Fallo(QStringLiteral("disco lleno"));
                    }),
                    QStringLiteral("b"));
    auto c = seguir(cadena.agregar([&] { orden << "c"; }), QStringLiteral("c"));
    EXPECT_TRUE(orden.isEmpty()) << "nada dentro del cambio que lo pidió";
    // pendientes counts writes queued and not yet finished: three here, and zero once the chain
    // has drained.
    EXPECT_EQ(cadena.pendientes(), 3);
    // terminada completes only after all three writes have run, b's throw included. That is why
    // orden shows a, b, c in the order they were added.
    runSync(cadena.terminada());
    EXPECT_EQ(orden, (QStringList{"a", "b", "c"}));
    // Each caller's task resolves with its own result: b's task rethrows its error, while a's and
    // c's complete normally.
    runSync(std::move(a));
    runSync(std::move(b));
    runSync(std::move(c));
    EXPECT_EQ(resultados, (QStringList{"a ok", "b falló", "c ok"}));
    EXPECT_EQ(cadena.pendientes(), 0);
}

// ---- the screen ----

namespace {

// Each test gets a fresh frame with user u-1 signed in as ingenieraJunior. Diagnostic lines are
// captured into registro so tests can count logged errors.
class RecepcionIndividual : public ::testing::Test {
protected:
    void SetUp() override {
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        // No widget factory is given; the window has a fixed 1100 by 800 size.
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
        marco->iniciarSesion(usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("u-1")));
    }
    // The open dialog is closed before the frame is destroyed. The diagnostic sink, which captures
    // this fixture, is restored afterwards.
    void TearDown() override {
        marco->cerrarDialogo();
        marco.reset();
        diagnostico::restablecer();
    }
    KorvanApp& raiz() { return marco->raiz(); }
    AppDatabase& db() { return marco->db(); }
    EquipoEnServicioProvider& equipos() { return raiz().buscar<EquipoEnServicioProvider>(); }

    // Adds a catalogue instrument through EquipoProvider, so the screen's catalogue and search see
    // it. Code, model and location text derive from the id: id "2" gives EQ-2, PX-2 and "Bodega
    // 2". An empty serial leaves the field unset.
    EquipoModel instrumento(const QString& id, const QString& nombre, const QString& serial) {
        EquipoModel e;
        e.id = id;
        e.empresaId = QStringLiteral("emp-1");
        e.ubicacionId = QStringLiteral("ubi-1");
        e.codigoInterno = QStringLiteral("EQ-") + id;
        e.nombre = nombre;
        e.tipo = QStringLiteral("Balanza");
        e.marca = QStringLiteral("Ohaus");
        e.modelo = QStringLiteral("PX-") + id;
        if (!serial.isEmpty()) e.serial = serial;
        e.observaciones = QStringLiteral("Bodega ") + id;
        return raiz().buscar<EquipoProvider>().agregarEquipo(e);
    }
    // The screen gets the manual clock, so its autosave timer fires only when a test advances
    // reloj.
    RecepcionEquipoScreen* abrir() {
        auto* p = new RecepcionEquipoScreen(reloj);
        marco->navegador().apilar(p);
        procesarEventos();
        return p;
    }
    // Ticks Sí on even questions and No on odd ones, so every question ends up answered.
    static void responderTodas(RecepcionEquipoScreen* p) {
        for (int i = 0; i < rri::kPreguntas; ++i) (i % 2 ? p->casillaNo(i) : p->casillaSi(i))->click();
    }
    // Fields 0, 1, 14, 15 and 16 are the ones the first screen test shows being reported as
    // required.
    static void llenarObligatorios(RecepcionEquipoScreen* p) {
        for (int n : {0, 1, 14, 15, 16}) p->escribirCampo(n, QStringLiteral("dato %1").arg(n));
    }
    // Waits up to five seconds for a message dialog and returns its text. If no dialog appears, it
    // returns an empty string.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 5000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        return m ? m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto() : QString();
    }
    // Presses the accept button of the open message, if there is one, then lets the resulting
    // events run.
    void aceptar() {
        if (DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana())) m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
    }
    // Reads the stored draft under the same key rri::idBorrador builds for that user id.
    std::optional<Json> borrador(const QString& usuario) { return equipos().obtenerBorradorIngreso(QStringLiteral("RECEPCION_INDIVIDUAL_") + usuario); }
    // Lets the 700 ms pass and the chain write.
    void autoguardar(RecepcionEquipoScreen* p) {
        // Advancing by the screen's debounce fires the autosave. The wait for an empty chain means
        // the draft is in the database when this returns.
        reloj.avanzar(RecepcionEquipoScreen::kEsperaAutoguardado);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->cadena().pendientes() == 0; }, 5000));
        procesarEventos();
    }
    // Only items whose id starts with "ES-" count, which is the form construirEquipo gives walk-in
    // items.
    std::vector<EquipoEnServicioModel> itemsES() {
        std::vector<EquipoEnServicioModel> r;
        for (const EquipoEnServicioModel& e : equipos().repositorio().obtenerTodos()) {
            if (e.id && e.id->startsWith(QStringLiteral("ES-"))) r.push_back(e);
        }
        return r;
    }

    EntornoApi entorno;
    RelojManual reloj;
    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;
};

}  // namespace

TEST_F(RecepcionIndividual, ElFormularioVacioYElOrdenDeLasComprobaciones) {
    RecepcionEquipoScreen* p = abrir();
    EXPECT_EQ(p->estadoRecepcion()->currentText(), QStringLiteral("Conforme"));
    EXPECT_FALSE(p->equipoElegido());
    EXPECT_EQ(p->botonEquipo()->text(), QStringLiteral("Seleccionar equipo registrado"));
    // On an empty form every question is flagged as still needing an answer.
    for (int i = 0; i < rri::kPreguntas; ++i) EXPECT_TRUE(p->pideRespuesta(i)) << i;

    // Unticking "Sí" leaves the question unanswered, not "No".
    p->casillaSi(3)->click();
    // Ticking Sí answers the question, so the flag goes.
    EXPECT_FALSE(p->pideRespuesta(3));
    EXPECT_EQ(p->formulario().respuestas[3], rri::kSi);
    // Ticking No unticks Sí, because the two boxes are exclusive, and the answer becomes kNo.
    p->casillaNo(3)->click();
    EXPECT_FALSE(p->casillaSi(3)->isChecked());
    EXPECT_EQ(p->formulario().respuestas[3], rri::kNo);
    // Clicking the ticked No again clears the answer back to nullopt, and the question is flagged
    // again.
    p->casillaNo(3)->click();
    EXPECT_TRUE(p->pideRespuesta(3));
    EXPECT_EQ(p->formulario().respuestas[3], std::nullopt);

    // An answer missing and required fields blank: only the answers message.
    p->_guardarRecepcion();
    EXPECT_EQ(mensaje(), rri::kFaltanRespuestas);
    aceptar();
    EXPECT_TRUE(p->errorCampo(0).isEmpty()) << "los campos aún no se validan";
    responderTodas(p);
    // With every question answered, each blank required field gets an inline error and no dialog
    // opens. Field 2 is not required.
    p->_guardarRecepcion();
    procesarEventos();
    EXPECT_EQ(DialogoMensaje::abierto(&marco->ventana()), nullptr) << "sin diálogo";
    for (int n : {0, 1, 14, 15, 16}) EXPECT_EQ(p->errorCampo(n), rri::kCampoObligatorio) << n;
    EXPECT_TRUE(p->errorCampo(2).isEmpty());
    llenarObligatorios(p);
    // Once the required fields are filled, the missing instrument is the last thing reported, and
    // nothing is stored.
    p->_guardarRecepcion();
    EXPECT_EQ(mensaje(), rri::kSinEquipo);
    aceptar();
    EXPECT_TRUE(itemsES().empty());
}

TEST_F(RecepcionIndividual, ElCatalogoBuscaYOtroEquipoSoloSobrescribeSusCincoCampos) {
    RecepcionEquipoScreen* p = abrir();
    // With an empty catalogue the selection dialog does not open; a message reports it instead.
    p->_seleccionarEquipo();
    EXPECT_EQ(mensaje(), rri::kCatalogoVacio);
    aceptar();

    instrumento(QStringLiteral("1"), QStringLiteral("Balanza analítica"), QStringLiteral("SN-1"));
    instrumento(QStringLiteral("2"), QStringLiteral("Termómetro"), QString());
    // Values entered before choosing (field 1, field 19 and answer 0) must survive both instrument
    // choices below.
    p->escribirCampo(1, QStringLiteral("Cliente tecleado"));
    p->escribirCampo(19, QStringLiteral("0-200 g"));
    p->casillaSi(0)->click();
    p->_seleccionarEquipo();
    // The catalogue dialog is the top layer of the modal stack once it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<DialogoCatalogoRecepcion*>(CapaModal::superior(&marco->ventana())); }, 5000));
    auto* dialogo = qobject_cast<DialogoCatalogoRecepcion*>(CapaModal::superior(&marco->ventana()));
    EXPECT_EQ(dialogo->lista()->filasMostradas()->rowCount(), 2);
    // Search narrows the shown rows: "PX-2" matches only instrument 2's model, and "nada" leaves
    // the empty-results state.
    dialogo->busqueda()->setText(QStringLiteral("PX-2"));
    EXPECT_EQ(dialogo->lista()->filasMostradas()->rowCount(), 1);
    dialogo->busqueda()->setText(QStringLiteral("nada"));
    EXPECT_TRUE(dialogo->sinResultados());
    // "eq-1" leaves instrument 1 as the first shown row. Touching it chooses it, fills its serial
    // and relabels the button.
    dialogo->busqueda()->setText(QStringLiteral("eq-1"));
    dialogo->lista()->tocarMostrada(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->equipoElegido().has_value(); }, 5000));
    EXPECT_EQ(p->textoCampo(rri::campo::serial), QStringLiteral("SN-1"));
    EXPECT_EQ(p->botonEquipo()->text(), QStringLiteral("Cambiar equipo"));

    // Choosing another instrument rewrites its own fields. Because instrument 2 has no serial,
    // SN-1 is cleared rather than kept, while client, range and answers stay as typed.
    p->elegirEquipo(raiz().buscar<EquipoProvider>().obtenerPorId(QStringLiteral("2")).value());
    EXPECT_EQ(p->textoCampo(rri::campo::tipoEquipo), QStringLiteral("Balanza"));
    EXPECT_EQ(p->textoCampo(rri::campo::serial), QString()) << "sin serial: vacío";
    EXPECT_EQ(p->textoCampo(rri::campo::modelo), QStringLiteral("PX-2"));
    EXPECT_EQ(p->textoCampo(rri::campo::ubicacion), QStringLiteral("Bodega 2"));
    EXPECT_EQ(p->textoCampo(1), QStringLiteral("Cliente tecleado"));
    EXPECT_EQ(p->textoCampo(19), QStringLiteral("0-200 g")) << "el intervalo no lo toca";
    EXPECT_EQ(p->formulario().respuestas[0], rri::kSi);
}

TEST_F(RecepcionIndividual, UnBorradorPorUsuarioYLaRestauracionSinSuEquipo) {
    RecepcionEquipoScreen* p = abrir();
    // Both a text and an answer change. The autosave that follows stores them under u-1's key.
    p->escribirCampo(1, QStringLiteral("Molinos SAS"));
    p->casillaNo(5)->click();
    autoguardar(p);
    ASSERT_TRUE(borrador(QStringLiteral("u-1")));
    EXPECT_EQ((*borrador(QStringLiteral("u-1")))["campo_1"], "Molinos SAS");
    // Leaving the screen before switching users.
    marco->navegador().retroceder();
    procesarEventos();

    // Another user finds an empty form; nobody signed in writes under "SIN_USUARIO".
    marco->iniciarSesion(usuarioDePrueba(UserRole::directorServicios, QStringLiteral("u-2")));
    p = abrir();
    EXPECT_TRUE(p->textoCampo(1).isEmpty());
    marco->navegador().retroceder();
    procesarEventos();

    // A draft whose instrument is gone: texts, answers and photo come back, the instrument does not.
    QImage imagen(40, 30, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    rri::FormularioRecepcion f;
    for (int n : {0, 1, 14, 15, 16}) f.textos[static_cast<std::size_t>(n)] = QStringLiteral("dato %1").arg(n);
    for (auto& r : f.respuestas) r = rri::kSi;
    f.equipoId = QStringLiteral("borrado");
    f.foto = png;
    f.estadoRecepcion = QStringLiteral("No fue posible verificar");
    // The draft written for u-2 names instrument "borrado", which is not in the catalogue; only
    // instrument 1 is added.
    equipos().guardarBorradorIngreso(rri::borradorDe(f), QStringLiteral("RECEPCION_INDIVIDUAL_u-2"));
    instrumento(QStringLiteral("1"), QStringLiteral("Balanza"), QStringLiteral("SN-1"));
    int escriturasBorrador = 0;
    // The probe counts writes to the drafts table, to show that restoring does not trigger an
    // autosave.
    db().establecerSondaEscritura([&](const QString& tabla) { escriturasBorrador += tabla == u"borradores_ingreso_equipos"; });
    p = abrir();
    procesarEventos();
    // Everything except equipoId is expected back; the instrument id is dropped because it cannot
    // be found.
    rri::FormularioRecepcion esperado = f;
    esperado.equipoId.reset();
    EXPECT_EQ(p->formulario(), esperado);
    EXPECT_EQ(p->estadoRecepcion()->currentText(), QStringLiteral("No fue posible verificar"));
    EXPECT_EQ(p->botonFoto()->text(), QStringLiteral("Tomar otra fotografía"));
    EXPECT_FALSE(p->equipoElegido());
    // One second is past the debounce. If the restore had scheduled an autosave, it would have
    // written by now.
    reloj.avanzar(std::chrono::seconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->cadena().pendientes() == 0; }, 10000));
    EXPECT_EQ(escriturasBorrador, 0) << "la restauración no programa autoguardado";
    db().establecerSondaEscritura({});
    // The restored form is otherwise complete, so the save stops only at the missing instrument.
    p->_guardarRecepcion();
    EXPECT_EQ(mensaje(), rri::kSinEquipo);
    aceptar();
    marco->navegador().retroceder();
    procesarEventos();

    // After sign-out the screen writes its draft under the SIN_USUARIO key.
    runSync(raiz().buscar<UserProvider>().cerrarSesion());
    procesarEventos();
    p = abrir();
    p->escribirCampo(0, QStringLiteral("hoy"));
    autoguardar(p);
    EXPECT_TRUE(borrador(QStringLiteral("SIN_USUARIO")));
}

TEST_F(RecepcionIndividual, ElGuardadoCreaUnSoloEquipoYSuCreacionLlegaAlServidor) {
    // Scripted OK answers for the three endpoints the saved item, its traceability entry and its
    // alerts are sent to.
    entorno.api.responder("POST", "/equipos_en_servicio.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    entorno.api.responder("POST", "/trazabilidad_equipo.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    entorno.api.responder("POST", "/notificaciones.php", RespuestaGuion::json(200, R"({"status":"ok","data":{}})"));
    const EquipoModel balanza = instrumento(QStringLiteral("1"), QStringLiteral("Balanza"), QStringLiteral("SN-1"));
    RecepcionEquipoScreen* p = abrir();
    responderTodas(p);
    llenarObligatorios(p);
    p->escribirCampo(22, QStringLiteral("Cable"));
    // All answers, required fields and an instrument make the form valid for saving.
    p->elegirEquipo(balanza);
    // The draft cannot be deleted: the item goes with it (one transaction), the screen stays
    // with its data.
    db().ejecutar(QStringLiteral("CREATE TEMP TRIGGER no_borrar BEFORE DELETE ON borradores_ingreso_equipos "
                                 "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END"));
    // The trigger aborts the draft's deletion, the last step of the save's transaction. Because
    // the item, its entry and the draft removal share that transaction, nothing of the item
    // remains.
    p->_guardarRecepcion();
    // The save is asynchronous: guardando is set and the button disabled as soon as it starts.
    EXPECT_TRUE(p->guardando());
    EXPECT_FALSE(p->botonGuardar()->isEnabled()) << "apagado mientras guarda";
    // The expectations below see one failure and one log line, so this second press started no
    // extra save.
    p->_guardarRecepcion();  // a second press while it runs does nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->guardando(); }, 5000));
    // On failure the screen stays open with its data, and exactly one diagnostic line records it.
    EXPECT_EQ(marco->actual<RecepcionEquipoScreen>(), p);
    EXPECT_TRUE(itemsES().empty());
    // idConstruido keeps the id built on the first attempt, so a retry stores under the same id.
    ASSERT_TRUE(p->idConstruido());
    const QString id = *p->idConstruido();
    EXPECT_TRUE(registro.filter(QStringLiteral("no fue posible guardar el equipo")).size() == 1);

    // A repeat keeps the id; once the draft can go, the item is stored once and the screen closes.
    p->_guardarRecepcion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->guardando(); }, 5000));
    EXPECT_TRUE(itemsES().empty());
    EXPECT_EQ(p->idConstruido(), id);
    db().ejecutar(QStringLiteral("DROP TRIGGER no_borrar"));
    QPointer<RecepcionEquipoScreen> vigilada = p;
    // With the trigger gone, the save commits and the screen closes itself.
    p->_guardarRecepcion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return marco->actual<RecepcionEquipoScreen>() == nullptr; }, 5000));
    // Exactly one item exists, under the id kept across attempts, and the draft is gone.
    ASSERT_EQ(itemsES().size(), 1u);
    EXPECT_EQ(itemsES().front().id, id);
    EXPECT_FALSE(borrador(QStringLiteral("u-1")));

    const EquipoEnServicioModel e = itemsES().front();
    EXPECT_EQ(e.consecutivo, id);
    EXPECT_EQ(e.estado, QStringLiteral("Ingresado al laboratorio"));
    EXPECT_EQ(e.equipoId, QStringLiteral("1"));
    EXPECT_EQ(e.accesorios, QStringList{"Cable"});
    int entradas = 0;
    // The item has exactly one traceability entry of its own.
    for (const auto& t : TrazabilidadEquipoRepository(db()).obtenerTodos()) entradas += t.equipoEnServicioId == id ? 1 : 0;
    EXPECT_EQ(entradas, 1) << "su primera trazabilidad";
    QStringList roles;
    // With no request, alerts point at the item id. Five roles receive one each.
    for (const auto& n : raiz().buscar<NotificacionProvider>().notificaciones()) {
        if (n.servicioId == id) roles << n.destinatarioRol;
    }
    roles.sort();
    EXPECT_EQ(roles, (QStringList{"controlInternoCalidad", "directorServicios", "gerencia", "ingenieraJunior", "superAdministrador"}));
    int creaciones = 0;
    // Three attempts leave exactly one queued creation for the item.
    for (const SyncPendiente& s : SyncPendientesRepository(db()).obtenerPendientes()) creaciones += s.registroId == id ? 1 : 0;
    EXPECT_EQ(creaciones, 1) << "un solo CREAR";

    // Runs at most five sync passes, stopping as soon as the queue is empty.
    for (int i = 0; i < 5 && !SyncPendientesRepository(db()).obtenerPendientes().empty(); ++i) {
        runSync(raiz().buscar<SyncManager>().sincronizarPendientes());
    }
    bool llego = false;
    // The item is counted as sent if its id appears in any body posted to the items endpoint.
    for (const PeticionRecibida& r : entorno.api.peticionesA("/equipos_en_servicio.php")) llego |= r.cuerpo.find(id.toStdString()) != std::string::npos;
    EXPECT_TRUE(llego) << "la creación llega al servidor de prueba";
}

// A save cut off at the draft's removal keeps nothing of the item, so the screen opened again with
// its draft (as after the program stopped there) stores the instrument once.
TEST_F(RecepcionIndividual, UnGuardadoCortadoYRetomadoEnOtraPantallaGuardaUnSoloEquipo) {
    const EquipoModel balanza = instrumento(QStringLiteral("1"), QStringLiteral("Balanza"), QStringLiteral("SN-1"));
    RecepcionEquipoScreen* p = abrir();
    responderTodas(p);
    llenarObligatorios(p);
    p->elegirEquipo(balanza);
    db().ejecutar(QStringLiteral("CREATE TEMP TRIGGER no_borrar BEFORE DELETE ON borradores_ingreso_equipos "
                                 "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END"));
    // The save fails at removing the draft, so the draft stays stored, now including the chosen
    // instrument.
    p->_guardarRecepcion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->guardando(); }, 5000));
    ASSERT_TRUE(borrador(QStringLiteral("u-1")));
    // Deleting the screen outright stands for the program stopping; the trigger is dropped only
    // afterwards.
    delete p;
    procesarEventos();
    db().ejecutar(QStringLiteral("DROP TRIGGER no_borrar"));

    p = abrir();
    // The new screen restores the draft asynchronously, including the instrument, which still
    // exists in the catalogue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->restaurando() && p->equipoElegido().has_value(); }, 5000));
    p->_guardarRecepcion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return marco->actual<RecepcionEquipoScreen>() == nullptr; }, 5000));
    // Only one item exists: the cut-off attempt left nothing to duplicate.
    EXPECT_EQ(itemsES().size(), 1u);
    EXPECT_FALSE(borrador(QStringLiteral("u-1")));
}

// A save cut off inside its transaction, once the item row is written, keeps nothing of the item;
// the serial then corrected on the same screen is what the item and its one queued creation carry
// after the next save.
TEST_F(RecepcionIndividual, UnGuardadoCortadoYCorregidoGuardaElSerialDeLaPantalla) {
    // Two cut points after the item row is written: the traceability write and the draft's
    // removal.
    for (const char* corte : {"trazabilidades_equipo", "borradores_ingreso_equipos"}) {
        SCOPED_TRACE(corte);
        // A new frame per cut point, signed in as in SetUp. Reassigning marco destroys the
        // previous one.
        marco = std::make_unique<MarcoPrueba>(std::function<QWidget*()>{}, QSize(1100, 800));
        marco->iniciarSesion(usuarioDePrueba(UserRole::ingenieraJunior, QStringLiteral("u-1")));
        const EquipoModel balanza = instrumento(QStringLiteral("1"), QStringLiteral("Balanza"), QStringLiteral("SN-1"));
        RecepcionEquipoScreen* p = abrir();
        responderTodas(p);
        llenarObligatorios(p);
        p->elegirEquipo(balanza);
        bool equipoEscrito = false;
        // The probe notes the item row's write, then throws at the first write to the cut table
        // after it.
        db().establecerSondaEscritura([&](const QString& tabla) {
            equipoEscrito |= tabla == u"equipos_en_servicio";
            if (equipoEscrito && tabla == QLatin1String(corte)) throw Fallo(QStringLiteral("disco lleno"));
        });
        p->_guardarRecepcion();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p->guardando(); }, 5000));
        db().establecerSondaEscritura({});
        ASSERT_TRUE(equipoEscrito);
        // The throw undid the item row as well, and the screen stays open.
        EXPECT_TRUE(itemsES().empty());
        EXPECT_EQ(marco->actual<RecepcionEquipoScreen>(), p);

        // The serial is corrected on the same screen. The next save must carry this value, not the
        // one built by the failed attempt.
        p->escribirCampo(rri::campo::serial, QStringLiteral("SN-1-B"));
        p->_guardarRecepcion();
        ASSERT_TRUE(QTest::qWaitFor([&] { return marco->actual<RecepcionEquipoScreen>() == nullptr; }, 5000));
        ASSERT_EQ(itemsES().size(), 1u);
        const EquipoEnServicioModel e = itemsES().front();
        EXPECT_EQ(e.serial, QStringLiteral("SN-1-B"));
        std::vector<SyncPendiente> cola;
        for (const SyncPendiente& s : SyncPendientesRepository(db()).obtenerPendientes()) {
            if (s.registroId == e.id) cola.push_back(s);
        }
        // One CREAR is queued for the item, and its payload has the corrected serial: nothing was
        // queued by the failed attempt.
        ASSERT_EQ(cola.size(), 1u);
        EXPECT_EQ(cola[0].operacion, QStringLiteral("CREAR"));
        EXPECT_EQ(json::textoForma((*json::parsear(cola[0].payload))["serial"]), QStringLiteral("SN-1-B"));
    }
}
