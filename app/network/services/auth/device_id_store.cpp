/*
 * Hands out the installation's device identifier: the cached value if there is one, otherwise the
 * stored value when it passes the pattern, otherwise a new identifier that is written and then
 * read back before it is cached. A store failure, or a read-back that differs, raises
 * DeviceIdException with a message for the user and leaves the cache empty, so the next call tries
 * again.
 */
#include "services/auth/device_id_store.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>

namespace korvan {

namespace {
const QString kClave = QStringLiteral("korvan.device_id");

QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }
}  // namespace

DeviceIdStore::DeviceIdStore(std::shared_ptr<plataforma::AlmacenSeguro> almacen) : _almacen(std::move(almacen)) {}

QString DeviceIdStore::nuevoIdentificador() {
    std::array<quint32, 4> palabras;
    QRandomGenerator::system()->fillRange(palabras.data(), palabras.size());
    // Four random 32-bit words give 16 bytes, which are 32 hexadecimal digits; with "dev-" the
    // identifier has 36 characters from the allowed set, so a made identifier always passes
    // esIdentificadorAceptable.
    const QByteArray bytes(reinterpret_cast<const char*>(palabras.data()), sizeof palabras);
    return QStringLiteral("dev-") + QString::fromLatin1(bytes.toHex());
}

bool DeviceIdStore::esIdentificadorAceptable(const QString& valor) {
    static const QRegularExpression patron(QStringLiteral("^[A-Za-z0-9._-]{8,100}$"));
    return patron.match(valor).hasMatch();
}

QCoro::Task<QString> DeviceIdStore::obtener() {
    // QCoro moves from a returned lvalue: the cache is handed out as a copy, or the next call
    // would find it empty.
    if (_cache) co_return QString(*_cache);

    std::optional<QString> guardado;
    try {
        auto lectura = _almacen->leer(kClave);
        guardado = co_await std::move(lectura);
    } catch (const std::exception& e) {
        throw DeviceIdException(QStringLiteral("No fue posible leer la identidad segura de este dispositivo (") + textoDe(e) +
                                QStringLiteral("). Reinicie la aplicación; si persiste, contacte al administrador."));
    }
    // An absent value, a 7-character string or a value with a space falls through and is replaced
    // by a new identifier.
    if (guardado && esIdentificadorAceptable(*guardado)) {
        _cache = guardado;
        co_return QString(*_cache);
    }

    const QString nuevo = nuevoIdentificador();
    std::optional<QString> releido;
    try {
        auto escritura = _almacen->escribir(kClave, nuevo);
        co_await std::move(escritura);
        auto lectura = _almacen->leer(kClave);
        releido = co_await std::move(lectura);
    } catch (const std::exception& e) {
        throw DeviceIdException(QStringLiteral("No fue posible guardar la identidad segura de este dispositivo (") +
                                textoDe(e) +
                                QStringLiteral("). Sin ella no se puede registrar como dispositivo autorizado."));
    }
    // A read-back of nothing also differs here.
    if (releido != nuevo) throw DeviceIdException(QStringLiteral("El identificador guardado no coincide al volver a leerlo."));
    _cache = nuevo;
    co_return nuevo;
}

}  // namespace korvan
