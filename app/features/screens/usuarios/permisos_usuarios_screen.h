#pragma once

#include "screens/usuarios/permisos_edicion.h"
#include "services/api/api_client.h"
#include "services/modulo_api_service.h"
#include "utils/tareas.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QAction;
class QVBoxLayout;

namespace korvan {

class UserProvider;

// The editor's screens check the signed-in user themselves: only a superAdministrador.
bool esSuperAdministrador(const UserProvider* usuarios);
QString avisoSoloSuperAdministrador();

// "Permisos por usuario": the users whose permissions the super administrator may adjust, read
// from the server each time (nothing is stored). Tapping a user opens the detail; the list is
// read again when the detail closes. Only a signed-in superAdministrador gets the list; anybody
// else gets a page that says so, and no request is made.
class PermisosUsuariosScreen : public QWidget {
    Q_OBJECT
public:
    using Lista = ListaResponsiva<permisos_edicion::UsuarioPermisos>;

    // The holder must outlive the screen; the API client works on `sesion` (the frame's).
    PermisosUsuariosScreen(UserProvider& usuarios, SesionActual& sesion, LimitesApi limites = {}, QWidget* padre = nullptr);

    // None on the page for other roles.
    Lista* lista() const { return _lista; }
    // Reads the users again (the screen's own flow, tied to it).
    void recargar();

private:
    // The flows, tied to the screen as their owner (see utils/tareas.h).
    struct Flujos;
    void mostrarFilas();
    void tocar(const permisos_edicion::UsuarioPermisos& usuario);

    QPointer<UserProvider> _usuarios;
    QPointer<SesionActual> _sesion;
    ApiClient _api;
    ModuloApiService _modulo{_api};
    std::vector<permisos_edicion::UsuarioPermisos> _todos;
    QString _busqueda;
    Lista* _lista = nullptr;
    QWidget* _ocupado = nullptr;
    QVBoxLayout* _cajaError = nullptr;
    QWidget* _error = nullptr;
};

}  // namespace korvan
