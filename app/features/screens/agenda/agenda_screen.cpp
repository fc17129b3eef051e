/*
 * Shows a month calendar of technical services and links it to the service, user and company
 * providers. AgendaScreen builds a search field, a technician legend, a month bar, the grid and a
 * floating add button. Any provider change runs reconstruirIndice, which rebuilds the index and
 * then redraws through dibujarMes. dibujarMes asks the index for the month filtered by the search
 * text, names the legend entries and hands the month, the selected day and today to CuadriculaMes.
 * The grid only paints and emits diaTocado or moverSeleccion; the screen updates its own dates and
 * redraws, or pushes a screen onto the Navegador.
 */
#include "screens/agenda/agenda_screen.h"

#include "navegador.h"
#include "providers/empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "screens/agenda/nuevo_servicio_screen.h"
#include "screens/agenda/servicios_del_dia_screen.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTransform>

namespace korvan {

namespace ra = reglas_agenda;

namespace {

const QString kEtiquetaAgenda = QStringLiteral("AGENDA: ");
constexpr int kDiametroDiaAgenda = 30;
constexpr int kPuntoServiciosAgenda = 7;
constexpr int kPuntoTecnicoAgenda = 8;
constexpr int kAltoEntradaLeyendaAgenda = 22;
const QColor kNaranjaClaroAgenda(0xFFE0B2);
const QColor kFondoSeleccionadoAgenda(0xFFF3E0);

// One back icon serves both arrows. With `espejo` it is rendered at 24x24 and flipped horizontally
// by scale(-1, 1), so the icon points forward.
QToolButton* botonMesAgenda(Icono cual, const QString& ayuda, bool espejo) {
    auto* boton = new QToolButton;
    QIcon base = iconoTenido(icono(cual), QColor(colores::azulOscuro));
    if (espejo) {
        const QPixmap pixmap = base.pixmap(24, 24);
        base = QIcon(pixmap.transformed(QTransform().scale(-1, 1)));
    }
    boton->setIcon(base);
    boton->setIconSize(QSize(24, 24));
    boton->setToolTip(ayuda);
    boton->setAccessibleName(ayuda);
    boton->setAutoRaise(true);
    boton->setCursor(Qt::PointingHandCursor);
    return boton;
}

}  // namespace

// --- CuadriculaMes ---

CuadriculaMes::CuadriculaMes(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("cuadriculaMes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Calendario del mes"));
}

// Nothing repaints until this call, and the call replaces the whole state, so callers pass the
// month, the selection and today together every time.
void CuadriculaMes::establecer(ra::MesAgenda mes, QDate seleccionado, QDate hoy) {
    _mes = std::move(mes);
    _seleccionado = seleccionado;
    _hoy = hoy;
    update();
}

// Splits the width into 7 columns and the height below the header into one row per week; qMax(1,
// …) avoids a division by zero when `semanas` is 0. Example: 560x420 with 5 weeks gives cells of
// 80x78, and position 9 (column 2, row 1) gives QRect(160, 106, 80, 78). Leftover pixels from the
// integer division stay outside every cell.
QRect CuadriculaMes::celda(int posicion) const {
    const int filas = qMax(1, _mes.semanas);
    const int ancho = width() / 7;
    const int alto = (height() - kAltoEncabezado) / filas;
    return QRect((posicion % 7) * ancho, kAltoEncabezado + (posicion / 7) * alto, ancho, alto);
}

QRect CuadriculaMes::celdaDe(QDate dia) const {
    // A day's position is the month's offset plus day minus one. With desplazamiento 3, day 1
    // lands at position 3, the fourth column of the first row.
    if (!_mes.mes.isValid() || dia.year() != _mes.mes.year() || dia.month() != _mes.mes.month()) return {};
    return celda(_mes.desplazamiento + dia.day() - 1);
}

