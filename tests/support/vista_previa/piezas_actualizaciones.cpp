// The update-required screen for korvan_vista_previa while it prepares the Windows update (the
// stand-in holds the download) and after the download failed; the publication screen idle, with
// a file, asking for confirmation, publishing (the stand-in holds the answer) and with a result.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "providers/user_provider.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"
#include "screens/actualizaciones/actualizaciones_screen.h"
#include "widgets/controles.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// Renders the update-required screen after download is pressed. The scripted download answers 404.
// Without conError that answer is held until released, so the screen is caught while preparing;
// with conError it arrives at once, and the capture waits for the error text.
QImage pantallaActualizacionEnCurso(bool conError) {
    pruebas::EntornoApi entorno;
    pruebas::RespuestaGuion respuesta = pruebas::RespuestaGuion::texto(404, "<html>no</html>");
    respuesta.esperarLiberacion = !conError;
    entorno.api.responder("GET", "/descargar_actualizacion.php", respuesta);
    ResultadoVersion r;
    r.bloquear = true;
    r.estado = EstadoActualizacion::obligatoria;
    r.versionMinima = QStringLiteral("1.2.0");
    r.versionActual = QStringLiteral("1.2.0");
    r.mensaje = QStringLiteral("Esta versión de KORVAN ya no está autorizada. Instale la versión 1.2.0 o superior.");
    r.sha256 = QStringLiteral("9f2c4e6a8b0d1f3e5a7c9b1d3f5e7a9c0b2d4f6e8a1c3e5b7d9f0a2c4e6b8d0f");
    QImage imagen;
    {
        // The frame lives in its own scope, so the screen is torn down before the image is
        // returned.
        pruebas::MarcoPrueba marco([r] { return new ActualizacionRequeridaScreen(r); });
        pruebas::procesarEventos(5);
        auto* pantalla = marco.actual<ActualizacionRequeridaScreen>();
        pantalla->botonDescargar()->click();
        QElapsedTimer reloj;
        reloj.start();
        // Waits up to 10 s either for the error text or for the request to reach the scripted API.
        while (reloj.elapsed() < 10000 && (conError ? pantalla->textoError().isEmpty() : entorno.api.cuantas() == 0)) {
            pruebas::procesarEventos();
        }
        pruebas::procesarEventos(5);
        imagen = marco.ventana().grab().toImage();
        // Releasing the held answer and waiting for preparando to clear lets the download end
        // before the frame is destroyed.
        entorno.api.liberar();
        QElapsedTimer fin;
        fin.start();
        while (fin.elapsed() < 10000 && pantalla->preparando()) pruebas::procesarEventos();
    }
    return imagen;
}

// The stages are ordered: later ones also run the steps of earlier ones through the >= comparisons
// below.
enum class EscenaPublicacion { inicial, conArchivo, confirmacion, publicando, resultado };

// Polls events until the condition holds or 10 s pass, then runs a few more rounds so the last
// change is painted; a timeout is not reported.
void esperarHasta(const std::function<bool()>& condicion) {
    QElapsedTimer reloj;
    reloj.start();
    while (reloj.elapsed() < 10000 && !condicion()) pruebas::procesarEventos();
    pruebas::procesarEventos(5);
}

