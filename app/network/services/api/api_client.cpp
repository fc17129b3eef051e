#include "services/api/api_client.h"

#include "ajustes.h"
#include "services/api/api_exception.h"
#include "services/api/cuerpo_peticion.h"
#include "services/api/respuesta_api.h"
#include "services/api/sesion_actual.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/codificacion_url.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace korvan {

namespace {

using respuesta_api::RespuestaHttp;

// Publica carries the platform headers only; Desnuda carries none of the API's headers.
enum class Familia { Modulo, Sesion, Publica, Desnuda };

// A time limit and the message of the error raised when it is reached.
struct Fase {
    std::chrono::milliseconds limite;
    QString mensajeAgotado;
};

// The whole exchange is one phase, or a send phase followed by a read phase.
struct Plazos {
    Fase primera;
    std::optional<Fase> lectura;
};

// What one request sends: the verb and its body (empty for a GET), read once by the network layer.
// With a `sumidero`, the body of a 200 answer goes to it as it arrives instead of being kept; its
// false stops the exchange there.
struct Envio {
    QByteArray verbo;
    std::shared_ptr<CuerpoPeticion> cuerpo;
    std::function<bool(const QByteArray&)> sumidero;
};

// An answer as it came off the network: its body still in the pieces it arrived in, so joining a
// large one can be left to a worker thread.
struct Recibida {
    RespuestaHttp http;  // `cuerpo` empty
    std::vector<QByteArray> trozos;
    qsizetype tamano = 0;
};

QByteArray unir(std::vector<QByteArray> trozos) {
    if (trozos.size() == 1) return std::move(trozos.front());
    qsizetype tamano = 0;
    for (const QByteArray& t : trozos) tamano += t.size();
    QByteArray cuerpo;
    cuerpo.reserve(tamano);
    for (QByteArray& t : trozos) {
        cuerpo.append(t);
        t = QByteArray();
    }
    return cuerpo;
}

struct BorrarDespues {
    void operator()(QObject* objeto) const { objeto->deleteLater(); }
};

const QString kSinConexion = QStringLiteral("Sin conexión con el servidor. Los datos se conservan en el dispositivo.");

ApiException sinConexion(QString detalle) {
    return ApiException(kSinConexion, std::nullopt, std::move(detalle), CodigoError::sinConexion);
}

QUrl direccion(const QString& endpoint, const ParametrosApi& consulta) {
    QString texto = ajustes::urlBaseApi() + u'/' + endpoint;
    if (!consulta.isEmpty()) texto += u'?' + url::codificarFormulario(consulta);
    return QUrl::fromEncoded(texto.toUtf8(), QUrl::StrictMode);
}

QNetworkRequest peticion(const SesionActual* sesionActual, const QUrl& url, Familia familia,
                         const QString& tokenModulo = {}, bool aceptarJson = true, bool formulario = false) {
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // The server uses no cookies: none is kept or sent.
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (aceptarJson) r.setRawHeader("Accept", "application/json");
    if (formulario) r.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // An empty token still travels, as an empty header value.
    if (familia == Familia::Modulo) r.setRawHeader("X-KORVAN-TOKEN", QByteArray("", 0) + tokenModulo.toUtf8());
    if (familia == Familia::Desnuda) return r;
    for (const auto& [nombre, valor] : PlataformaCliente::cabeceras()) r.setRawHeader(nombre, valor);
    if (familia != Familia::Publica && sesionActual) {
        const QString& sesion = sesionActual->tokenSesionActual();
        if (!sesion.isEmpty()) r.setRawHeader("X-KORVAN-SESSION", sesion.toUtf8());
    }
    return r;
}

QByteArray cuerpoFormulario(const Json& data) {
    if (!data.is_null() && !data.is_object()) throw ErrorArgumento(QStringLiteral("Los datos del formulario deben ser un mapa."));
    QList<QPair<QString, QString>> campos;
    if (data.is_object()) {
        for (const auto& [clave, valor] : data.items()) {
            campos.append({json::qs(clave), valor.is_null() ? QString() : json::textoForma(valor)});
        }
    }
    return url::codificarFormulario(campos).toUtf8();
}

CuerpoMultipart multipartConCampos(const ParametrosApi& campos) {
    CuerpoMultipart multipart;
    for (const auto& [nombre, valor] : campos) multipart.agregarTexto(nombre, valor);
    return multipart;
}

bool mismoOrigen(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

bool esFalloDeConexion(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
    }
}

// Failures below the HTTP layer (network, TLS, proxy). Errors that Qt derives from an HTTP
// status (content and server kinds) are left to the answer rules, which read the status.
bool esFalloDeTransporte(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// One request and the complete reading of its answer, within the time limits. Holds its own
// share of the network manager, so it never touches the client that started it. The body is
// taken as it arrives, never copied into one block here.
QCoro::Task<Recibida> intercambiar(std::shared_ptr<QNetworkAccessManager> red, QNetworkRequest req, Envio envio,
                                        Plazos plazos) {
    if (!red) throw sinConexion(QStringLiteral("El cliente de la API está cerrado."));

    // Every request carries a body that cannot be read twice, so the network layer can never
    // repeat it by itself (see CuerpoPeticion); an empty one for a GET.
    const std::shared_ptr<CuerpoPeticion> cuerpo = envio.cuerpo ? envio.cuerpo : std::make_shared<CuerpoPeticion>();
    req.setHeader(QNetworkRequest::ContentLengthHeader, cuerpo->size());
    QNetworkReply* crudo = nullptr;
    if (envio.verbo == "POST") {
        crudo = red->post(req, cuerpo.get());
    } else if (envio.verbo == "PUT") {
        crudo = red->put(req, cuerpo.get());
    } else {
        crudo = red->sendCustomRequest(req, envio.verbo, cuerpo.get());
    }
    const std::unique_ptr<QNetworkReply, BorrarDespues> respuesta(crudo);
    // The body must live as long as the reply that reads it.
    QObject::connect(crudo, &QObject::destroyed, [cuerpo] { Q_UNUSED(cuerpo); });

    // Aborts are queued so that the coroutine never resumes inside one of these handlers.
    const auto abortar = [crudo] { QMetaObject::invokeMethod(crudo, &QNetworkReply::abort, Qt::QueuedConnection); };
    QObject contexto;
    QTimer limite;
    limite.setSingleShot(true);
    const Fase* fase = &plazos.primera;
    std::optional<QString> agotado;
    bool redireccionRechazada = false;

    QObject::connect(&limite, &QTimer::timeout, &contexto, [&] {
        agotado = fase->mensajeAgotado;
        abortar();
    });
    if (plazos.lectura) {
        const auto pasarALectura = [&] {
            if (fase == &*plazos.lectura) return;
            fase = &*plazos.lectura;
            limite.start(fase->limite);
        };
        QObject::connect(crudo, &QNetworkReply::uploadProgress, &contexto, [pasarALectura](qint64 enviados, qint64 total) {
            if (total > 0 && enviados >= total) pasarALectura();
        });
        QObject::connect(crudo, &QNetworkReply::metaDataChanged, &contexto, pasarALectura);
    }
    // A streamed body: drained at every arrival, so the reply never holds more than one piece.
    bool detenido = false;
    const auto entregar = [&](const QByteArray& trozo) {
        if (detenido || trozo.isEmpty()) return;
        if (!envio.sumidero(trozo)) {
            detenido = true;
            abortar();
        }
    };
    const QUrl origen = req.url();
    QObject::connect(crudo, &QNetworkReply::redirected, &contexto, [&, crudo, origen](const QUrl& destino) {
        if (mismoOrigen(destino, origen)) {
            Q_EMIT crudo->redirectAllowed();
        } else {
            redireccionRechazada = true;
            abortar();
        }
    });

    // Any other body is kept in the pieces it arrives in.
    Recibida recibida;
    const auto guardar = [&recibida](QByteArray trozo) {
        if (trozo.isEmpty()) return;
        recibida.tamano += trozo.size();
        recibida.trozos.push_back(std::move(trozo));
    };
    const auto alSumidero = [&envio, crudo] {
        return envio.sumidero && crudo->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    QObject::connect(crudo, &QIODevice::readyRead, &contexto, [&, crudo] {
        if (detenido) return;
        if (alSumidero()) {
            entregar(crudo->readAll());
        } else {
            guardar(crudo->readAll());
        }
    });

    limite.start(fase->limite);
    co_await crudo;
    limite.stop();

    if (agotado) throw ApiException(*agotado, std::nullopt, std::nullopt, CodigoError::tiempoAgotado);

    RespuestaHttp r;
    r.estado = crudo->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The receiver stopped the download: what it took is all there is, and the abort is no failure.
    if (detenido) {
        recibida.http = std::move(r);
        co_return std::move(recibida);
    }
    const QNetworkReply::NetworkError error = crudo->error();
    // A redirect to another origin is answered as the redirect itself (a status without JSON).
    if (!redireccionRechazada) {
        // The server closed the connection before answering and the network layer wanted to
        // send the request again: the request may have been acted on, and is not repeated. (With
        // a status, the refused repeat was a redirect that keeps the body: it is answered as
        // that status.)
        if (cuerpo->relecturaRechazada() && r.estado == 0) {
            throw sinConexion(QStringLiteral("El servidor cerró la conexión sin responder."));
        }
        if (esFalloDeTransporte(error)) {
            if (esFalloDeConexion(error)) throw sinConexion(crudo->errorString());
            throw ApiException(
                QStringLiteral("No fue posible comunicarse con el servidor. Los datos se conservan en el dispositivo."),
                std::nullopt, crudo->errorString(), CodigoError::sinConexion);
        }
        if (error == QNetworkReply::ProtocolFailure) {
            throw ApiException(QStringLiteral("La API devolvió una respuesta no válida."), std::nullopt,
                               crudo->errorString(), CodigoError::respuestaNoJson);
        }
        if (error != QNetworkReply::NoError && r.estado == 0) {
            throw ApiException(
                QStringLiteral("No fue posible comunicarse con el servidor. Los datos se conservan en el dispositivo."),
                std::nullopt, crudo->errorString(), CodigoError::sinConexion);
        }
    }
    if (redireccionRechazada) {
        recibida.trozos.clear();
        recibida.tamano = 0;
    } else if (alSumidero()) {
        entregar(crudo->readAll());
    } else {
        guardar(crudo->readAll());
    }
    r.tipoContenido = crudo->rawHeader("Content-Type");
    r.retryAfter = crudo->rawHeader("Retry-After");
    recibida.http = std::move(r);
    co_return std::move(recibida);
}

// Above this many bytes an answer is decoded off the GUI thread (a list of tens of thousands
// of records takes longer to parse than the window may wait).
constexpr qsizetype kCuerpoGrande = 256 * 1024;

// `sesion` is the client's session, looked at again when the answer has come.
QCoro::Task<Json> pedirJson(QPointer<SesionActual> sesion, std::shared_ptr<QNetworkAccessManager> red, QNetworkRequest req,
                            Envio envio, Plazos plazos, std::shared_ptr<LectorLista> lector = nullptr) {
    auto intercambio = intercambiar(std::move(red), std::move(req), std::move(envio), std::move(plazos));
    Recibida recibida = co_await std::move(intercambio);
    if (recibida.tamano <= kCuerpoGrande) {
        recibida.http.cuerpo = unir(std::move(recibida.trozos));
        co_return respuesta_api::procesar(recibida.http, sesion.data());
    }
    // Joined, decoded and let go of on a worker: a body of hundreds of megabytes held in one
    // block is copied, parsed and freed there.
    auto decodificacion = enSegundoPlano([trozos = std::move(recibida.trozos), estado = recibida.http.estado, lector]() mutable {
        const QByteArray cuerpo = unir(std::move(trozos));
        return lector ? respuesta_api::decodificar(cuerpo, estado, lector->alElemento) : respuesta_api::decodificar(cuerpo, estado);
    });
    respuesta_api::RespuestaDecodificada decodificada = co_await std::move(decodificacion);
    if (lector) lector->entregada = decodificada.listaEntregada;
    co_return respuesta_api::procesar(recibida.http, std::move(decodificada), sesion.data());
}

Plazos ordinario(const LimitesApi& limites) {
    return {{limites.ordinario, QStringLiteral("Tiempo de espera agotado al comunicarse con la API.")}, std::nullopt};
}

Envio sinCuerpo(QByteArray verbo) { return Envio{std::move(verbo), nullptr, {}}; }

Envio conFormulario(QByteArray verbo, const Json& data) {
    return Envio{std::move(verbo), std::make_shared<CuerpoPeticion>(cuerpoFormulario(data)), {}};
}

Envio conMultipart(CuerpoMultipart& multipart, QNetworkRequest& req) {
    req.setRawHeader("Content-Type", multipart.tipoContenido());
    return Envio{"POST", multipart.terminar(), {}};
}

}  // namespace

ApiClient::ApiClient(SesionActual& sesion, LimitesApi limites)
    : _sesion(&sesion), _limites(limites), _red(new QNetworkAccessManager, BorrarDespues{}) {}

ApiClient::~ApiClient() = default;

void ApiClient::dispose() {
    if (!_red) return;
    for (QNetworkReply* respuesta : _red->findChildren<QNetworkReply*>()) {
        QMetaObject::invokeMethod(respuesta, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    _red.reset();
}

QCoro::Task<Json> ApiClient::get(QString endpoint, QString tokenModulo, ParametrosApi queryParameters) {
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, queryParameters), Familia::Modulo, tokenModulo),
                     sinCuerpo("GET"), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::getLista(QString endpoint, QString tokenModulo, std::shared_ptr<LectorLista> lector) {
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, {}), Familia::Modulo, tokenModulo), sinCuerpo("GET"),
                     ordinario(_limites), std::move(lector));
}

