/*
 * Builds the certificate menu, its option cards and the traceability list screen.
 * `OpcionCertificado` is a button that asks its layout for a height that fits its wrapped
 * description, and it paints its card from the same constants it measures with.
 * `CertificadosScreen` sends each card's click through `ejecutarAccion`, which pushes a new screen
 * onto the `Navegador` found from the widget. `CertificadosTrazabilidadScreen` keeps the
 * normalised search text and the chosen technician. On every provider change it rebuilds its rows
 * through `FilasCertificados`, then flips its stack between the list (page 0) and the empty state
 * (page 1) by the visible row count.
 */
#include "screens/certificados/certificados_screen.h"

#include "navegador.h"
#include "providers/certificado_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/calibracion/calibraciones_screen.h"
#include "theme.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextLayout>

namespace korvan {

namespace rcMenu = reglas_certificados;

namespace {

// These sizes are shared by `cajaTexto`, `heightForWidth` and `paintEvent`, so the height a card
// reports matches what it paints.
constexpr int kRellenoOpcionCert = 18;
constexpr int kLadoIconoOpcionCert = 52;
constexpr int kAnchoFlechaOpcionCert = 28;
constexpr int kAltoTituloOpcionCert = 24;
// The same colour tints the icon, and at alpha 31 it fills the square behind the icon.
const QColor kColorOpcionCert(0x3F51B5);

// The description's height at `ancho`, wrapped at word boundaries.
int altoDescripcionCert(const QString& texto, int ancho) {
    const QFontMetrics m(fuente(14));
    // The 10000 px box leaves the height effectively unbounded. The width is clamped to 1 so that
    // a zero or negative width still gives a valid rect. The font must match the size-14 font
    // `paintEvent` uses for the description.
    return m.boundingRect(QRect(0, 0, std::max(ancho, 1), 10000), Qt::TextWordWrap, texto).height();
}

// Draws the table's consecutive cell in demi-bold and ignores the hover or selection state passed
// in.
void pintarConsecutivoTraz(QPainter& p, const QRect& caja, const rcMenu::FilaCertificado& f, const EstadoPintura&) {
    pintarLinea(p, caja, f.consecutivo, fuente(14, QFont::DemiBold), QColor(colores::textoPrincipal));
}

}  // namespace

// ---- Option card ----

OpcionCertificado::OpcionCertificado(const QString& titulo, const QString& descripcion, const QIcon& icono, QWidget* padre)
    : QAbstractButton(padre), _titulo(titulo), _descripcion(descripcion), _icono(icono) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(titulo);
    setAccessibleName(titulo);
    setAccessibleDescription(descripcion);
    setToolTip(descripcion);
    // With height-for-width set, the layout calls `heightForWidth`, so a narrow card grows taller
    // when its description wraps to more lines.
    QSizePolicy politica(QSizePolicy::Expanding, QSizePolicy::Preferred);
    politica.setHeightForWidth(true);
    setSizePolicy(politica);
}

QRect OpcionCertificado::cajaTexto(int ancho) const {
    // The text starts after the padding, the 52 px icon and a 16 px gap, so `izquierda` is 86. It
    // ends before the arrow column and the right padding. At width 480 the text is 480 − 86 − 28 −
    // 18 = 348 px wide, and never less than 1. The height is left at 0 because callers compute it.
    const int izquierda = kRellenoOpcionCert + kLadoIconoOpcionCert + 16;
    return {izquierda, kRellenoOpcionCert, std::max(1, ancho - izquierda - kAnchoFlechaOpcionCert - kRellenoOpcionCert), 0};
}

int OpcionCertificado::heightForWidth(int ancho) const {
    const int texto = kAltoTituloOpcionCert + 4 + altoDescripcionCert(_descripcion, cajaTexto(ancho).width());
    // The extra 6 px matches the 1 px top and 5 px bottom inset of the card in `paintEvent`. For
    // example, a 20 px description makes the text 48 px, below the icon's 52, so the height is 36
    // + 52 + 6 = 94.
    return 2 * kRellenoOpcionCert + std::max(kLadoIconoOpcionCert, texto) + 6;
}

