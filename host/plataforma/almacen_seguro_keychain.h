#pragma once

#include "plataforma/servicios_plataforma.h"

namespace korvan::anfitrion {

// The system key store through qtkeychain (Windows credential store, Secret Service on
// Linux). There is no insecure fallback: when the store is unavailable every call fails.
class AlmacenSeguroKeychain : public plataforma::AlmacenSeguro {
public:
    explicit AlmacenSeguroKeychain(QString servicio = QStringLiteral("korvan"));
    QCoro::Task<std::optional<QString>> leer(QString clave) override;
    QCoro::Task<> escribir(QString clave, QString valor) override;
    QCoro::Task<> borrar(QString clave) override;

private:
    QString _servicio;
};

}  // namespace korvan::anfitrion