QCoro::Task<Json> ApiClient::post(Json data, QString endpoint, QString tokenModulo) {
    auto envio = conFormulario("POST", data);
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, {}), Familia::Modulo, tokenModulo, true, true),
                     std::move(envio), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::put(Json data, QString endpoint, QString tokenModulo) {
    auto envio = conFormulario("PUT", data);
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, {}), Familia::Modulo, tokenModulo, true, true),
                     std::move(envio), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::delete_(QString endpoint, ParametrosApi queryParameters, QString tokenModulo, Json data) {
    auto envio = conFormulario("DELETE", data);
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, queryParameters), Familia::Modulo, tokenModulo, true, true),
                     std::move(envio), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::postMultipart(QList<ArchivoMultipart> archivos, ParametrosApi campos, QString endpoint,
                                           QString tokenModulo, ParametrosApi queryParameters) {
    CuerpoMultipart multipart = multipartConCampos(campos);
    const QString prefijo;
    diagnostico::escribir(diagnostico::categoria::api(), prefijo, QStringLiteral("=== DIAGNÓSTICO MULTIPART ==="));
    diagnostico::escribir(diagnostico::categoria::api(), prefijo, QStringLiteral("Archivos recibidos: %1").arg(archivos.size()));
    for (const ArchivoMultipart& archivo : archivos) multipart.agregarArchivo(archivo.campo, archivo.nombreArchivo, archivo.bytes);
    diagnostico::escribir(diagnostico::categoria::api(), prefijo, QStringLiteral("Archivos agregados: %1").arg(archivos.size()));
    for (const ArchivoMultipart& archivo : archivos) {
        diagnostico::escribir(diagnostico::categoria::api(), prefijo, QStringLiteral("Campo: ") + archivo.campo, {{QStringLiteral("Nombre"), archivo.nombreArchivo},
                                                                                  {QStringLiteral("Bytes"), QString::number(archivo.bytes.size())}});
    }
    const Plazos plazos{{_limites.multipartEnvio, QStringLiteral("Tiempo de espera agotado al enviar el archivo a la API.")},
                        Fase{_limites.multipartLectura,
                             QStringLiteral("Tiempo de espera agotado al recibir la respuesta de la API.")}};
    QNetworkRequest req = peticion(_sesion, direccion(endpoint, queryParameters), Familia::Modulo, tokenModulo);
    auto envio = conMultipart(multipart, req);
    return pedirJson(_sesion, _red, std::move(req), std::move(envio), plazos);
}

