/*
 * Lists the accredited-calibration requests under filter chips and opens the new-request form or a
 * request's detail. ContextoCalibracion::de gathers the five providers from the app root for this
 * screen and the ones it opens. The stacked content holds three pages added in the order loading,
 * list, empty, and a Contenido value is used as the page index. actualizar refilters the
 * provider's requests, swaps the sync banner and picks the page whenever the provider changes or a
 * chip is chosen. A floating new-request button is offered only to a user whose role may create
 * calibrations, checked again on each user provider change.
 */
#include "screens/calibracion/calibraciones_screen.h"

#include "navegador.h"
#include "providers/calibracion_acreditada_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/calibracion/calibracion_detalle_screen.h"
#include "screens/calibracion/calibracion_form_screen.h"
#include "screens/calibracion/reglas_calibracion.h"
#include "screens/pantalla_de_lista.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/formato.h"
#include "utils/tareas.h"
#include "widgets/banner_sincronizacion.h"
#include "widgets/barra_titulo.h"
#include "widgets/chip_seleccionable.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace korvan {

namespace rc = reglas_calibracion;

namespace {

// Label given to cargarTitular, both from Actualizar and after the first paint.
const QString kEtiquetaListaCal = QStringLiteral("CALIBRACIONES: ");

// A request not yet synchronised has an empty consecutive and is drawn as "Pendiente de
// sincronizar".
void pintarConsecutivoCal(QPainter& p, const QRect& caja, const CalibracionAcreditadaModel& s, const EstadoPintura&) {
    const QString texto = s.consecutivo().isEmpty() ? QStringLiteral("Pendiente de sincronizar") : s.consecutivo();
    pintarLinea(p, caja, texto, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

}  // namespace

// Pointers into the root's providers; the screens check each one before use.
ContextoCalibracion ContextoCalibracion::de(RaizApp& raiz) {
    return {&raiz.buscar<CalibracionAcreditadaProvider>(), &raiz.buscar<UserProvider>(), &raiz.buscar<EmpresaProvider>(),
            &raiz.buscar<UbicacionProvider>(), &raiz.buscar<EquipoProvider>()};
}

CalibracionesScreen::CalibracionesScreen(ContextoCalibracion contexto, QWidget* padre) : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("calibracionesScreen"));
    setMinimumSize(1, 1);
    QAction* refrescar = nuevaAccionActualizar(this, QStringLiteral("Actualizar"));
    connect(refrescar, &QAction::triggered, this, [this] { cargarTitular(_ctx.calibraciones, kEtiquetaListaCal); });
    _cuerpo = columnaBajoBarra(this, QStringLiteral("Calibración en laboratorio acreditado"), {refrescar});

    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("filtrosCalibracion"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, chips);
    // Chips follow rc::filtros() order, so _chips[i] matches filtros()[i], which actualizar relies
    // on to check the right chip.
    for (const auto& [texto, valor] : rc::filtros()) {
        auto* chip = chipSeleccionable(texto);
        connect(chip, &QPushButton::clicked, this, [this, v = valor] { elegirFiltro(v); });
        flujo->addWidget(chip);
        _chips.append(chip);
    }
    _cuerpo->addWidget(chips);

