// The publication screen in a frame against the loopback stand-in: the refusal to other roles,
// the form's checks, the file and its size, the confirmations, the busy rules and the results.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "providers/user_provider.h"
#include "screens/actualizaciones/actualizaciones_screen.h"
#include "widgets/aviso_breve.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::MarcoPrueba;
using pruebas::procesarEventos;
using pruebas::RespuestaGuion;

const QString kSesionActualizaciones = QStringLiteral("sesion-actualizaciones-0123456789");

// Fixture that builds a fresh frame per opening. `entorno` holds the loopback API, whose scripted
// answers and recorded requests the tests check through `api`.
class ActualizacionesScreenTest : public ::testing::Test {
protected:
    pruebas::EntornoApi entorno;
    // Reference into the environment, used to script answers, hold and release them, forget
    // recorded requests and count them.
    pruebas::ApiSimulada& api = entorno.api;
    // Folder for the files that `archivo` writes. It is removed with the fixture.
    QTemporaryDir carpeta;
    std::unique_ptr<MarcoPrueba> marco;

    // Destroys the frame, with its window and screen, in `TearDown`, before the fixture's
    // destructor tears down `carpeta` and `entorno`.
    void TearDown() override { marco.reset(); }

    // An empty `rol` opens the screen with nobody logged in, and `conSesion` false leaves the
    // session without a token. The user is logged in before the token is set.
    ActualizacionesScreen* abrir(std::optional<UserRole> rol = UserRole::superAdministrador, bool conSesion = true) {
        // Assigning a new frame destroys the previous one, so each loop iteration that calls
        // `abrir` starts from a clean window, navigator and file picker.
        marco = std::make_unique<MarcoPrueba>();
        if (rol) marco->iniciarSesion(pruebas::usuarioDePrueba(*rol));
        if (conSesion) marco->raiz().sesionActual().establecerTokenSesionActual(kSesionActualizaciones);
        // The screen gets the user provider, the current session and the frame's fake file picker,
        // which `selector()` exposes to the tests.
        auto* s = new ActualizacionesScreen(marco->raiz().buscar<UserProvider>(), marco->raiz().sesionActual(),
                                            *marco->plataforma.archivos);
        marco->navegador().apilar(s);
        // Lets the first layout and any queued work run before the test inspects the screen.
        procesarEventos();
        return s;
    }
    // The fake picker. `respuestas` queues the paths it returns, `llamadas` records each request
    // with its extensions, and `fallo` makes a call fail with that text. A click with nothing
    // queued is treated as a cancel.
    pruebas::SelectorArchivosFalso& selector() { return *marco->plataforma.archivos; }

