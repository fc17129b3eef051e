#pragma once

// Photos made small enough to upload, and image files named by a local path in a record.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

// Images of this size or less are sent as they are, never decoded.
inline constexpr qsizetype kTamanoSinCompactar = 350 * 1024;
inline constexpr int kLadoMaximoImagen = 1600;
inline constexpr int kCalidadJpeg = 72;

// The bytes to upload for a photo: the input when it is kTamanoSinCompactar bytes or less;
// otherwise, on a worker thread, the image upright (its EXIF orientation applied), its longer
// side brought down to 1600 pixels by nearest-neighbour sampling, as a baseline JPEG of
// quality 72, when that is strictly smaller than the input. Anything that cannot be decoded
// (or is too large to decode) comes back unchanged. Never fails.
QCoro::Task<QByteArray> compactarImagen(QByteArray bytes);
// The same work, synchronous, on the calling thread.
QByteArray compactarImagenAhora(const QByteArray& bytes);

// A picked photo as a picker asked for a width and a quality gives it: upright (its EXIF
// orientation applied), on white where it was transparent, scaled down smoothly to `anchoMaximo`
// pixels wide when wider (the height follows, unlimited), as a baseline JPEG of `calidad`.
// Decoded within the same limits as compactarImagen; ErrorEstado "El archivo no es una imagen
// legible." for bytes that cannot be decoded within them.
QByteArray fotoConAnchoMaximo(const QByteArray& bytes, int anchoMaximo, int calidad);

// A picked photo as an image picker delivers it: read like compactarImagen reads (EXIF
// orientation, allocation and pixel limits), on a worker thread, on white, its longer side
// brought down to `ladoMaximo` (0: no limit) with smooth scaling, as a baseline JPEG of quality
// `calidad`. None when the bytes are no image that can be read.
QCoro::Task<std::optional<QByteArray>> recodificarFoto(QByteArray bytes, int ladoMaximo, int calidad);
std::optional<QByteArray> recodificarFotoAhora(const QByteArray& bytes, int ladoMaximo, int calidad);

// The image in `bytes` upright (its EXIF orientation applied), decoded within the same bounds
// as the compaction (an image that claims too many pixels is not decoded); a null image for
// anything that cannot be read so.
QImage leerImagenAcotada(const QByteArray& bytes);

// The folders that belong to the application (its data, local data and cache folders), as
// canonical paths of folders that exist.
QStringList carpetasAplicacion();

// The bytes of an image file named by a local path or a "file:" URI (percent escapes decoded).
// A path in a record may have come from the server, so the file is read only when its
// canonical path lies inside one of `carpetas` (the application's folders; tests give theirs)
// and its content decodes as an image; a missing file, a path elsewhere, a non-image or a read
// error gives none and is logged. Never fails.
QCoro::Task<std::optional<QByteArray>> readLocalFile(QString ruta, QStringList carpetas = carpetasAplicacion());

}  // namespace korvan
