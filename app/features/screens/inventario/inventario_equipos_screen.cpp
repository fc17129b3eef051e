/*
 * Builds the own-equipment page and drives its actions. construir lays out the title bar, the
 * search, the category chips and a stacked content that shows either the empty text or the
 * responsive list, and it runs again whenever the user provider changes. The list takes the
 * provider's rows through alCambiarEquipos and filters them by the stored category and search
 * text, which survive rebuilds. Create, edit and delete each run as a coroutine in Flujos that
 * opens a dialog, waits for it while the screen stays shown, checks the gate again, and only then
 * writes to the provider and reports the result.
 */
#include "screens/inventario/inventario_equipos_screen.h"

#include "providers/inventario_equipo_provider.h"
#include "providers/user_provider.h"
#include "screens/inventario/dialogo_equipo_propio.h"
#include "screens/inventario/reglas_equipos_propios.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

namespace re = reglas_equipos_propios;

// The coroutines behind the create, edit and delete actions; they are static and reach the screen
// only through their first argument.
struct InventarioEquiposScreen::Flujos {
    using Yo = Dueno<InventarioEquiposScreen>;
    static QCoro::Task<> formulario(Yo yo, std::optional<InventarioEquipoModel> equipo);
    static QCoro::Task<> eliminar(Yo yo, InventarioEquipoModel equipo);
};

namespace {

// The tag of this screen's log lines and of the tasks it launches.
const QString kEtiquetaPantallaEquipos = QStringLiteral("INVENTARIO EQUIPOS: ");
// Minimum height in pixels of the floating create button.
constexpr int kBotonNuevoEquipo = 56;

// An absent or empty serial shows as a dash, so the Serial column is never blank.
QString serialOGuion(const InventarioEquipoModel& e) {
    return e.serial && !e.serial->isEmpty() ? *e.serial : QStringLiteral("—");
}

// The table's state: a light pill with a dot in the state's colour before the text.
void pintarEstadoEquipoPropio(QPainter& p, const QRect& caja, const InventarioEquipoModel& e, const EstadoPintura&) {
    const QFont f = fuenteChip();
    const QFontMetrics m(f);
    // The pill is the font height plus 4 px above and below the text.
    const int alto = m.height() + 8;
    // Width is 8 px padding, the 8 px dot, a 6 px gap, the text and 10 px padding, capped at the
    // cell; a text 60 px wide gives 92 px. The pill is centred vertically in the cell.
    const QRect pildora(caja.left(), caja.top() + (caja.height() - alto) / 2,
                        qMin(caja.width(), 8 + 8 + 6 + m.horizontalAdvance(e.estado) + 10), alto);
    const QColor color = re::colorEstado(e.estado);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF1F3F5));
    p.drawRoundedRect(QRectF(pildora), alto / 2.0, alto / 2.0);
    p.setBrush(color);
    // The dot starts 8 px in and sits around the pill's middle.
    p.drawEllipse(QRectF(pildora.left() + 8, pildora.center().y() - 3.5, 8, 8));
    p.restore();
    // The text starts 22 px in (padding, dot and gap) and stops 8 px short of the pill's right
    // end.
    pintarLinea(p, pildora.adjusted(22, 0, -8, 0), e.estado, f, QColor(colores::textoPrincipal));
}

// Card row heights: the name line, each following line, and the side of the calibration icon.
constexpr int kAltoNombreEquipo = 26;
constexpr int kAltoLineaEquipo = 22;
constexpr int kIconoCalibracion = 16;

