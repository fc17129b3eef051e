/*
 * Builds the page of one day's technical services: a header with the day's badge, the title and a
 * count, and a list that always draws cards, swapped for an empty state when the day has no
 * services. The constructor lays out the widgets once and connects the change signal of the
 * services, users and companies providers to dibujar, which rebuilds every row from the providers'
 * current data; the rows are kept nowhere else. A tap on a card or its "Ver servicio" action goes
 * through abrirServicio, which selects the service in the provider before pushing the detail
 * screen. The refresh action and the first paint both reload the data.
 */
#include "screens/agenda/servicios_del_dia_screen.h"

#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/agenda/reglas_agenda.h"
#include "screens/pantallas_comun.h"
#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/servicio_detalle_screen.h"
#include "theme.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"

#include <QAction>
#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

#include <limits>

namespace korvan {

namespace ra = reglas_agenda;

namespace {

// The tag handed to lanzarAccion and recargarServiciosYEmpresas for this screen's tasks.
const QString kEtiquetaServiciosDia = QStringLiteral("SERVICIOS DEL DÍA: ");
// The height in pixels that the list gives each card, which has to fit the header lines plus the
// three detail rows painted below.
constexpr int kAltoTarjetaServicioDia = 132;
// The width of the time column; the company and type text start 8 px to its right.
constexpr int kAnchoHoraServicioDia = 64;

// The card's content: the time beside the company (two lines at most) and the service type,
// then the technician, the priority and the state's pill.
void pintarTarjetaDia(QPainter& p, const QRect& caja, const FilaServicioDia& fila, const EstadoPintura&) {
    const ServicioTecnicoModel& s = fila.servicio;
    pintarLinea(p, QRect(caja.left(), caja.top(), kAnchoHoraServicioDia, 24), ra::horaDe(s), fuente(18, QFont::Bold),
                QColor(colores::naranjaOscuro));
    const int x = caja.left() + kAnchoHoraServicioDia + 8;
    const int ancho = caja.right() - x;
    const QFont fuenteEmpresa = fuente(15, QFont::DemiBold);
    // partirTexto wraps the company name to the text column's width and returns two lines at most;
    // each line is painted 20 px below the one before.
    const QStringList lineas = partirTexto(fila.empresa, fuenteEmpresa, ancho, 2);
    int y = caja.top();
    for (const QString& linea : lineas) {
        pintarLinea(p, QRect(x, y, ancho, 20), linea, fuenteEmpresa, QColor(colores::textoPrincipal));
        y += 20;
    }
    pintarLinea(p, QRect(x, y, ancho, 18), s.tipoServicio, fuente(13), QColor(colores::grisTextoOscuro));
    // The detail rows start at whichever is lower: 22 px under the type line or 62 px under the
    // card's top. With one company line, y is top+20, so top+42 loses to top+62. With two lines, y
    // is top+40, so both give top+62. Either way the rows sit at the same height.
    y = qMax(y + 22, caja.top() + 62);
    // Paints a bold label at its exact measured width and the value right after it, in the rest of
    // the card's width. Each call moves y down 22 px, so the order of the calls sets the order of
    // the rows.
    const auto dato = [&](const QString& etiqueta, const QString& valor) {
        const QFont negrita = fuente(13, QFont::DemiBold);
        const int w = QFontMetrics(negrita).horizontalAdvance(etiqueta);
        pintarLinea(p, QRect(caja.left(), y, w, 20), etiqueta, negrita, QColor(colores::grisTextoOscuro));
        pintarLinea(p, QRect(caja.left() + w, y, caja.width() - w, 20), valor, fuente(13), QColor(colores::textoPrincipal));
        y += 22;
    };
    dato(QStringLiteral("Responsable: "), fila.tecnico);
    // An empty priority shows as "Sin prioridad" rather than leaving the row blank.
    dato(QStringLiteral("Prioridad: "), s.prioridad.isEmpty() ? QStringLiteral("Sin prioridad") : s.prioridad);
    const QFont negrita = fuente(13, QFont::DemiBold);
    const QString etiqueta = QStringLiteral("Estado");
    // The label's width plus a 10 px gap before the pill.
    const int w = QFontMetrics(negrita).horizontalAdvance(etiqueta) + 10;
    pintarLinea(p, QRect(caja.left(), y, w, 24), etiqueta, negrita, QColor(colores::grisTextoOscuro));
    const QString estado = ra::textoEstado(s.estado);
    const QSize pildora = tamanoChip(estado, fuenteChip());
    // The pill is centred vertically in the 24 px row, and its width is clipped to the space left
    // in the card so a long state text never spills past the edge.
    pintarChip(p, QRectF(caja.left() + w, y + (24 - pildora.height()) / 2.0, qMin(pildora.width(), caja.width() - w),
                         pildora.height()),
               {estado}, ra::colorEstado(s.estado), fuenteChip());
}

}  // namespace

ServiciosDelDiaScreen::ServiciosDelDiaScreen(ContextoAgenda contexto, QDate fecha, QWidget* padre)
    : QWidget(padre),
      _contexto(contexto),
      _fecha(fecha),
      _servicios(&contexto.servicios),
      _usuarios(&contexto.usuarios),
      _empresas(&contexto.empresas) {
    // The title bar with the refresh action goes on the page first, and the padded body holding
    // the header and the list goes below it.
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("serviciosDelDiaScreen"));
    _actualizar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), this);
    _actualizar->setToolTip(QStringLiteral("Actualizar"));
    connect(_actualizar, &QAction::triggered, this, &ServiciosDelDiaScreen::actualizar);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Servicios del día"), {_actualizar}));

    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->setSpacing(14);
    pagina->addLayout(cuerpo, 1);

    auto* encabezado = new QHBoxLayout;
    encabezado->setSpacing(14);
    // The badge shows only the day of the month.
    auto* insignia = new Insignia(52, QColor(colores::naranjaPrimario), Qt::white, {}, QString::number(fecha.day()));
    insignia->setObjectName(QStringLiteral("insigniaDia"));
    encabezado->addWidget(insignia, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    _titulo = etiquetaTexto(ra::tituloDia(fecha), fuente(18, QFont::Bold), QColor(colores::azulOscuro));
    _titulo->setObjectName(QStringLiteral("tituloDia"));
    // The summary starts empty; dibujar fills it with the count each time it runs.
    _resumen = etiquetaTexto(QString(), fuente(14), QColor(colores::grisTextoOscuro));
    _resumen->setObjectName(QStringLiteral("resumenDia"));
    textos->addWidget(_titulo);
    textos->addWidget(_resumen);
    encabezado->addLayout(textos, 1);
    cuerpo->addLayout(encabezado);

    Lista::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Hora"), .texto = [](const FilaServicioDia& f) { return ra::horaDe(f.servicio); }},
                  {.titulo = QStringLiteral("Empresa"), .texto = [](const FilaServicioDia& f) { return f.empresa; }},
                  {.titulo = QStringLiteral("Tipo de servicio"), .texto = [](const FilaServicioDia& f) { return f.servicio.tipoServicio; }},
                  {.titulo = QStringLiteral("Responsable"), .texto = [](const FilaServicioDia& f) { return f.tecnico; }},
                  {.titulo = QStringLiteral("Prioridad"), .texto = [](const FilaServicioDia& f) { return f.servicio.prioridad; }},
                  {.titulo = QStringLiteral("Estado"), .texto = [](const FilaServicioDia& f) { return ra::textoEstado(f.servicio.estado); }}};
    // Rows are keyed by the service id; a service without an id gets an empty key.
    p.clave = [](const FilaServicioDia& f) { return f.servicio.id.value_or(QString()); };
    p.acciones = [this](const FilaServicioDia& f) -> QList<AccionFila> {
        // The action captures its own copy of the service, so it still works after the row it came
        // from has been rebuilt.
        return {{.texto = QStringLiteral("Ver servicio"), .icono = icono(Icono::ojo),
                 .alPulsar = [this, s = f.servicio] { abrirServicio(s); }}};
    };
    p.alTocar = [this](const FilaServicioDia& f) { abrirServicio(f.servicio); };
    // Cards at every width.
    p.anchoMinimo = std::numeric_limits<int>::max();
    p.tarjeta = {.alto = kAltoTarjetaServicioDia, .pintar = &pintarTarjetaDia};
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaServiciosDia"));

    _vacio = new EstadoVacio(icono(Icono::calendario), QStringLiteral("No hay servicios para este día"),
                             QStringLiteral("Puedes regresar al calendario y seleccionar otra fecha."));
    _vacio->setObjectName(QStringLiteral("sinServiciosDia"));
    // Holds both the list and the empty state; dibujar picks which of the two is shown.
    _contenido = new QStackedWidget;
    _contenido->addWidget(_lista);
    _contenido->addWidget(_vacio);
    cuerpo->addWidget(_contenido, 1);

    // A change in any of the three providers redraws the page. The direct call below fills the
    // page before any signal arrives.
    connect(_servicios, &ServicioTecnicoProvider::cambiado, this, &ServiciosDelDiaScreen::dibujar);
    connect(_usuarios, &UserProvider::cambiado, this, &ServiciosDelDiaScreen::dibujar);
    connect(_empresas, &EmpresaProvider::cambiado, this, &ServiciosDelDiaScreen::dibujar);
    dibujar();
}

