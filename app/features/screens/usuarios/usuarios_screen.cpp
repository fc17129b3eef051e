/*
 * Manages users with three access levels: none, read-only and administration, the last for a
 * superAdministrador. `construir` builds the page for the current level. `UserProvider::cambiado`
 * makes it rebuild when the level changes, or otherwise only refresh the rows. Rows come from the
 * provider's users through the `reglas_usuarios` filter, and the KPI summary is rebuilt only when
 * the counts change. Sync, create, edit, deactivate, reactivate and password changes run as
 * `Flujos` coroutines started by `lanzarAccion`. Each one goes through `ejecutarCambio`, which
 * awaits the provider call and shows a success or error message.
 */
#include "screens/usuarios/usuarios_screen.h"

#include "models/app_permissions.h"
#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "widgets/disposicion_pantalla.h"
#include "screens/usuarios/dialogos_usuario.h"
#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/iconos.h"
#include "widgets/kpi.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace korvan {

// Coroutines tied to the screen as their owner. Each touches the screen only through `yo`.
struct UsuariosScreen::Flujos {
    using Yo = Dueno<UsuariosScreen>;
    static QCoro::Task<> sincronizar(Yo yo);
    static QCoro::Task<> crear(Yo yo);
    static QCoro::Task<> editar(Yo yo, UserModel usuario);
    static QCoro::Task<> desactivar(Yo yo, UserModel usuario);
    static QCoro::Task<> reactivar(Yo yo, UserModel usuario);
    static QCoro::Task<> asignarPassword(Yo yo, QString usuarioId);
    // Resolves to true only when `cambio` finished without an error.
    static QCoro::Task<bool> ejecutarCambio(Yo yo, std::function<QCoro::Task<>(UserProvider&)> cambio, QString exito, QString prefijoError);
};


namespace ru = reglas_usuarios;

namespace {

constexpr QRgb kVerdeUsuarios = 0x2E7D32;
constexpr QRgb kRojoUsuarios = 0xC62828;
constexpr QRgb kAzulUsuarios = 0x1565C0;
// The table badge is 32 px, and the name column gets 32 + 12 px extra width for it.
constexpr int kInsigniaUsuarioTabla = 32;
constexpr int kInsigniaUsuarioTarjeta = 44;
constexpr int kAltoNombreUsuario = 22;
constexpr int kAltoLineaUsuario = 18;

// The round badge with the user's initial.
const QColor kFondoInsigniaUsuario(0xFFE7D1);
const QColor kTintaInsigniaUsuario(0xB34700);

QString textoEstadoUsuario(const UserModel& u) { return u.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo"); }

// In the table the badge has a single line: the name, as tall as the cell.
void pintarCeldaUsuario(QPainter& p, const QRect& caja, const UserModel& u, const EstadoPintura&) {
    pintarInsigniaConLineas(p, caja, kInsigniaUsuarioTabla, kFondoInsigniaUsuario, kTintaInsigniaUsuario, {}, ru::inicial(u),
                            {{u.nombre, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal), caja.height()}});
}

// The card: the badge, the name, "@" and the user name, the role line, the e-mail and the state.
void pintarTarjetaUsuario(QPainter& p, const QRect& caja, const UserModel& u, const EstadoPintura&) {
    pintarInsigniaConLineas(
        p, caja, kInsigniaUsuarioTarjeta, kFondoInsigniaUsuario, kTintaInsigniaUsuario, {}, ru::inicial(u),
        {{u.nombre, fuente(16, QFont::Bold), QColor(colores::azulOscuro), kAltoNombreUsuario},
         {QStringLiteral("@") + u.usuario, fuente(13), QColor(colores::grisTexto), kAltoLineaUsuario},
         {ru::lineaRol(u), fuente(14), QColor(colores::textoPrincipal), kAltoLineaUsuario},
         {u.correo.value_or(QStringLiteral("Sin correo")), fuente(14), QColor(colores::grisTextoOscuro), kAltoLineaUsuario},
         {textoEstadoUsuario(u), fuente(13, QFont::Bold), QColor(u.activo ? kVerdeUsuarios : kRojoUsuarios),
          kAltoLineaUsuario}});
}

// Gives each filter a minimum height of 40 px, with 4 px between the label and the combo.
QWidget* filtroEtiquetadoUsuarios(const QString& etiqueta, QComboBox* combo) {
    combo->setMinimumHeight(40);
    return conEtiqueta(etiqueta, combo, 4);
}

}  // namespace

