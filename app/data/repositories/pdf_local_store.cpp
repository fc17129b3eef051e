/*
 * Maps a service id to one PDF file under a fixed folder and writes or reads its bytes. When the
 * file cannot be handled it throws Fallo with the native path and Qt's error text.
 */
#include "repositories/pdf_local_store.h"

#include "utils/errores.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvan {

namespace {

// Each disallowed character becomes one underscore, so "A/B 1" gives "A_B_1.pdf" and an empty id
// gives ".pdf".
QString nombreArchivoPdf(const QString& servicioId) {
    QString nombre;
    nombre.reserve(servicioId.size() + 4);
    for (qsizetype i = 0; i < servicioId.size(); ++i) {
        const QChar c = servicioId[i];
        const bool permitido = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                               c == u'.' || c == u'-';
        nombre += permitido ? c : QChar(u'_');
        // A character written with a surrogate pair is one character.
        if (c.isHighSurrogate() && i + 1 < servicioId.size() && servicioId[i + 1].isLowSurrogate()) ++i;
    }
    return nombre + QStringLiteral(".pdf");
}

}  // namespace

PdfLocalStore::PdfLocalStore(QString carpetaBase) {
    if (carpetaBase.isEmpty()) carpetaBase = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    _carpeta = carpetaBase + QStringLiteral("/informes_pdf");
}

QString PdfLocalStore::rutaDe(const QString& servicioId) const {
    QDir().mkpath(_carpeta);
    return _carpeta + u'/' + nombreArchivoPdf(servicioId);
}

void PdfLocalStore::guardar(const QString& servicioId, const QByteArray& bytes) const {
    const QString ruta = rutaDe(servicioId);
    QSaveFile archivo(ruta);
    // The checks short-circuit: a failed open, a short write or a failed commit each throw. A
    // QSaveFile destroyed without a commit discards its temporary file.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        throw Fallo(QStringLiteral("No se pudo guardar el PDF en ") + QDir::toNativeSeparators(ruta) + QStringLiteral(": ") +
                    archivo.errorString());
    }
}

std::optional<QByteArray> PdfLocalStore::leer(const QString& servicioId) const {
    QFile archivo(rutaDe(servicioId));
    // A missing file is the normal "nothing stored" case and returns none. Only an existing file
    // that cannot be opened is an error.
    if (!archivo.exists()) return std::nullopt;
    if (!archivo.open(QIODevice::ReadOnly)) {
        throw Fallo(QStringLiteral("No se pudo leer el PDF de ") + QDir::toNativeSeparators(archivo.fileName()) +
                    QStringLiteral(": ") + archivo.errorString());
    }
    return archivo.readAll();
}

}  // namespace korvan
