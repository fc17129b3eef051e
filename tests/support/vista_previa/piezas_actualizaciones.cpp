// The update-required screen for korvan_vista_previa while it prepares the Windows update (the
// stand-in holds the download) and after the download failed.

#include "entorno_api.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>

#include <functional>
#include <map>

using namespace korvan;

namespace {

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
        pruebas::MarcoPrueba marco([r] { return new ActualizacionRequeridaScreen(r); });
        pruebas::procesarEventos(5);
        auto* pantalla = marco.actual<ActualizacionRequeridaScreen>();
        pantalla->botonDescargar()->click();
        QElapsedTimer reloj;
        reloj.start();
        while (reloj.elapsed() < 10000 && (conError ? pantalla->textoError().isEmpty() : entorno.api.cuantas() == 0)) {
            pruebas::procesarEventos();
        }
        pruebas::procesarEventos(5);
        imagen = marco.ventana().grab().toImage();
        entorno.api.liberar();
        QElapsedTimer fin;
        fin.start();
        while (fin.elapsed() < 10000 && pantalla->preparando()) pruebas::procesarEventos();
    }
    return imagen;
}

}  // namespace

std::map<QString, std::function<QImage()>> piezasActualizaciones() {
    return {
        {QStringLiteral("actualizacion_preparando"), [] { return pantallaActualizacionEnCurso(false); }},
        {QStringLiteral("actualizacion_error"), [] { return pantallaActualizacionEnCurso(true); }},
    };
}
