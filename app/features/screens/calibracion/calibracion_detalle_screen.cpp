/*
 * Shows one accredited calibration request, found by its id: a title bar with its consecutive
 * number, a card with its fields and state, and one card per item with its stage, data lines,
 * support files and action buttons. reconstruir rebuilds the whole content from the calibrations
 * provider whenever calibrations or users change. Because it swaps the content widget each time,
 * botonEtapa, botonEntrega and botonHojaVida look the buttons up by object name in the current
 * content. A button click re-reads the request by id and then starts one of the Flujos coroutines
 * through lanzarAccion. Which buttons appear depends on the signed-in user's permissions, read
 * through permisosDe.
 */
#include "screens/calibracion/calibracion_detalle_screen.h"

#include "navegador.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/consultas_provider.h"
#include "providers/logistica_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/calibracion/dialogo_etapa_calibracion.h"
#include "screens/calibracion/reglas_calibracion.h"
#include "screens/consultas/hoja_vida_screen.h"
#include "screens/pantalla_de_lista.h"
#include "screens/pantallas_comun.h"
#include "screens/soporte/archivos_soporte_widget.h"
#include "theme.h"
#include "utils/colores_korvan.h"
#include "utils/diagnostico.h"
#include "widgets/accion_pantalla.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace korvan {

namespace rc = reglas_calibracion;

namespace {

// The tag for this screen's tasks and for its diagnostic entries.
const QString kEtiquetaDetalleCal = QStringLiteral("CALIBRACION DETALLE: ");
// The title shown while the request has no consecutive number yet.
const QString kTituloPendienteCal = QStringLiteral("Solicitud (pendiente de sincronizar)");

// Plain-text format keeps values from being read as rich text; the text wraps, and the colour goes
// into a style sheet.
QLabel* textoPlanoCal(const QString& texto, const QFont& f, const QString& color = QStringLiteral("#011930")) {
    auto* l = new QLabel(texto);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}

// With no provider or no signed-in user this gives a value-initialised Permisos. Otherwise each
// flag comes from the user's role.
rc::Permisos permisosDe(const UserProvider* usuarios) {
    const std::optional<UserModel> u = usuarios ? usuarios->usuarioActual() : std::nullopt;
    if (!u) return {};
    const AppPermissions& p = usuarios->permisos();
    return {.gestionar = p.puedeGestionarCalibraciones(u->rol), .crear = p.puedeCrearCalibraciones(u->rol),
            .liberar = p.puedeEnviarALogistica(u->rol)};
}

}  // namespace

// The coroutines behind the buttons. They take the request and the item by value, so they work on
// the copies made when they started, whatever the provider does afterwards.
struct CalibracionDetalleScreen::Flujos {
    using Yo = Dueno<CalibracionDetalleScreen>;
    static QCoro::Task<> etapa(Yo yo, CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo, QString etapa);
    static QCoro::Task<> entregar(Yo yo, CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo);
};