void CuadriculaMes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int ancho = width() / 7;
    const QStringList& iniciales = ra::inicialesSemana();
    for (int i = 0; i < 7; ++i) {
        // The weekday header is painted even when no valid month has been set.
        pintarLinea(p, QRect(i * ancho, 0, ancho, kAltoEncabezado), iniciales[i], fuente(13, QFont::DemiBold),
                    QColor(colores::grisTextoOscuro), Qt::AlignCenter);
    }
    if (!_mes.mes.isValid()) return;
    const int celdas = _mes.semanas * 7;
    for (int posicion = 0; posicion < celdas; ++posicion) {
        const QDate dia = ra::diaDeCelda(_mes.mes, posicion);
        // diaDeCelda gives an invalid date for the blank cells before the first and after the last
        // day, and those cells are left empty.
        if (!dia.isValid()) continue;
        const QRect caja = celda(posicion).adjusted(2, 2, -2, -2);
        // Indexes `dias` by day minus one, so it relies on the month holding one entry per day.
        const ra::DiaAgenda& datos = _mes.dias[static_cast<std::size_t>(dia.day() - 1)];
        const bool seleccionado = dia == _seleccionado;
        const bool hoy = dia == _hoy;
        if (seleccionado) {
            p.setPen(Qt::NoPen);
            p.setBrush(kFondoSeleccionadoAgenda);
            p.drawRoundedRect(caja, 8, 8);
        }
        const QRect circulo(caja.left() + (caja.width() - kDiametroDiaAgenda) / 2, caja.top() + 4, kDiametroDiaAgenda, kDiametroDiaAgenda);
        QColor tinta(colores::textoPrincipal);
        if (seleccionado || hoy) {
            p.setPen(Qt::NoPen);
            // When a day is both selected and today, the selected colour wins.
            p.setBrush(seleccionado ? QColor(colores::naranjaPrimario) : kNaranjaClaroAgenda);
            p.drawEllipse(circulo);
            if (seleccionado) tinta = Qt::white;
        }
        pintarLinea(p, circulo, QString::number(dia.day()), fuente(14, seleccionado ? QFont::Bold : QFont::Normal), tinta,
                    Qt::AlignCenter);
        if (datos.conServicios) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(colores::naranjaPrimario));
            p.drawEllipse(QRectF(circulo.right() + 2, circulo.top() + 2, kPuntoServiciosAgenda, kPuntoServiciosAgenda));
        }
        const int puntos = static_cast<int>(datos.puntos.size());
        if (puntos == 0) continue;
        // Each dot is 8 px wide with 3 px gaps, and the row is centred in the cell. For 3 dots the
        // row is 3*8 + 2*3 = 30 px. y sits 6 px under the circle but is clamped to stay 2 px above
        // the bottom of short cells.
        const int fila = puntos * kPuntoTecnicoAgenda + (puntos - 1) * 3;
        int x = caja.left() + (caja.width() - fila) / 2;
        const int y = qMin(circulo.bottom() + 6, caja.bottom() - kPuntoTecnicoAgenda - 2);
        for (const QColor& color : datos.puntos) {
            p.setBrush(color);
            p.drawEllipse(QRect(x, y, kPuntoTecnicoAgenda, kPuntoTecnicoAgenda));
            x += kPuntoTecnicoAgenda + 3;
        }
    }
}

void CuadriculaMes::mouseReleaseEvent(QMouseEvent* evento) {
    QWidget::mouseReleaseEvent(evento);
    // Only a left release on a valid month counts.
    if (evento->button() != Qt::LeftButton || !_mes.mes.isValid()) return;
    for (int posicion = 0; posicion < _mes.semanas * 7; ++posicion) {
        // The first cell containing the point decides. A blank cell returns without a signal, and
        // clicks on the header or the leftover pixels match no cell.
        if (!celda(posicion).contains(evento->position().toPoint())) continue;
        const QDate dia = ra::diaDeCelda(_mes.mes, posicion);
        if (dia.isValid()) emit diaTocado(dia);
        return;
    }
}

void CuadriculaMes::keyPressEvent(QKeyEvent* evento) {
    switch (evento->key()) {
    // The grid never changes its own selection. It only reports the step (a day left or right, a
    // week up or down), and the screen moves the date and sets it back through establecer.
    case Qt::Key_Left: emit moverSeleccion(-1); break;
    case Qt::Key_Right: emit moverSeleccion(1); break;
    case Qt::Key_Up: emit moverSeleccion(-7); break;
    case Qt::Key_Down: emit moverSeleccion(7); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_seleccionado.isValid()) emit diaTocado(_seleccionado);
        break;
    // Other keys go to the base class and return before accept(), so they can propagate.
    default: QWidget::keyPressEvent(evento); return;
    }
    evento->accept();
}

// --- LeyendaTecnicos ---