// The card of one record: the name, code and category, the serial when there is one, the
// responsible user and the calibration with its icon; with `conEstado`, the state as a plain chip
// at the right (the card without actions).
void pintarTarjetaEquipoPropio(QPainter& p, const QRect& caja, const InventarioEquipoModel& e, const QString& responsable,
                               bool conEstado) {
    QRect texto = caja;
    // With a chip, the text column ends 8 px left of it, so long names never run under it.
    if (conEstado && !e.estado.isEmpty()) {
        const QSize chip = tamanoChip(e.estado, fuenteChip());
        // The chip is flush with the card's right edge and centred vertically.
        const QRect lugar(caja.right() - chip.width() + 1, caja.top() + (caja.height() - chip.height()) / 2, chip.width(),
                          chip.height());
        pintarChip(p, QRectF(lugar), {e.estado}, QColor(colores::grisTextoOscuro), fuenteChip());
        texto.setRight(lugar.left() - 8);
    }
    const bool conSerial = e.serial && !e.serial->isEmpty();
    pintarLineas(p, texto,
                 {{e.nombre, fuente(16, QFont::Bold), QColor(colores::azulOscuro), kAltoNombreEquipo},
                  {e.codigoInterno + QStringLiteral(" · ") + e.categoria, fuente(14), QColor(colores::textoPrincipal),
                   kAltoLineaEquipo},
                  {conSerial ? QStringLiteral("Serial: ") + *e.serial : QString(), fuente(14), QColor(colores::grisTextoOscuro),
                   kAltoLineaEquipo},
                  {QStringLiteral("Responsable: ") + responsable, fuente(14), QColor(colores::grisTextoOscuro), kAltoLineaEquipo}});
    // One clock reading serves both the warning test and the text, so they cannot disagree.
    const FechaHora ahora = FechaHora::ahora();
    const bool aviso = re::calibracionProxima(e.fechaCalibracion, ahora);
    const QColor color(aviso ? colores::naranjaOscuro : colores::grisTextoOscuro);
    // The calibration row follows the name and the lines above it: with a serial y = top + 26 +
    // 3×22 = top + 92, without one y = top + 26 + 2×22 = top + 70.
    const int y = texto.top() + kAltoNombreEquipo + (conSerial ? 3 : 2) * kAltoLineaEquipo;
    // A warning icon in dark orange when calibration is near, otherwise a grey calendar, centred
    // in the 22 px row (3 px down) and drawn at the device pixel ratio.
    p.drawPixmap(texto.left(), y + (kAltoLineaEquipo - kIconoCalibracion) / 2,
                 pixmapTenido(icono(aviso ? Icono::advertencia : Icono::calendario), kIconoCalibracion, color,
                              p.device()->devicePixelRatioF()));
    // The text starts 6 px after the 16 px icon and takes the rest of the width.
    pintarLinea(p, QRect(texto.left() + kIconoCalibracion + 6, y, texto.width() - kIconoCalibracion - 6, kAltoLineaEquipo),
                QStringLiteral("Calibración: ") + re::textoCalibracion(e.fechaCalibracion, ahora), fuente(14), color);
}

}  // namespace

InventarioEquiposScreen::InventarioEquiposScreen(InventarioEquipoProvider& equipos, UserProvider& usuarios, QWidget* padre)
    : QWidget(padre), _equipos(&equipos), _usuarios(&usuarios), _disposicion(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inventarioEquiposScreen"));
    setMinimumSize(1, 1);
    _disposicion->setContentsMargins(0, 0, 0, 0);
    _disposicion->setSpacing(0);
    aplicarFondoPantalla(this);
    construir();
    // Provider changes refill the rows without rebuilding the page.
    connect(&equipos, &InventarioEquipoProvider::cambiado, this, &InventarioEquiposScreen::alCambiarEquipos);
    // A change of the signed-in user or of the directory builds the page again.
    connect(&usuarios, &UserProvider::cambiado, this, &InventarioEquiposScreen::construir);
}

// Each gate needs a provider still alive and a signed-in user; with either missing it is false.
bool InventarioEquiposScreen::puedeVer() const {
    return _usuarios && _usuarios->usuarioActual() && _usuarios->puedeVerInventarioGeneral();
}

bool InventarioEquiposScreen::puedeAdministrar() const {
    return _usuarios && _usuarios->usuarioActual() && _usuarios->puedeAdministrarInventario();
}

bool InventarioEquiposScreen::puedeEliminar() const {
    // Deleting depends on the role alone, not on the provider's administration rule.
    return _usuarios && _usuarios->usuarioActual() && _usuarios->usuarioActual()->rol == UserRole::superAdministrador;
}

