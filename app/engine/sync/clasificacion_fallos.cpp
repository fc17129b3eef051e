/*
 * Classifies failed sends of queued operations. `mensajeAlmacenado` turns a thrown failure into
 * the stored message, prefixing API errors with the markers the header declares.
 * `esperaReintento`, `esperandoReintento` and `esConflictoPermanente` later read that stored text
 * back through those markers, so retry timing depends on the prefixes written here.
 * `padreEsperado` and `esDependenciaPendiente` read the raw failure text instead.
 */
#include "sync/clasificacion_fallos.h"

#include "services/api/api_exception.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/secretos.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvan::clasificacion {

namespace {

using std::chrono::seconds;

constexpr seconds kEsperaEndpointNoDisponible{21600};
constexpr seconds kEsperaPayloadGrande{3600};
// Base and ceiling, in seconds, of the doubling wait for errors without a marker.
constexpr std::int64_t kEsperaBase = 30;
constexpr std::int64_t kEsperaMaxima = 1800;

const QString kReintentarAhora = QStringLiteral("\"Reintentar ahora\"");

QString estadoTexto(const ApiException& e) {
    // A missing status reads "sin estado" in the non-JSON message.
    return e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("sin estado");
}

// The first matching rule among a code-less 404, 413 or oversize payload, and a non-JSON answer
// replaces the API text; the permanent-conflict check then runs on the result.
QString mensajeApi(const ApiException& e, const QString& endpoint) {
    const int estado = e.statusCode().value_or(0);
    const QString codigo = e.code().value_or(QString());
    QString m = e.texto();
    // A 404 that carries a code is an application answer, so only a code-less one counts as a
    // missing endpoint.
    if (estado == 404 && !e.code()) {
        m = kEndpointNoDisponible + u' ' + endpoint + QStringLiteral(" no existe en el servidor. Se reintentará cada 6 h o con ") +
            kReintentarAhora + u'.';
    } else if (estado == 413 || e.codigoError() == CodigoError::payloadDemasiadoGrande) {
        m = kPayloadDemasiadoGrande + QStringLiteral(" el servidor rechazó el tamaño del envío (") + endpoint +
            QStringLiteral("). Los datos se conservan; se reintentará cada hora o con ") + kReintentarAhora + u'.';
    } else if (e.codigoError() == CodigoError::respuestaNoJson) {
        m = kServidorSinJson + QStringLiteral(" HTTP ") + estadoTexto(e) + QStringLiteral(": ") + e.message();
    }
    // Skipped when the text already carries the marker, so the marker is never added twice.
    if (!m.contains(kConflictoPermanente)) {
        // Example: a 409 with code "codigo_duplicado" gives "CONFLICTO_PERMANENTE:
        // codigo_duplicado: <message>"; a 409 with an unlisted code stays retryable.
        const bool rechazo = estado == 400 || estado == 422 || (estado == 409 && codigosConflictoPermanente().contains(codigo));
        if (rechazo) {
            m = kConflictoPermanente + u' ' + (e.code() ? codigo : QStringLiteral("rechazado")) + QStringLiteral(": ") +
                e.message();
        } else if (endpoint == u"contactos.php" && estado == 409 && codigo == u"CONTACTO_ID_EXISTENTE") {
            // Keeps the text built so far and only prepends the marker.
            m = kConflictoPermanente + u' ' + m;
        }
    }
    return m;
}

}  // namespace

const QStringList& codigosConflictoPermanente() {
    static const QStringList codigos = {
        QStringLiteral("cantidad_insuficiente"), QStringLiteral("codigo_duplicado"),   QStringLiteral("conflicto_version"),
        QStringLiteral("certificado_duplicado"), QStringLiteral("transicion_invalida"), QStringLiteral("mismo_tecnico"),
        QStringLiteral("tipo_no_admitido"),      QStringLiteral("movimiento_inmutable"),
    };
    return codigos;
}

std::optional<seconds> esperaReintento(const std::optional<QString>& ultimoError, std::int64_t intentos) {
    // Zero or negative attempts give no wait.
    if (intentos < 1) return std::nullopt;
    const QString error = ultimoError.value_or(QString());
    if (error.startsWith(kEndpointNoDisponible)) return kEsperaEndpointNoDisponible;
    if (error.startsWith(kPayloadDemasiadoGrande)) return kEsperaPayloadGrande;
    // The exponent stops at 6, which also keeps the shift small: attempt 3 gives 30<<2 = 120 s,
    // and attempt 7 gives 30<<6 = 1920, clamped to 1800.
    const std::int64_t k = std::clamp<std::int64_t>(intentos - 1, 0, 6);
    return seconds(std::clamp<std::int64_t>(kEsperaBase << k, kEsperaBase, kEsperaMaxima));
}

bool esperandoReintento(const std::optional<QString>& ultimoError, std::int64_t intentos,
                        const std::optional<FechaHora>& ultimoIntento, const FechaHora& horaPasada) {
    const std::optional<seconds> espera = esperaReintento(ultimoError, intentos);
    if (!espera || !ultimoIntento) return false;
    return horaPasada < ultimoIntento->sumarSegundos(espera->count());
}

bool esConflictoPermanente(const std::optional<QString>& ultimoError) {
    return ultimoError && ultimoError->contains(kConflictoPermanente);
}

QString textoDeFallo(std::exception_ptr error) { return diagnostico::textoDeExcepcion(error); }

bool esDependenciaPendiente(const QString& textoFallo) { return textoFallo.contains(kDependenciaPendiente); }

std::optional<QString> padreEsperado(const QString& textoFallo, const QString& nombre) {
    // The name is escaped so it matches literally; the id is the first run of non-space characters
    // after it.
    const QRegularExpression patron(QStringLiteral("DEPENDENCIA_PENDIENTE:\\s*") + QRegularExpression::escape(nombre) +
                                    QStringLiteral("\\s+([^\\s]+)"));
    const QRegularExpressionMatch m = patron.match(textoFallo);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

QString mensajeAlmacenado(std::exception_ptr error, const QString& endpoint) {
    QString m;
    try {
        // Rethrown so the handlers below can pick the failure by its type.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        m = mensajeApi(e, endpoint);
    } catch (const Fallo& e) {
        m = e.mensaje();
    } catch (const ErrorNoSoportado& e) {
        m = e.mensaje();
    } catch (...) {
        m = textoDeFallo(std::current_exception());
    }
    // The masking covers every branch, including the messages built for API errors.
    return secretos::enmascarar(m);
}

}  // namespace korvan::clasificacion