QSize OpcionCertificado::sizeHint() const { return {480, heightForWidth(480)}; }

void OpcionCertificado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = QRectF(rect()).adjusted(2, 1, -2, -5);
    // The card is tinted while hovered or focused, and white otherwise.
    pintarCaja(p, caja, 16, QColor(underMouse() || hasFocus() ? 0xF3F5FF : 0xFFFFFF), sombraSuave());
    // The square is centred in the height minus the 4 px strip kept at the bottom.
    const QRect cuadro(kRellenoOpcionCert, (height() - 4 - kLadoIconoOpcionCert) / 2, kLadoIconoOpcionCert, kLadoIconoOpcionCert);
    QColor fondo = kColorOpcionCert;
    fondo.setAlpha(31);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(cuadro, 12, 12);
    // The icon is drawn 28 px wide inside a 12 px margin and tinted at the device pixel ratio.
    p.drawPixmap(cuadro.adjusted(12, 12, -12, -12), pixmapTenido(_icono, kLadoIconoOpcionCert - 24, kColorOpcionCert, devicePixelRatioF()));
    const QRect texto = cajaTexto(width());
    const int altoDescripcion = altoDescripcionCert(_descripcion, texto.width());
    const int altoTexto = kAltoTituloOpcionCert + 4 + altoDescripcion;
    // The title and description are centred as a block, but never start above the padding, so text
    // taller than the icon begins at 18.
    const int arriba = std::max(kRellenoOpcionCert, (height() - 4 - altoTexto) / 2);
    p.setPen(QColor(colores::textoPrincipal));
    p.setFont(fuente(17, QFont::Bold));
    // The title stays on one 24 px line and is elided on the right when it does not fit.
    p.drawText(QRect(texto.left(), arriba, texto.width(), kAltoTituloOpcionCert), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fuente(17, QFont::Bold)).elidedText(_titulo, Qt::ElideRight, texto.width()));
    p.setPen(QColor(colores::grisTextoOscuro));
    p.setFont(fuente(14));
    p.drawText(QRect(texto.left(), arriba + kAltoTituloOpcionCert + 4, texto.width(), altoDescripcion), Qt::TextWordWrap,
               _descripcion);
    // The 24 px arrow sits inside the 28 px arrow column, vertically centred like the icon.
    const QRect flecha(width() - kRellenoOpcionCert - kAnchoFlechaOpcionCert, (height() - 4 - 24) / 2, 24, 24);
    p.drawPixmap(flecha, pixmapTenido(icono(Icono::flecha), 24, QColor(colores::grisTexto), devicePixelRatioF()));
}

// ---- Certificate menu ----

CertificadosScreen::CertificadosScreen(ContextoCertificados contexto, QWidget* padre) : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("certificadosScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Certificados")));
    auto* cuerpo = new QWidget;
    pagina->addWidget(cuerpo, 1);
    auto* columna = new QVBoxLayout(columnaCentrada(cuerpo, 760, Qt::AlignTop));
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(14);
    columna->addWidget(new TituloSeccion(QStringLiteral("Consultar certificados")));
    // Each card is built through `_opcionCertificado`, which also records it in `_opciones`.
    columna->addWidget(_opcionCertificado(
        QStringLiteral("Certificados por trazabilidad"),
        QStringLiteral("Consulta los certificados generados y asociados a equipos, servicios y resultados de medición."), icono(Icono::historial),
        [this] { abrirTrazabilidad(); }));
    columna->addWidget(_opcionCertificado(QStringLiteral("Certificación acreditada"),
                                          QStringLiteral("Consulta certificados correspondientes a procesos de certificación acreditada."),
                                          icono(Icono::premio), [this] { abrirAcreditada(); }));
}

OpcionCertificado* CertificadosScreen::_opcionCertificado(const QString& titulo, const QString& descripcion, const QIcon& icono,
                                                          std::function<void()> accion) {
    auto* opcion = new OpcionCertificado(titulo, descripcion, icono);
    // The lambda owns the moved action, and `this` as the context object drops the connection when
    // the screen is destroyed.
    connect(opcion, &QAbstractButton::clicked, this,
            [this, accion = std::move(accion)] { ejecutarAccion(this, accion, QStringLiteral("CERTIFICADOS: ")); });
    _opciones << opcion;
    return opcion;
}

