#pragma once

// The pull side of synchronisation: refreshes the local tables of every module from the web API
// in a fixed order, each module through its own download. It runs after a login and after a
// silent session restore (the full set of steps) and every 300 s and when the network returns
// (the incremental set, without the instrument catalogue and the personal documents).
//
// One download runs at a time per synchronisation context: a call while one runs returns at
// once, without waiting for it. A download started for one user stops at the next step
// boundary once that user signed out or another signed in. A failing step is logged and
// recorded, and the next one runs; the errors of the run are published on the context
// (`ultimosErrores`, masked) when it ends. Only what fails outside the steps (a holder that
// cannot be looked up) reaches the caller.
//
// Each step holds the push engine (the context's suspension) from before its fetch until it has
// written: passes run between steps only. A pass asked for while a step held the engine is asked
// for again (the context's send-now notice) when the download ends.

#include "models/user_model.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace korvan {

class ContactoProvider;
class ContextoSincronizacion;
class EmpresaProvider;
class EquipoProvider;
class UbicacionProvider;
class UserProvider;

// What a download works with, looked up at its start. A module whose holder this build does not
// have yet leaves its member empty and its steps are left out.
struct ModulosDescarga {
    // Whose running flag and last errors the download keeps.
    QPointer<ContextoSincronizacion> contexto;
    QPointer<UserProvider> usuarios;
    QPointer<EmpresaProvider> empresas;
    QPointer<UbicacionProvider> ubicaciones;
    QPointer<ContactoProvider> contactos;
    QPointer<EquipoProvider> equipos;
    // In-app notifications: the local load (before the steps, with a signed-in user) and the
    // pull from the server for the starting user.
    std::function<void()> cargarNotificaciones{};
    std::function<QCoro::Task<>(std::optional<UserModel> usuario)> descargarNotificaciones{};
    // The users' personal documents (full downloads only); the download logs its own errors.
    std::function<QCoro::Task<>()> descargarDocumentosPerfil{};
};

class DescargaCentralService {
public:
    // The download over the holders given by the caller. The application's root reaches it
    // through its synchronisation link, filled with the holders it placed.
    static QCoro::Task<> ejecutarCon(ModulosDescarga modulos, bool completa = true);
};

}  // namespace korvan
