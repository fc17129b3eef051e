/*
 * Serves the settings compiled into the build (version, company lines, module tokens) and holds
 * one process-wide API base address. That address starts as the compiled one and can be replaced
 * or restored later. A mutex guards it, so reads, replacements and restores from different threads
 * do not interleave. A candidate address is checked before the lock is taken, so a rejected one
 * never touches the stored value.
 */
#include "ajustes.h"

#include "korvan_ajustes.h"
#include "utils/errores.h"

#include <QRegularExpression>
#include <QUrl>

#include <mutex>

namespace korvan::ajustes {

namespace {
// Function-local statics are built on first use, so the mutex and the address exist before any
// caller in another translation unit reaches them.
std::mutex& mutexUrl() {
    static std::mutex m;
    return m;
}
QString& urlActual() {
    static QString url = QString::fromUtf8(ajustes_compilados::kUrlBaseApi);
    return url;
}
QString sinBarraFinal(QString url) {
    while (url.endsWith(u'/')) url.chop(1);
    return url;
}
}  // namespace

QString versionApp() { return QString::fromUtf8(ajustes_compilados::kVersionApp); }

QString razonSocialEmpresa() { return QString::fromUtf8(ajustes_compilados::kRazonSocialEmpresa); }
QString nitEmpresa() { return QString::fromUtf8(ajustes_compilados::kNitEmpresa); }
QString contactoEmpresa() { return QString::fromUtf8(ajustes_compilados::kContactoEmpresa); }

// Rejects unparseable URLs, URLs without a host and URLs with user information. Only "https" is
// accepted everywhere; "http" is accepted only for the three loopback host spellings.
bool esUrlBaseAceptable(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() || !u.userInfo().isEmpty()) return false;
    if (u.scheme() == u"https") return true;
    if (u.scheme() != u"http") return false;
    const QString host = u.host();
    return host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
}

// The stored address keeps whatever slashes it was given; they are stripped on each read instead.
QString urlBaseApi() {
    std::lock_guard bloqueo(mutexUrl());
    return sinBarraFinal(urlActual());
}

void establecerUrlBaseApi(const QString& url) {
    if (!esUrlBaseAceptable(url)) {
        throw ErrorArgumento(QStringLiteral("La dirección del API debe usar https:// (http:// solo en la interfaz local)."));
    }
    std::lock_guard bloqueo(mutexUrl());
    urlActual() = url;
}

void restablecerUrlBaseApi() {
    std::lock_guard bloqueo(mutexUrl());
    urlActual() = QString::fromUtf8(ajustes_compilados::kUrlBaseApi);
}

QString tokenModulo(const QString& modulo) {
    for (const auto& entrada : ajustes_compilados::kTokensModulo) {
        if (modulo == QLatin1String(entrada.modulo)) return QString::fromUtf8(entrada.token);
    }
    throw ErrorArgumento(QStringLiteral("módulo sin token configurado: ") + modulo);
}

QStringList todosLosTokensModulo() {
    QStringList lista;
    for (const auto& entrada : ajustes_compilados::kTokensModulo) lista.append(QString::fromUtf8(entrada.token));
    lista.removeDuplicates();
    return lista;
}

}  // namespace korvan::ajustes