// `_disposicion` is created with the screen as its parent. The first page is built before
// listening to the provider.
UsuariosScreen::UsuariosScreen(UserProvider& usuarios, QWidget* padre)
    : QWidget(padre), _usuarios(&usuarios), _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("usuariosScreen"));
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    aplicarFondoPantalla(this);
    construir();
    connect(&usuarios, &UserProvider::cambiado, this, &UsuariosScreen::alCambiarUsuarios);
}

// The level is none when the provider is gone, nobody is signed in, or the permissions refuse the
// role. A superAdministrador gets administration and every other allowed role gets read-only.
UsuariosScreen::Acceso UsuariosScreen::accesoActual() const {
    const auto& actual = _usuarios ? _usuarios->usuarioActual() : std::optional<UserModel>();
    if (!actual || !_usuarios->permisos().puedeVerUsuarios(actual->rol)) return Acceso::ninguno;
    return actual->rol == UserRole::superAdministrador ? Acceso::administracion : Acceso::lectura;
}

void UsuariosScreen::construir() {
    _acceso = accesoActual();
    // The old page may be the one whose action led here: it goes on the next pass of the loop.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    // The floating button is a child of the screen, not of the page, so it is removed on its own.
    if (_nuevo) retirarPartes(_disposicion, {_nuevo});
    _sincronizar = nullptr;
    _ocupado = nullptr;
    _lista = nullptr;
    _nuevo = nullptr;
    _resumen = nullptr;
    // Set to -1 so the first `actualizarFilas` always builds the KPI grid, since real counts are
    // never negative.
    _ultimoResumen = {-1, -1, -1};
    _pagina = new QWidget;
    _disposicion->addWidget(_pagina);
    auto* pagina = new QVBoxLayout(_pagina);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);

    // Nothing else is built, so `_lista` stays null and `actualizarFilas` returns at once.
    if (_acceso == Acceso::ninguno) {
        pagina->addWidget(paginaMensaje(QStringLiteral("Usuarios"), QStringLiteral("No tienes permisos para consultar usuarios.")));
        return;
    }

    // Parented to the page so it goes away together with it on a rebuild.
    _sincronizar = new QAction(icono(Icono::actualizar), QStringLiteral("Sincronizar"), _pagina);
    _sincronizar->setObjectName(QStringLiteral("accionSincronizar"));
    connect(_sincronizar, &QAction::triggered, this, [this] { lanzarAccion(this, &Flujos::sincronizar, QStringLiteral("USUARIOS: ")); });
    pagina->addWidget(new BarraTitulo(QStringLiteral("Gestión de usuarios"), {_sincronizar}));
    // Hidden until a sync runs.
    auto* ocupado = barraOcupado();
    ocupado->hide();
    _ocupado = ocupado;
    pagina->addWidget(ocupado);

    auto* cuerpo = new QWidget;
    auto* disposicion = new QVBoxLayout(cuerpo);
    disposicion->setContentsMargins(16, 16, 16, 16);
    disposicion->setSpacing(14);
    pagina->addWidget(cuerpo, 1);

    auto* cajaResumen = new QWidget;
    // The KPI grid is swapped inside this box by `actualizarFilas`.
    _cajaResumen = new QVBoxLayout(cajaResumen);
    _cajaResumen->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(cajaResumen);

    auto* busqueda = new AppTextField({.label = QStringLiteral("Buscar usuario"),
                                       .hint = QStringLiteral("Nombre, usuario o correo"),
                                       .icon = icono(Icono::buscar),
                                       .onChanged = [this](const QString& texto) {
                                           _filtro.busqueda = texto;
                                           actualizarFilas();
                                       }});
    busqueda->controller()->setObjectName(QStringLiteral("busquedaUsuarios"));
    busqueda->controller()->setClearButtonEnabled(true);
    // Restored from `_filtro`, so a rebuild keeps the search the user had typed.
    busqueda->controller()->setText(_filtro.busqueda);
    disposicion->addWidget(busqueda);

    auto* rol = new QComboBox;
    rol->setObjectName(QStringLiteral("filtroRol"));
    rol->addItem(QStringLiteral("Todos los roles"), ru::kTodos);
    for (UserRole r : todosLosRoles()) rol->addItem(etiquetaRol(r), nombreRol(r));
    rol->setCurrentIndex(qMax(0, rol->findData(_filtro.rol)));
    auto* estado = new QComboBox;
    estado->setObjectName(QStringLiteral("filtroEstado"));
    estado->addItem(QStringLiteral("Todos"), ru::kTodos);
    estado->addItem(QStringLiteral("Activos"), ru::kActivos);
    estado->addItem(QStringLiteral("Inactivos"), ru::kInactivos);
    estado->setCurrentIndex(qMax(0, estado->findData(_filtro.estado)));
    connect(rol, &QComboBox::currentIndexChanged, this, [this, rol] {
        _filtro.rol = rol->currentData().toString();
        actualizarFilas();
    });
    connect(estado, &QComboBox::currentIndexChanged, this, [this, estado] {
        _filtro.estado = estado->currentData().toString();
        actualizarFilas();
    });
    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(12);
    filtros->addWidget(filtroEtiquetadoUsuarios(QStringLiteral("Filtrar por rol"), rol), 1);
    filtros->addWidget(filtroEtiquetadoUsuarios(QStringLiteral("Estado"), estado), 1);
    disposicion->addLayout(filtros);

    // Decides the row actions and whether the floating button exists.
    const bool administra = _acceso == Acceso::administracion;
    Lista::Propiedades propiedades;
    propiedades.columnas = {
        {.titulo = QStringLiteral("Nombre"),
         .texto = [](const UserModel& u) { return u.nombre; },
         .pintar = &pintarCeldaUsuario,
         .anchoExtra = kInsigniaUsuarioTabla + 12},
        {QStringLiteral("Usuario"), [](const UserModel& u) { return QStringLiteral("@") + u.usuario; }},
        {QStringLiteral("Rol"), [](const UserModel& u) { return ru::lineaRol(u); }},
        {QStringLiteral("Correo"), [](const UserModel& u) { return u.correo.value_or(QStringLiteral("Sin correo")); }},
        {QStringLiteral("Estado"), &textoEstadoUsuario, true, [](const UserModel& u) { return QColor(u.activo ? kVerdeUsuarios : kRojoUsuarios); }},
    };
    propiedades.clave = [](const UserModel& u) { return u.id; };
    propiedades.acciones = [this, administra](const UserModel& u) -> QList<AccionFila> {
        // Read-only rows show an eye icon with no action.
        if (!administra) return {{.icono = icono(Icono::ojo), .ayuda = QStringLiteral("Solo lectura")}};
        return {{.icono = icono(Icono::opciones), .ayuda = QStringLiteral("Opciones"), .alPulsar = [this, u] {
                     // A new menu is built for each click and opened at the cursor.
                     menuDe(u)->popup(QCursor::pos());
                 }}};
    };
    // 22 + 4 × 18 = 94 px: the name line plus the four lines drawn by `pintarTarjetaUsuario`.
    propiedades.tarjeta = {.alto = kAltoNombreUsuario + 4 * kAltoLineaUsuario, .pintar = &pintarTarjetaUsuario,
                           .accionesAlLado = true};
    _lista = new Lista(propiedades);
    _lista->setObjectName(QStringLiteral("listaUsuarios"));
    disposicion->addWidget(_lista, 1);
    // Shown in place of the list whenever the filter leaves no rows.
    _sinResultados = new TextoAjustado(QStringLiteral("No se encontraron usuarios."), fuente(15),
                                       QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter);
    _sinResultados->setObjectName(QStringLiteral("sinUsuarios"));
    disposicion->addWidget(_sinResultados);
    disposicion->addStretch(0);

    if (administra) {
        // Room below the list for the floating button, so that it never hides the last row.
        disposicion->setContentsMargins(16, 16, 16, 88);
        // Parented to the screen so it floats over the page. `resizeEvent` places it again
        // whenever the size changes.
        _nuevo = new QPushButton(iconoTenido(icono(Icono::personaMas), Qt::white), QStringLiteral("Nuevo usuario"), this);
        _nuevo->setObjectName(QStringLiteral("botonNuevoUsuario"));
        _nuevo->setCursor(Qt::PointingHandCursor);
        _nuevo->setIconSize(QSize(22, 22));
        connect(_nuevo, &QPushButton::clicked, this, [this] { lanzarAccion(this, &Flujos::crear, QStringLiteral("USUARIOS: ")); });
        _nuevo->show();
        colocarBotonNuevo();
    }
    actualizarFilas();
}

