#include "utils/secretos.h"

#include "ajustes.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <iterator>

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

namespace {

// The names whose value is a secret: the key words alone or ending a longer name
// ("access_token", "X-KORVAN-SESSION", "apiToken", "nueva_contraseña", "client_secret",
// "x-api-key").
const QString kNombreSecreto = QStringLiteral(
    R"re([\w-]*(?:token|password|contrase\w*|sesi[oó]n|session|secret(?:[_-]?key)?|api[_-]?key|authorization))re");
// An authorisation scheme before the credentials stays readable: "Bearer ***".
const QString kEsquema = QStringLiteral(R"re((?:(Bearer|Basic|Digest)\s+)?)re");

QRegularExpression patronSecreto(const QString& texto) {
    return QRegularExpression(texto, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// Every match of `expresion` replaced by what `reemplazo` makes of it.
template <class F>
QString reemplazar(const QString& texto, const QRegularExpression& expresion, F reemplazo) {
    QString resultado;
    qsizetype desde = 0;
    auto it = expresion.globalMatch(texto);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        resultado += QStringView(texto).mid(desde, m.capturedStart() - desde);
        resultado += reemplazo(m);
        desde = m.capturedEnd();
    }
    resultado += QStringView(texto).mid(desde);
    return resultado;
}

// name: value, name=value, "name": "value", 'name' => 'value' and the same inside escaped JSON
// (\"name\":\"value\"). A value in quotes keeps its quotes; a bare one is written name=***.
QString enmascararPares(const QString& texto) {
    static const QRegularExpression clave = patronSecreto(
        QStringLiteral(R"re((?<![\w-])(\\?["']?)()re") + kNombreSecreto + QStringLiteral(R"re()\1(\s*(?:=>|[:=])\s*))re") + kEsquema +
        QStringLiteral(R"re((?:\\"((?:\\\\\\"|\\[^"]|[^\\])*)\\"|"((?:[^"\\]|\\.)*)"|'([^']*)'|(\S+)))re"));
    return reemplazar(texto, clave, [](const QRegularExpressionMatch& m) {
        const QString comilla = m.captured(1);
        const QString palabra = comilla + m.captured(2) + comilla;
        const QString esquema = m.captured(4).isEmpty() ? QString() : m.captured(4) + u' ';
        if (m.capturedStart(5) >= 0) return palabra + m.captured(3) + QStringLiteral("\\\"") + esquema + QStringLiteral("***\\\"");
        if (m.capturedStart(6) >= 0) return palabra + m.captured(3) + u'"' + esquema + QStringLiteral("***\"");
        if (m.capturedStart(7) >= 0) return palabra + m.captured(3) + u'\'' + esquema + QStringLiteral("***'");
        return palabra + u'=' + esquema + QStringLiteral("***");
    });
}

// A dump of a PHP array: [password] => value, up to the end of the line or the next key.
QString enmascararVolcado(const QString& texto) {
    static const QRegularExpression clave =
        patronSecreto(QStringLiteral(R"re(\[()re") + kNombreSecreto + QStringLiteral(R"re()\](\s*=>\s*)(?:(?!\s\[)[^\r\n])+)re"));
    return reemplazar(texto, clave, [](const QRegularExpressionMatch& m) {
        return u'[' + m.captured(1) + u']' + m.captured(2) + QStringLiteral("***");
    });
}

// A form body or query written once more in percent-encoding: token%3Dvalue%26... keeps the rest.
QString enmascararCodificado(const QString& texto) {
    static const QRegularExpression clave = patronSecreto(QStringLiteral(R"re((?:(?<=%26)|(?<=%3F)|(?<![\w%-]))()re") + kNombreSecreto +
                                                   QStringLiteral(R"re()(%3D|%3A)(?:(?!%26)[^\s&"'])+)re"));
    return reemplazar(texto, clave, [](const QRegularExpressionMatch& m) { return m.captured(1) + m.captured(2) + QStringLiteral("***"); });
}

// Bearer credentials anywhere, also without their header's name.
QString enmascararPortador(const QString& texto) {
    static const QRegularExpression portador = patronSecreto(QStringLiteral(R"re(\b(Bearer)\s+[A-Za-z0-9._~+/=-]+)re"));
    return reemplazar(texto, portador, [](const QRegularExpressionMatch& m) { return m.captured(1) + QStringLiteral(" ***"); });
}

// Whether the text holds a word every secret name or scheme above contains. Most log lines hold
// none, and a plain search costs far less than the expressions (a long list logs one line per
// record).
bool puedeLlevarNombreSecreto(QStringView texto) {
    static const QStringView kPalabras[] = {u"token",  u"password", u"contrase", u"sesi",         u"session",
                                            u"secret", u"key",      u"bearer",   u"authorization"};
    // The text is folded once and then searched plainly: the same answer as a case-insensitive
    // search per word (which folds every unit as QChar::toCaseFolded does), at a fraction of its
    // cost; a download logs a line per record.
    QString plegado(texto.size(), Qt::Uninitialized);
    QChar* destino = plegado.data();
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        *destino++ = u < 0x80 ? QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u) : c.toCaseFolded();
    }
    return std::any_of(std::begin(kPalabras), std::end(kPalabras),
                       [&plegado](QStringView palabra) { return plegado.contains(palabra); });
}

}  // namespace

QString enmascarar(const QString& texto) {
    QString salida = texto;
    {
        std::lock_guard bloqueo(registro().mutex);
        for (const QString& v : std::as_const(registro().valores)) salida.replace(v, QStringLiteral("***"));
    }
    if (puedeLlevarNombreSecreto(salida)) {
        salida = enmascararPortador(enmascararCodificado(enmascararVolcado(enmascararPares(salida))));
    }

    static const QRegularExpression tokenModulo(QStringLiteral("(?<!X-)KORVAN-[A-Z0-9-]+"));
    if (salida.contains(QStringLiteral("KORVAN-"))) salida.replace(tokenModulo, QStringLiteral("***"));
    return salida;
}

}  // namespace korvan::secretos
