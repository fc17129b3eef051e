/*
 * Shows one user's permissions grouped by module, lets a super administrator pick an option per
 * permission and saves the picks or resets the user to the role. The constructor builds a
 * three-page QStackedWidget (loading, error, content) and a floating save button, then queues
 * Flujos::cargar. cargar fills _detalle and calls mostrarDetalle, which rebuilds the title, the
 * role line and the grouped list. A pick goes through elegir into _cambios and redraws the rows
 * and buttons. enviar starts Flujos::guardar, which sets _guardando for the duration of the
 * request and then shows the detail the server returned. For a user who is not a super
 * administrator only a message page is built, and the null checks on _restablecer, _guardar and
 * _cuerpo cover that case.
 */
#include "screens/usuarios/permisos_usuario_detalle_screen.h"

#include "providers/user_provider.h"
#include "screens/pantallas_comun.h"
#include "widgets/disposicion_pantalla.h"
#include "screens/usuarios/permisos_usuarios_screen.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/lista_agrupada.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

// The coroutines are static members taking a Dueno handle. As a nested type, they can reach the
// screen's private members.
struct PermisosUsuarioDetalleScreen::Flujos {
    using Yo = Dueno<PermisosUsuarioDetalleScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> guardar(Yo yo, bool restablecer);
};


namespace pe = permisos_edicion;

namespace {
constexpr QRgb kVerdePermisos = 0x2E7D32;
// Module groups use "modulo:" + key, so a module whose key is "historial" cannot collide with the
// history group.
const QString kGrupoHistorialPermisos = QStringLiteral("historial");
// Used as page indices; the pages are inserted in this order.
enum PaginaPermisos { kPaginaCargandoPermisos, kPaginaErrorPermisos, kPaginaContenidoPermisos };
}  // namespace

PermisosUsuarioDetalleScreen::PermisosUsuarioDetalleScreen(UserProvider& usuarios, SesionActual& sesion, QString usuarioId,
                                                           LimitesApi limites, QWidget* padre)
    : QWidget(padre), _usuarios(&usuarios), _usuarioId(std::move(usuarioId)), _api(sesion, limites) {
    setObjectName(QStringLiteral("permisosUsuarioDetalleScreen"));
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    // Returns early, so none of the editing widgets or the load exist for this user.
    if (!esSuperAdministrador(&usuarios)) {
        disposicion->addWidget(paginaMensaje(QStringLiteral("Permisos"), avisoSoloSuperAdministrador()));
        return;
    }

    _restablecer = new QAction(icono(Icono::restablecer), QStringLiteral("Restablecer al rol"), this);
    _restablecer->setObjectName(QStringLiteral("accionRestablecer"));
    connect(_restablecer, &QAction::triggered, this, [this] { enviar(true); });
    auto* cajaTitulo = new QWidget;
    _cajaTitulo = new QVBoxLayout(cajaTitulo);
    _cajaTitulo->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(cajaTitulo);
    ponerTitulo(QStringLiteral("Permisos"));

    _estados = new QStackedWidget;
    disposicion->addWidget(_estados, 1);
    _estados->insertWidget(kPaginaCargandoPermisos, paginaCargando());
    auto* error = new QWidget;
    // Left empty here; cargar adds the EstadoVacio to this layout.
    new QVBoxLayout(error);
    _estados->insertWidget(kPaginaErrorPermisos, error);

    auto* contenido = new QWidget;
    auto* cuerpo = new QVBoxLayout(contenido);
    cuerpo->setContentsMargins(16, 16, 16, 0);
    _cuerpo = cuerpo;
    cuerpo->setSpacing(10);
    auto* cajaRol = new QWidget;
    new QVBoxLayout(cajaRol);
    cajaRol->layout()->setContentsMargins(0, 0, 0, 0);
    _rol = cajaRol;
    cuerpo->addWidget(cajaRol);
    cuerpo->addWidget(new TextoAjustado(
        QStringLiteral("“Heredado del rol” usa la matriz del rol. Un ajuste solo afecta a esta persona."), fuente(13),
        QColor(colores::grisTextoOscuro)));
    auto* motivo = new AppTextField({.label = QStringLiteral("Motivo del cambio (queda en el historial)"),
                                     .icon = icono(Icono::lapiz)});
    _motivo = motivo->controller();
    _motivo->setObjectName(QStringLiteral("motivoCambio"));
    cuerpo->addWidget(motivo);
    _lista = new ListaAgrupada(false);
    // Only permission rows open a menu: out-of-range groups and the history group are ignored. The
    // menu appears below the row's trailing area, mapped to global coordinates.
    connect(_lista, &ListaAgrupada::finalPulsado, this, [this](int grupo, int elemento) {
        const auto& grupos = _lista->grupos();
        if (grupo < 0 || grupo >= static_cast<int>(grupos.size()) || grupos[grupo].clave == kGrupoHistorialPermisos) return;
        const QRect caja = _lista->rectFinal(_lista->indice(grupo, elemento));
        menuOpciones(grupos[grupo].elementos[elemento].clave)->popup(_lista->viewport()->mapToGlobal(caja.bottomLeft()));
    });
    cuerpo->addWidget(_lista, 1);
    _estados->insertWidget(kPaginaContenidoPermisos, contenido);
    _estados->setCurrentIndex(kPaginaCargandoPermisos);

    // A child of the screen but outside every layout, so it floats over the list.
    // colocarBotonGuardar places it.
    _guardar = new QPushButton(iconoTenido(icono(Icono::guardar), Qt::white), QString(), this);
    _guardar->setObjectName(QStringLiteral("botonGuardarPermisos"));
    _guardar->setIconSize(QSize(22, 22));
    _guardar->setCursor(Qt::PointingHandCursor);
    connect(_guardar, &QPushButton::clicked, this, [this] { enviar(false); });
    actualizarBotones();

    // Waits until the event loop runs after the constructor has returned before starting the load.
    QTimer::singleShot(0, this, [this] { lanzarAccion(this, &Flujos::cargar, QStringLiteral("PERMISOS: ")); });
}