QCoro::Task<Json> ApiClient::getSesion() {
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(QStringLiteral("auth_me.php"), {}), Familia::Sesion),
                     sinCuerpo("GET"), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::getSesionConParametros(QString endpoint, ParametrosApi parametros) {
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, parametros), Familia::Sesion), sinCuerpo("GET"),
                     ordinario(_limites));
}

QCoro::Task<Json> ApiClient::postSesion(QString endpoint, Json data) {
    auto envio = conFormulario("POST", data);
    return pedirJson(_sesion, _red, peticion(_sesion, direccion(endpoint, {}), Familia::Sesion, {}, true, true),
                     std::move(envio), ordinario(_limites));
}

QCoro::Task<QByteArray> ApiClient::descargarSesion(QString endpoint, ParametrosApi parametros) {
    const QPointer<SesionActual> sesion = _sesion;
    auto intercambio = intercambiar(_red, peticion(_sesion, direccion(endpoint, parametros), Familia::Sesion, {}, false),
                                    sinCuerpo("GET"), ordinario(_limites));
    Recibida recibida = co_await std::move(intercambio);
    RespuestaHttp respuesta = std::move(recibida.http);
    respuesta.cuerpo = unir(std::move(recibida.trozos));
    if (respuesta.estado == 200 && !respuesta.tipoContenido.toLower().contains("application/json")) {
        co_return respuesta.cuerpo;
    }
    respuesta_api::procesar(respuesta, sesion.data());
    throw ApiException(QStringLiteral("No fue posible descargar el archivo."), respuesta.estado);
}

