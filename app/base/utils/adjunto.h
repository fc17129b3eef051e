#pragma once

// Files that users attach to laboratory, logistics and calibration records: picked through the
// platform's file dialog, held whole in memory with their name, at most 8 MB.
//
// A picked file is read once, when it is picked, and from then on exists only as its bytes: its
// path is never handed out. Pictures usually lie outside the application's folders, where the
// image reader of record paths (readLocalFile) never reads, so a record keeps the photo's bytes
// (or its text form), never the path it was picked from.

#include "utils/archivo_elegido.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

namespace plataforma {
class SelectorArchivos;
}

// A picked attachment: its file name (with extension) and its whole content.
class Adjunto {
public:
    // The name goes through the file-name sanitiser: it may come from a user's file or a server
    // record and will name a file of ours or an upload part.
    Adjunto(const QString& nombre, QByteArray bytes);

    const QString& nombre() const { return _nombre; }
    const QByteArray& bytes() const { return _bytes; }

    // {"id": "local-<hash of the name>-<size>", "categoria", "nombre", "tamano", "local": true}
    Json metadatoLocal(const QString& categoria) const;
    // {"nombre", "base64"} (standard Base64 with padding, no line breaks).
    Json toPayload() const;

private:
    QString _nombre;
    QByteArray _bytes;
};

class SelectorAdjuntos {
public:
    static constexpr qint64 kTamanoMaximo = kTamanoMaximoArchivo;

    SelectorAdjuntos() = delete;

    // One document (pdf, jpg, jpeg or png) through the file-open dialog of `selector` (the
    // platform's, `RaizApp::serviciosPlataforma()`; opened before this returns); none when
    // cancelled. ErrorEstado "El archivo "<nombre>" supera 8 MB." for a larger file, before it is
    // read.
    static QCoro::Task<std::optional<Adjunto>> documento(plataforma::SelectorArchivos& selector);
    // One photo, made at most 1600 x 1600 at JPEG quality 72 (see compactarImagen); none when
    // cancelled. This desktop has no camera: `camara` is accepted and the picture folder's
    // dialog opens either way. Same size refusal as `documento`, on the picked file before it is
    // read: the limit bounds what is read into memory.
    static QCoro::Task<std::optional<Adjunto>> foto(plataforma::SelectorArchivos& selector, bool camara = true);

    // One photo as a picker asked for a JPEG of `calidad` at most `anchoMaximo` pixels wide gives
    // it (see fotoConAnchoMaximo, worked on the thread pool); none when cancelled. The same size
    // refusal as `foto`; ErrorEstado "El archivo no es una imagen legible." for a file that is no
    // image.
    static QCoro::Task<std::optional<Adjunto>> fotoConAncho(plataforma::SelectorArchivos& selector, int anchoMaximo, int calidad);
    // The refusal of a file over 8 MB; nothing for one within the limit.
    static void comprobarTamano(const QString& nombre, qint64 tamano);
};

}  // namespace korvan
