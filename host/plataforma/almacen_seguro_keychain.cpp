/*
 * Reads, writes and deletes secrets in the system key store by starting one qtkeychain job per
 * call, awaiting its finished signal through QCoro, then turning the job's error into a result or
 * into an ErrorAlmacenSeguro thrown by fallar. Each job is owned by a unique_ptr with
 * auto-deletion off, so it outlives the await and is freed when the coroutine ends. Every job
 * refuses the insecure fallback.
 */
#include "almacen_seguro_keychain.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace korvan::anfitrion {

namespace {
// Error texts name the operation and the key, never a value.
[[noreturn]] void fallar(const QString& operacion, const QString& clave, const QKeychain::Job& trabajo) {
    throw plataforma::ErrorAlmacenSeguro(
        QStringLiteral("Almacén seguro: no se pudo %1 \"%2\" (%3)").arg(operacion, clave, trabajo.errorString()));
}
}  // namespace

AlmacenSeguroKeychain::AlmacenSeguroKeychain(QString servicio) : _servicio(std::move(servicio)) {}

QCoro::Task<std::optional<QString>> AlmacenSeguroKeychain::leer(QString clave) {
    auto trabajo = std::make_unique<QKeychain::ReadPasswordJob>(_servicio);
    // Auto-deletion is off so the unique_ptr stays the only owner and the job can still be read
    // after finished.
    trabajo->setAutoDelete(false);
    trabajo->setKey(clave);
    trabajo->setInsecureFallback(false);
    trabajo->start();
    co_await qCoro(trabajo.get(), &QKeychain::Job::finished);
    // A missing entry is a normal answer for a read (nullopt); any other error throws.
    if (trabajo->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (trabajo->error() != QKeychain::NoError) fallar(QStringLiteral("leer"), clave, *trabajo);
    co_return trabajo->textData();
}

QCoro::Task<> AlmacenSeguroKeychain::escribir(QString clave, QString valor) {
    auto trabajo = std::make_unique<QKeychain::WritePasswordJob>(_servicio);
    trabajo->setAutoDelete(false);
    trabajo->setKey(clave);
    trabajo->setInsecureFallback(false);
    trabajo->setTextData(valor);
    trabajo->start();
    co_await qCoro(trabajo.get(), &QKeychain::Job::finished);
    if (trabajo->error() != QKeychain::NoError) fallar(QStringLiteral("guardar"), clave, *trabajo);
}

QCoro::Task<> AlmacenSeguroKeychain::borrar(QString clave) {
    auto trabajo = std::make_unique<QKeychain::DeletePasswordJob>(_servicio);
    trabajo->setAutoDelete(false);
    trabajo->setKey(clave);
    trabajo->setInsecureFallback(false);
    trabajo->start();
    co_await qCoro(trabajo.get(), &QKeychain::Job::finished);
    // Deleting an entry that does not exist counts as success, so borrar can be repeated.
    if (trabajo->error() != QKeychain::NoError && trabajo->error() != QKeychain::EntryNotFound) {
        fallar(QStringLiteral("borrar"), clave, *trabajo);
    }
}

}  // namespace korvan::anfitrion
