#pragma once

// The general laboratory report of one item ("INFORME GENERAL DE LABORATORIO"): the stored report
// with the client, site and contact, the instrument, the eight text boxes, the reception remarks,
// the photographs and the signatures, read from the local tables and the user directory; no
// network call. The root places one over the application's database; it keeps nothing between
// calls.

#include "models/equipo_en_servicio_model.h"
#include "models/informe_laboratorio_model.h"
#include "models/solicitud_ingreso_model.h"
#include "pdf/logo_pdf.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace korvan {

class AppDatabase;
class UserProvider;
class UsuarioDocumentoRepository;

class InformeLaboratorioPdfService {
public:
    // Reads companies, sites and contacts from `db`, the technician from `usuarios` and the
    // technician's "FIRMA" from `documentos`; the logo from `cargarLogo`. All must outlive the
    // service.
    InformeLaboratorioPdfService(AppDatabase& db, UserProvider& usuarios, UsuarioDocumentoRepository& documentos,
                                 pdf::CargadorLogo cargarLogo = pdf::cargarLogoEmpaquetado);

    // The report as PDF bytes: US Letter upright, margins 28/24/28/28, the framed header and the
    // footer ("Página n / m") on every page, no document information. The records are read on
    // the event loop; the report's JSON, its photos and the document are worked on the thread
    // pool. Fails with a missing or unreadable logo, a `contenido` or `fotos` that is not JSON, a
    // signature that is no image, or a failure of the document library. A photo that is no
    // Base64 or no image is left out with the line "PDF LAB: fotografía inválida: ..."; missing
    // records print "-".
    QCoro::Task<QByteArray> generar(EquipoEnServicioModel equipo, InformeLaboratorioModel informe, SolicitudIngresoModel solicitud);

private:
    AppDatabase& _db;
    UserProvider& _usuarios;
    UsuarioDocumentoRepository& _documentos;
    pdf::CargadorLogo _cargarLogo;
};

}  // namespace korvan