void InventarioEquiposScreen::construir() {
    // A rebuild first takes out the old page and the floating button, then clears every pointer,
    // so slots that run before the new parts exist find null and return.
    if (_pagina) retirarPartes(_disposicion, {_pagina});
    if (_nuevo) retirarPartes(_disposicion, {_nuevo});
    _busqueda = nullptr;
    _categorias = nullptr;
    _contenido = nullptr;
    _lista = nullptr;
    _nuevo = nullptr;
    // The gates are read once per build and decide the layout and the row actions; the actions
    // check again when they run.
    _administra = puedeAdministrar();
    _elimina = puedeEliminar();

    _pagina = new QWidget;
    _disposicion->addWidget(_pagina);
    auto* pagina = new QVBoxLayout(_pagina);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    // Without the view gate the page is only the title and a notice. _lista stays null, so
    // provider updates are ignored and vacia() reports true.
    if (!puedeVer()) {
        pagina->addWidget(new BarraTitulo(QStringLiteral("Inventario de Equipos")));
        auto* aviso = new QLabel(QStringLiteral("No tienes permisos para consultar el inventario general."));
        aviso->setObjectName(QStringLiteral("avisoSinPermiso"));
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setWordWrap(true);
        pagina->addWidget(aviso, 1);
        return;
    }
    auto* refrescar = new QAction(icono(Icono::actualizar), QStringLiteral("Actualizar"), _pagina);
    refrescar->setToolTip(QStringLiteral("Actualizar"));
    connect(refrescar, &QAction::triggered, this, &InventarioEquiposScreen::actualizar);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Inventario de Equipos"), {refrescar}));

    auto* cuerpo = new QVBoxLayout;
    // The 88 px bottom margin when administering keeps the floating button off the last row.
    cuerpo->setContentsMargins(16, 16, 16, _administra ? 88 : 16);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);

    auto* etiqueta = new QLabel(QStringLiteral("Buscar equipo"));
    etiqueta->setFont(fuente(13, QFont::DemiBold));
    cuerpo->addWidget(etiqueta);
    // The field starts with the search kept from the previous build, so a rebuild does not lose
    // it.
    _busqueda = new QLineEdit(_textoBusqueda);
    _busqueda->setObjectName(QStringLiteral("busquedaEquipos"));
    _busqueda->setAccessibleName(QStringLiteral("Buscar equipo"));
    _busqueda->setPlaceholderText(QStringLiteral("Código, nombre, marca, modelo o serial"));
    _busqueda->addAction(icono(Icono::buscar), QLineEdit::LeadingPosition);
    _busqueda->setClearButtonEnabled(true);
    _busqueda->setMinimumHeight(44);
    // Every keystroke stores the text, which the list criterion reads, and filters again.
    connect(_busqueda, &QLineEdit::textChanged, this, [this](const QString& texto) {
        _textoBusqueda = texto;
        aplicarFiltro();
    });
    cuerpo->addWidget(_busqueda);

    // The chips keep their text's width and scroll sideways on a narrow window.
    auto* franja = new QScrollArea;
    franja->setFrameShape(QFrame::NoFrame);
    franja->setWidgetResizable(true);
    franja->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    franja->setFixedHeight(48);
    auto* lienzoChips = new QWidget;
    lienzoChips->setObjectName(QStringLiteral("chipsCategorias"));
    franja->setWidget(lienzoChips);
    auto* chips = new QHBoxLayout(lienzoChips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    _categorias = new QButtonGroup(_pagina);
    _categorias->setExclusive(true);
    for (const QString& c : re::categorias()) {
        QPushButton* chip = nuevoChipFiltro(c, true);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The chip of the stored category starts checked, which keeps the choice across rebuilds.
        chip->setChecked(c == _categoria);
        chip->setObjectName(QStringLiteral("chipCategoria"));
        _categorias->addButton(chip);
        chips->addWidget(chip);
        // Tapping the selected chip keeps it selected.
        connect(chip, &QPushButton::clicked, this, [this, c] { elegirCategoria(c); });
    }
    chips->addStretch(1);
    cuerpo->addWidget(franja);

    // The list takes the remaining height.
    cuerpo->addWidget(construirLista(), 1);

    if (_administra) {
        _nuevo = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Nuevo equipo"), this);
        _nuevo->setObjectName(QStringLiteral("botonNuevoEquipo"));
        _nuevo->setCursor(Qt::PointingHandCursor);
        _nuevo->setIconSize(QSize(22, 22));
        _nuevo->setMinimumHeight(kBotonNuevoEquipo);
        connect(_nuevo, &QPushButton::clicked, this, &InventarioEquiposScreen::nuevoEquipo);
        _nuevo->show();
        // The button is placed now and again on each resize.
        colocarBotonFlotante(_nuevo, this);
    }
    // Fills the new list with the provider's current rows.
    alCambiarEquipos();
}