bool ServiciosDelDiaScreen::vacia() const { return _contenido->currentWidget() == _vacio; }

void ServiciosDelDiaScreen::dibujar() {
    // The QPointers become null once a provider is destroyed; the page then keeps whatever it last
    // showed.
    if (!_servicios || !_usuarios || !_empresas) return;
    const std::vector<ServicioTecnicoModel> delDia =
        ra::serviciosDelDia(_servicios->servicios(), _usuarios->usuarioActual(), _fecha);
    // Builds a map from company id to name. Companies without an id are skipped, and when two
    // share an id the first one in the list wins.
    QHash<QString, QString> nombres;
    for (const EmpresaModel& e : _empresas->empresas()) {
        if (e.id && !nombres.contains(*e.id)) nombres.insert(*e.id, e.nombre);
    }
    std::vector<FilaServicioDia> filas;
    filas.reserve(delDia.size());
    for (const ServicioTecnicoModel& s : delDia) {
        const std::optional<UserModel> tecnico = _usuarios->obtenerPorId(s.tecnicoId);
        // A company missing from the map shows kEmpresaNoEncontrada, and a technician the users
        // provider doesn't find shows his raw tecnicoId.
        filas.push_back({s, nombres.value(s.empresaId, kEmpresaNoEncontrada), tecnico ? tecnico->nombre : s.tecnicoId});
    }
    _resumen->setText(ra::resumenDia(_fecha, static_cast<int>(filas.size())));
    _lista->establecerFilas(filas);
    // The cast gives both branches of the conditional the same type.
    _contenido->setCurrentWidget(filas.empty() ? _vacio : static_cast<QWidget*>(_lista));
    // The empty state offers no refresh.
    _actualizar->setVisible(!filas.empty());
}

