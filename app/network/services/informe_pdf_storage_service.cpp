/*
 * Keeps each report PDF on the device and on the server. guardar validates the bytes, writes the
 * local copy on the thread pool and then tries one upload. obtener prefers the local copy and
 * otherwise looks the file up and downloads it by id, storing a valid download locally. Upload and
 * fetch failures become one log line and a false or empty result.
 */
#include "services/informe_pdf_storage_service.h"

#include "services/api/api_client.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/json.h"
#include "utils/segundo_plano.h"

namespace korvan {

namespace {

const QString kEndpointInformesPdf = QStringLiteral("informes_pdf.php");
const QString kEtiquetaInformePdf = QStringLiteral("INFORME PDF: ");

}  // namespace

InformePdfStorageService::InformePdfStorageService(ApiClient& api, PdfLocalStore almacen)
    : _api(api), _almacen(std::move(almacen)) {}

// "%PDF-" is five bytes, so the test amounts to a check of the start of the file; nothing beyond
// the header is examined.
bool InformePdfStorageService::esPdfValido(const QByteArray& bytes) { return bytes.size() >= 5 && bytes.startsWith("%PDF-"); }

QCoro::Task<bool> InformePdfStorageService::guardar(QByteArray bytes, QString nombreArchivo, QString servicioId) {
    // Validation comes first, so bad input writes and sends nothing.
    if (servicioId.trimmed().isEmpty() || !esPdfValido(bytes)) {
        throw ErrorArgumento(QStringLiteral("El archivo no contiene un PDF válido."));
    }
    // The file is written on the thread pool: a sheet with many photos is large.
    auto escritura = enSegundoPlano([almacen = _almacen, servicioId, bytes] {
        almacen.guardar(servicioId, bytes);
        return true;
    });
    co_await std::move(escritura);
    QString error;
    try {
        auto envio = _api.postMultipart({{QStringLiteral("archivo"), nombreArchivo, bytes}},
                                        {{QStringLiteral("accion"), QStringLiteral("guardar")},
                                         {QStringLiteral("servicio_id"), servicioId},
                                         {QStringLiteral("nombre"), nombreArchivo}},
                                        kEndpointInformesPdf, QString());
        co_await std::move(envio);
        co_return true;
    } catch (const std::exception& e) {
        error = diagnostico::textoDeExcepcion(std::current_exception());
    }
    diagnostico::escribir(diagnostico::categoria::informes(), kEtiquetaInformePdf,
                          QStringLiteral("No se pudo subir el PDF al servidor: ") + error, {}, diagnostico::Nivel::aviso);
    co_return false;
}

QCoro::Task<std::optional<QByteArray>> InformePdfStorageService::obtener(QString servicioId) {
    std::optional<QByteArray> local = _almacen.leer(servicioId);
    // The local file is returned without checking that it is a PDF.
    if (local && !local->isEmpty()) co_return std::move(local);
    QString error;
    try {
        auto consulta = _api.getSesionConParametros(kEndpointInformesPdf, {{QStringLiteral("servicio_id"), servicioId}});
        const Json respuesta = co_await std::move(consulta);
        const auto archivo = respuesta.find("archivo");
        // An answer without an object "archivo", or one with no id, gives none without a log line.
        if (archivo == respuesta.end() || !archivo->is_object()) co_return std::nullopt;
        const QString archivoId = json::textoFormaDe(*archivo, "id").value_or(QString());
        if (archivoId.isEmpty()) co_return std::nullopt;
        auto descarga = _api.descargarSesion(kEndpointInformesPdf, {{QStringLiteral("id"), archivoId}});
        QByteArray bytes = co_await std::move(descarga);
        // A download that is not a PDF is neither stored nor returned.
        if (!esPdfValido(bytes)) co_return std::nullopt;
        // A valid download is stored locally, so later calls read it from the device.
        _almacen.guardar(servicioId, bytes);
        co_return std::move(bytes);
    } catch (const std::exception&) {
        error = diagnostico::textoDeExcepcion(std::current_exception());
    }
    diagnostico::escribir(diagnostico::categoria::informes(), kEtiquetaInformePdf,
                          QStringLiteral("Error recuperando PDF del servidor: ") + error, {}, diagnostico::Nivel::aviso);
    co_return std::nullopt;
}

}  // namespace korvan
