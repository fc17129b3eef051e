#pragma once

// What the two reception screens work with, found once by whoever opens them.

#include <QPointer>

namespace korvan {

class EquipoEnServicioProvider;
class NotificacionProvider;
class RaizApp;
class UserProvider;
namespace plataforma {
class SelectorArchivos;
}

struct ContextoRecepcion {
    QPointer<EquipoEnServicioProvider> equipos;
    QPointer<UserProvider> usuarios;
    QPointer<NotificacionProvider> notificaciones;
    // The platform's file selection (photos); owned by the root, which outlives every screen.
    plataforma::SelectorArchivos* selector = nullptr;

    // The application's objects of `raiz`.
    static ContextoRecepcion de(RaizApp& raiz);
};

}  // namespace korvan
