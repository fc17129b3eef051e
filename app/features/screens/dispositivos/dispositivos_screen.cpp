/*
 * Lists the authorized devices grouped by user and lets a permitted user release an active one. A
 * stacked widget switches between loading, error and list pages. `mostrar` picks the page from
 * `_cargando`, `_error` and `_dispositivos`, which the `cargar` coroutine sets. Both coroutines
 * start through `lanzarAccion` with a `Dueno` handle and await each step through `mostrada`.
 * Releasing asks for a reason in a modal, sends it, shows the result and, on success, loads the
 * list again.
 */
#include "screens/dispositivos/dispositivos_screen.h"

#include "screens/pantallas_comun.h"
#include "widgets/disposicion_pantalla.h"
#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/capa_modal.h"
#include "widgets/iconos.h"
#include "widgets/lista_agrupada.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace korvan {

// The coroutines are static and receive the screen through `Yo`, reaching its members only through
// it.
struct DispositivosScreen::Flujos {
    using Yo = Dueno<DispositivosScreen>;
    static QCoro::Task<> cargar(Yo yo);
    static QCoro::Task<> flujoLiberar(Yo yo, DispositivoAutorizado dispositivo);
};


namespace {
constexpr QRgb kVerdeDispositivos = 0x2E7D32;
// The enumerators double as the page indexes given to insertWidget, so their order must match the
// pages.
enum PaginaDispositivos { kPaginaCargandoDispositivos, kPaginaErrorDispositivos, kPaginaListaDispositivos };
}  // namespace

DispositivosScreen::DispositivosScreen(bool puedeLiberar, SesionActual& sesion, LimitesApi limites, QWidget* padre)
    : QWidget(padre), _puedeLiberar(puedeLiberar), _servicio(sesion, limites) {
    setObjectName(QStringLiteral("dispositivosScreen"));
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);

    _historial = new QAction(icono(Icono::historial), QStringLiteral("Ver retirados"), this);
    _historial->setObjectName(QStringLiteral("accionRetirados"));
    connect(_historial, &QAction::triggered, this, [this] {
        // Toggling changes which list the next load asks for and relabels the action with the
        // opposite choice.
        _verRetirados = !_verRetirados;
        _historial->setText(_verRetirados ? QStringLiteral("Ocultar retirados") : QStringLiteral("Ver retirados"));
        recargar();
    });
    _actualizar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    _actualizar->setObjectName(QStringLiteral("accionActualizar"));
    connect(_actualizar, &QAction::triggered, this, &DispositivosScreen::recargar);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Dispositivos autorizados"), {_historial, _actualizar}));

    _estados = new QStackedWidget;
    disposicion->addWidget(_estados, 1);
    _estados->insertWidget(kPaginaCargandoDispositivos, paginaCargando());

    auto* error = new QWidget;
    auto* cajaError = new QVBoxLayout(error);
    cajaError->setContentsMargins(24, 24, 24, 24);
    _textoError = new TextoAjustado({}, fuente(15), QColor(colores::rojoError), 0, Qt::AlignCenter | Qt::AlignVCenter);
    _textoError->setObjectName(QStringLiteral("errorDispositivos"));
    cajaError->addWidget(_textoError, 1);
    _estados->insertWidget(kPaginaErrorDispositivos, error);

    auto* contenido = new QWidget;
    auto* cuerpo = new QVBoxLayout(contenido);
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(12);
    cuerpo->addWidget(new TextoAjustado(
        QStringLiteral("Regla: cada usuario tiene como máximo 1 computador Windows y 1 celular Android. Chrome / navegador "
                       "no está autorizado."),
        fuente(14), QColor(colores::grisTextoOscuro)));
    _vacio = new TextoAjustado(QStringLiteral("No hay dispositivos registrados."), fuente(15),
                               QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter);
    _vacio->setObjectName(QStringLiteral("sinDispositivos"));
    cuerpo->addWidget(_vacio);
    _lista = new ListaAgrupada(true);
    connect(_lista, &ListaAgrupada::finalPulsado, this, [this](int grupo, int elemento) {
        // The list reports only positions, so the groups are rebuilt from `_dispositivos` to find
        // the device. This matches only while `agruparPorUsuario` gives the same order `mostrar`
        // used. Positions past the end are ignored.
        const auto grupos = agruparPorUsuario(_dispositivos);
        if (grupo < static_cast<int>(grupos.size()) && elemento < static_cast<int>(grupos[grupo].dispositivos.size())) {
            liberar(grupos[grupo].dispositivos[elemento]);
        }
    });
    cuerpo->addWidget(_lista, 1);
    _estados->insertWidget(kPaginaListaDispositivos, contenido);
    _estados->setCurrentIndex(kPaginaCargandoDispositivos);

    // Deferred to the event loop so the first load starts after the constructor returns.
    QTimer::singleShot(0, this, &DispositivosScreen::recargar);
}