    // A sparse file of `tamano` bytes in the test's folder.
    QString archivo(const QString& nombre, qint64 tamano) {
        // `resize` on a freshly opened file sets its length without writing data. EXPECT rather
        // than ASSERT is used because the helper returns a value.
        QFile f(carpeta.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(tamano));
        // The full path inside the temporary folder, ready to be queued in the picker.
        return f.fileName();
    }
    // Picks `ruta` through the file button and lets the size be looked up.
    void elegir(ActualizacionesScreen* s, const QString& ruta) {
        // Queued so the picker call triggered by the click below returns this path.
        selector().respuestas.push_back({ruta});
        s->botonArchivo()->click();
        procesarEventos();
        // The size is computed on the global thread pool. Waiting for it and then processing
        // events again delivers the size text to the screen.
        QThreadPool::globalInstance()->waitForDone();
        procesarEventos();
    }
    // An empty `mensaje` by default clears the message field. The version texts are set verbatim,
    // spaces included.
    void llenar(ActualizacionesScreen* s, const QString& actual, const QString& minima, const QString& mensaje = {}) {
        s->campoVersionActual()->controller()->setText(actual);
        s->campoVersionMinima()->controller()->setText(minima);
        s->campoMensaje()->setPlainText(mensaje);
    }
    // Looked up by object name under the window. A null result means no confirmation is open.
    DialogoFormulario* confirmacion() {
        return marco->ventana().findChild<DialogoFormulario*>(QStringLiteral("dialogoConfirmacion"));
    }
    // Answers the open confirmation.
    void responder(bool aceptar) {
        DialogoFormulario* d = confirmacion();
        // ASSERT here returns only from this helper, so callers go on after a failed lookup.
        ASSERT_NE(d, nullptr);
        // `aceptar` picks the confirm button, otherwise the cancel button. Both are found by
        // object name inside the dialog.
        d->findChild<QPushButton*>(aceptar ? QStringLiteral("botonConfirmar") : QStringLiteral("botonCancelar"))->click();
        procesarEventos();
    }
    void esperarFin(ActualizacionesScreen* s) {
        // Waits up to 20 s until neither the publication nor a registration is busy. It then
        // processes events so the result text and any notice are shown.
        EXPECT_TRUE(QTest::qWaitFor([s] { return !s->publicando() && !s->registrando(); }, 20000));
        procesarEventos();
    }
    QString aviso() {
        // Returns an empty string when no short notice is visible. Cases that expect no notice
        // compare against "".
        const AvisoBreve* a = AvisoBreve::visible(&marco->ventana());
        return a ? a->texto() : QString();
    }
};

// Every role but the superadministrator, and the case with no user, gets only a notice in place of
// the form.
TEST_F(ActualizacionesScreenTest, SoloElSuperAdministradorRecibeElFormulario) {
    // The last entry, an empty optional, opens the screen with nobody logged in.
    for (const std::optional<UserRole> rol : {std::optional<UserRole>(UserRole::tecnico), std::optional<UserRole>(UserRole::gerencia),
                                              std::optional<UserRole>(UserRole::controlInternoCalidad), std::optional<UserRole>()}) {
        SCOPED_TRACE(rol ? nombreRol(*rol).toStdString() : "sin usuario");
        ActualizacionesScreen* s = abrir(rol);
        // Without the form, its accessors return null pointers.
        EXPECT_EQ(s->selectorPlataforma(), nullptr);
        EXPECT_EQ(s->botonPublicar(), nullptr);
        const auto* aviso = s->findChild<TextoAjustado*>(QStringLiteral("avisoPagina"));
        ASSERT_NE(aviso, nullptr);
        EXPECT_EQ(aviso->texto(), "Solo el superadministrador puede publicar actualizaciones.");
        // The actions are called directly, bypassing the absent buttons. None may open a
        // confirmation or ask the picker for a file.
        s->publicar();
        s->registrarApk();
        s->registrarZip();
        s->seleccionarArchivo();
        procesarEventos();
        EXPECT_EQ(confirmacion(), nullptr);
        EXPECT_TRUE(selector().llamadas.empty());
    }
    // Across all four openings no request reached the API.
    EXPECT_EQ(api.cuantas(), 0u);
}

TEST_F(ActualizacionesScreenTest, CamposObligatoriosYArchivoAntesDePreguntar) {
    ActualizacionesScreen* s = abrir();
    EXPECT_EQ(s->campoVersionActual()->controller()->placeholderText(), "1.1.2+8");
    EXPECT_EQ(s->campoVersionMinima()->controller()->placeholderText(), "1.1.0");
    // A version of only spaces counts as missing, the same as an empty one.
    llenar(s, "  ", "");
    s->botonPublicar()->click();
    procesarEventos();
    EXPECT_EQ(s->campoVersionActual()->error(), "Ingrese la versión actual.");
    EXPECT_EQ(s->campoVersionMinima()->error(), "Ingrese la versión mínima.");
    EXPECT_EQ(confirmacion(), nullptr);
    // A failed field check leaves the result text empty.
    EXPECT_TRUE(s->textoResultado().isEmpty());

    // The message keeps at most 500 characters, with its counter.
    s->campoMensaje()->setPlainText(QString(510, u'a'));
    // 510 typed characters are cut to the 500-character limit, and the counter shows the cap.
    EXPECT_EQ(s->campoMensaje()->toPlainText().size(), 500);
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("contadorMensaje"))->text(), "500/500");

    // With valid versions but no file, the screen answers with a result text instead of a
    // confirmation.
    llenar(s, "1.2.0", "1.1.0");
    s->botonPublicar()->click();
    procesarEventos();
    EXPECT_TRUE(s->campoVersionActual()->error().isEmpty());
    EXPECT_EQ(s->textoResultado(), "Seleccione primero el archivo.");
    EXPECT_EQ(confirmacion(), nullptr);
    EXPECT_EQ(api.cuantas(), 0u);
}

