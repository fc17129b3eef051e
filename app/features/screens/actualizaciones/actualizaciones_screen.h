#pragma once

#include "services/actualizacion/actualizacion_publicacion_service.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvan {

class CustomTextField;
class UserProvider;
namespace plataforma {
class SelectorArchivos;
}

// "Publicación de actualizaciones": the super administrator publishes a new package (platform,
// newest and minimum version, message, the package file, streamed from disk) or registers the
// package of this very version already hosted on the server, for Android or Windows. Every
// outcome ends in the result text under the buttons; a success also shows a short notice.
//
// Busy rules: while publishing, the platform, the file button and the three actions are off and
// only the text fields stay editable; while registering, the platform and the file button stay
// usable and no action can start. Only a signed-in superAdministrador gets the form; anybody else
// gets a page that says so, and no request can be made from it.
class ActualizacionesScreen : public QWidget {
    Q_OBJECT
public:
    // The holder and the selector must outlive the screen; the API client works on `sesion`.
    ActualizacionesScreen(UserProvider& usuarios, SesionActual& sesion, plataforma::SelectorArchivos& selector,
                          LimitesApi limites = {}, QWidget* padre = nullptr);

    // The parts of the form (none on the refusal page).
    QComboBox* selectorPlataforma() const { return _plataforma; }
    CustomTextField* campoVersionActual() const { return _versionActual; }
    CustomTextField* campoVersionMinima() const { return _versionMinima; }
    QPlainTextEdit* campoMensaje() const { return _mensaje; }
    QPushButton* botonArchivo() const { return _botonArchivo; }
    QPushButton* botonPublicar() const { return _botonPublicar; }
    QPushButton* botonRegistrarApk() const { return _botonRegistrarApk; }
    QPushButton* botonRegistrarZip() const { return _botonRegistrarZip; }

    // "android" or "windows".
    QString plataforma() const;
    const std::optional<ArchivoPaquete>& archivo() const { return _archivo; }
    bool publicando() const { return _publicando; }
    bool registrando() const { return _registrando; }
    // The size line ("Calculando tamaño...", "Tamaño: 1.50 MB"); empty without a file.
    QString textoTamano() const;
    // Empty while there is none.
    QString textoResultado() const;

    // The screen's actions, as their buttons start them (each tied to the screen).
    void seleccionarArchivo();
    void publicar();
    void registrarApk();
    void registrarZip();

private:
    struct Flujos;
    void _cambiarPlataforma();
    void _elegir(const QString& ruta);
    void _establecerResultado(const QString& texto);
    void _redibujar();

    QPointer<UserProvider> _usuarios;
    plataforma::SelectorArchivos* _selector;
    ActualizacionPublicacionService _servicio;

    std::optional<ArchivoPaquete> _archivo;
    std::optional<qint64> _tamano;
    // Counts the selections, so that the size of a file replaced meanwhile is dropped.
    int _seleccion = 0;
    bool _publicando = false;
    bool _registrando = false;
    QString _resultado;

    QComboBox* _plataforma = nullptr;
    CustomTextField* _versionActual = nullptr;
    CustomTextField* _versionMinima = nullptr;
    QPlainTextEdit* _mensaje = nullptr;
    QLabel* _contador = nullptr;
    QPushButton* _botonArchivo = nullptr;
    QLabel* _tamanoTexto = nullptr;
    QPushButton* _botonPublicar = nullptr;
    QPushButton* _botonRegistrarApk = nullptr;
    QPushButton* _botonRegistrarZip = nullptr;
    QLabel* _resultadoTexto = nullptr;
};

}  // namespace korvan