void CertificadosScreen::abrirTrazabilidad() {
    // Without a navigator above this widget, the click does nothing. The pushed screen receives a
    // copy of the context.
    if (Navegador* n = Navegador::de(this)) n->apilar(new CertificadosTrazabilidadScreen(_ctx));
}

void CertificadosScreen::abrirAcreditada() {
    if (!_ctx.usuarios) return;
    const std::optional<UserModel>& usuario = _ctx.usuarios->usuarioActual();
    // Without the user provider, without a current user, or without permission to see
    // calibrations, the card silently does nothing.
    if (!usuario || !_ctx.usuarios->permisos().puedeVerCalibraciones(usuario->rol)) return;
    Navegador* n = Navegador::de(this);
    RaizApp* raiz = RaizApp::de(this);
    // Both the navigator and the root are needed, because the calibration context is built from
    // the root.
    if (n && raiz) n->apilar(new CalibracionesScreen(ContextoCalibracion::de(*raiz)));
}

// ---- Traceability ----

CertificadosTrazabilidadScreen::CertificadosTrazabilidadScreen(ContextoCertificados contexto, QWidget* padre)
    : QWidget(padre), _ctx(std::move(contexto)) {
    setObjectName(QStringLiteral("certificadosTrazabilidadScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Certificados por trazabilidad")));
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);
    cuerpo->addWidget(new TituloSeccion(QStringLiteral("Certificados realizados")));
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("busquedaTrazabilidad"));
    _busqueda->setPlaceholderText(QStringLiteral("Buscar por certificado, equipo, empresa o técnico"));
    _busqueda->setMinimumHeight(44);
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    connect(_busqueda, &QLineEdit::textChanged, this, [this] {
        // The query is normalised once per edit and stored, because the list's criterion reads
        // `_consulta` on every row.
        _consulta = rcMenu::normalizarConsulta(_busqueda->text());
        aplicarFiltros();
    });
    cuerpo->addWidget(_busqueda);
    _tecnico = new QComboBox;
    _tecnico->setObjectName(QStringLiteral("filtroTecnicoCertificados"));
    _tecnico->setMinimumHeight(44);
    connect(_tecnico, &QComboBox::activated, this, [this](int i) {
        // `activated` fires only on a user choice. An index below 0 falls back to all technicians.
        _tecnicoElegido = i < 0 ? rcMenu::kTodosLosTecnicos : _tecnico->itemData(i).toString();
        aplicarFiltros();
    });
    cuerpo->addWidget(conEtiqueta(QStringLiteral("Técnico"), _tecnico, 4));

    _contenido = new QStackedWidget;
    using F = rcMenu::FilaCertificado;
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Consecutivo"), .texto = [](const F& f) { return f.consecutivo; }, .pintar = &pintarConsecutivoTraz, .anchoExtra = 12},
        {.titulo = QStringLiteral("N.º certificado"), .texto = [](const F& f) { return f.certificado.numeroCertificado(); }},
        {.titulo = QStringLiteral("Equipo"), .texto = [](const F& f) { return f.certificado.equipoDescripcion(); }, .anchoMaximo = 180},
        {.titulo = QStringLiteral("Empresa"), .texto = [](const F& f) { return f.certificado.empresaNombre(); }, .anchoMaximo = 180},
        {.titulo = QStringLiteral("Técnico"), .texto = [](const F& f) { return f.certificado.responsable(); }, .anchoMaximo = 160},
        {.titulo = QStringLiteral("Emisión"), .texto = [](const F& f) { return f.emision; }},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const F& f) { return f.estado; },
         .chip = true,
         .color = [](const F& f) { return ColoresKorvan::estado(f.certificado.estado()); }},
    };
    // Rows are keyed by certificate id.
    p.clave = [](const F& f) { return f.certificado.id(); };
    // A tap opens the certificate's form, with this screen as the widget the action runs on.
    p.alTocar = [this](const F& f) { consultarCertificado(this, _ctx, f.certificado); };
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaTrazabilidadCertificados"));
    // The criterion reads `_consulta` and `_tecnicoElegido` when it runs. Changing them and then
    // calling `reaplicarCriterio` refilters without rebuilding rows.
    _lista->establecerCriterio([this](const F& f) { return rcMenu::coincideTrazabilidad(f.certificado, _consulta, _tecnicoElegido); });
    _contenido->addWidget(_lista);
    auto* vacio = new QWidget;
    auto* vv = new QVBoxLayout(vacio);
    vv->addStretch(1);
    auto* estado = new EstadoVacio(icono(Icono::documento), QStringLiteral("No hay certificados registrados."),
                                   QStringLiteral("Aquí aparecerán los certificados de trazabilidad generados."));
    estado->setObjectName(QStringLiteral("trazabilidadVacia"));
    vv->addWidget(estado);
    vv->addStretch(1);
    // The list is page 0 and the empty state is page 1. `aplicarFiltros` and `muestraVacio` depend
    // on that order.
    _contenido->addWidget(vacio);
    cuerpo->addWidget(_contenido, 1);

    // A missing provider leaves no connection, and `puedeVer` then keeps the screen empty.
    if (_ctx.certificados) connect(_ctx.certificados, &CertificadoProvider::cambiado, this, &CertificadosTrazabilidadScreen::actualizar);
    if (_ctx.usuarios) connect(_ctx.usuarios, &UserProvider::cambiado, this, &CertificadosTrazabilidadScreen::actualizar);
    // The first fill happens here, before the screen is shown.
    actualizar();
}

