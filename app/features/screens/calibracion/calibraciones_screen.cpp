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

const QString kEtiquetaListaCal = QStringLiteral("CALIBRACIONES: ");

void pintarConsecutivoCal(QPainter& p, const QRect& caja, const CalibracionAcreditadaModel& s, const EstadoPintura&) {
    const QString texto = s.consecutivo().isEmpty() ? QStringLiteral("Pendiente de sincronizar") : s.consecutivo();
    pintarLinea(p, caja, texto, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

}  // namespace

ContextoCalibracion ContextoCalibracion::de(RaizApp& raiz) {
    return {&raiz.buscar<CalibracionAcreditadaProvider>(), &raiz.buscar<UserProvider>(), &raiz.buscar<EmpresaProvider>(),
            &raiz.buscar<UbicacionProvider>(), &raiz.buscar<EquipoProvider>()};
}

BannerSincronizacion* bannerCalibracion(const CalibracionAcreditadaProvider& p, bool sinConexion) {
    BannerSincronizacion::Rechazados rechazados;
    for (auto it = p.errores().cbegin(); it != p.errores().cend(); ++it) rechazados.append({it.key(), it.value()});
    std::sort(rechazados.begin(), rechazados.end());
    return new BannerSincronizacion(static_cast<int>(p.pendientes()), rechazados, sinConexion);
}

CalibracionesScreen::CalibracionesScreen(ContextoCalibracion contexto, QWidget* padre) : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("calibracionesScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    auto* refrescar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    connect(refrescar, &QAction::triggered, this, [this] {
        if (!_ctx.calibraciones) return;
        lanzarSinEsperar(_ctx.calibraciones.data(), [](Dueno<CalibracionAcreditadaProvider> p) { return p->cargar(); }, kEtiquetaListaCal);
    });
    pagina->addWidget(new BarraTitulo(QStringLiteral("Calibración en laboratorio acreditado"), {refrescar}));

    _cuerpo = new QVBoxLayout;
    _cuerpo->setContentsMargins(16, 16, 16, 88);
    _cuerpo->setSpacing(12);
    pagina->addLayout(_cuerpo, 1);

    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("filtrosCalibracion"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, chips);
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
    p.acciones = [this, flecha = icono(Icono::flecha)](const CalibracionAcreditadaModel& s) -> QList<AccionFila> {
        return {{.icono = flecha, .ayuda = QStringLiteral("Consultar"), .alPulsar = [this, id = s.id()] { abrirDetalle(id); }}};
    };
    p.alTocar = [this](const CalibracionAcreditadaModel& s) { abrirDetalle(s.id()); };
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaCalibraciones"));
    _contenido->addWidget(_lista);

    auto* vacio = new QWidget;
    auto* vv = new QVBoxLayout(vacio);
    vv->addStretch(1);
    vv->addWidget(new EstadoVacio(icono(Icono::exito), QStringLiteral("No hay solicitudes de calibración acreditada.")));
    vv->addStretch(1);
    _contenido->addWidget(vacio);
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

void CalibracionesScreen::actualizar() {
    for (qsizetype i = 0; i < _chips.size(); ++i) _chips[i]->setChecked(rc::filtros()[static_cast<std::size_t>(i)].second == _filtro);
    if (!_ctx.calibraciones) return;
    const CalibracionAcreditadaProvider& p = *_ctx.calibraciones;
    QWidget* banner = bannerCalibracion(p, p.sinConexion());
    banner->setObjectName(QStringLiteral("bannerCalibraciones"));
    if (_banner) {
        delete _cuerpo->replaceWidget(_banner, banner);
        _banner->hide();
        _banner->deleteLater();
    } else {
        _cuerpo->insertWidget(0, banner);
    }
    _banner = banner;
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

CalibracionesScreen::Contenido CalibracionesScreen::contenido() const { return static_cast<Contenido>(_contenido->currentIndex()); }

void CalibracionesScreen::actualizarBoton() {
    const std::optional<UserModel> usuario = _ctx.usuarios ? _ctx.usuarios->usuarioActual() : std::nullopt;
    const bool puede = usuario && _ctx.usuarios->permisos().puedeCrearCalibraciones(usuario->rol);
    if (puede && !_nueva) {
        _nueva = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Nueva solicitud"), this);
        _nueva->setObjectName(QStringLiteral("botonNuevaSolicitud"));
        _nueva->setCursor(Qt::PointingHandCursor);
        _nueva->setIconSize(QSize(22, 22));
        _nueva->setMinimumHeight(56);
        connect(_nueva, &QPushButton::clicked, this, &CalibracionesScreen::nuevaSolicitud);
        _nueva->show();
        colocarBotonFlotante(_nueva, this);
    } else if (!puede && _nueva) {
        _nueva->deleteLater();
        _nueva = nullptr;
    }
}

void CalibracionesScreen::abrirDetalle(const QString& id) {
    if (Navegador* n = Navegador::de(this)) n->apilar(new CalibracionDetalleScreen(_ctx, id));
}

void CalibracionesScreen::nuevaSolicitud() {
    if (Navegador* n = Navegador::de(this)) n->apilar(new CalibracionFormScreen(_ctx));
}

void CalibracionesScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the server's requests, then the local reload.
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (!yo || !yo->_ctx.calibraciones) return;
        lanzarSinEsperar(yo->_ctx.calibraciones.data(), [](Dueno<CalibracionAcreditadaProvider> p) { return p->cargar(); },
                         kEtiquetaListaCal);
    });
}

void CalibracionesScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (_nueva) colocarBotonFlotante(_nueva, this);
}

}  // namespace korvan