TEST_F(ActualizacionesScreenTest, ElArchivoSeEligePorPlataformaYCambiarlaLoDescarta) {
    ActualizacionesScreen* s = abrir();
    EXPECT_EQ(s->botonArchivo()->text(), "Seleccionar archivo APK");
    EXPECT_TRUE(s->textoTamano().isEmpty());

    // 1572864 bytes is 1.5 × 1024 × 1024, shown with two decimals as "1.50 MB".
    elegir(s, archivo("korvan.apk", 1572864));
    // The picker is asked only for the current platform's extension: apk for the first entry, zip
    // after switching to windows.
    EXPECT_EQ(selector().llamadas.back().extensiones, QStringList{"apk"});
    EXPECT_EQ(s->botonArchivo()->text(), "korvan.apk");
    EXPECT_EQ(s->textoTamano(), "Tamaño: 1.50 MB");

    // Cancelled: nothing changes. A failing dialog: a short notice, and nothing changes either.
    s->botonArchivo()->click();
    // No queued answer: the click is a cancel, and the chosen file and its text stay as they were.
    procesarEventos();
    // The failure text is shown inside the notice after "Exception: ".
    selector().fallo = QStringLiteral("El diálogo de archivos no respondió.");
    s->botonArchivo()->click();
    procesarEventos();
    EXPECT_EQ(aviso(), "No se pudo seleccionar el archivo: Exception: El diálogo de archivos no respondió.");
    EXPECT_EQ(s->botonArchivo()->text(), "korvan.apk");

    // A size that cannot be read keeps the first text.
    elegir(s, carpeta.filePath("no-existe.apk"));
    // A missing file leaves the placeholder shown while the size is being computed.
    EXPECT_EQ(s->textoTamano(), "Calculando tamaño...");

    // A result is cleared by a new file and by a change of platform, which drops the file too.
    api.responder("POST", "/publicar_actualizacion.php", RespuestaGuion::json(500, R"({"message":"caído"})"));
    elegir(s, archivo("korvan-2.apk", 1));
    llenar(s, "1.2.0", "1.1.0");
    s->botonPublicar()->click();
    procesarEventos();
    responder(true);
    esperarFin(s);
    // An API error is reported with its status and the server's message.
    EXPECT_EQ(s->textoResultado(), "No fue posible publicar:\nApiException (500): caído");
    // Index 1 of the platform selector is "windows".
    s->selectorPlataforma()->setCurrentIndex(1);
    EXPECT_EQ(s->plataforma(), "windows");
    EXPECT_FALSE(s->archivo().has_value());
    EXPECT_TRUE(s->textoResultado().isEmpty());
    EXPECT_TRUE(s->textoTamano().isEmpty());
    EXPECT_EQ(s->botonArchivo()->text(), "Seleccionar archivo ZIP");
    // Switching platform drops the file, the result and the size, but not the typed versions.
    EXPECT_EQ(s->campoVersionActual()->controller()->text(), "1.2.0") << "los campos conservan lo escrito";
    elegir(s, archivo("korvan.zip", 10));
    EXPECT_EQ(selector().llamadas.back().extensiones, QStringList{"zip"});
}