QWidget* InventarioEquiposScreen::construirLista() {
    // Page 0 is the empty text and page 1 the list; aplicarFiltro and vacia() rely on that order.
    _contenido = new QStackedWidget;
    auto* vacio = new QLabel(QStringLiteral("No hay equipos registrados."));
    vacio->setObjectName(QStringLiteral("avisoSinEquipos"));
    vacio->setAlignment(Qt::AlignCenter);
    _contenido->addWidget(vacio);

    // The directory the names come from is the one of this build of the page.
    const std::vector<UserModel> directorio = _usuarios ? _usuarios->usuarios() : std::vector<UserModel>{};
    // Captures its own copy of the directory, so names stay fixed until the next build.
    const auto responsable = [directorio](const InventarioEquipoModel& e) {
        return re::nombreResponsable(e.responsableUsuarioId, directorio);
    };
    // The clock is read on each call, so the text and the warning follow the time of that call.
    const auto calibracion = [](const InventarioEquipoModel& e) {
        const FechaHora ahora = FechaHora::ahora();
        const QString texto = re::textoCalibracion(e.fechaCalibracion, ahora);
        return re::calibracionProxima(e.fechaCalibracion, ahora) ? QStringLiteral("⚠ ") + texto : texto;
    };
    // Dark orange when calibration is near, an invalid QColor otherwise.
    const auto colorCalibracion = [](const InventarioEquipoModel& e) {
        return re::calibracionProxima(e.fechaCalibracion, FechaHora::ahora()) ? QColor(colores::naranjaOscuro) : QColor();
    };
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Código"), .texto = [](const InventarioEquipoModel& e) { return e.codigoInterno; }},
        {.titulo = QStringLiteral("Categoría"), .texto = [](const InventarioEquipoModel& e) { return e.categoria; }},
        {.titulo = QStringLiteral("Equipo"), .texto = [](const InventarioEquipoModel& e) { return e.nombre; }, .anchoMaximo = 220},
        {.titulo = QStringLiteral("Marca / Modelo"), .texto = [](const InventarioEquipoModel& e) { return re::marcaModelo(e); }},
        {.titulo = QStringLiteral("Serial"), .texto = &serialOGuion},
        {.titulo = QStringLiteral("Responsable"), .texto = responsable, .anchoMaximo = 180},
        {.titulo = QStringLiteral("Estado"),
         .texto = [](const InventarioEquipoModel& e) { return e.estado; },
         .pintar = &pintarEstadoEquipoPropio,
         .anchoExtra = 32},
        {.titulo = QStringLiteral("Calibración"), .texto = calibracion, .color = colorCalibracion},
    };
    // Rows without an id get an empty key.
    p.clave = [](const InventarioEquipoModel& e) { return e.id.value_or(QString()); };
    // The card: its actions in one menu, or without them its state as a chip.
    const bool conEstado = !_administra && !_elimina;
    // Card height is 26 + 4×22 = 114 px: name, code and category, serial, responsible, and
    // calibration.
    p.tarjeta = {.alto = kAltoNombreEquipo + 4 * kAltoLineaEquipo,
                 .pintar =
                     [responsable, conEstado](QPainter& pintor, const QRect& caja, const InventarioEquipoModel& e,
                                              const EstadoPintura&) {
                         pintarTarjetaEquipoPropio(pintor, caja, e, responsable(e), conEstado);
                     },
                 .accionesAlLado = true,
                 .accionesEnMenu = true};
    // Rows get actions only when a gate allows one; the flags are copies of this build's gates.
    if (_administra || _elimina) {
        const bool administra = _administra;
        const bool elimina = _elimina;
        p.acciones = [this, administra, elimina](const InventarioEquipoModel& e) -> QList<AccionFila> {
            QList<AccionFila> acciones;
            if (administra) {
                // Each action captures a copy of its row, so it acts on the values the row had
                // when its actions were built.
                acciones.append({.icono = icono(Icono::lapiz),
                                 .ayuda = QStringLiteral("Editar"),
                                 .alPulsar = [this, e] { editarEquipo(e); }});
            }
            if (elimina) {
                acciones.append({.icono = icono(Icono::papelera),
                                 .ayuda = QStringLiteral("Eliminar"),
                                 .alPulsar = [this, e] { eliminarEquipo(e); },
                                 .color = QColor(colores::rojoError)});
            }
            return acciones;
        };
    }
    p.anchoMinimo = kAnchoTabla;
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaEquipos"));
    // The criterion reads the category and the search at each call, so reaplicarCriterio picks up
    // their current values.
    _lista->establecerCriterio([this](const InventarioEquipoModel& e) { return re::pasaFiltro(e, _categoria, _textoBusqueda); });
    _contenido->addWidget(_lista);
    return _contenido;
}

