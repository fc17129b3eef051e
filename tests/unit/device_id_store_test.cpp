/*
 * Exercises DeviceIdStore over an in-memory secure store shared through a shared_ptr. obtener
 * reads the key and keeps a stored value that fits its pattern. Otherwise it writes a fresh "dev-"
 * identifier and reads it back to check it. A store object keeps the identifier after its first
 * success, so later calls skip the backing store. Failures in the read, the write or the read-back
 * each raise DeviceIdException with its own message.
 */
#include "plataforma_falsa.h"
#include "run_sync.h"
#include "services/auth/device_id_store.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// The key the identifier lives under; tests seed it and inspect it directly.
const QString kClave = QStringLiteral("korvan.device_id");

// A store that hands back something else than what was written.
class AlmacenOlvidadizo : public AlmacenSeguroMemoria {
public:
    // Any stored key reads back as a fixed other value, so a freshly written identifier fails its
    // read-back. An empty store still reads nullopt, which lets the store create an identifier
    // first.
    QCoro::Task<std::optional<QString>> leer(QString clave) override {
        if (valores.contains(clave)) co_return QStringLiteral("otro-valor-distinto");
        co_return std::nullopt;
    }
};

// Returns the caught exception for inspection. If nothing is thrown, it records a failure and
// returns one with an empty message, so the caller's checks still run.
DeviceIdException errorDe(DeviceIdStore& store) {
    try {
        runSync(store.obtener());
    } catch (const DeviceIdException& e) {
        return e;
    }
    ADD_FAILURE() << "se esperaba DeviceIdException";
    return DeviceIdException({});
}

TEST(DeviceIdStoreTest, CreaUnIdentificadorSeguroLoGuardaYLoConserva) {
    auto almacen = std::make_shared<AlmacenSeguroMemoria>();
    DeviceIdStore store(almacen);
    const QString id = runSync(store.obtener());
    // Expects "dev-" followed by 32 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression("^dev-[0-9a-f]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(almacen->valores.value(kClave), id);

    // Cached: the store is not read again.
    almacen->fallarLectura = true;
    EXPECT_EQ(runSync(store.obtener()), id);

    // A later start accepts it without writing.
    almacen->fallarLectura = false;
    const int escrituras = almacen->escrituras;
    // A fresh store on the same backing store finds the valid id, and the unchanged write count
    // shows it is not rewritten.
    DeviceIdStore otroArranque(almacen);
    EXPECT_EQ(runSync(otroArranque.obtener()), id);
    EXPECT_EQ(almacen->escrituras, escrituras);
    // Two calls give different values.
    EXPECT_NE(DeviceIdStore::nuevoIdentificador(), DeviceIdStore::nuevoIdentificador());
}

TEST(DeviceIdStoreTest, AceptaCualquierValorDelPatronYReemplazaLosDemas) {
    // Upper- and lowercase letters, digits, dot, underscore and hyphen are kept, and eight
    // characters are enough.
    for (const char* guardado : {"ABCdef.1_-", "12345678"}) {
        auto almacen = std::make_shared<AlmacenSeguroMemoria>();
        almacen->valores[kClave] = guardado;
        EXPECT_EQ(runSync(DeviceIdStore(almacen).obtener()), guardado);
    }
    // Seven characters, a space or an empty value are replaced by a new "dev-" id, which is also
    // written back.
    for (const char* guardado : {"1234567", "con blanco1", ""}) {
        auto almacen = std::make_shared<AlmacenSeguroMemoria>();
        almacen->valores[kClave] = guardado;
        const QString id = runSync(DeviceIdStore(almacen).obtener());
        EXPECT_TRUE(id.startsWith("dev-")) << guardado;
        EXPECT_EQ(almacen->valores.value(kClave), id);
    }
}

TEST(DeviceIdStoreTest, CadaFalloDelAlmacenDaSuMensaje) {
    auto almacen = std::make_shared<AlmacenSeguroMemoria>();
    almacen->fallarLectura = true;
    DeviceIdStore lectura(almacen);
    const auto e1 = errorDe(lectura);
    // The backing store's own error appears inside the parentheses.
    EXPECT_TRUE(e1.message().startsWith("No fue posible leer la identidad segura de este dispositivo (")) << e1.what();
    EXPECT_TRUE(e1.message().endsWith("). Reinicie la aplicación; si persiste, contacte al administrador."));
    // what() puts the class name in front of the message.
    EXPECT_TRUE(QString::fromUtf8(e1.what()).startsWith("DeviceIdException: No fue posible leer"));

    almacen->fallarLectura = false;
    almacen->fallarEscritura = true;
    DeviceIdStore escritura(almacen);
    const auto e2 = errorDe(escritura);
    EXPECT_TRUE(e2.message().startsWith("No fue posible guardar la identidad segura de este dispositivo ("));
    EXPECT_TRUE(e2.message().endsWith("). Sin ella no se puede registrar como dispositivo autorizado."));

    // The write succeeds but the read-back differs, which produces the mismatch message.
    DeviceIdStore releida(std::make_shared<AlmacenOlvidadizo>());
    EXPECT_EQ(errorDe(releida).message(), "El identificador guardado no coincide al volver a leerlo.");
}

}  // namespace