void UsuariosScreen::alCambiarUsuarios() {
    // A change in the signed-in user's level, for example from read-only to administration,
    // rebuilds the page. Any other change only refreshes the rows and keeps the filters.
    if (accesoActual() != _acceso) {
        construir();
    } else {
        actualizarFilas();
    }
}

void UsuariosScreen::actualizarFilas() {
    if (!_lista || !_usuarios) return;
    const std::vector<UserModel>& todos = _usuarios->usuarios();
    const ru::Resumen resumen = ru::resumir(todos);
    // Only total and active are compared, because inactive follows from them. For example, 7/5 to
    // 7/4 rebuilds the grid, while an edited name leaves it as it is.
    if (resumen.total != _ultimoResumen.total || resumen.activos != _ultimoResumen.activos) {
        _ultimoResumen = resumen;
        // The old grid is deleted on the next pass of the loop.
        if (_resumen) _resumen->deleteLater();
        _resumen = new RejillaKpi({
            new TarjetaKpi(QStringLiteral("Total"), QString::number(resumen.total), icono(Icono::persona), QColor(kAzulUsuarios)),
            new TarjetaKpi(QStringLiteral("Activos"), QString::number(resumen.activos), icono(Icono::exito), QColor(kVerdeUsuarios)),
            new TarjetaKpi(QStringLiteral("Inactivos"), QString::number(resumen.inactivos), icono(Icono::error), QColor(kRojoUsuarios)),
        });
        _resumen->setObjectName(QStringLiteral("resumenUsuarios"));
        _cajaResumen->addWidget(_resumen);
    }
    const std::vector<UserModel> filas = ru::filtrarUsuarios(todos, _filtro);
    _lista->establecerFilas(filas);
    // The list and the empty-result text are never visible at the same time.
    _lista->setVisible(!filas.empty());
    _sinResultados->setVisible(filas.empty());
}

