#include "utils/secretos.h"

#include "ajustes.h"

#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace korvan::secretos {

namespace {

constexpr qsizetype kLongitudMinima = 6;

struct Registro {
    std::mutex mutex;
    QSet<QString> valores;
    Registro() {
        for (const QString& t : ajustes::todosLosTokensModulo()) {
            if (t.size() >= kLongitudMinima) valores.insert(t);
        }
    }
};

Registro& registro() {
    static Registro r;
    return r;
}

}  // namespace

void registrar(const QString& valor) {
    if (valor.size() < kLongitudMinima) return;
    std::lock_guard bloqueo(registro().mutex);
    registro().valores.insert(valor);
}

void olvidar(const QString& valor) {
    std::lock_guard bloqueo(registro().mutex);
    // The build's module tokens stay registered for the life of the process.
    if (ajustes::todosLosTokensModulo().contains(valor)) return;
    registro().valores.remove(valor);
}

QString enmascarar(const QString& texto) {
    QString salida = texto;
    {
        std::lock_guard bloqueo(registro().mutex);
        for (const QString& v : std::as_const(registro().valores)) salida.replace(v, QStringLiteral("***"));
    }

    static const QRegularExpression clave(
        QStringLiteral(R"re((?<![\w-])(["']?)([\w-]*(?:token|password|contrase\w*|sesi[oó]n|session))\1)re"
                       R"re((\s*[:=]\s*)(?:"((?:[^"\\]|\\.)*)"|'([^']*)'|(\S+)))re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString resultado;
    qsizetype desde = 0;
    auto it = clave.globalMatch(salida);
    while (it.hasNext()) {
        const auto m = it.next();
        resultado += QStringView(salida).mid(desde, m.capturedStart() - desde);
        const QString comilla = m.captured(1);
        const QString palabra = comilla + m.captured(2) + comilla;
        if (m.capturedStart(4) >= 0) {
            resultado += palabra + m.captured(3) + QStringLiteral("\"***\"");
        } else if (m.capturedStart(5) >= 0) {
            resultado += palabra + m.captured(3) + QStringLiteral("'***'");
        } else {
            resultado += palabra + QStringLiteral("=***");
        }
        desde = m.capturedEnd();
    }
    resultado += QStringView(salida).mid(desde);

    static const QRegularExpression tokenModulo(QStringLiteral("(?<!X-)KORVAN-[A-Z0-9-]+"));
    resultado.replace(tokenModulo, QStringLiteral("***"));
    return resultado;
}

}  // namespace korvan::secretos
