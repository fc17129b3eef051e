/*
 * Lists the users whose permissions a superAdministrador may adjust, fetched from the server on
 * each load. The constructor builds either a notice page or a title bar, a search field, a busy
 * bar, an error box and a responsive list, then queues the first load. `recargar` starts the
 * `cargar` flow. That flow fetches the users through `_modulo`, replaces `_todos` and shows them
 * filtered by `_busqueda`. Tapping a row opens the detail screen on the navigator, and destroying
 * that detail starts another load.
 */
#include "screens/usuarios/permisos_usuarios_screen.h"

#include "navegador.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "widgets/disposicion_pantalla.h"
#include "screens/usuarios/permisos_usuario_detalle_screen.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

// Coroutine flows that reach the screen only through the `Yo` handle given by `lanzarAccion`.
struct PermisosUsuariosScreen::Flujos {
    using Yo = Dueno<PermisosUsuariosScreen>;
    static QCoro::Task<> cargar(Yo yo);
};


namespace pe = permisos_edicion;

// False when there is no provider, no signed-in user, or the role is anything else.
bool esSuperAdministrador(const UserProvider* usuarios) {
    return usuarios && usuarios->usuarioActual() && usuarios->usuarioActual()->rol == UserRole::superAdministrador;
}

QString avisoSoloSuperAdministrador() {
    return QStringLiteral("Solo el superadministrador puede ajustar los permisos por usuario.");
}

PermisosUsuariosScreen::PermisosUsuariosScreen(UserProvider& usuarios, SesionActual& sesion, LimitesApi limites,
                                               QWidget* padre)
    : QWidget(padre), _usuarios(&usuarios), _sesion(&sesion), _api(sesion, limites) {
    setObjectName(QStringLiteral("permisosUsuariosScreen"));
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    // Other roles get only the notice page. `_lista` stays null, so `recargar` and `mostrarFilas`
    // do nothing and no request is ever made.
    if (!esSuperAdministrador(&usuarios)) {
        disposicion->addWidget(paginaMensaje(QStringLiteral("Permisos por usuario"), avisoSoloSuperAdministrador()));
        return;
    }

    auto* recargar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    connect(recargar, &QAction::triggered, this, &PermisosUsuariosScreen::recargar);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Permisos por usuario"), {recargar}));

    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(12);
    disposicion->addLayout(cuerpo, 1);
    // Typing only refilters the users already loaded; it makes no new request.
    auto* busqueda = new AppTextField({.label = QStringLiteral("Buscar por nombre, usuario o rol"),
                                       .icon = icono(Icono::buscar),
                                       .onChanged = [this](const QString& texto) {
                                           _busqueda = texto;
                                           mostrarFilas();
                                       }});
    busqueda->controller()->setObjectName(QStringLiteral("busquedaPermisos"));
    cuerpo->addWidget(busqueda);
    _ocupado = barraOcupado();
    cuerpo->addWidget(_ocupado);
    // The error widget sits in its own box so each load can replace it without touching the list.
    auto* cajaError = new QWidget;
    _cajaError = new QVBoxLayout(cajaError);
    _cajaError->setContentsMargins(0, 0, 0, 0);
    cuerpo->addWidget(cajaError);

    Lista::Propiedades propiedades;
    propiedades.columnas = {
        {QStringLiteral("Nombre"), [](const pe::UsuarioPermisos& u) { return u.nombre; }},
        {QStringLiteral("Usuario y rol"), [](const pe::UsuarioPermisos& u) { return u.lineaSecundaria(); }},
        {QStringLiteral("Ajustes"), [](const pe::UsuarioPermisos& u) { return u.textoAjustes(); }, true,
         [](const pe::UsuarioPermisos&) { return QColor(colores::naranjaOscuro); }},
    };
    // Rows are keyed by the user id.
    propiedades.clave = [](const pe::UsuarioPermisos& u) { return u.id; };
    // The row's arrow button and a tap on the row both lead to `tocar`.
    propiedades.acciones = [this](const pe::UsuarioPermisos& u) -> QList<AccionFila> {
        return {{.icono = icono(Icono::flecha), .ayuda = QStringLiteral("Ver permisos"), .alPulsar = [this, u] { tocar(u); }}};
    };
    propiedades.alTocar = [this](const pe::UsuarioPermisos& u) { tocar(u); };
    _lista = new Lista(propiedades);
    _lista->setObjectName(QStringLiteral("listaPermisosUsuarios"));
    cuerpo->addWidget(_lista, 1);

    // Deferred to the event loop, so the first load starts only after the constructor has
    // returned.
    QTimer::singleShot(0, this, &PermisosUsuariosScreen::recargar);
}

void PermisosUsuariosScreen::mostrarFilas() {
    if (_lista) _lista->establecerFilas(pe::filtrarUsuarios(_todos, _busqueda));
}

void PermisosUsuariosScreen::recargar() {
    // Guarded by `_lista` because the notice page has no list to fill.
    if (_lista) lanzarAccion(this, &Flujos::cargar, QStringLiteral("PERMISOS: "));
}

QCoro::Task<> PermisosUsuariosScreen::Flujos::cargar(Yo yo) {
    yo->_ocupado->show();
    std::optional<std::vector<Json>> objetos;
    QString error;
    try {
        auto consulta = yo->_modulo.listar(pe::kEndpoint);
        // Awaited through `mostrada` with the owner handle, so the flow is tied to the screen
        // while the request runs.
        objetos = co_await mostrada(yo, std::move(consulta));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    PermisosUsuariosScreen& s = yo.objeto();
    s._ocupado->hide();
    // Any earlier error is removed on every load, whether the new load succeeds or fails.
    if (s._error) {
        s._error->deleteLater();
        s._error = nullptr;
    }
    // `objetos` is still empty only when the request threw.
    if (!objetos) {
        // The users loaded before stay listed below the error.
        s._error = new EstadoVacio(icono(Icono::error), QStringLiteral("No fue posible cargar los usuarios"), error);
        s._error->setObjectName(QStringLiteral("errorPermisosUsuarios"));
        s._cajaError->addWidget(s._error);
        co_return;
    }
    // A successful load replaces the whole list instead of merging into it, then the current
    // search is applied again.
    s._todos.clear();
    for (const Json& o : *objetos) s._todos.push_back(pe::UsuarioPermisos::desdeJson(o));
    s.mostrarFilas();
}

void PermisosUsuariosScreen::tocar(const pe::UsuarioPermisos& usuario) {
    // A superAdministrador row opens no detail. A message is shown instead, as a flow tied to the
    // screen.
    if (usuario.rol == QStringLiteral("superAdministrador")) {
        lanzarAccion(this, [](Flujos::Yo yo) {
            return mostrada(yo, mostrarMensaje(&yo.objeto(), QStringLiteral("El SuperAdministrador tiene todos los permisos.")));
        }, QStringLiteral("PERMISOS: "));
        return;
    }
    Navegador* navegador = Navegador::de(this);
    // If there is no navigator, or the provider or session is already gone, the tap does nothing.
    if (!navegador || !_usuarios || !_sesion) return;
    auto* detalle = new PermisosUsuarioDetalleScreen(*_usuarios, *_sesion, usuario.id);
    // When the detail is destroyed, the list is read again so it shows the changes saved there.
    connect(detalle, &QObject::destroyed, this, &PermisosUsuariosScreen::recargar);
    navegador->apilar(detalle);
}

}  // namespace korvan
