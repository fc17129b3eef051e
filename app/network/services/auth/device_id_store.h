#pragma once

#include "plataforma/servicios_plataforma.h"
#include "utils/errores.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvan {

// A failure to read or keep the device identifier. Text form: "DeviceIdException: " + message.
class DeviceIdException : public ErrorKorvan {
public:
    explicit DeviceIdException(const QString& message)
        : ErrorKorvan("DeviceIdException: ", message, CodigoError::dispositivo) {}
    const QString& message() const { return mensaje(); }
};

// The installation's device identifier in the secure key store ("korvan.device_id"): made once
// ("dev-" + 32 lower-case hexadecimal digits from the secure random source) and kept for good.
// A stored value is accepted when it matches ^[A-Za-z0-9._-]{8,100}$; any other is replaced.
class DeviceIdStore {
public:
    explicit DeviceIdStore(std::shared_ptr<plataforma::AlmacenSeguro> almacen);

    // The identifier, cached for the life of the object. Raises DeviceIdException only.
    QCoro::Task<QString> obtener();

    static QString nuevoIdentificador();
    static bool esIdentificadorAceptable(const QString& valor);

private:
    std::shared_ptr<plataforma::AlmacenSeguro> _almacen;
    std::optional<QString> _cache;
};

}  // namespace korvan
