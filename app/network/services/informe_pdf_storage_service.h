#pragma once

// The PDF of each saved service report in two places: the copy on this device (PdfLocalStore)
// and the server's copy behind "informes_pdf.php" (stored by a multipart upload, looked up by
// service and downloaded by file id). Nothing is queued: the upload is tried once, when the
// report is saved. Users build one over the root's ApiClient when they need it; both must
// outlive its calls.

#include "repositories/pdf_local_store.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvan {

class ApiClient;

class InformePdfStorageService {
public:
    explicit InformePdfStorageService(ApiClient& api, PdfLocalStore almacen = PdfLocalStore());

    // At least 5 bytes that start with "%PDF-".
    static bool esPdfValido(const QByteArray& bytes);

    // Keeps the file on the device (written on the thread pool), then uploads it ("accion"
    // "guardar", "servicio_id", "nombre", the part "archivo" named `nombreArchivo`; the module
    // token header empty). True when the upload succeeded; false, with the local copy kept and
    // one log line, when it failed in any way. A blank service id or bytes that are no PDF:
    // ErrorArgumento "El archivo no contiene un PDF válido." with nothing written or sent; a
    // failed local write raises before any upload.
    QCoro::Task<bool> guardar(QByteArray bytes, QString nombreArchivo, QString servicioId);

    // The service's PDF: the local file when it exists and is not empty (taken as it is), else the
    // server's (looked up by "servicio_id", downloaded by the "id" of its "archivo", kept on the
    // device when it is a valid PDF). None when neither has a valid one; a failure while fetching
    // is logged and gives none.
    QCoro::Task<std::optional<QByteArray>> obtener(QString servicioId);

private:
    ApiClient& _api;
    PdfLocalStore _almacen;
};

}  // namespace korvan