// The scroll area is created once and kept; reconstruir only swaps the widget inside it. Each
// signal is connected only when its provider exists.
CalibracionDetalleScreen::CalibracionDetalleScreen(ContextoCalibracion contexto, QString id, QWidget* padre)
    : QWidget(padre), _ctx(std::move(contexto)), _id(std::move(id)), _pagina(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("calibracionDetalleScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    _pagina->setContentsMargins(0, 0, 0, 0);
    _pagina->setSpacing(0);
    _desplazable = new QScrollArea;
    _desplazable->setWidgetResizable(true);
    _desplazable->setFrameShape(QFrame::NoFrame);
    _desplazable->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _pagina->addWidget(_desplazable, 1);
    if (_ctx.calibraciones) connect(_ctx.calibraciones, &CalibracionAcreditadaProvider::cambiado, this, &CalibracionDetalleScreen::reconstruir);
    if (_ctx.usuarios) connect(_ctx.usuarios, &UserProvider::cambiado, this, &CalibracionDetalleScreen::reconstruir);
    reconstruir();
}

QString CalibracionDetalleScreen::titulo() const { return _barra ? _barra->titulo() : QString(); }

// When the request isn't found, the title stays empty and the content shows a "not found" state.
void CalibracionDetalleScreen::reconstruir() {
    const std::optional<CalibracionAcreditadaModel> solicitud = _ctx.calibraciones ? _ctx.calibraciones->porId(_id) : std::nullopt;
    QString titulo;
    if (solicitud) titulo = solicitud->consecutivo().isEmpty() ? kTituloPendienteCal : solicitud->consecutivo();
    // The title bar is replaced only when the title has changed. replaceWidget hands back the
    // layout item, which is deleted here. The old bar itself is hidden and deleted later. On the
    // first call there is no bar yet, so the new one goes in at the top.
    if (!_barra || _barra->titulo() != titulo) {
        auto* barra = new BarraTitulo(titulo);
        if (_barra) {
            delete _pagina->replaceWidget(_barra, barra);
            _barra->hide();
            _barra->deleteLater();
        } else {
            _pagina->insertWidget(0, barra);
        }
        _barra = barra;
    }

    // The new drawing takes the old one's place at the same scroll position.
    const int posicion = _desplazable->verticalScrollBar()->value();
    auto* contenido = new QWidget;
    contenido->setObjectName(QStringLiteral("contenidoDetalleCalibracion"));
    auto* columna = new QVBoxLayout(contenido);
    columna->setContentsMargins(16, 16, 16, 24);
    columna->setSpacing(12);
    if (!solicitud) {
        columna->addStretch(1);
        columna->addWidget(new EstadoVacio(icono(Icono::buscarTachado), QStringLiteral("Solicitud no encontrada.")));
        columna->addStretch(1);
    } else {
        BannerSincronizacion* banner = bannerDeTitular(*_ctx.calibraciones, false);
        banner->setObjectName(QStringLiteral("bannerDetalleCalibracion"));
        columna->addWidget(banner);
        columna->addWidget(tarjetaSolicitud(*solicitud));
        // The items are copied once, used both for the section count and for the cards.
        const std::vector<CalibracionEquipoModel> equipos = solicitud->equipos();
        columna->addWidget(new TituloSeccion(QStringLiteral("Equipos (%1)").arg(equipos.size())));
        for (const CalibracionEquipoModel& e : equipos) columna->addWidget(tarjetaEquipo(*solicitud, e));
        columna->addStretch(1);
    }
    // takeWidget detaches the old content so that setWidget doesn't delete it at once. It is
    // removed with deleteLater after the new content is in place.
    QWidget* anterior = _desplazable->takeWidget();
    _desplazable->setWidget(contenido);
    _contenido = contenido;
    if (anterior) anterior->deleteLater();
    _desplazable->verticalScrollBar()->setValue(posicion);
}

QWidget* CalibracionDetalleScreen::tarjetaSolicitud(const CalibracionAcreditadaModel& s) {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    tarjeta->setObjectName(QStringLiteral("tarjetaSolicitud"));
    auto* v = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    v->setSpacing(6);
    // One row per label and value from paresSolicitud. Each label is 110 px wide, and the object
    // names are built from the label text.
    for (const auto& [etiqueta, valor] : rc::paresSolicitud(s)) {
        auto* fila = new QHBoxLayout;
        QLabel* e = textoPlanoCal(etiqueta, fuente(13, QFont::DemiBold), QStringLiteral("#546E7A"));
        e->setFixedWidth(110);
        e->setObjectName(QStringLiteral("par_") + etiqueta);
        fila->addWidget(e, 0, Qt::AlignTop);
        QLabel* l = textoPlanoCal(valor, fuente(14));
        l->setObjectName(QStringLiteral("valor_") + etiqueta);
        fila->addWidget(l, 1);
        v->addLayout(fila);
    }
    auto* chip = new EstadoChip(s.estado());
    chip->setObjectName(QStringLiteral("estadoSolicitud"));
    v->addWidget(chip, 0, Qt::AlignLeft);
    return tarjeta;
}

QWidget* CalibracionDetalleScreen::tarjetaEquipo(const CalibracionAcreditadaModel& s, const CalibracionEquipoModel& e) {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    tarjeta->setObjectName(QStringLiteral("equipo_") + e.id());
    auto* v = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    v->setSpacing(8);
    auto* cabecera = new QHBoxLayout;
    QLabel* titulo = textoPlanoCal(rc::encabezadoEquipo(e), fuente(15, QFont::Bold));
    titulo->setObjectName(QStringLiteral("encabezado"));
    cabecera->addWidget(titulo, 1);
    auto* chip = new EstadoChip(CalibracionAcreditadaService::etiqueta(e.etapa()), ColoresKorvan::estado(e.etapa()));
    chip->setObjectName(QStringLiteral("etapa"));
    cabecera->addWidget(chip, 0, Qt::AlignTop);
    v->addLayout(cabecera);
    QLabel* serial = textoPlanoCal(rc::lineaSerial(e), fuente(13), QStringLiteral("#455A64"));
    serial->setObjectName(QStringLiteral("lineaSerial"));
    v->addWidget(serial);
    const QStringList lineas = rc::lineasDatos(e);
    // The divider and the data lines appear only when the item has fields; the lines are computed
    // either way.
    if (!e.campos().empty()) {
        auto* divisor = new QFrame;
        divisor->setObjectName(QStringLiteral("divisorDatos"));
        divisor->setFrameShape(QFrame::HLine);
        divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        v->addWidget(divisor);
        for (const QString& linea : lineas) {
            QLabel* l = textoPlanoCal(linea, fuente(12), QStringLiteral("#37474F"));
            l->setObjectName(QStringLiteral("lineaDato"));
            v->addWidget(l);
        }
    }
    std::vector<EntradaSoporte> soportes;
    // Each file JSON of the item becomes one entry of the support files widget.
    for (const Json& a : e.archivos()) soportes.push_back(EntradaSoporte::desdeJson(a));
    v->addWidget(new ArchivosSoporteWidget(soportes));

    auto* botones = new QWidget;
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, botones);
    // Permissions are read when the card is built. Since a users change triggers reconstruir, the
    // buttons follow role changes.
    const rc::Permisos permisos = permisosDe(_ctx.usuarios);
    if (rc::conBotonesEtapa(permisos, s)) {
        // One button per next stage that siguientes gives for the request's modality and the
        // item's current stage. The object name "etapa_<id>_<etapa>" is the one botonEtapa
        // searches for.
        for (const QString& etapa : CalibracionAcreditadaService::siguientes(s.modalidad(), e.etapa())) {
            auto* b = new QPushButton(icono(Icono::flecha), CalibracionAcreditadaService::etiqueta(etapa));
            b->setObjectName(QStringLiteral("etapa_") + e.id() + u'_' + etapa);
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton { background: #E3F2FD; color: #0D47A1; border-radius: 8px; padding: 6px 12px; "
                                            "min-height: 0; font-weight: 600; }"));
            // Captures only the item id and the stage; abrirEtapa re-reads the request, so the
            // dialog gets current data rather than the data this card was drawn from.
            connect(b, &QPushButton::clicked, this, [this, id = e.id(), etapa] { abrirEtapa(id, etapa); });
            flujo->addWidget(b);
        }
    }
    if (rc::conEntregaLogistica(permisos, s, e)) {
        auto* b = new QPushButton(iconoTenido(icono(Icono::camion), Qt::white), QStringLiteral("ENVIAR A LOGÍSTICA PARA ENTREGA"));
        b->setObjectName(QStringLiteral("entregar_") + e.id());
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this, id = e.id()] { enviarALogistica(id); });
        flujo->addWidget(b);
    }
    auto* hoja = new QPushButton(QStringLiteral("Hoja de vida"));
    hoja->setObjectName(QStringLiteral("hojaVida_") + e.id());
    hoja->setFlat(true);
    hoja->setCursor(Qt::PointingHandCursor);
    // The serial is the one the item had when the card was built.
    connect(hoja, &QPushButton::clicked, this, [this, serial = e.serial()] { abrirHojaVida(serial); });
    flujo->addWidget(hoja);
    v->addWidget(botones);
    return tarjeta;
}