void InventarioEquiposScreen::alCambiarEquipos() {
    if (!_lista || !_equipos) return;
    // The whole row set is replaced, then filtered again so the empty page tracks the result.
    _lista->establecerFilas(_equipos->equipos());
    aplicarFiltro();
}

void InventarioEquiposScreen::elegirCategoria(const QString& categoria) {
    _categoria = categoria;
    // Sets every chip to match, so a call from outside the chips stays consistent; a name not
    // among them leaves none checked.
    if (_categorias) {
        for (QAbstractButton* b : _categorias->buttons()) b->setChecked(b->text() == categoria);
    }
    aplicarFiltro();
}

void InventarioEquiposScreen::aplicarFiltro() {
    // Before the list exists, or without the view gate, there is nothing to filter.
    if (!_lista || !_contenido) return;
    _lista->reaplicarCriterio();
    // Shows the list only while some row passes; a filter that hides every row shows the same
    // empty text as an empty register.
    _contenido->setCurrentIndex(_lista->filasMostradas()->rowCount() > 0 ? 1 : 0);
}

bool InventarioEquiposScreen::vacia() const {
    // Also true when no content was built, as without the view gate.
    return !_contenido || _contenido->currentIndex() == 0;
}

void InventarioEquiposScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // The loading runs once per screen, on its first paint.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the local rows, then the download.
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (!yo || !yo->_equipos || !sigueMostrada(yo.data())) return;
        try {
            yo->_equipos->cargarEquipos();
        } catch (...) {
            diagnostico::escribir(diagnostico::categoria::inventario(), kEtiquetaPantallaEquipos,
                                  QStringLiteral("no fue posible leer los equipos locales: ") +
                                      diagnostico::textoDeExcepcion(std::current_exception()),
                                  {}, diagnostico::Nivel::error);
        }
        yo->actualizar();
    });
}

void InventarioEquiposScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

void InventarioEquiposScreen::actualizar() {
    if (!_equipos) return;
    // Launched without awaiting and tied to the provider rather than to the screen.
    lanzarSinEsperar(
        _equipos.data(),
        [](Dueno<InventarioEquipoProvider> equipos) -> QCoro::Task<> {
            try {
                auto descarga = equipos->sincronizarDesdeApi();
                co_await std::move(descarga);
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                // Not shown: the list keeps what it holds.
                diagnostico::escribir(diagnostico::categoria::inventario(), kEtiquetaPantallaEquipos,
                                      QStringLiteral("descarga fallida: ") + diagnostico::textoDeExcepcion(std::current_exception()),
                                      {}, diagnostico::Nivel::aviso);
            }
        },
        kEtiquetaPantallaEquipos);
}

void InventarioEquiposScreen::nuevoEquipo() {
    // Each action checks its gate when it is called, not only when its button was shown.
    if (!puedeAdministrar()) return;
    lanzarAccion(this, [](Flujos::Yo yo) { return Flujos::formulario(yo, std::nullopt); }, kEtiquetaPantallaEquipos);
}

