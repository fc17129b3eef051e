#pragma once

// What the technicians' balance screens work with, found once by whoever opens them.

#include <QPointer>

namespace korvan {

class InventarioProvider;
class InventarioTecnicoProvider;
class RaizApp;
class RepuestoDadoDeBajaProvider;
class UserProvider;

struct ContextoInventarioTecnico {
    QPointer<InventarioTecnicoProvider> saldos;
    QPointer<InventarioProvider> inventario;
    QPointer<UserProvider> usuarios;
    QPointer<RepuestoDadoDeBajaProvider> bajas;

    // The application's holders of `raiz`.
    static ContextoInventarioTecnico de(RaizApp& raiz);
};

}  // namespace korvan
