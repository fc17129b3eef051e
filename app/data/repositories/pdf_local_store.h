#pragma once

// The service sheets kept on this device: one PDF per service in the folder "informes_pdf"
// directly under the application's support folder.

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

class PdfLocalStore {
public:
    // `carpetaBase`: where "informes_pdf" lives; the application's support folder when empty.
    explicit PdfLocalStore(QString carpetaBase = {});

    // The file of a service: its id with every character other than A-Z, a-z, 0-9, "_", "." and
    // "-" as "_", then ".pdf". The folder is created (with its parents) here.
    QString rutaDe(const QString& servicioId) const;
    // Writes the file through a temporary one that replaces the earlier file only once it is
    // written whole and flushed to disk, so a failure midway leaves the earlier copy as it was.
    // Fallo when it cannot be written.
    void guardar(const QString& servicioId, const QByteArray& bytes) const;
    // The file's bytes, or none when there is no file. Fallo when it exists and cannot be read.
    std::optional<QByteArray> leer(const QString& servicioId) const;

private:
    QString _carpeta;
};

}  // namespace korvan