void InventarioEquiposScreen::editarEquipo(const InventarioEquipoModel& equipo) {
    if (!puedeAdministrar()) return;
    lanzarAccion(this, [equipo](Flujos::Yo yo) { return Flujos::formulario(yo, equipo); }, kEtiquetaPantallaEquipos);
}

void InventarioEquiposScreen::eliminarEquipo(const InventarioEquipoModel& equipo) {
    // A record without an id cannot be deleted, so the call does nothing.
    if (!puedeEliminar() || !equipo.id) return;
    lanzarAccion(this, [equipo](Flujos::Yo yo) { return Flujos::eliminar(yo, equipo); }, kEtiquetaPantallaEquipos);
}

QCoro::Task<> InventarioEquiposScreen::Flujos::formulario(Yo yo, std::optional<InventarioEquipoModel> equipo) {
    // The gate is checked at launch; a user provider that is gone ends the flow.
    if (!yo->_usuarios || !yo->puedeAdministrar()) co_return;
    auto* dialogo = new FormularioEquipoPropio(&yo.objeto(), equipo, yo->_usuarios->usuarios());
    // Shared between the callback and this coroutine; it stays empty unless the form reports a
    // save.
    auto guardado = std::make_shared<std::optional<InventarioEquipoModel>>();
    dialogo->establecerAlGuardar([guardado](const InventarioEquipoModel& e) { *guardado = e; });
    auto espera = ejecutar(dialogo);
    const std::optional<int> boton = co_await mostrada(yo, std::move(espera));
    // Nothing is written unless the save button closed the dialog with a record and the provider
    // still exists.
    if (boton != FormularioEquipoPropio::kGuardar || !*guardado || !yo->_equipos) co_return;
    // The gate again: the user may have changed while the form was open.
    if (!yo->puedeAdministrar()) co_return;
    const bool edicion = equipo.has_value();
    QString mensaje;
    bool error = false;
    try {
        if (edicion) {
            yo->_equipos->actualizarEquipo(**guardado);
        } else {
            // A new record drops any id the form left in it before it is added.
            InventarioEquipoModel nuevo = **guardado;
            nuevo.id.reset();
            yo->_equipos->agregarEquipo(nuevo);
        }
        mensaje = edicion ? QStringLiteral("Equipo actualizado.") : QStringLiteral("Equipo guardado.");
    } catch (...) {
        error = true;
        mensaje = QStringLiteral("No fue posible guardar el equipo: ") + textoParaUsuario(std::current_exception());
    }
    // Success and failure both end in a message, awaited while the screen is shown.
    auto aviso = mostrarMensaje(&yo.objeto(), mensaje, {.error = error});
    co_await mostrada(yo, std::move(aviso));
}

QCoro::Task<> InventarioEquiposScreen::Flujos::eliminar(Yo yo, InventarioEquipoModel equipo) {
    // The question names the record; nothing changes until it is confirmed.
    auto pregunta = confirmar(&yo.objeto(), QStringLiteral("Eliminar equipo"),
                              QStringLiteral("¿Deseas eliminar \"") + equipo.nombre + QStringLiteral("\" del inventario?"),
                              QStringLiteral("Eliminar"), true, icono(Icono::papelera));
    const bool confirmado = co_await mostrada(yo, std::move(pregunta));
    // After confirmation the provider and the delete gate are checked again.
    if (!confirmado || !yo->_equipos || !yo->puedeEliminar()) co_return;
    QString mensaje;
    bool error = false;
    try {
        yo->_equipos->eliminarEquipo(equipo.id.value_or(QString()));
        mensaje = QStringLiteral("Equipo eliminado localmente. La sincronización queda pendiente si no hay conexión.");
    } catch (...) {
        error = true;
        mensaje = QStringLiteral("No fue posible eliminar el equipo: ") + textoParaUsuario(std::current_exception());
    }
    auto aviso = mostrarMensaje(&yo.objeto(), mensaje, {.error = error});
    co_await mostrada(yo, std::move(aviso));
}

}  // namespace korvan