QMenu* UsuariosScreen::menuDe(const UserModel& usuario) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuUsuario"));
    // Deleted when closed, so a menu built on each click does not pile up.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Turns a flow function into a slot that holds its own copy of the user, so the flow keeps the
    // row's data as it was when the menu was opened.
    const auto flujo = [this, usuario](QCoro::Task<> (*f)(Flujos::Yo, UserModel)) {
        return [this, usuario, f] { lanzarAccion(this, [usuario, f](Flujos::Yo yo) { return f(yo, usuario); }, QStringLiteral("USUARIOS: ")); };
    };
    menu->addAction(QStringLiteral("Editar"), this, flujo(&Flujos::editar));
    // Active users can get a password or be deactivated; inactive users can only be reactivated.
    if (usuario.activo) {
        menu->addAction(QStringLiteral("Asignar o restablecer contraseña"), this, [this, id = usuario.id] {
            lanzarAccion(this, [id](Flujos::Yo yo) { return Flujos::asignarPassword(yo, id); }, QStringLiteral("USUARIOS: "));
        });
        menu->addAction(QStringLiteral("Desactivar"), this, flujo(&Flujos::desactivar));
    } else {
        menu->addAction(QStringLiteral("Reactivar"), this, flujo(&Flujos::reactivar));
    }
    return menu;
}

void UsuariosScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    colocarBotonNuevo();
}

void UsuariosScreen::colocarBotonNuevo() {
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

QCoro::Task<bool> UsuariosScreen::Flujos::ejecutarCambio(Yo yo, std::function<QCoro::Task<>(UserProvider&)> cambio,
                                                 QString exito, QString prefijoError) {
    std::optional<QString> error;
    try {
        // The provider is checked after the flow starts. If it is gone, the flow ends as abandoned
        // and shows no message.
        QPointer<UserProvider> usuarios = yo->_usuarios;
        if (!usuarios) throw TareaAbandonada();
        auto tarea = cambio(*usuarios);
        co_await mostrada(yo, std::move(tarea));
    } catch (const TareaAbandonada&) {
        // Abandonment goes up to `lanzarAccion`. Every other failure becomes the prefixed error
        // message.
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // The message's task is awaited before the result is returned, so the caller's next step
    // begins only after it ends.
    auto aviso = mostrarMensaje(&yo.objeto(), error ? prefijoError + *error : exito, {.error = error.has_value()});
    co_await mostrada(yo, std::move(aviso));
    co_return !error;
}

QCoro::Task<> UsuariosScreen::Flujos::sincronizar(Yo yo) {
    // Held in `QPointer`s because a rebuild during the await can delete the page that owns them.
    // The guard then skips what no longer exists.
    QPointer<QAction> accion = yo->_sincronizar;
    QPointer<QWidget> ocupado = yo->_ocupado;
    if (accion) accion->setEnabled(false);
    if (ocupado) ocupado->show();
    // Whatever way the flow ends, the page it started on is usable again.
    const auto fin = qScopeGuard([accion, ocupado] {
        if (accion) accion->setEnabled(true);
        if (ocupado) ocupado->hide();
    });
    // The provider downloads the users again. Its `cambiado` signal is what refreshes the rows.
    auto tarea = ejecutarCambio(yo, [](UserProvider& usuarios) { return usuarios.descargarUsuariosDesdeApi(); },
                                QStringLiteral("Sincronización de usuarios finalizada."),
                                QStringLiteral("No fue posible sincronizar los usuarios: "));
    co_await std::move(tarea);
}

QCoro::Task<> UsuariosScreen::Flujos::crear(Yo yo) {
    // Without a user, the form asks for a new one.
    auto pedido = pedirDatosUsuario(&yo.objeto(), std::nullopt);
    const std::optional<DatosUsuario> datos = co_await mostrada(yo, std::move(pedido));
    if (!datos) co_return;
    UserModel nuevo;
    nuevo.id = datos->id;
    nuevo.nombre = datos->nombre;
    nuevo.usuario = datos->usuario;
    // Empty e-mail and phone fields become absent on creation. Editing keeps them as empty text
    // instead.
    nuevo.correo = datos->correo.isEmpty() ? std::nullopt : std::optional(datos->correo);
    nuevo.telefono = datos->telefono.isEmpty() ? std::nullopt : std::optional(datos->telefono);
    nuevo.rol = datos->rol;
    nuevo.empresa = datos->empresa;
    nuevo.cargo = datos->cargo;
    nuevo.activo = true;
    auto alta = ejecutarCambio(yo, [nuevo](UserProvider& usuarios) { return usuarios.agregarUsuario(nuevo); },
                               QStringLiteral("Perfil creado correctamente."), QStringLiteral("Error creando usuario: "));
    const bool creado = co_await std::move(alta);
    // The password dialog opens only after the profile was created, for the id entered in the
    // form.
    if (!creado) co_return;
    auto clave = asignarPassword(yo, nuevo.id);
    co_await std::move(clave);
}

QCoro::Task<> UsuariosScreen::Flujos::editar(Yo yo, UserModel usuario) {
    auto pedido = pedirDatosUsuario(&yo.objeto(), usuario);
    const std::optional<DatosUsuario> datos = co_await mostrada(yo, std::move(pedido));
    if (!datos) co_return;
    // Starts from a copy, so the id, the state and any field the form does not cover stay as they
    // were.
    UserModel cambiado = usuario;
    cambiado.nombre = datos->nombre;
    cambiado.usuario = datos->usuario;
    cambiado.correo = datos->correo;  // a cleared e-mail or phone is sent and kept as empty text
    cambiado.telefono = datos->telefono;
    cambiado.empresa = datos->empresa;
    cambiado.cargo = datos->cargo;
    cambiado.rol = datos->rol;
    auto cambio = ejecutarCambio(yo, [cambiado](UserProvider& usuarios) { return usuarios.actualizarUsuario(cambiado); },
                                 QStringLiteral("Usuario actualizado correctamente."),
                                 QStringLiteral("Error actualizando usuario: "));
    co_await std::move(cambio);
}

QCoro::Task<> UsuariosScreen::Flujos::desactivar(Yo yo, UserModel usuario) {
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Desactivar usuario"),
                              QStringLiteral("¿Deseas desactivar el usuario ") + usuario.nombre + QStringLiteral("?"),
                              QStringLiteral("Desactivar"), true);
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    if (!confirmado) co_return;
    // Deactivation is sent as `eliminarUsuario` with the user's id, after the user confirms.
    auto cambio = ejecutarCambio(yo, [id = usuario.id](UserProvider& usuarios) { return usuarios.eliminarUsuario(id); },
                                 QStringLiteral("Usuario desactivado correctamente."),
                                 QStringLiteral("Error desactivando usuario: "));
    co_await std::move(cambio);
}

QCoro::Task<> UsuariosScreen::Flujos::reactivar(Yo yo, UserModel usuario) {
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Reactivar usuario"),
                              QStringLiteral("¿Deseas reactivar el usuario ") + usuario.nombre + QStringLiteral("?"),
                              QStringLiteral("Reactivar"), false);
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    if (!confirmado) co_return;
    // Reactivation sends the same user with only `activo` set to true.
    const UserModel activo = usuario.copyWith({.activo = true});
    auto cambio = ejecutarCambio(yo, [activo](UserProvider& usuarios) { return usuarios.actualizarUsuario(activo); },
                                 QStringLiteral("Usuario reactivado correctamente."),
                                 QStringLiteral("Error reactivando usuario: "));
    co_await std::move(cambio);
}

// The dialog asks for the administrator's current password and the new one. Both go to the
// provider together with the target user's id.
QCoro::Task<> UsuariosScreen::Flujos::asignarPassword(Yo yo, QString usuarioId) {
    auto pedido = pedirPassword(&yo.objeto());
    const std::optional<DatosPassword> datos = co_await mostrada(yo, std::move(pedido));
    if (!datos) co_return;
    auto cambio = ejecutarCambio(
        yo,
        [datos = *datos, usuarioId](UserProvider& usuarios) {
            return usuarios.asignarPasswordUsuario(datos.actual, datos.nueva, usuarioId);
        },
        QStringLiteral("Contraseña actualizada correctamente."), QStringLiteral("No fue posible asignar la contraseña: "));
    co_await std::move(cambio);
}

}  // namespace korvan