void DispositivosScreen::mostrar() {
    // Loading takes precedence over an error, and an error over the list.
    if (_cargando) {
        _estados->setCurrentIndex(kPaginaCargandoDispositivos);
        return;
    }
    if (_error) {
        // The devices of an earlier load are kept but not shown while the error is.
        auto* nuevo = new TextoAjustado(*_error, fuente(15), QColor(colores::rojoError), 0, Qt::AlignCenter | Qt::AlignVCenter);
        nuevo->setObjectName(QStringLiteral("errorDispositivos"));
        _estados->widget(kPaginaErrorDispositivos)->layout()->replaceWidget(_textoError, nuevo);
        _textoError->deleteLater();
        _textoError = nuevo;
        _estados->setCurrentIndex(kPaginaErrorDispositivos);
        return;
    }
    std::vector<GrupoAgrupado> grupos;
    for (const GrupoDispositivos& g : agruparPorUsuario(_dispositivos)) {
        GrupoAgrupado grupo{g.clave, g.titulo, {}, {}};
        for (const DispositivoAutorizado& d : g.dispositivos) {
            // The "Liberar" button appears only for active devices on a screen built with
            // permission; other rows have no trailing control.
            const bool liberable = _puedeLiberar && d.activo();
            grupo.elementos.push_back({.clave = d.id(),
                                       .icono = icono(d.esComputador() ? Icono::computador : Icono::celular),
                                       .colorIcono = d.activo() ? QColor(kVerdeDispositivos) : QColor(colores::grisIcono),
                                       .titulo = d.titulo(),
                                       .subtitulo = d.subtitulo(),
                                       .final = liberable ? ElementoAgrupado::Final::boton : ElementoAgrupado::Final::ninguno,
                                       .textoFinal = liberable ? QStringLiteral("Liberar") : QString()});
        }
        grupos.push_back(std::move(grupo));
    }
    // An empty result shows the empty text instead of the list, still on the list page.
    _vacio->setVisible(grupos.empty());
    _lista->setVisible(!grupos.empty());
    _lista->establecerGrupos(std::move(grupos));
    _estados->setCurrentIndex(kPaginaListaDispositivos);
}

void DispositivosScreen::recargar() { lanzarAccion(this, &Flujos::cargar, QStringLiteral("DISPOSITIVOS: ")); }

void DispositivosScreen::liberar(const DispositivoAutorizado& dispositivo) {
    lanzarAccion(this, [dispositivo](Flujos::Yo yo) { return Flujos::flujoLiberar(yo, dispositivo); }, QStringLiteral("DISPOSITIVOS: "));
}

QCoro::Task<> DispositivosScreen::Flujos::cargar(Yo yo) {
    // The loading page is shown and the previous error is cleared before the request is awaited.
    yo->_cargando = true;
    yo->_error.reset();
    yo->mostrar();
    std::optional<std::vector<DispositivoAutorizado>> lista;
    QString error;
    try {
        // The toggle flag from the title bar decides which list is requested.
        auto consulta = yo->_servicio.listar(yo->_verRetirados);
        lista = co_await mostrada(yo, std::move(consulta));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoForma(std::current_exception());
    }
    DispositivosScreen& s = yo.objeto();
    // On failure `_dispositivos` keeps the previous load and only the error is set, with the
    // failure text appended in parentheses.
    if (lista) {
        s._dispositivos = std::move(*lista);
    } else {
        s._error = QStringLiteral("No fue posible consultar los dispositivos. Se requiere conexión. (") + error + u')';
    }
    s._cargando = false;
    s.mostrar();
}

QCoro::Task<> DispositivosScreen::Flujos::flujoLiberar(Yo yo, DispositivoAutorizado dispositivo) {
    // The dialog body shows the user and the equipment, the consequences, and the reason field.
    auto* contenido = new QWidget;
    auto* cuerpo = new QVBoxLayout(contenido);
    cuerpo->setContentsMargins(0, 0, 0, 0);
    cuerpo->setSpacing(12);
    cuerpo->addWidget(new TextoAjustado(QStringLiteral("Usuario: ") + dispositivo.usuarioNombre() + QStringLiteral("\nEquipo: ") +
                                            dispositivo.equipo(),
                                        fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal)));
    cuerpo->addWidget(new TextoAjustado(
        QStringLiteral("Sus sesiones en ese equipo se cerrarán y el cupo quedará libre para el reemplazo. Los datos pendientes "
                       "que tenga ese equipo NO se borran."),
        fuente(14), QColor(colores::grisTextoOscuro)));
    auto* motivo = new CustomTextField({.label = QStringLiteral("Motivo (obligatorio)"), .icon = icono(Icono::lapiz)});
    motivo->controller()->setObjectName(QStringLiteral("motivoLiberacion"));
    cuerpo->addWidget(motivo);
    // Shared so the dialog's callback can store the reason where this coroutine reads it after the
    // dialog closes.
    auto texto = std::make_shared<QString>();
    auto* dialogo = new CapaModal(
        &yo.objeto(), {.titulo = QStringLiteral("Liberar ") + dispositivo.tipoEquipo(),
                       .cuerpo = contenido,
                       .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar},
                                   {QStringLiteral("Liberar"), CapaModal::Rol::principal}},
                       .alPulsar = [motivo, texto](int boton) {
                           // The reason is not checked here: the server decides.
                           if (boton == 1) *texto = motivo->controller()->text().trimmed();
                           return true;
                       }});
    auto espera = ejecutar(dialogo);
    const std::optional<int> respuesta = co_await mostrada(yo, std::move(espera));
    // Cancelling, or any answer other than 1, including none, ends the flow without sending
    // anything.
    if (respuesta != 1) co_return;

    std::optional<QString> error;
    try {
        // The reason is sent as captured, trimmed and possibly empty.
        auto envio = yo->_servicio.retirar(dispositivo.id(), *texto);
        co_await mostrada(yo, std::move(envio));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoForma(std::current_exception());
    }
    // After a failed release the message is shown and the list is not reloaded.
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("No se liberó: ") + *error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Dispositivo liberado."));
    co_await mostrada(yo, std::move(aviso));
    // A successful release reloads the list within the same flow, so the device's new state
    // appears.
    auto recarga = cargar(yo);
    co_await std::move(recarga);
}

}  // namespace korvan
