#include "services/api/sesion_actual.h"

#include "utils/secretos.h"

namespace korvan {

namespace {
QString& token() {
    static QString t;
    return t;
}
ManejadorSesionPerdida& manejador() {
    static ManejadorSesionPerdida m;
    return m;
}
}  // namespace

QString tokenSesionActual() { return token(); }

void establecerTokenSesionActual(const QString& nuevo) {
    if (nuevo == token()) return;
    secretos::registrar(nuevo);
    if (!token().isEmpty()) secretos::olvidar(token());
    token() = nuevo;
}

const ManejadorSesionPerdida& alInvalidarSesion() { return manejador(); }

void establecerAlInvalidarSesion(ManejadorSesionPerdida nuevo) { manejador() = std::move(nuevo); }

const QSet<QString>& codigosSesionInvalida() {
    static const QSet<QString> codigos{
        QStringLiteral("sesion_invalida"),        QStringLiteral("sesion_expirada"),
        QStringLiteral("usuario_inactivo"),       QStringLiteral("dispositivo_retirado"),
        QStringLiteral("dispositivo_no_autorizado"), QStringLiteral("plataforma_no_autorizada"),
    };
    return codigos;
}

}  // namespace korvan