TEST_F(ActualizacionesScreenTest, CadaAccionPideConfirmacionConSusTextos) {
    ActualizacionesScreen* s = abrir();
    // The trailing space in "1.3.0 " survives into the confirmation text, which reads "1.3.0
    // para" with two spaces, and the platform is named in capitals.
    llenar(s, "1.3.0 ", "1.2.0");
    s->selectorPlataforma()->setCurrentIndex(1);
    elegir(s, archivo("korvan.zip", 10));
    // The registration dialogs quote 1.1.2+8, not the typed 1.3.0. Both registrations ask for
    // confirmation with a ZIP chosen.
    const struct {
        QPushButton* boton;
        QString titulo;
        QString texto;
        QString aceptar;
    } casos[] = {
        {s->botonPublicar(), "Confirmar publicación",
         "Se publicará la versión 1.3.0  para WINDOWS.\n\nEsta operación hará disponible la actualización a los dispositivos "
         "que consulten el servidor.",
         "Publicar"},
        {s->botonRegistrarApk(), "Registrar APK existente",
         "Se registrará en el servidor la actualización Android 1.1.2+8 que ya está alojada.\n\nNo se volverá a subir el APK ni "
         "se modificará el archivo existente.\n\n¿Desea continuar?",
         "Registrar"},
        {s->botonRegistrarZip(), "Registrar ZIP Windows existente",
         "Se registrará en el servidor la actualización Windows 1.1.2+8 que ya está alojada.\n\nNo se volverá a subir el ZIP ni "
         "se modificará el archivo existente.\n\n¿Desea continuar?",
         "Registrar"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.titulo.toStdString());
        caso.boton->click();
        procesarEventos();
        DialogoFormulario* d = confirmacion();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->titulo(), caso.titulo);
        EXPECT_EQ(d->findChild<TextoAjustado*>(QStringLiteral("textoConfirmacion"))->texto(), caso.texto);
        EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("botonConfirmar"))->text(), caso.aceptar);
        EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("botonCancelar"))->text(), "Cancelar");
        // Cancelling leaves neither busy flag set, so the next button can open its own dialog.
        responder(false);
        EXPECT_FALSE(s->publicando() || s->registrando());
    }
    // Three cancelled confirmations sent no request and wrote no result.
    EXPECT_EQ(api.cuantas(), 0u);
    EXPECT_TRUE(s->textoResultado().isEmpty());
}