QCoro::Task<Json> ApiClient::postMultipartDesdeStreamSesion(ParametrosApi campos, std::shared_ptr<QIODevice> flujo,
                                                            qint64 longitud, QString nombreArchivo) {
    if (!_sesion || _sesion->tokenSesionActual().isEmpty()) {
        throw ApiException(QStringLiteral("La sesión ha expirado. Inicie sesión nuevamente."), std::nullopt, std::nullopt,
                           CodigoError::sesionInvalida);
    }
    if (longitud <= 0) throw ErrorArgumento(QStringLiteral("El archivo está vacío."));
    if (!flujo || !flujo->isOpen() || flujo->isSequential() || flujo->size() != longitud) {
        throw ErrorArgumento(QStringLiteral("El tamaño del archivo no coincide con el declarado."));
    }
    CuerpoMultipart multipart = multipartConCampos(campos);
    multipart.agregarArchivo(QStringLiteral("archivo"), nombreArchivo, flujo, longitud);
    const Plazos plazos{{_limites.actualizacionEnvio, QStringLiteral("Se agotó el tiempo para subir la actualización.")},
                        Fase{_limites.actualizacionLectura, QStringLiteral("Se agotó el tiempo para recibir la respuesta.")}};
    QNetworkRequest req = peticion(_sesion, direccion(QStringLiteral("publicar_actualizacion.php"), {}), Familia::Sesion);
    auto envio = conMultipart(multipart, req);
    auto llamada = pedirJson(_sesion, _red, std::move(req), std::move(envio), plazos);
    co_return co_await std::move(llamada);
}

