/*
 * Signs the user in, restores a remembered session at start-up, and signs out, keeping three
 * things in step. They are the token in SesionActual that requests read, the session in the key
 * store (`_sesiones`), and a note in the local database (`_sesionRecordada`) that the stored
 * session must be deleted. Each delete of the stored session is preceded by writing that note or
 * by finding it already there. `borrarAnotada` removes the note only after the key-store delete
 * succeeds, so a session whose delete failed is deleted at the next start instead of restored.
 * `desdeApi` translates API failures into AuthException, and `usuarioDesdeMapa` turns answer
 * objects into a UserModel.
 */
#include "services/auth/auth_service.h"

#include "ajustes.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "services/auth/device_id_store.h"
#include "services/auth/plataforma_cliente.h"
#include "utils/diagnostico.h"

namespace korvan {

namespace {

const QString kSinConexionInicio =
    QStringLiteral("No hay conexión con el servidor. Para iniciar sesión por primera vez se necesita internet.");
const QString kRespuestaInvalida = QStringLiteral("El servidor devolvió una respuesta no válida.");
const QString kCredencialesIncorrectas = QStringLiteral("Usuario o contraseña incorrectos.");
const QString kEtiquetaAuth = QStringLiteral("[KORVAN AUTH] ");

// Returns a reference to a static null value when the key is missing, so callers can bind the
// result to a const reference and only test its type.
const Json& miembroONulo(const Json& objeto, const char* clave) {
    static const Json kNulo;
    const Json* valor = json::miembro(objeto, clave);
    return valor ? *valor : kNulo;
}

std::optional<QString> textoNoVacio(const Json& objeto, const char* clave) {
    auto texto = json::textoFormaDe(objeto, clave);
    // An empty text counts as missing, like a value with no text form.
    if (texto && texto->isEmpty()) return std::nullopt;
    return texto;
}

// A missing value becomes the literal text "null", which is what `rolDesdeNombre` and the user
// fields then receive.
QString textoONull(const Json& objeto, const char* clave) {
    return json::textoFormaDe(objeto, clave).value_or(QStringLiteral("null"));
}

QString nuloSiFalta(const std::optional<QString>& valor) { return valor.value_or(QStringLiteral("null")); }

}  // namespace

QString textoDe(AuthFailure failure) {
    // Indexed by the enum's numeric value, so these names must follow the order of AuthFailure's
    // enumerators.
    static const char* const kNombres[] = {
        "credencialesInvalidas", "cuentaBloqueada",  "demasiadosIntentos", "dispositivoNoAutorizado",
        "plataformaNoAutorizada", "actualizacionRequerida", "sinConexion", "respuestaInvalida",
        "rolDesconocido",        "servidor",
    };
    return QStringLiteral("AuthFailure.") + QLatin1String(kNombres[static_cast<int>(failure)]);
}

// Keeps `message` for the user and builds a longer diagnostic text with the failure, HTTP status
// and code, each shown as "null" when absent.
AuthException::AuthException(AuthFailure failure, const QString& message, std::optional<qint64> retryAfter,
                             std::optional<int> httpStatus, std::optional<QString> codigo)
    : ErrorKorvan(CodigoError::autenticacion, message,
                  QStringLiteral("AuthException(") + textoDe(failure) + QStringLiteral("): ") + message +
                      QStringLiteral(" [HTTP: ") + (httpStatus ? QString::number(*httpStatus) : QStringLiteral("null")) +
                      QStringLiteral(", código: ") + nuloSiFalta(codigo) + u']'),
      _failure(failure),
      _retryAfter(retryAfter),
      _httpStatus(httpStatus),
      _codigo(std::move(codigo)) {}

QString textoFalloLogin(std::exception_ptr error) {
    return textoParaUsuarioSi<AuthException>(error, QStringLiteral("No se pudo iniciar sesión. Intenta de nuevo."));
}

AuthService::AuthService(ObtenerIdDispositivo obtenerIdDispositivo, std::shared_ptr<SessionStore> sesiones,
                         std::shared_ptr<SesionActual> sesion, std::shared_ptr<SesionUsuarioRepository> sesionRecordada)
    : _obtenerIdDispositivo(std::move(obtenerIdDispositivo)),
      _sesiones(std::move(sesiones)),
      _sesion(std::move(sesion)),
      _sesionRecordada(std::move(sesionRecordada)),
      _api(*_sesion) {}

AuthException AuthService::desdeApi(const ApiException& error) {
    // A missing code becomes empty text, which matches none of the named codes and leaves the
    // decision to the status checks below.
    const QString codigo = error.code().value_or(QString());
    if (codigo == u"credenciales_invalidas") return {AuthFailure::credencialesInvalidas, kCredencialesIncorrectas};
    if (codigo == u"cuenta_bloqueada") {
        return {AuthFailure::cuentaBloqueada,
                QStringLiteral("Cuenta bloqueada temporalmente por demasiados intentos. Intenta más tarde."),
                error.retryAfter()};
    }
    if (codigo == u"demasiadas_solicitudes") {
        return {AuthFailure::demasiadosIntentos, QStringLiteral("Demasiados intentos desde este dispositivo. Espera unos minutos."),
                error.retryAfter()};
    }
    // A malformed request is shown to the user as bad credentials, with its own message.
    if (codigo == u"solicitud_invalida") {
        return {AuthFailure::credencialesInvalidas, QStringLiteral("Revisa el usuario y la contraseña.")};
    }
    if (codigo == u"plataforma_no_autorizada") {
        return {AuthFailure::plataformaNoAutorizada, QStringLiteral("Esta plataforma no está autorizada para utilizar KORVAN.")};
    }
    if (codigo == u"actualizacion_requerida") {
        // The server's message is preferred; the fixed text stands in only for an empty one.
        return {AuthFailure::actualizacionRequerida,
                error.message().isEmpty() ? QStringLiteral("Instale la versión más reciente de KORVAN.") : error.message()};
    }
    if (codigo == u"dispositivo_no_autorizado" || codigo == u"dispositivo_de_otro_usuario" ||
        codigo == u"dispositivo_retirado") {
        return {AuthFailure::dispositivoNoAutorizado, error.message()};
    }
    // Checked after the known codes, so a 401 with any other code or none is also reported as bad
    // credentials.
    if (error.statusCode() == 401) return {AuthFailure::credencialesInvalidas, kCredencialesIncorrectas};
    // Only a server that was not reached (or did not answer in time) is "no connection"; an
    // answer that could not be read is the server's failure.
    if (!error.statusCode() &&
        (error.codigoError() == CodigoError::sinConexion || error.codigoError() == CodigoError::tiempoAgotado)) {
        return {AuthFailure::sinConexion, kSinConexionInicio};
    }
    // Everything else, including answers that could not be read, becomes a server failure that
    // carries the status and code for diagnostics.
    return {AuthFailure::servidor, QStringLiteral("El servidor no pudo procesar la solicitud. Intenta de nuevo."),
            std::nullopt, error.statusCode(), error.code()};
}

UserModel AuthService::usuarioDesdeMapa(const Json& mapa) {
    const QString rolTexto = textoONull(mapa, "rol");
    // The role is checked first, so an unknown role is reported as such even when the rest of the
    // user is incomplete.
    const std::optional<UserRole> rol = rolDesdeNombre(rolTexto);
    if (!rol) {
        throw AuthException(AuthFailure::rolDesconocido, QStringLiteral("Tu rol (\"") + rolTexto +
                                                             QStringLiteral("\") no es reconocido por esta versión de la aplicación."));
    }
    const std::optional<QString> id = json::textoFormaDe(mapa, "id");
    // An id made only of white space is as invalid as a missing one.
    if (!id || id->trimmed().isEmpty()) throw AuthException(AuthFailure::respuestaInvalida, kRespuestaInvalida);

    UserModel u;
    u.id = *id;
    u.nombre = textoONull(mapa, "nombre");
    u.usuario = textoONull(mapa, "usuario");
    u.empresa = textoONull(mapa, "empresa");
    u.cargo = textoONull(mapa, "cargo");
    u.correo = textoNoVacio(mapa, "correo");
    u.telefono = textoNoVacio(mapa, "telefono");
    u.pilaVigente = textoNoVacio(mapa, "pila_vigente");
    const Json& activo = miembroONulo(mapa, "activo");
    // Active when the value is JSON true or its text form is "1"; anything else, a missing value
    // included, is inactive.
    u.activo = (activo.is_boolean() && activo.get<bool>()) || json::textoFormaDe(mapa, "activo") == QStringLiteral("1");
    if (const auto fecha = json::textoFormaDe(mapa, "fecha_actualizacion")) u.fechaActualizacion = FechaHora::parsear(*fecha);
    u.rol = *rol;
    return u;
}

std::optional<FechaHora> AuthService::fechaUtc(const Json& valor) {
    if (!valor.is_string()) return std::nullopt;
    QString texto = json::qs(valor.get_ref<const std::string&>());
    if (texto.isEmpty()) return std::nullopt;
    // Accepts the form "YYYY-MM-DD hh:mm:ss" by turning its first space into "T".
    if (!texto.contains(u'T')) {
        const qsizetype blanco = texto.indexOf(u' ');
        if (blanco >= 0) texto[blanco] = u'T';
    }
    // A zone designator ("Z", "+hh:mm", "-hh:mm") can only follow the time.
    const qsizetype t = texto.indexOf(u'T');
    const QStringView hora = t < 0 ? QStringView() : QStringView(texto).mid(t + 1);
    // Only the time part is searched, so the hyphens of the date are not taken for an offset.
    // Without a zone, appending "Z" makes the time read as UTC.
    const bool conZona = hora.endsWith(u'Z', Qt::CaseInsensitive) || hora.contains(u'+') || hora.contains(u'-');
    if (!conZona) texto += u'Z';
    const auto fecha = FechaHora::parsear(texto, FechaHora::SinZona::Utc);
    if (!fecha) return std::nullopt;
    return fecha->aUtc();
}

QCoro::Task<AuthResult> AuthService::login(QString usuario, QString password) {
    const QString nombre = usuario.trimmed();
    // Empty input fails here, before any request is made. The user name is trimmed; the password
    // is sent as typed.
    if (nombre.isEmpty() || password.isEmpty()) {
        throw AuthException(AuthFailure::credencialesInvalidas, QStringLiteral("Escribe tu usuario y tu contraseña."));
    }

    QString idDispositivo;
    try {
        // The device id is fetched first; its failure is reported as an unauthorized device, not
        // as a connection problem.
        auto obtencion = _obtenerIdDispositivo();
        idDispositivo = co_await std::move(obtencion);
    } catch (const DeviceIdException& e) {
        throw AuthException(AuthFailure::dispositivoNoAutorizado, e.message());
    }

    Json campos = Json::object();
    campos["usuario"] = json::utf8(nombre);
    campos["password"] = json::utf8(password);
    campos["device_id"] = json::utf8(idDispositivo);
    campos["device_tipo"] = json::utf8(PlataformaCliente::tipoDispositivo());
    campos["plataforma"] = json::utf8(PlataformaCliente::actual());
    campos["app_version"] = json::utf8(ajustes::versionApp());
    campos["nombre_equipo"] = json::utf8(PlataformaCliente::nombreEquipo());

    Json respuesta;
    try {
        auto envio = _api.postPublico(std::move(campos));
        respuesta = co_await std::move(envio);
    } catch (const ApiException& e) {
        diagnostico::escribir(diagnostico::categoria::api(), QStringLiteral("[KORVAN AUTH API] "),
                              QStringLiteral("HTTP=") + (e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("null")) +
                                  QStringLiteral(" codigo=") + e.code().value_or(QStringLiteral("sin_codigo")));
        throw desdeApi(e);
    }
    // Any other failure of the request is not a connection failure and passes unchanged.

    const Json& data = miembroONulo(respuesta, "data");
    const Json& token = miembroONulo(data, "token");
    const std::optional<FechaHora> expira = fechaUtc(miembroONulo(data, "expira_en"));
    const Json& usuarioJson = miembroONulo(data, "usuario");
    // Everything the session needs is checked before anything is stored: a data object, a
    // non-empty token string, a readable expiry and a user object.
    if (!data.is_object() || !token.is_string() || token.get_ref<const std::string&>().empty() || !expira ||
        !usuarioJson.is_object()) {
        throw AuthException(AuthFailure::respuestaInvalida, kRespuestaInvalida);
    }
    // Can throw AuthException for an unknown role or a missing id, before the key store is
    // touched.
    const UserModel usuarioModelo = usuarioDesdeMapa(usuarioJson);
    const MapaPermisos permisos = permisosDesdeJson(miembroONulo(data, "permisos"));
    const QString tokenSesion = json::qs(token.get_ref<const std::string&>());

    // A key store that cannot keep the session does not stop the sign-in: the session lasts for
    // this process, and whatever the failed write left is deleted so that no older session is
    // restored at the next start.
    std::exception_ptr falloGuardado;
    // Only a key-store failure is caught; any other error of the write propagates and ends the
    // sign-in.
    try {
        auto guardado = _sesiones->guardar(StoredSession{tokenSesion, *expira, FechaHora::ahoraUtc(), usuarioJson, permisos});
        co_await std::move(guardado);
    } catch (const plataforma::ErrorAlmacenSeguro&) {
        falloGuardado = std::current_exception();
    }
    if (falloGuardado) {
        diagnostico::escribir(diagnostico::categoria::api(), kEtiquetaAuth,
                              QStringLiteral("la sesión queda solo en memoria: ") + diagnostico::textoDeExcepcion(falloGuardado),
                              {}, diagnostico::Nivel::aviso);
        try {
            // Removes whatever the failed write may have left, writing the delete note first.
            auto limpieza = borrarSesionGuardada();
            co_await std::move(limpieza);
        } catch (const plataforma::ErrorAlmacenSeguro&) {
            // Already reported: the store refuses its work.
        }
    } else {
        // The stored session is this sign-in's: nothing left behind by a sign-out remains.
        olvidarBorradoPendiente();
    }
    // The token is installed only once storage is settled. The result's last field tells whether
    // the session was kept for later starts.
    _sesion->establecerTokenSesionActual(tokenSesion);
    co_return AuthResult{usuarioModelo, permisos, !falloGuardado};
}

// Three outcomes: true, false, or nothing when the database cannot be read.
std::optional<bool> AuthService::borradoPendiente() {
    try {
        return _sesionRecordada->borradoPendiente();
    } catch (...) {
        return std::nullopt;
    }
}

void AuthService::olvidarBorradoPendiente() {
    try {
        _sesionRecordada->olvidarBorradoPendiente();
    } catch (...) {
        // The note stays: the next start deletes a session that was already gone.
        diagnostico::escribir(diagnostico::categoria::api(), kEtiquetaAuth,
                              QStringLiteral("no se pudo quitar la nota de sesión por borrar: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
    }
}

QCoro::Task<std::optional<StoredSession>> AuthService::sesionAlIniciar() {
    // A database that cannot tell leaves no token, silently, as an unreadable key store does (the
    // start-up screen's probe then reports the database).
    const std::optional<bool> pendiente = borradoPendiente();
    if (!pendiente.has_value()) co_return std::nullopt;
    // A pending delete is carried out now and no session is offered; the note already exists, so
    // `borrarAnotada` is told so.
    if (*pendiente) {
        auto borrado = borrarAnotada(true);
        co_await std::move(borrado);
        co_return std::nullopt;
    }
    auto lectura = _sesiones->leer();
    co_return co_await std::move(lectura);
}

QCoro::Task<std::optional<AuthResult>> AuthService::restaurar() {
    const std::optional<bool> pendiente = borradoPendiente();
    if (!pendiente.has_value()) {
        diagnostico::escribir(diagnostico::categoria::api(), kEtiquetaAuth,
                              QStringLiteral("no se restaura: la base local no dice si la sesión guardada está por borrar"),
                              {}, diagnostico::Nivel::aviso);
    }
    if (!pendiente.has_value() || *pendiente) {
        // A session whose delete was asked for is never used again, online or not.
        _sesion->establecerTokenSesionActual({});
        // Without a readable note nothing is deleted here; only the token is cleared.
        if (pendiente.has_value()) {
            auto borrado = borrarAnotada(true);
            co_await std::move(borrado);
        }
        co_return std::nullopt;
    }
    auto lectura = _sesiones->leer();
    const std::optional<StoredSession> guardada = co_await std::move(lectura);
    if (!guardada) {
        _sesion->establecerTokenSesionActual({});
        co_return std::nullopt;
    }
    // The stored token is installed before validation, because the `getSesion` request reads it
    // from the session.
    _sesion->establecerTokenSesionActual(guardada->token);

    bool descartar = false;
    try {
        auto consulta = _api.getSesion();
        const Json respuesta = co_await std::move(consulta);
        const Json& data = miembroONulo(respuesta, "data");
        const Json& usuarioJson = miembroONulo(data, "usuario");
        if (!data.is_object() || !usuarioJson.is_object()) {
            throw AuthException(AuthFailure::respuestaInvalida, kRespuestaInvalida);
        }
        const MapaPermisos permisos = permisosDesdeJson(miembroONulo(data, "permisos"));
        const UserModel usuarioModelo = usuarioDesdeMapa(usuarioJson);
        // A missing or unreadable expiry in the answer keeps the stored one.
        const FechaHora expira = fechaUtc(miembroONulo(data, "expira_en")).value_or(guardada->expiraEn);
        // Refreshes the stored session with the server's user, permissions and expiry, and stamps
        // the validation time that `desdeGuardada` measures the offline grace from.
        auto guardado = _sesiones->guardar(guardada->copyWith(expira, permisos, FechaHora::ahoraUtc(), usuarioJson));
        co_await std::move(guardado);
        co_return AuthResult{usuarioModelo, permisos};
    } catch (const ApiException& e) {
        // Only a session-loss code or a 401 drops the session; any other API error falls back to
        // the stored copy.
        descartar = codigosSesionInvalida().contains(e.code().value_or(QString())) || e.statusCode() == 401;
    } catch (const AuthException& e) {
        // Only a role this version does not know discards the session; other AuthExceptions, such
        // as an invalid answer, fall back to offline use.
        descartar = e.failure() == AuthFailure::rolDesconocido;
    } catch (...) {
        // No connection, time-out, a server or storage error: the stored session may serve offline.
    }
    if (descartar) {
        auto descarte = descartarSesion();
        co_await std::move(descarte);
        co_return std::nullopt;
    }
    // Reached after any failure that did not discard the session; the stored copy is checked for
    // offline use.
    auto offline = desdeGuardada(*guardada);
    co_return co_await std::move(offline);
}

QCoro::Task<std::optional<AuthResult>> AuthService::desdeGuardada(StoredSession sesion) {
    const FechaHora ahora = FechaHora::ahoraUtc();
    // Offline use needs two things: the last validation must be within kGraciaSinConexionSegundos,
    // compared in microseconds, and the expiry must not have passed.
    const bool graciaVencida = sesion.ultimaValidacion.microsegundosHasta(ahora) > kGraciaSinConexionSegundos * 1000000;
    bool utilizable = !graciaVencida && ahora <= sesion.expiraEn;
    std::optional<AuthResult> resultado;
    if (utilizable) {
        try {
            // The stored user is parsed again, so a role this version cannot read, or a missing
            // id, discards the session.
            resultado = AuthResult{usuarioDesdeMapa(sesion.usuario), sesion.permisos};
        } catch (const AuthException&) {
            utilizable = false;
        }
    }
    if (!utilizable) {
        auto descarte = descartarSesion();
        co_await std::move(descarte);
    }
    // Empty whenever the session was discarded.
    co_return resultado;
}

QCoro::Task<> AuthService::logout() {
    // Noted before the server is told: a sign-out cut off while it waits leaves nothing to restore.
    const bool anotado = anotarBorradoPendiente();
    // The server is told only when a token is held, and a failed call is ignored.
    if (!_sesion->tokenSesionActual().isEmpty()) {
        try {
            auto salida = _api.postSesion(QStringLiteral("auth_logout.php"));
            co_await std::move(salida);
        } catch (...) {
            // The server's answer does not matter: the session ends here in every case.
        }
    }
    // Cleared before the delete, so no later request carries the ended session.
    _sesion->establecerTokenSesionActual({});
    // When the note could not be written, a failed delete is rethrown to the caller of `logout`.
    auto borrado = borrarAnotada(anotado);
    co_await std::move(borrado);
}

QCoro::Task<> AuthService::descartarSesion() {
    _sesion->establecerTokenSesionActual({});
    auto borrado = borrarSesionGuardada();
    co_await std::move(borrado);
}

QCoro::Task<> AuthService::borrarSesionGuardada() {
    const bool anotado = anotarBorradoPendiente();
    auto borrado = borrarAnotada(anotado);
    co_await std::move(borrado);
}

// Returns whether the note was written; a failure to write it is logged, not thrown.
bool AuthService::anotarBorradoPendiente() {
    try {
        _sesionRecordada->anotarBorradoPendiente();
        return true;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::api(), kEtiquetaAuth,
                              QStringLiteral("no se pudo anotar el borrado de la sesión guardada: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::aviso);
        return false;
    }
}

// On success the note is removed. On a key-store failure without a note, the error is rethrown,
// because nothing would delete the session later. With a note, the failure is only logged, and the
// next start deletes the session.
QCoro::Task<> AuthService::borrarAnotada(bool anotado) {
    std::exception_ptr fallo;
    try {
        auto borrado = _sesiones->borrar();
        co_await std::move(borrado);
    } catch (const plataforma::ErrorAlmacenSeguro&) {
        fallo = std::current_exception();
    }
    if (!fallo) {
        olvidarBorradoPendiente();
        co_return;
    }
    if (!anotado) std::rethrow_exception(fallo);
    diagnostico::escribir(diagnostico::categoria::api(), kEtiquetaAuth,
                          QStringLiteral("la sesión guardada sigue sin borrar; no se restaurará y se borrará al iniciar: ") +
                              diagnostico::textoDeExcepcion(fallo),
                          {}, diagnostico::Nivel::aviso);
}

}  // namespace korvan
