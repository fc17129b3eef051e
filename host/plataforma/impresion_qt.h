#pragma once

#include "plataforma/servicios_plataforma.h"

#include <optional>

namespace korvan::anfitrion {

// Prints a PDF through the system print dialog: each page is rendered by Qt Pdf onto white and
// drawn onto the printer's page, scaled to fit (inside the margins of the paper asked for).
class ImpresionQt : public plataforma::Impresion {
public:
    QCoro::Task<bool> imprimirPdf(QByteArray pdf, QString nombreTrabajo) override;
    QCoro::Task<bool> imprimirPdfEnPapel(QByteArray pdf, QString nombreTrabajo, plataforma::FormatoPapel formato) override;

private:
    static QCoro::Task<bool> imprimir(QByteArray pdf, QString nombreTrabajo, std::optional<plataforma::FormatoPapel> formato);
};

}  // namespace korvan::anfitrion
