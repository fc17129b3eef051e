#pragma once

// The service sheet of a technical service visit ("INFORME DE SERVICIO TÉCNICO"): the visit's
// data, one block per instrument handled (with its photos and the parts used on it) and the two
// signatures, read from the local database; no network call. The root places one over the
// application's database; it keeps nothing between calls.

#include "models/servicio_tecnico_model.h"
#include "pdf/logo_pdf.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace korvan {

class AppDatabase;
class UserProvider;
class UsuarioDocumentoRepository;

class HojaServicioPdfService {
public:
    // Reads companies, locations, handled instruments, parts used and photos from `db`, the
    // technician from `usuarios` and the technician's "FIRMA" from `documentos`. The logo comes
    // from `cargarLogo` (the packaged one by default). All of them must outlive the service.
    HojaServicioPdfService(AppDatabase& db, UserProvider& usuarios, UsuarioDocumentoRepository& documentos,
                           pdf::CargadorLogo cargarLogo = pdf::cargarLogoEmpaquetado);

    // The sheet of `servicio` (whose id must be set) as PDF bytes: US Letter, upright, header and
    // footer ("Página n / m") on every page, no document information. The data is read on the
    // event loop, the document is built on the thread pool. Fails with whatever failed: a
    // missing logo or one that is no image, a database read, the document library. Missing data
    // is no failure: it prints "-" (or leaves a signature blank); a photo that cannot be embedded
    // leaves its box blank.
    QCoro::Task<QByteArray> generar(ServicioTecnicoModel servicio);

private:
    AppDatabase& _db;
    UserProvider& _usuarios;
    UsuarioDocumentoRepository& _documentos;
    pdf::CargadorLogo _cargarLogo;
};

}  // namespace korvan
