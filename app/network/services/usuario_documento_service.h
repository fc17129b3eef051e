#pragma once

#include "models/usuario_documento_model.h"
#include "services/cliente_modulo.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

// The personal documents on the server ("usuarios_documentos.php", module calls with the
// user-documents token). It is given the client it uses, which must outlive it; the service
// must outlive its calls.
class UsuarioDocumentoService {
public:
    explicit UsuarioDocumentoService(ApiClient& api) : _modulo(api, modulos::usuariosDocumentos) {}

    // GET: every user's documents. ApiException when "data" is not a list, when an element is
    // not an object or when a document cannot be read; nothing is given then.
    QCoro::Task<std::vector<UsuarioDocumentoModel>> obtenerTodosLosDocumentosDesdeApi();
    // POST of the request form. ErrorArgumento for a blank id (before any request);
    // ApiException unless the answer's "status" is exactly "ok".
    QCoro::Task<> crearDocumento(UsuarioDocumentoModel documento);
    // PUT of the request form (the id in the body only). ErrorArgumento for a blank id;
    // ApiException unless "status" is "ok". When the server says that no row changed
    // ("rows_affected" the number 0) it does not hold the document: the same document is then
    // sent as a creation, whose failure is raised.
    QCoro::Task<> actualizarDocumento(UsuarioDocumentoModel documento);

    // The request form: "id", "usuario_id", "tipo_documento", "nombre_archivo", "mime_type",
    // "contenido" (standard Base64), "fecha_actualizacion" (UTC, "yyyy-MM-dd HH:mm:ss").
    // ErrorArgumento for a blank id.
    static Json mapaApi(const UsuarioDocumentoModel& documento);
    // A document of an answer; ApiException naming what is missing or unreadable. A
    // "fecha_actualizacion" without zone is UTC, as it was sent.
    static UsuarioDocumentoModel documentoDesdeApi(const Json& mapa);

private:
    ClienteModulo _modulo;
};

}  // namespace korvan