// These finders search only the current content. A button found before a rebuild belongs to the
// old content, which is deleted later.
QPushButton* CalibracionDetalleScreen::botonEtapa(const QString& equipoId, const QString& etapa) const {
    return _contenido ? _contenido->findChild<QPushButton*>(QStringLiteral("etapa_") + equipoId + u'_' + etapa) : nullptr;
}

QPushButton* CalibracionDetalleScreen::botonEntrega(const QString& equipoId) const {
    return _contenido ? _contenido->findChild<QPushButton*>(QStringLiteral("entregar_") + equipoId) : nullptr;
}

QPushButton* CalibracionDetalleScreen::botonHojaVida(const QString& equipoId) const {
    return _contenido ? _contenido->findChild<QPushButton*>(QStringLiteral("hojaVida_") + equipoId) : nullptr;
}

// If the request or the item is no longer in the provider, nothing starts.
void CalibracionDetalleScreen::abrirEtapa(const QString& equipoId, const QString& etapa) {
    if (!_ctx.calibraciones) return;
    const std::optional<CalibracionAcreditadaModel> s = _ctx.calibraciones->porId(_id);
    const std::optional<CalibracionEquipoModel> e = s ? s->equipo(equipoId) : std::nullopt;
    if (!e) return;
    lanzarAccion(this, [sol = *s, eq = *e, etapa](Flujos::Yo yo) { return Flujos::etapa(yo, sol, eq, etapa); }, kEtiquetaDetalleCal);
}