// Selects the service in the provider first, and then checks whether the selection held. The
// detail screen is pushed only if there is a selected service and both a RaizApp and a Navegador
// are above this page. When it isn't pushed, the selection still stays made.
void ServiciosDelDiaScreen::abrirServicio(const ServicioTecnicoModel& servicio) {
    if (!_servicios) return;
    _servicios->seleccionarServicio(servicio);
    RaizApp* raiz = RaizApp::de(this);
    Navegador* navegador = Navegador::de(this);
    if (!raiz || !navegador || !_servicios->servicioSeleccionado()) return;
    navegador->apilar(new ServicioDetalleScreen(ContextoDetalleServicio::de(*raiz)));
}

void ServiciosDelDiaScreen::actualizar() {
    // Copies the services provider into a local QPointer before the await and checks the companies
    // pointer again after it, since either provider may be gone by then. Only the services load is
    // awaited. cargarEmpresas is then called without awaiting its result, and the page is redrawn
    // straight after.
    lanzarAccion(this, [](Dueno<ServiciosDelDiaScreen> yo) -> QCoro::Task<> {
        const QPointer<ServicioTecnicoProvider> servicios = yo->_servicios;
        if (!servicios) co_return;
        auto carga = servicios->cargarServicios();
        co_await mostrada(yo, std::move(carga));
        if (yo->_empresas) yo->_empresas->cargarEmpresas();
        yo->dibujar();
    }, kEtiquetaServiciosDia);
}

void ServiciosDelDiaScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // _pintada makes this run once in the screen's life, on its first paint.
    if (_pintada) return;
    _pintada = true;
    // After the first frame, while the page is shown: the services and the companies of the
    // local tables, not awaited.
    QTimer::singleShot(0, this, [this] {
        if (sigueMostrada(this)) recargarServiciosYEmpresas(this, _contexto, kEtiquetaServiciosDia);
    });
}

}  // namespace korvan