QImage pantallaPublicacion(EscenaPublicacion escena) {
    pruebas::EntornoApi entorno;
    pruebas::RespuestaGuion respuesta = pruebas::RespuestaGuion::json(
        200, R"({"status":"ok","data":{"plataforma":"windows","version_actual":"1.2.0+9","archivo":"windows-1-2-0-9.zip",)"
             R"("sha256":"9f2c4e6a8b0d1f3e5a7c9b1d3f5e7a9c0b2d4f6e8a1c3e5b7d9f0a2c4e6b8d0f"}})");
    // Only the publishing scene holds the answer, so it can be captured while the request is still
    // in progress.
    respuesta.esperarLiberacion = escena == EscenaPublicacion::publicando;
    entorno.api.responder("POST", "/publicar_actualizacion.php", respuesta);
    QTemporaryDir carpeta;
    QFile paquete(carpeta.filePath(QStringLiteral("korvan-windows-1.2.0+9.zip")));
    // resize gives the package a size of 3456789 bytes without writing any content.
    if (paquete.open(QIODevice::WriteOnly)) paquete.resize(3456789);
    paquete.close();
    QImage imagen;
    {
        pruebas::MarcoPrueba marco;
        marco.iniciarSesion(pruebas::usuarioDePrueba(UserRole::superAdministrador, QStringLiteral("u-1"),
                                                     QStringLiteral("Valentina Ospina"), QStringLiteral("Desarrolladora")));
        marco.raiz().sesionActual().establecerTokenSesionActual(QStringLiteral("sesion-vista-previa-0123456789"));
        auto* pantalla = new ActualizacionesScreen(marco.raiz().buscar<UserProvider>(), marco.raiz().sesionActual(),
                                                   *marco.plataforma.archivos);
        marco.navegador().apilar(pantalla);
        pruebas::procesarEventos(5);
        if (escena != EscenaPublicacion::inicial) {
            pantalla->selectorPlataforma()->setCurrentIndex(1);
            pantalla->campoVersionActual()->controller()->setText(QStringLiteral("1.2.0+9"));
            pantalla->campoVersionMinima()->controller()->setText(QStringLiteral("1.1.2+8"));
            pantalla->campoMensaje()->setPlainText(
                QStringLiteral("Corrige la impresión de certificados y mejora la sincronización de vehículos."));
            // The queued answer makes the file picker return the package's path when the file
            // button is clicked.
            marco.plataforma.archivos->respuestas.push_back({paquete.fileName()});
            pantalla->botonArchivo()->click();
            pruebas::procesarEventos(5);
            // Waiting on the global thread pool lets any pool work started by the click finish;
            // the event rounds after it deliver its results.
            QThreadPool::globalInstance()->waitForDone();
            pruebas::procesarEventos(5);
        }
        if (escena >= EscenaPublicacion::confirmacion) {
            pantalla->botonPublicar()->click();
            pruebas::procesarEventos(5);
        }
        if (escena >= EscenaPublicacion::publicando) {
            // The confirm button is searched for in the whole window and is clicked only if it is
            // found.
            if (auto* confirmar = marco.ventana().findChild<QPushButton*>(QStringLiteral("botonConfirmar"))) confirmar->click();
            esperarHasta([&] { return entorno.api.cuantas() > 0; });
            // For the result scene, waits until publishing ends; in that scene the answer is not
            // held.
            if (escena == EscenaPublicacion::resultado) esperarHasta([&] { return !pantalla->publicando(); });
        }
        if (escena == EscenaPublicacion::resultado) {
            // The result lies under the buttons: scrolled to the end, as a user reads it.
            if (auto* desplazable = pantalla->findChild<QScrollArea*>()) {
                desplazable->verticalScrollBar()->setValue(desplazable->verticalScrollBar()->maximum());
            }
            pruebas::procesarEventos(5);
        }
        // In the publishing scene the grab happens while the answer is still held, so the request
        // is still pending.
        imagen = marco.ventana().grab().toImage();
        entorno.api.liberar();
        // After the grab, the held answer is released and publishing is drained, so nothing is
        // still running when the frame goes away.
        esperarHasta([&] { return !pantalla->publicando(); });
    }
    return imagen;
}

}  // namespace

// Maps each preview name to a function that builds its scene from scratch and returns the captured
// window image; no scene runs until its function is called.
std::map<QString, std::function<QImage()>> piezasActualizaciones() {
    return {
        {QStringLiteral("publicacion_inicial"), [] { return pantallaPublicacion(EscenaPublicacion::inicial); }},
        {QStringLiteral("publicacion_con_archivo"), [] { return pantallaPublicacion(EscenaPublicacion::conArchivo); }},
        {QStringLiteral("publicacion_confirmacion"), [] { return pantallaPublicacion(EscenaPublicacion::confirmacion); }},
        {QStringLiteral("publicacion_publicando"), [] { return pantallaPublicacion(EscenaPublicacion::publicando); }},
        {QStringLiteral("publicacion_resultado"), [] { return pantallaPublicacion(EscenaPublicacion::resultado); }},
        {QStringLiteral("actualizacion_preparando"), [] { return pantallaActualizacionEnCurso(false); }},
        {QStringLiteral("actualizacion_error"), [] { return pantallaActualizacionEnCurso(true); }},
    };
}