    _contenido = new QStackedWidget;
    _contenido->addWidget(paginaCargando());

    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Consecutivo"),
         .texto = [](const CalibracionAcreditadaModel& s) {
             return s.consecutivo().isEmpty() ? QStringLiteral("Pendiente de sincronizar") : s.consecutivo();
         },
         .pintar = &pintarConsecutivoCal,
         .anchoExtra = 12},
        {.titulo = QStringLiteral("Empresa"), .texto = [](const CalibracionAcreditadaModel& s) { return s.empresaNombre(); }, .anchoMaximo = 140},
        {.titulo = QStringLiteral("NIT"), .texto = [](const CalibracionAcreditadaModel& s) { return s.nit(); }},
        {.titulo = QStringLiteral("Modalidad"),
         .texto = [](const CalibracionAcreditadaModel& s) { return CalibracionAcreditadaModel::etiquetaModalidad(s.modalidad()); },
         .anchoMaximo = 140},
        {.titulo = QStringLiteral("Laboratorio"),
         .texto = [](const CalibracionAcreditadaModel& s) { return s.laboratorio().isEmpty() ? QStringLiteral("—") : s.laboratorio(); },
         .anchoMaximo = 120},
        {.titulo = QStringLiteral("Equipos"),
         .texto = [](const CalibracionAcreditadaModel& s) { return QString::number(s.equipos().size()); }},
        {.titulo = QStringLiteral("Fecha"), .texto = [](const CalibracionAcreditadaModel& s) { return formatoFecha(s.creadoEn()); }},
        {.titulo = QStringLiteral("Estado"), .texto = [](const CalibracionAcreditadaModel& s) { return s.estado(); }, .chip = true},
    };
    p.clave = [](const CalibracionAcreditadaModel& s) { return s.id(); };
    // The arrow icon is built once and shared by every row; each row's action captures that row's
    // id.
    p.acciones = [this, flecha = icono(Icono::flecha)](const CalibracionAcreditadaModel& s) -> QList<AccionFila> {
        return {{.icono = flecha, .ayuda = QStringLiteral("Consultar"), .alPulsar = [this, id = s.id()] { abrirDetalle(id); }}};
    };
    p.alTocar = [this](const CalibracionAcreditadaModel& s) { abrirDetalle(s.id()); };
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaCalibraciones"));
    _contenido->addWidget(_lista);

    // Third page, shown when the filter leaves no request.
    _contenido->addWidget(paginaCentrada(new EstadoVacio(icono(Icono::exito), QStringLiteral("No hay solicitudes de calibración acreditada."))));
    _cuerpo->addWidget(_contenido, 1);

    if (_ctx.calibraciones) connect(_ctx.calibraciones, &CalibracionAcreditadaProvider::cambiado, this, &CalibracionesScreen::actualizar);
    if (_ctx.usuarios) connect(_ctx.usuarios, &UserProvider::cambiado, this, &CalibracionesScreen::actualizarBoton);
    actualizarBoton();
    actualizar();
}

void CalibracionesScreen::elegirFiltro(const QString& filtro) {
    _filtro = filtro;
    actualizar();
}

// Chips are synced even without a provider. Loading shows only while the provider loads and has no
// requests at all; if requests exist but the filter matches none, the empty page shows instead.
void CalibracionesScreen::actualizar() {
    for (qsizetype i = 0; i < _chips.size(); ++i) _chips[i]->setChecked(rc::filtros()[static_cast<std::size_t>(i)].second == _filtro);
    if (!_ctx.calibraciones) return;
    const CalibracionAcreditadaProvider& p = *_ctx.calibraciones;
    QWidget* banner = bannerDeTitular(p, p.sinConexion());
    banner->setObjectName(QStringLiteral("bannerCalibraciones"));
    reemplazarEnColumna(_cuerpo, _banner, banner);
    const std::vector<CalibracionAcreditadaModel> filas = rc::filtradas(p.solicitudes(), _filtro);
    _lista->establecerFilas(filas);
    Contenido c = Contenido::vacio;
    if (p.cargando() && p.solicitudes().empty()) {
        c = Contenido::cargando;
    } else if (!filas.empty()) {
        c = Contenido::lista;
    }
    _contenido->setCurrentIndex(static_cast<int>(c));
}

// Reads the shown page back as a Contenido, by the same index order.
CalibracionesScreen::Contenido CalibracionesScreen::contenido() const { return static_cast<Contenido>(_contenido->currentIndex()); }

// Needs a current user whose role passes puedeCrearCalibraciones; the result and the handler go to
// ajustarBotonFlotante.
void CalibracionesScreen::actualizarBoton() {
    const std::optional<UserModel> usuario = _ctx.usuarios ? _ctx.usuarios->usuarioActual() : std::nullopt;
    const bool puede = usuario && _ctx.usuarios->permisos().puedeCrearCalibraciones(usuario->rol);
    ajustarBotonFlotante(this, _nueva, puede, QStringLiteral("Nueva solicitud"), QStringLiteral("botonNuevaSolicitud"),
                         [this] { nuevaSolicitud(); });
}

// Pushes a new detail screen with a copy of the context; nothing happens without a Navegador.
void CalibracionesScreen::abrirDetalle(const QString& id) {
    if (Navegador* n = Navegador::de(this)) n->apilar(new CalibracionDetalleScreen(_ctx, id));
}

void CalibracionesScreen::nuevaSolicitud() {
    if (Navegador* n = Navegador::de(this)) n->apilar(new CalibracionFormScreen(_ctx));
}

// Only the first paint schedules the load, after this frame.
void CalibracionesScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the server's requests, then the local reload.
    QTimer::singleShot(0, this, [this] { cargarTitular(_ctx.calibraciones, kEtiquetaListaCal); });
}

// Keeps the floating button in place when the screen is resized.
void CalibracionesScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (_nueva) colocarBotonFlotante(_nueva, this);
}

}  // namespace korvan