void CalibracionDetalleScreen::enviarALogistica(const QString& equipoId) {
    if (!_ctx.calibraciones) return;
    const std::optional<CalibracionAcreditadaModel> s = _ctx.calibraciones->porId(_id);
    const std::optional<CalibracionEquipoModel> e = s ? s->equipo(equipoId) : std::nullopt;
    if (!e) return;
    lanzarAccion(this, [sol = *s, eq = *e](Flujos::Yo yo) { return Flujos::entregar(yo, sol, eq); }, kEtiquetaDetalleCal);
}

void CalibracionDetalleScreen::abrirHojaVida(const QString& serial) {
    RaizApp* raiz = RaizApp::de(this);
    Navegador* navegador = Navegador::de(this);
    if (raiz && navegador) navegador->apilar(new HojaVidaScreen(raiz->buscar<ConsultasProvider>(), serial));
}

QCoro::Task<> CalibracionDetalleScreen::Flujos::etapa(Yo yo, CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo,
                                                      QString etapa) {
    if (!yo->_ctx.calibraciones) co_return;
    const std::optional<UserModel> usuario = yo->_ctx.usuarios ? yo->_ctx.usuarios->usuarioActual() : std::nullopt;
    // The user's name goes to the dialog, or an empty name when nobody is signed in.
    auto dialogo = DialogoEtapaCalibracion::abrirEtapa(&yo.objeto(), *yo->_ctx.calibraciones, std::move(solicitud), std::move(equipo), etapa,
                                                  usuario ? usuario->nombre : QString());
    const bool guardado = co_await mostrada(yo, std::move(dialogo));
    // The confirmation shows only when the dialog reports a save.
    if (!guardado) co_return;
    auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Etapa actualizada: ") + CalibracionAcreditadaService::etiqueta(etapa) + u'.');
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> CalibracionDetalleScreen::Flujos::entregar(Yo yo, CalibracionAcreditadaModel solicitud, CalibracionEquipoModel equipo) {
    const std::optional<UserModel> usuario = yo->_ctx.usuarios ? yo->_ctx.usuarios->usuarioActual() : std::nullopt;
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    // Nothing happens without a signed-in user or a RaizApp above the screen.
    if (!usuario || !raiz) co_return;
    // The release and the mark run to their end even when the screen is left meanwhile: an open
    // logistics process is never left beside an item still "retornado". Only the messages need
    // the screen.
    const std::shared_ptr<LogisticaProvider> logistica = raiz->compartido<LogisticaProvider>();
    const QPointer<CalibracionAcreditadaProvider> calibraciones = yo->_ctx.calibraciones;
    std::optional<QString> error;
    try {
        auto liberacion = logistica->liberar(rc::liberacionDe(solicitud, equipo, usuario->id));
        co_await std::move(liberacion);
        // If the calibrations provider is gone after the release, this throws so that the failure
        // reaches the user as a message.
        if (!calibraciones) throw ErrorEstado(QStringLiteral("No se pudo marcar el equipo en Logística."));
        calibraciones->marcarEnLogistica(solicitud, equipo);
        diagnostico::escribir(diagnostico::categoria::calibracion(), kEtiquetaDetalleCal, QStringLiteral("equipo enviado a Logística"),
                              {{QStringLiteral("ID"), equipo.id()}});
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // From here on the flow uses the screen again, to show the result message, either the error or
    // the confirmation.
    exigirMostrada(yo);
    auto aviso = error ? mostrarMensaje(&yo.objeto(), *error, {.error = true})
                       : mostrarMensaje(&yo.objeto(), QStringLiteral("Equipo enviado a Logística para entrega."));
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