// The old bar is hidden at once and deleted later, so two titles never show together. The same
// _restablecer action goes into each new bar.
void PermisosUsuarioDetalleScreen::ponerTitulo(const QString& titulo) {
    if (_barra) {
        _barra->hide();
        _barra->deleteLater();
    }
    _barra = new BarraTitulo(titulo, {_restablecer});
    _cajaTitulo->addWidget(_barra);
    // Shown now rather than by the layout's queued show, so the new title never lags behind.
    _barra->show();
}

QCoro::Task<> PermisosUsuarioDetalleScreen::Flujos::cargar(Yo yo) {
    std::optional<Json> datos;
    QString error;
    try {
        auto consulta = yo->_modulo.obtener(pe::kEndpoint, {{QStringLiteral("usuario_id"), yo->_usuarioId}});
        // A TareaAbandonada is rethrown. Any other failure leaves datos empty and its text in
        // error.
        datos = co_await mostrada(yo, std::move(consulta));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    PermisosUsuarioDetalleScreen& s = yo.objeto();
    if (!datos) {
        // Any earlier error widget is deleted later and replaced, so retries do not stack
        // messages.
        QLayout* caja = s._estados->widget(kPaginaErrorPermisos)->layout();
        if (s._error) s._error->deleteLater();
        s._error = new EstadoVacio(icono(Icono::error), QStringLiteral("No fue posible cargar los permisos"), error);
        s._error->setObjectName(QStringLiteral("errorPermisos"));
        caja->addWidget(s._error);
        s._estados->setCurrentIndex(kPaginaErrorPermisos);
        co_return;
    }
    // A reload drops every pending change.
    s._detalle = pe::DetallePermisos::desdeJson(*datos);
    s._cambios.limpiar();
    s.mostrarDetalle();
}

void PermisosUsuarioDetalleScreen::mostrarDetalle() {
    ponerTitulo(_detalle->nombre.isEmpty() ? QStringLiteral("Permisos") : _detalle->nombre);
    QLayout* caja = _rol->layout();
    // Deletes the previous role label and its layout item before adding the new one.
    while (QLayoutItem* item = caja->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    caja->addWidget(etiquetaTexto(QStringLiteral("Rol: ") + _detalle->rol, fuente(15, QFont::DemiBold),
                                  QColor(colores::textoPrincipal)));
    _estados->setCurrentIndex(kPaginaContenidoPermisos);
    actualizarFilas();
    // The history is shown open; the modules start closed.
    const auto& todos = _lista->grupos();
    // The history group, when present, is always last, because actualizarFilas appends it after
    // the modules.
    if (!todos.empty() && todos.back().clave == kGrupoHistorialPermisos) _lista->expand(_lista->indice(static_cast<int>(todos.size()) - 1));
    actualizarBotones();
}

// Rebuilds every group from scratch. Each row's trailing text is the label of its pending value,
// or of its saved value when there is none.
void PermisosUsuarioDetalleScreen::actualizarFilas() {
    if (!_detalle) return;
    std::vector<GrupoAgrupado> grupos;
    for (const pe::Modulo& m : _detalle->modulos()) {
        GrupoAgrupado g{QStringLiteral("modulo:") + m.clave, m.titulo, m.resumen(), {}};
        for (const pe::Permiso& p : m.permisos) {
            // A blocked permission gets the padlock whether effective or not. Green is used only
            // for effective, unblocked ones.
            const Icono icon = p.bloqueado ? Icono::candado : p.efectivo ? Icono::exito : Icono::circulo;
            const QColor color = !p.bloqueado && p.efectivo ? QColor(kVerdePermisos) : QColor(colores::grisTexto);
            g.elementos.push_back({.clave = p.codigo,
                                   .icono = icono(icon),
                                   .colorIcono = color,
                                   .titulo = p.titulo(),
                                   .subtitulo = p.lineaSecundaria(),
                                   .final = ElementoAgrupado::Final::desplegable,
                                   .textoFinal = pe::etiquetaDe(_cambios.de(p.codigo).value_or(p.valorGuardado))});
        }
        grupos.push_back(std::move(g));
    }
    // The history group exists only when there are entries. Its rows are keyed by their index as
    // text.
    if (!_detalle->historial.empty()) {
        GrupoAgrupado h{kGrupoHistorialPermisos, QStringLiteral("Historial de cambios"), {}, {}};
        for (std::size_t i = 0; i < _detalle->historial.size(); ++i) {
            h.elementos.push_back({.clave = QString::number(i),
                                   .icono = icono(Icono::historial),
                                   .colorIcono = QColor(colores::grisTextoOscuro),
                                   .titulo = _detalle->historial[i].linea,
                                   .subtitulo = _detalle->historial[i].detalle});
        }
        grupos.push_back(std::move(h));
    }
    _lista->establecerGrupos(std::move(grupos));
}

void PermisosUsuarioDetalleScreen::actualizarBotones() {
    // Reset is possible only with a loaded detail and no save under way.
    if (_restablecer) _restablecer->setEnabled(_detalle.has_value() && !_guardando);
    if (!_guardar) return;
    _guardar->setText(pe::textoGuardar(_cambios.cantidad()));
    _guardar->setVisible(!_cambios.vacio());
    _guardar->setEnabled(!_guardando);
    colocarBotonGuardar();
    // Room below the list for the floating button while it shows.
    if (_cuerpo) _cuerpo->setContentsMargins(16, 16, 16, _cambios.vacio() ? 0 : _guardar->sizeHint().height() + 32);
}

void PermisosUsuarioDetalleScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    colocarBotonGuardar();
}

void PermisosUsuarioDetalleScreen::colocarBotonGuardar() {
    if (!_guardar) return;
    _guardar->adjustSize();
    // 24 px from the right and bottom edges. raise keeps the button above the list.
    _guardar->move(width() - _guardar->width() - 24, height() - _guardar->height() - 24);
    _guardar->raise();
}

// A code that is not in the loaded detail is ignored.
void PermisosUsuarioDetalleScreen::elegir(const QString& codigo, const QString& valor) {
    if (!_detalle) return;
    const pe::Permiso* permiso = _detalle->permiso(codigo);
    if (!permiso) return;
    _cambios.elegir(codigo, valor, permiso->valorGuardado);
    actualizarFilas();
    actualizarBotones();
}

// A new menu is built for each click and deletes itself when closed. An unknown code gives an
// empty menu.
QMenu* PermisosUsuarioDetalleScreen::menuOpciones(const QString& codigo) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuOpcionesPermiso"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const pe::Permiso* permiso = _detalle ? _detalle->permiso(codigo) : nullptr;
    if (!permiso) return menu;
    // The checked option is the pending value when there is one, otherwise the saved value.
    const QString actual = _cambios.de(codigo).value_or(permiso->valorGuardado);
    for (const pe::Opcion& opcion : pe::opciones()) {
        QAction* accion = menu->addAction(opcion.etiqueta, this, [this, codigo, valor = opcion.valor] { elegir(codigo, valor); });
        accion->setCheckable(true);
        accion->setChecked(opcion.valor == actual);
        // A system rule forbids granting this permission to this user.
        accion->setEnabled(!(permiso->bloqueado && opcion.concede()));
    }
    return menu;
}