QCoro::Task<int> ApiClient::descargarActualizacion(ParametrosApi parametros,
                                                  std::function<bool(const QByteArray&)> alRecibir) {
    QNetworkRequest req = peticion(_sesion, direccion(QStringLiteral("descargar_actualizacion.php"), parametros),
                                   Familia::Desnuda, {}, false);
    // Set by hand, the header also turns off the network layer's own decompression: the digest
    // of the package covers the bytes as the server sent them.
    req.setRawHeader("Accept-Encoding", "identity");
    const Plazos plazos{{_limites.descargaActualizacion, QStringLiteral("Se agotó el tiempo para descargar la actualización.")},
                        std::nullopt};
    auto intercambio = intercambiar(_red, std::move(req), Envio{"GET", nullptr, std::move(alRecibir)}, plazos);
    const Recibida recibida = co_await std::move(intercambio);
    co_return recibida.http.estado;
}

QCoro::Task<Json> ApiClient::getPublico(ParametrosApi parametros) {
    return pedirJson(_sesion, _red,
                     peticion(_sesion, direccion(QStringLiteral("app_version.php"), parametros), Familia::Publica),
                     sinCuerpo("GET"), ordinario(_limites));
}

QCoro::Task<Json> ApiClient::postPublico(Json data) {
    auto envio = conFormulario("POST", data);
    return pedirJson(_sesion, _red,
                     peticion(_sesion, direccion(QStringLiteral("auth_login.php"), {}), Familia::Publica, {}, true, true),
                     std::move(envio), ordinario(_limites));
}

}  // namespace korvan
