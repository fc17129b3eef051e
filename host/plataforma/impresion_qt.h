#pragma once

#include "plataforma/servicios_plataforma.h"

namespace korvan::anfitrion {

// Prints a PDF through the system print dialog: each page is rendered by Qt Pdf onto white and
// drawn onto the printer's page, scaled to fit.
class ImpresionQt : public plataforma::Impresion {
public:
    QCoro::Task<bool> imprimirPdf(QByteArray pdf, QString nombreTrabajo) override;
};

}  // namespace korvan::anfitrion