void PermisosUsuarioDetalleScreen::enviar(bool restablecer) {
    // A save without pending changes does nothing; a reset always goes.
    if (!_detalle || _guardando || (!restablecer && _cambios.vacio())) return;
    lanzarAccion(this, [restablecer](Flujos::Yo yo) { return Flujos::guardar(yo, restablecer); }, QStringLiteral("PERMISOS: "));
}

QCoro::Task<> PermisosUsuarioDetalleScreen::Flujos::guardar(Yo yo, bool restablecer) {
    yo->_guardando = true;
    yo->actualizarBotones();
    // The reason field is read at send time. A reset passes no changes, so formulario builds a
    // "restablecer" request.
    const Json formulario = pe::formulario(yo->_usuarioId, yo->_motivo->text(), restablecer ? nullptr : &yo->_cambios);
    // An empty outer optional means the request failed. An empty inner one means it succeeded
    // without data, in which case the current detail is kept.
    std::optional<std::optional<Json>> respuesta;
    QString error;
    try {
        auto envio = yo->_modulo.enviarOperacion(pe::kEndpoint, formulario);
        respuesta = co_await mostrada(yo, std::move(envio));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    PermisosUsuarioDetalleScreen& s = yo.objeto();
    // Cleared before either branch, so the buttons come back after a failure as well.
    s._guardando = false;
    if (!respuesta) {
        // The pending changes stay for another try.
        s.actualizarBotones();
        auto aviso = mostrarMensaje(&s, error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // Pending changes are cleared even when the answer had no data, and the list is redrawn from
    // the detail that is kept.
    if (*respuesta) s._detalle = pe::DetallePermisos::desdeJson(**respuesta);
    s._cambios.limpiar();
    s.mostrarDetalle();
    auto aviso = mostrarMensaje(&s, restablecer ? QStringLiteral("El usuario quedó con los permisos de su rol.")
                                                : QStringLiteral("Permisos guardados. El usuario los verá al volver a abrir la aplicación."));
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
