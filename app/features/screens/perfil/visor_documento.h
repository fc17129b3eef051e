#pragma once

// The viewer of a personal document. What it shows rests on the content, never on the MIME
// type: content that begins with "%PDF" is shown as PDF; anything else as an image (EXIF
// orientation applied) that can be zoomed with the wheel and moved by dragging; content that
// is no image shows "No se puede visualizar este formato de archivo.".

#include "models/usuario_documento_model.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace korvan {

// At least four bytes, the first ones "%PDF".
bool esContenidoPdf(const QByteArray& contenido);

class VisorDocumento : public QWidget {
    Q_OBJECT
public:
    enum class Forma { pdf, imagen, noSoportado };
    static constexpr int kAncho = 650;
    static constexpr int kAlto = 550;

    explicit VisorDocumento(const QByteArray& contenido, QWidget* padre = nullptr);
    // Shows `contenido` as `forma` says (as PDF pages or as an image, whatever the bytes are),
    // up to `tamano`; content that cannot be shown that way shows the same notice.
    VisorDocumento(const QByteArray& contenido, Forma forma, QSize tamano, QWidget* padre = nullptr);
    Forma forma() const { return _forma; }
    // The size of the image shown, upright (an empty size for a PDF or an unreadable content).
    QSize tamanoImagen() const { return _tamanoImagen; }
    // The pages of a PDF shown (0 for anything else, or a PDF that cannot be read).
    int paginasPdf() const { return _paginasPdf; }
    QSize sizeHint() const override { return _tamano; }

private:
    void _construir(const QByteArray& contenido);

    Forma _forma;
    QSize _tamano{kAncho, kAlto};
    QSize _tamanoImagen;
    int _paginasPdf = 0;
};

// "Ver" of a document: the error report "El documento no contiene datos para visualizar." for
// empty content, otherwise the dialog "Documento: " + type code with the viewer and "Cerrar".
QCoro::Task<> visualizarDocumento(QWidget* contexto, UsuarioDocumentoModel documento);

}  // namespace korvan
