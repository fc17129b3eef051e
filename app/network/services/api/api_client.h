#pragma once

#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;

namespace korvan {

class SesionActual;

// The reader of a list answer's elements (ApiClient::getLista). `alElemento` must not throw.
struct LectorLista {
    std::function<void(Json& objeto)> alElemento;
    bool entregada = false;
};

// One file part of a multipart upload.
struct ArchivoMultipart {
    QString campo;          // form field name
    QString nombreArchivo;  // file name sent
    QByteArray bytes;
};

// Query parameters and multipart text fields, in the order they are sent.
using ParametrosApi = QList<QPair<QString, QString>>;

// Whole-exchange time limits. Tests shorten them; the defaults are the system's.
struct LimitesApi {
    std::chrono::milliseconds ordinario{30000};
    std::chrono::milliseconds multipartEnvio{90000};
    std::chrono::milliseconds multipartLectura{90000};
    std::chrono::milliseconds actualizacionEnvio{900000};
    std::chrono::milliseconds actualizacionLectura{900000};
    // The whole download of an update package, body included.
    std::chrono::milliseconds descargaActualizacion{300000};
};

// The one client of the web API. Three families of calls:
//  - module calls (get, post, put, delete_, postMultipart) carry the calling module's token in
//    X-KORVAN-TOKEN plus the session headers;
//  - session calls (getSesion, getSesionConParametros, postSesion, descargarSesion,
//    postMultipartDesdeStreamSesion) carry the session headers only;
//  - public calls (getPublico, postPublico) carry only the two platform headers.
// Session headers are the platform headers plus X-KORVAN-SESSION when the client's session holds
// a token (read at the moment each request is built); an answer with a session-loss code starts
// that session's handler.
//
// Every call gives the answer object (or the bytes, for descargarSesion) or throws
// ApiException; nothing is retried. Form data are JSON objects (null counts as empty): a null
// member is sent as empty text, texts, numbers and booleans as their text, lists and objects as
// compact JSON text. Redirects are followed only within the base address's origin and TLS
// errors are never ignored.
//
// An instance owns its network manager. Calls in flight when the instance is destroyed run to
// their end; after `dispose` every call fails as "sin_conexion". Once `sesion` is gone the
// client sends no session token and starts no handler.
class ApiClient {
public:
    explicit ApiClient(SesionActual& sesion, LimitesApi limites = {});
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    QCoro::Task<Json> get(QString endpoint, QString tokenModulo, ParametrosApi queryParameters = {});
    // `get` of an answer whose "data" is a long list: when the answer is large enough to be
    // decoded off the GUI thread and is a good one, each object element of that list goes to
    // `lector->alElemento` on that thread as it is parsed, in order, and the answer given holds
    // "data" as an empty list (`lector->entregada` then says so). Otherwise the answer is the
    // whole one `get` gives, and what `alElemento` may have gathered is to be dropped.
    QCoro::Task<Json> getLista(QString endpoint, QString tokenModulo, std::shared_ptr<LectorLista> lector);
    QCoro::Task<Json> post(Json data, QString endpoint, QString tokenModulo);
    QCoro::Task<Json> put(Json data, QString endpoint, QString tokenModulo);
    // DELETE with the query and a form body (`delete` is a keyword).
    QCoro::Task<Json> delete_(QString endpoint, ParametrosApi queryParameters, QString tokenModulo,
                              Json data = Json::object());
    // The text fields, then one "application/octet-stream" part per file. 90 s to send, then
    // 90 s to read the answer.
    QCoro::Task<Json> postMultipart(QList<ArchivoMultipart> archivos, ParametrosApi campos, QString endpoint,
                                    QString tokenModulo, ParametrosApi queryParameters = {});

    // GET "auth_me.php".
    QCoro::Task<Json> getSesion();
    QCoro::Task<Json> getSesionConParametros(QString endpoint, ParametrosApi parametros);
    QCoro::Task<Json> postSesion(QString endpoint, Json data = Json::object());
    // The raw bytes of a 200 answer that is not "application/json".
    QCoro::Task<QByteArray> descargarSesion(QString endpoint, ParametrosApi parametros);
    // POST multipart of "publicar_actualizacion.php": the text fields and the part "archivo"
    // streamed from `flujo` (an open, random-access device of exactly `longitud` bytes, sent
    // whole). 900 s to send, then 900 s to read.
    QCoro::Task<Json> postMultipartDesdeStreamSesion(ParametrosApi campos, std::shared_ptr<QIODevice> flujo,
                                                     qint64 longitud, QString nombreArchivo);

    // GET "descargar_actualizacion.php" with `parametros`, sending only "Accept-Encoding: identity"
    // (the body as the server sent it, never decompressed; no token, session or platform header),
    // the whole exchange within `LimitesApi::descargaActualizacion`. The body of a 200 answer goes
    // to `alRecibir` piece by piece as it arrives, never held whole; when `alRecibir` answers
    // false the download stops there. Gives the HTTP status; a failure below HTTP or the time
    // limit raises ApiException.
    QCoro::Task<int> descargarActualizacion(ParametrosApi parametros, std::function<bool(const QByteArray&)> alRecibir);

    // GET "app_version.php".
    QCoro::Task<Json> getPublico(ParametrosApi parametros);
    // POST "auth_login.php". The body is never logged.
    QCoro::Task<Json> postPublico(Json data);

    // Closes the client: requests in flight are aborted and later calls fail as "sin_conexion".
    void dispose();

private:
    QPointer<SesionActual> _sesion;
    LimitesApi _limites;
    std::shared_ptr<QNetworkAccessManager> _red;
};

}  // namespace korvan