TEST_F(ActualizacionesScreenTest, LaPublicacionTerminaEnElTextoDeResultado) {
    const struct {
        const char* nombre;
        bool conSesion;
        RespuestaGuion respuesta;
        QString resultado;
        QString aviso;
    } casos[] = {
        {"confirmada", true,
         RespuestaGuion::json(200, R"({"status":"ok","data":{"archivo":"windows-1-3-0.zip","sha256":"9f2c4e6a"}})"),
         "Publicación confirmada.\nArchivo: windows-1-3-0.zip\nSHA-256: 9f2c4e6a", "Actualización publicada correctamente."},
        {"confirmada sin detalles", true, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"),
         "Publicación confirmada.\nArchivo: korvan.zip\nSHA-256: No informado", "Actualización publicada correctamente."},
        {"sin confirmar", true, RespuestaGuion::json(200, R"({"status":"ok"})"),
         "No fue posible publicar:\nBad state: El servidor no confirmó la publicación de la actualización.", ""},
        {"sin sesión", false, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"),
         "No fue posible publicar:\nApiException: La sesión ha expirado. Inicie sesión nuevamente.", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Clears the recorded requests so `cuantas` counts this case only.
        api.olvidarPeticiones();
        // `responderUnaVez` scripts the answer for a single request.
        api.responderUnaVez("POST", "/publicar_actualizacion.php", caso.respuesta);
        ActualizacionesScreen* s = abrir(UserRole::superAdministrador, caso.conSesion);
        s->selectorPlataforma()->setCurrentIndex(1);
        llenar(s, "1.3.0", "1.2.0", "Mejoras");
        elegir(s, archivo("korvan.zip", 2048));
        s->botonPublicar()->click();
        procesarEventos();
        responder(true);
        esperarFin(s);
        EXPECT_EQ(s->textoResultado(), caso.resultado);
        EXPECT_EQ(aviso(), caso.aviso);
        // Without a session token the request never leaves, so nothing is recorded.
        EXPECT_EQ(api.cuantas(), caso.conSesion ? 1u : 0u);
        // The message is kept after the publication, whatever its outcome.
        EXPECT_EQ(s->campoMensaje()->toPlainText(), "Mejoras");
    }
}

TEST_F(ActualizacionesScreenTest, LosRegistrosMuestranLoQueDiceElServidorOLoPropio) {
    const struct {
        bool windows;
        RespuestaGuion respuesta;
        QString resultado;
        QString aviso;
    } casos[] = {
        {false,
         RespuestaGuion::json(200, R"({"status":"ok","data":{"plataforma":"android","version_actual":"1.1.2+8",)"
                                   R"("archivo":"korvan-1.1.2.apk","sha256":"ab12"}})"),
         "Registro confirmado en el servidor.\nPlataforma: android\nVersión: 1.1.2+8\nArchivo: korvan-1.1.2.apk\nSHA-256: ab12",
         "Actualización registrada correctamente."},
        {false, RespuestaGuion::json(200, R"({"status":"ok","data":{}})"),
         "Registro confirmado en el servidor.\nPlataforma: Android\nVersión: 1.1.2+8\nArchivo: android-1-1-2-8.apk\nSHA-256: No "
         "informado",
         "Actualización registrada correctamente."},
        {true, RespuestaGuion::json(200, R"({"status":"ok","data":{"sha256":"cd34"}})"),
         "Registro confirmado en el servidor.\nPlataforma: Windows\nVersión: 1.1.2+8\nArchivo: windows-1-1-2-8.zip\nSHA-256: cd34",
         "Actualización Windows registrada correctamente."},
        {true, RespuestaGuion::json(200, R"({"status":"ok"})"),
         "No fue posible registrar la actualización Windows:\nBad state: No fue posible registrar la actualización Windows.", ""},
        {false, RespuestaGuion::json(409, R"({"status":"error","message":"Ya registrada"})"),
         "No fue posible registrar la actualización:\nApiException (409): Ya registrada", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.resultado.toStdString());
        // Each platform's registration has its own endpoint. The APK button posts to the Android
        // one, the ZIP button to the Windows one.
        const std::string ruta =
            caso.windows ? "/registrar_actualizacion_windows_existente.php" : "/registrar_actualizacion_existente.php";
        api.responderUnaVez("POST", ruta, caso.respuesta);
        ActualizacionesScreen* s = abrir();
        (caso.windows ? s->botonRegistrarZip() : s->botonRegistrarApk())->click();
        procesarEventos();
        responder(true);
        esperarFin(s);
        EXPECT_EQ(s->textoResultado(), caso.resultado);
        EXPECT_EQ(aviso(), caso.aviso);
        // Exactly one request per case reaches the chosen route.
        EXPECT_EQ(api.peticionesA(ruta).size(), 1u);
        // Forgotten after the check so the next case's count starts at zero.
        api.olvidarPeticiones();
    }
}

// While an answer is held: which parts are usable, what the busy buttons say, and that no other
// action starts (a file can still be picked while registering).
TEST_F(ActualizacionesScreenTest, ReglasMientrasPublicaORegistra) {
    // The field order matches how `vistos` is built below. The defaulted `==` compares all eight
    // flags.
    struct Habilitados {
        bool plataforma, versionActual, versionMinima, mensaje, archivo, publicar, registrarApk, registrarZip;
        bool operator==(const Habilitados&) const = default;
    };
    const struct {
        const char* nombre;
        bool publicar;
        Habilitados habilitados;
        QStringList textos;
    } casos[] = {
        {"publicando", true, {false, true, true, true, false, false, false, false},
         {"Publicando...", "Registrar APK Android existente", "Registrar ZIP Windows existente"}},
        {"registrando", false, {true, true, true, true, true, false, false, false},
         {"Publicar actualización", "Registrando APK existente...", "Registrando actualización..."}},
    };
    RespuestaGuion retenida = RespuestaGuion::json(200, R"({"status":"ok","data":{}})");
    // `esperarLiberacion` holds the answer until `api.liberar()`, so the screen stays busy while
    // the test looks at it.
    retenida.esperarLiberacion = true;
    // Both routes use `responder`, so the held answer applies in every loop iteration.
    api.responder("POST", "/publicar_actualizacion.php", retenida);
    api.responder("POST", "/registrar_actualizacion_existente.php", retenida);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        api.olvidarPeticiones();
        ActualizacionesScreen* s = abrir();
        llenar(s, "1.3.0", "1.2.0");
        elegir(s, archivo("korvan.apk", 100));
        (caso.publicar ? s->botonPublicar() : s->botonRegistrarApk())->click();
        procesarEventos();
        responder(true);
        // Once the request has arrived and is held, the screen is in its busy state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return api.cuantas() == 1; }, 10000));
        EXPECT_EQ(s->publicando(), caso.publicar);
        EXPECT_EQ(s->registrando(), !caso.publicar);
        const Habilitados vistos{s->selectorPlataforma()->isEnabled(),     s->campoVersionActual()->controller()->isEnabled(),
                                 s->campoVersionMinima()->controller()->isEnabled(), s->campoMensaje()->isEnabled(),
                                 s->botonArchivo()->isEnabled(),           s->botonPublicar()->isEnabled(),
                                 s->botonRegistrarApk()->isEnabled(),      s->botonRegistrarZip()->isEnabled()};
        EXPECT_TRUE(vistos == caso.habilitados);
        EXPECT_EQ((QStringList{s->botonPublicar()->text(), s->botonRegistrarApk()->text(), s->botonRegistrarZip()->text()}),
                  caso.textos);

        // The picker's call count before the attempts, to show that publishing refuses to ask for
        // a file.
        const std::size_t llamadas = selector().llamadas.size();
        s->publicar();
        s->registrarApk();
        s->registrarZip();
        procesarEventos();
        // None of the three actions opens a confirmation while another operation runs.
        EXPECT_EQ(confirmacion(), nullptr) << "ninguna otra acción empieza";
        if (caso.publicar) {
            s->seleccionarArchivo();
            procesarEventos();
            EXPECT_EQ(selector().llamadas.size(), llamadas);
        } else {
            // While registering, a file can still be chosen, and a platform change still drops it.
            elegir(s, archivo("otro.apk", 10));
            EXPECT_EQ(s->archivo()->nombre, "otro.apk");
            s->selectorPlataforma()->setCurrentIndex(1);
            EXPECT_FALSE(s->archivo().has_value());
        }
        // Releasing the held answer lets the operation finish, which restores the buttons and
        // their texts.
        api.liberar();
        esperarFin(s);
        // The blocked attempts added no request: only the first operation's request was recorded.
        EXPECT_EQ(api.cuantas(), 1u);
        EXPECT_TRUE(s->botonPublicar()->isEnabled() && s->botonRegistrarApk()->isEnabled() && s->selectorPlataforma()->isEnabled());
        EXPECT_EQ(s->botonPublicar()->text(), "Publicar actualización");
        api.retener();
    }
}

}  // namespace
}  // namespace korvan