LeyendaTecnicos::LeyendaTecnicos(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("leyendaTecnicos"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LeyendaTecnicos::establecer(std::vector<Entrada> entradas) {
    // The accessible description lists the names, and updateGeometry is needed because the
    // legend's height depends on its entries.
    _entradas = std::move(entradas);
    QStringList nombres;
    for (const Entrada& e : _entradas) nombres << e.nombre;
    setAccessibleDescription(nombres.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

int LeyendaTecnicos::colocar(int ancho, std::vector<QRect>* cajas) const {
    const QFontMetrics medidas(fuente(13));
    int x = 0, y = 0;
    for (const Entrada& e : _entradas) {
        // An entry's width is 16 px for the dot and gap, plus the text, plus 8, capped at the
        // available width.
        const int w = qMin(ancho, 16 + medidas.horizontalAdvance(e.nombre) + 8);
        // An entry wraps only when it would overflow and is not first on its line, so an entry
        // wider than the line still gets a line to itself. Example: width 200, entries of 120 and
        // 100: the second starts at x=136, 236 > 200, so it wraps to y=26 and the height is 48.
        if (x > 0 && x + w > ancho) {
            x = 0;
            y += kAltoEntradaLeyendaAgenda + 4;
        }
        if (cajas) cajas->push_back(QRect(x, y, w, kAltoEntradaLeyendaAgenda));
        x += w + 16;
    }
    // With no entries the height is 0; otherwise it is the last line's top plus one line height.
    return _entradas.empty() ? 0 : y + kAltoEntradaLeyendaAgenda;
}

int LeyendaTecnicos::heightForWidth(int ancho) const { return colocar(ancho, nullptr); }

// Before layout the width is 0, so 400 is assumed for the hint.
QSize LeyendaTecnicos::sizeHint() const { return {400, heightForWidth(width() > 0 ? width() : 400)}; }

void LeyendaTecnicos::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    std::vector<QRect> cajas;
    // Layout and painting share colocar, so the painted lines match the height reported to the
    // layout. The boxes come in entry order, and box i belongs to _entradas[i].
    colocar(width(), &cajas);
    for (std::size_t i = 0; i < cajas.size(); ++i) {
        const QRect& caja = cajas[i];
        p.setPen(Qt::NoPen);
        p.setBrush(_entradas[i].color);
        // A 10 px dot is vertically centred at the left of the box, and the name starts 16 px in.
        p.drawEllipse(QRect(caja.left(), caja.center().y() - 5, 10, 10));
        pintarLinea(p, caja.adjusted(16, 0, 0, 0), _entradas[i].nombre, fuente(13), QColor(colores::textoPrincipal));
    }
}

// --- AgendaScreen ---

AgendaScreen::AgendaScreen(ContextoAgenda contexto, QWidget* padre)
    : QWidget(padre),
      _contexto(contexto),
      _servicios(&contexto.servicios),
      _usuarios(&contexto.usuarios),
      _empresas(&contexto.empresas) {
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("agendaScreen"));
    pagina->addWidget(new BarraTitulo(QStringLiteral("Agenda de Servicios")));
    auto* cuerpo = _cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 12, 16, 16);
    cuerpo->setSpacing(10);
    pagina->addLayout(cuerpo, 1);

    auto* campo = new AppTextField({.hint = QStringLiteral("Buscar empresa..."), .icon = icono(Icono::buscar)});
    campo->setObjectName(QStringLiteral("busquedaAgenda"));
    _busqueda = campo->controller();
    _busqueda->setAccessibleName(QStringLiteral("Buscar empresa"));
    _busqueda->setClearButtonEnabled(true);
    connect(_busqueda, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // The text is normalised by textoBusqueda, and the month is recomputed only when the
        // normalised text changes.
        const QString busqueda = ra::textoBusqueda(texto);
        if (busqueda == _textoBusqueda) return;
        _textoBusqueda = busqueda;
        dibujarMes();
    });
    cuerpo->addWidget(campo);

    _leyenda = new LeyendaTecnicos;
    cuerpo->addWidget(_leyenda);

    auto* barraMes = new QHBoxLayout;
    barraMes->setSpacing(8);
    _anterior = botonMesAgenda(Icono::atras, QStringLiteral("Mes anterior"), false);
    // Both buttons use the back icon; the second is mirrored.
    _siguiente = botonMesAgenda(Icono::atras, QStringLiteral("Mes siguiente"), true);
    _titulo = etiquetaTexto(QString(), fuente(18, QFont::Bold), QColor(colores::azulOscuro));
    _titulo->setObjectName(QStringLiteral("tituloMes"));
    _titulo->setAlignment(Qt::AlignCenter);
    barraMes->addWidget(_anterior);
    barraMes->addWidget(_titulo, 1);
    barraMes->addWidget(_siguiente);
    cuerpo->addLayout(barraMes);
    // The arrows change only the month shown, not the selected day.
    connect(_anterior, &QToolButton::clicked, this, [this] { mostrarMes(ra::mesAnterior(_mes)); });
    connect(_siguiente, &QToolButton::clicked, this, [this] { mostrarMes(ra::mesSiguiente(_mes)); });

    _cuadricula = new CuadriculaMes;
    cuerpo->addWidget(_cuadricula, 1);
    connect(_cuadricula, &CuadriculaMes::diaTocado, this, &AgendaScreen::abrirDia);
    connect(_cuadricula, &CuadriculaMes::moverSeleccion, this, &AgendaScreen::moverSeleccion);

    // Room below the grid for the floating button, so that it never hides the last week.
    _agregar = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Nuevo servicio"), this);
    _agregar->setObjectName(QStringLiteral("botonAgregarServicio"));
    _agregar->setCursor(Qt::PointingHandCursor);
    _agregar->setIconSize(QSize(22, 22));
    _agregar->setMinimumHeight(56);
    connect(_agregar, &QPushButton::clicked, this, &AgendaScreen::agregarServicio);

    // The selected day starts as today in local time, and the month shown is that day's first day.
    const FechaHora ahora = FechaHora::ahora().aLocal();
    _seleccionado = QDate(ahora.anio(), ahora.mes(), ahora.dia());
    _mes = ra::primerDiaDelMes(_seleccionado);

    connect(_servicios, &ServicioTecnicoProvider::cambiado, this, &AgendaScreen::reconstruirIndice);
    connect(_usuarios, &UserProvider::cambiado, this, &AgendaScreen::reconstruirIndice);
    connect(_empresas, &EmpresaProvider::cambiado, this, &AgendaScreen::reconstruirIndice);
    // Runs once so the grid and the legend are filled before any provider reports a change.
    reconstruirIndice();
}