bool CertificadosTrazabilidadScreen::puedeVer() const {
    if (!_ctx.usuarios || !_ctx.certificados) return false;
    const std::optional<UserModel>& usuario = _ctx.usuarios->usuarioActual();
    return usuario && _ctx.usuarios->permisos().puedeVerCertificados(usuario->rol);
}

void CertificadosTrazabilidadScreen::actualizar() {
    const bool ve = puedeVer();
    // This static empty vector gives `lista` something to bind to that outlives the call when the
    // user may not see certificates.
    static const std::vector<CertificadoEmitidoModel> kNingunoTraz;
    const std::vector<CertificadoEmitidoModel>& lista = ve ? _ctx.certificados->certificados() : kNingunoTraz;
    // The technicians' entries follow the list; the chosen one stays while it is still there.
    const QStringList tecnicos = ve ? rcMenu::tecnicosDe(lista) : QStringList();
    // Signals stay blocked while the combo is cleared and refilled, so the index changes made
    // there emit nothing.
    _tecnico->blockSignals(true);
    _tecnico->clear();
    _tecnico->addItem(QStringLiteral("Todos los técnicos"), rcMenu::kTodosLosTecnicos);
    for (const QString& t : tecnicos) _tecnico->addItem(t, t);
    // If the chosen technician is no longer responsible for any listed certificate, the filter
    // falls back to all technicians.
    if (!tecnicos.contains(_tecnicoElegido)) _tecnicoElegido = rcMenu::kTodosLosTecnicos;
    // `findData` gives -1 for a missing value, and it is clamped to 0, the "all" entry. Without
    // permission the combo shows no selection.
    _tecnico->setCurrentIndex(ve ? std::max(0, _tecnico->findData(_tecnicoElegido)) : -1);
    _tecnico->setEnabled(ve && !lista.empty());
    _tecnico->blockSignals(false);
    // `FilasCertificados` returns its cached rows untouched when the holder's list has the same
    // models in the same order.
    _lista->establecerFilas(_filas.actualizar(lista));
    aplicarFiltros();
}

void CertificadosTrazabilidadScreen::aplicarFiltros() {
    _lista->reaplicarCriterio();
    // The empty state also appears when the search or the technician filter excludes every row.
    _contenido->setCurrentIndex(filasVisibles() > 0 ? 0 : 1);
}

bool CertificadosTrazabilidadScreen::muestraVacio() const { return _contenido->currentIndex() == 1; }

// Counts the rows of the filtered model, not all rows.
int CertificadosTrazabilidadScreen::filasVisibles() const { return _lista->filasMostradas()->rowCount(); }

}  // namespace korvan
