#pragma once

// The supporting files of a record (shipping guides, evidence photos, certificates, invoices,
// quotations, forms): one compact row per file with its category, and a download button that
// fetches the file through the session and opens it on a page of its own: a PDF in a preview with
// printing and saving, anything else as an image that can be zoomed and panned, with saving.
// Files attached on this device and not yet uploaded show as pending and cannot be opened.
//
// Names come from the server: a file is written only under a sanitised name, into the folder the
// user chose.

#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;

namespace korvan {

class ApiClient;
enum class Icono;
namespace plataforma {
class SelectorArchivos;
}
template <typename Fila>
class ModeloLista;

struct EntradaSoporte {
    QString id;
    QString nombre;  // "archivo" when the entry has none
    QString categoria;
    QString mime;
    bool local = false;  // attached on this device, not uploaded yet

    // Reads the keys "id", "nombre", "categoria", "mime" and "local" (all optional).
    static EntradaSoporte desdeJson(const Json& mapa);
    bool operator==(const EntradaSoporte&) const = default;
};

// A PDF when the MIME type names "pdf" or the name ends in ".pdf" (any case).
bool esPdfSoporte(const EntradaSoporte& entrada);
// The category for display: "_" as blanks, the first letter in upper case.
QString textoCategoriaSoporte(const QString& categoria);
Icono iconoCategoriaSoporte(const QString& categoria);
// Where a file chosen as `rutaElegida` is written: that path's folder, under the chosen file name
// sanitised (the sanitised `nombre` when nothing usable is left).
QString rutaGuardadoSoporte(const QString& rutaElegida, const QString& nombre);
// Asks the platform's file selection `selector` (opened before this returns) where to save
// `bytes` (suggesting the sanitised name) and writes them there; the path written, or none when
// the user cancelled. Fails with a Spanish message when the file cannot be written.
QCoro::Task<std::optional<QString>> guardarArchivoSoporte(plataforma::SelectorArchivos& selector, QByteArray bytes,
                                                          QString nombre);

// The save action of the page `pagina` (tied to it): `guardarArchivoSoporte` over the frame's file
// selection, then "Archivo guardado en <ruta>" in the result dialog; failures are reported over
// the page and logged as `etiqueta`.
void guardarComoDesde(QWidget* pagina, QByteArray bytes, QString nombre, QString etiqueta);

// The preview of the PDF `bytes`: every page in a scrolling view fitted to the width, or a
// centred notice when they are no readable PDF. The document belongs to `dueno`.
QWidget* vistaPdfSoporte(const QByteArray& bytes, QObject* dueno);

class ArchivosSoporteWidget : public QWidget {
    Q_OBJECT
public:
    explicit ArchivosSoporteWidget(const std::vector<EntradaSoporte>& entradas, QWidget* padre = nullptr);
    ~ArchivosSoporteWidget() override;

    const std::vector<EntradaSoporte>& entradas() const { return _entradas; }
    QListView* vista() const { return _vista; }
    // Downloads entry `fila` and opens it on a page of its own; false (nothing done) for a local
    // entry or a row that does not exist.
    bool abrir(int fila);

private:
    std::vector<EntradaSoporte> _entradas;
    // The client of the downloads, made at the first one (on the frame's session).
    std::unique_ptr<ApiClient> _api;
    ModeloLista<EntradaSoporte>* _modelo = nullptr;
    QListView* _vista = nullptr;
};

// The page of one opened file: the title bar with its name; a PDF in a page preview with
// "Imprimir" and "Guardar" in the title bar, or an image (wheel zooms, dragging pans) above the
// button "Compartir / guardar".
class VisorArchivoSoporte : public QWidget {
    Q_OBJECT
public:
    VisorArchivoSoporte(QByteArray bytes, QString nombre, bool pdf, QWidget* padre = nullptr);
    bool esPdf() const { return _pdf; }
    const QString& nombre() const { return _nombre; }

private:
    void _guardar();
    void _imprimir();

    QByteArray _bytes;
    QString _nombre;
    bool _pdf;
};

}  // namespace korvan