void AgendaScreen::reconstruirIndice() {
    // If any provider has been destroyed, the index and the grid keep their last state.
    if (!_servicios || !_usuarios || !_empresas) return;
    _indice.reconstruir(_servicios->servicios(), _usuarios->usuarioActual(), _empresas->empresas());
    // The button shows only for a signed-in user who may schedule services. An 88 px bottom margin
    // reserves room for it, compared with 16 px otherwise.
    const bool agenda = _usuarios->usuarioActual() && _usuarios->puedeAgendarServicios();
    _agregar->setVisible(agenda);
    _cuerpo->setContentsMargins(16, 12, 16, agenda ? 88 : 16);
    // Comes after setVisible because colocarAgregar skips a hidden button.
    colocarAgregar();
    dibujarMes();
}

void AgendaScreen::dibujarMes() {
    const ra::MesAgenda mes = _indice.calcularMes(_mes, _textoBusqueda);
    std::vector<LeyendaTecnicos::Entrada> entradas;
    entradas.reserve(mes.leyenda.size());
    for (const ra::EntradaLeyenda& e : mes.leyenda) {
        const std::optional<UserModel> usuario = _usuarios ? _usuarios->obtenerPorId(e.tecnicoId) : std::nullopt;
        // When no user matches the technician id, the legend shows the id itself.
        entradas.push_back({usuario ? usuario->nombre : e.tecnicoId, e.color});
    }
    _leyenda->establecer(std::move(entradas));
    _leyenda->setVisible(!mes.leyenda.empty());
    _titulo->setText(ra::tituloMes(_mes));
    const FechaHora ahora = FechaHora::ahora().aLocal();
    // Today is read again on every redraw, so the highlight follows the current date each time the
    // month is drawn.
    _cuadricula->establecer(mes, _seleccionado, QDate(ahora.anio(), ahora.mes(), ahora.dia()));
}

void AgendaScreen::mostrarMes(QDate mes) {
    // `_mes` is always kept as the first day of a month.
    _mes = ra::primerDiaDelMes(mes);
    dibujarMes();
}

void AgendaScreen::moverSeleccion(int dias) {
    // The step may cross months, and the month shown follows. Example: January 31 plus 1 gives
    // February 1, and February is shown.
    _seleccionado = _seleccionado.addDays(dias);
    _mes = ra::primerDiaDelMes(_seleccionado);
    dibujarMes();
}

void AgendaScreen::abrirDia(QDate dia) {
    // The day is selected and redrawn before the list opens, so it appears highlighted when the
    // user comes back.
    _seleccionado = dia;
    dibujarMes();
    Navegador* navegador = Navegador::de(this);
    // Without a Navegador ancestor, nothing opens.
    if (navegador) navegador->apilar(new ServiciosDelDiaScreen(_contexto, dia));
}

void AgendaScreen::agregarServicio() {
    Navegador* navegador = Navegador::de(this);
    if (navegador) navegador->apilar(new NuevoServicioScreen(_contexto));
}

void AgendaScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint schedules the reload.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the services and the companies of the local tables, not awaited.
    QTimer::singleShot(0, this, [this] { recargarServiciosYEmpresas(this, _contexto, kEtiquetaAgenda); });
}

void AgendaScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // The floating button's position depends on the screen's size, so it is placed again on every
    // resize.
    colocarAgregar();
}

void AgendaScreen::colocarAgregar() {
    // A hidden button is not positioned.
    if (_agregar && !_agregar->isHidden()) colocarBotonFlotante(_agregar, this);
}

}  // namespace korvan
