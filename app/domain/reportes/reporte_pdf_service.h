#pragma once

// The landscape report of history documents: a page header with the logo, the title and the
// generation time, an optional table of key/value pairs, and any number of titled tables. It
// takes plain texts only (callers format dates and labels first) and reads nothing else.

#include "pdf/logo_pdf.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvan {

// One titled table of a report. Every row has as many cells as there are column titles: a short
// row is filled with empty cells, values beyond the last column are not printed.
struct SeccionReporte {
    QString titulo;
    QStringList columnas;
    std::vector<QStringList> filas;
};

class ReportePdfService {
public:
    static inline const QString kAutor = QStringLiteral("Luxandrivo S.A.S.");

    // The report as PDF bytes: US Letter turned to landscape, 26-point margins; `encabezado` in
    // its order (none: no header table), then the sections in theirs. The document carries
    // `titulo`, the author and the creation time (now, in UTC). Every text given passes through
    // `CertificadoPdfService::t`. A logo that `cargarLogo` cannot give (or that is no image)
    // only leaves the report without it; any other failure raises. Pure: it may run on any
    // thread.
    static QByteArray generar(const QList<QPair<QString, QString>>& encabezado, const std::vector<SeccionReporte>& secciones,
                              const QString& subtitulo, const QString& titulo,
                              const pdf::CargadorLogo& cargarLogo = pdf::cargarLogoEmpaquetado);
};

}  // namespace korvan
