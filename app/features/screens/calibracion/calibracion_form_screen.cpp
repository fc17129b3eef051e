/*
 * Builds the form for a new accredited-calibration request and the dialog that picks instruments
 * from a company's catalogue. The constructor lays out modality segments, company and location
 * combos, laboratory fields, a column of instrument cards and a bottom bar with the register
 * button. Choosing a company reloads its locations, and every add or remove of a card ends in
 * renumerar, which keeps card numbers, remove buttons and the register button's count in step with
 * _filas. The catalogue and save actions are coroutines in Flujos started through lanzarAccion;
 * each awaits its messages and dialogs through mostrada. The save flow reads every card into
 * DatosSolicitudCalibracion and hands it to the calibration provider's crear.
 */
#include "screens/calibracion/calibracion_form_screen.h"

#include "providers/calibracion_acreditada_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "screens/calibracion/reglas_calibracion.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/errores.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace korvan {

namespace rc = reglas_calibracion;

namespace {

// Label given to lanzarAccion by both of this form's actions.
const QString kEtiquetaFormCal = QStringLiteral("CALIBRACION FORMULARIO: ");
// Tile height of the catalogue list: after 6 px of padding at top and bottom, 44 px remain, split
// into two text rows of 22 px.
constexpr int kAltoTarjetaCatalogo = 56;

// A tile of the catalogue dialog: its check box, the instrument and its serial.
void pintarFilaCatalogo(QPainter& p, const QRect& caja, const FilaCatalogoCalibracion& f, const EstadoPintura&) {
    // Saves and restores the painter around the check box only, so its antialiasing, pen and brush
    // do not reach the two text lines drawn after it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An 18 px square, 4 px in from the tile's left and centred on its height (centre y minus half
    // of 18).
    const QRectF marca(caja.left() + 4, caja.center().y() - 9, 18, 18);
    if (f.marcado) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(colores::naranjaPrimario));
        p.drawRoundedRect(marca, 3, 3);
        // The tick runs from the box's left middle down near its bottom, then up to its top right,
        // stroked white over the filled box.
        QPainterPath visto;
        visto.moveTo(marca.left() + 4, marca.center().y());
        visto.lineTo(marca.left() + 7.5, marca.bottom() - 4.5);
        visto.lineTo(marca.right() - 3.5, marca.top() + 4.5);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(visto);
    } else {
        p.setPen(QPen(QColor(0x757575), 1.6));
        p.setBrush(Qt::white);
        p.drawRoundedRect(marca, 3, 3);
    }
    p.restore();
    // Text starts 36 px from the left, clear of the box (4 + 18 px and a gap), and ends 4 px
    // before the right edge.
    const QRect textos(caja.left() + 36, caja.top() + 6, caja.width() - 40, caja.height() - 12);
    // With an odd height the subtitle row takes the extra pixel, since it gets the height minus
    // this half.
    const int mitad = textos.height() / 2;
    pintarLinea(p, QRect(textos.left(), textos.top(), textos.width(), mitad), rc::tituloCatalogo(f.equipo), fuente(14, QFont::DemiBold),
                QColor(colores::textoPrincipal));
    pintarLinea(p, QRect(textos.left(), textos.top() + mitad, textos.width(), textos.height() - mitad), rc::subtituloCatalogo(f.equipo),
                fuente(13), QColor(0x546E7A));
}

// Multi-line field shared by the laboratory information and the remarks: Tab moves focus instead
// of inserting a tab, and the height is fixed.
QPlainTextEdit* textoDosLineas() {
    auto* t = new QPlainTextEdit;
    t->setTabChangesFocus(true);
    t->setFixedHeight(64);
    return t;
}

}  // namespace

// Cancel is button 0 and "Agregar seleccionados" button 1. With no candidates a label takes the
// list's place and _lista stays null, so lista() returns null and mostrarFilas does nothing.
DialogoCatalogoCalibracion::DialogoCatalogoCalibracion(QWidget* contexto, const QString& empresa, std::vector<EquipoModel> candidatos)
    : CapaModal(contexto, {.titulo = QStringLiteral("Equipos de ") + empresa,
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelarCatalogo")},
                                       {QStringLiteral("Agregar seleccionados"), Rol::principal, QStringLiteral("botonAgregarCatalogo")}},
                           .ancho = anchoParaCuerpo(520),
                           .aspecto = Aspecto::formulario}),
      _candidatos(std::move(candidatos)) {
    setObjectName(QStringLiteral("dialogoCatalogoCalibracion"));
    auto* cuerpo = new QWidget;
    cuerpo->setFixedSize(520, 420);
    auto* v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    if (_candidatos.empty()) {
        auto* vacio = new QLabel(QStringLiteral("La empresa no tiene equipos registrados."));
        vacio->setObjectName(QStringLiteral("catalogoVacio"));
        vacio->setWordWrap(true);
        v->addWidget(vacio, 0, Qt::AlignTop);
    } else {
        Lista::Propiedades p;
        // A single column whose text joins the instrument's title and subtitle with a middle dot.
        p.columnas = {{.titulo = QStringLiteral("Equipo"),
                       .texto = [](const FilaCatalogoCalibracion& f) {
                           return rc::tituloCatalogo(f.equipo) + QStringLiteral(" · ") + rc::subtituloCatalogo(f.equipo);
                       }}};
        // The key is the row's place, not an instrument id, so instruments without an id or with
        // the same id still get distinct rows.
        p.clave = [](const FilaCatalogoCalibracion& f) { return QString::number(f.posicion); };
        // Tapping anywhere on a tile toggles its check.
        p.alTocar = [this](const FilaCatalogoCalibracion& f) { alternar(f.posicion); };
        // Tiles at every width.
        p.anchoMinimo = 100000;
        p.tarjeta = {.alto = kAltoTarjetaCatalogo, .pintar = &pintarFilaCatalogo};
        _lista = new Lista(std::move(p));
        _lista->setObjectName(QStringLiteral("listaCatalogo"));
        v->addWidget(_lista);
        mostrarFilas();
    }
    establecerCuerpo(cuerpo);
}

// Places outside the candidate list are ignored; a valid place flips in or out of _marcados and
// every row is redrawn so its tile shows the new state.
void DialogoCatalogoCalibracion::alternar(int posicion) {
    if (posicion < 0 || posicion >= static_cast<int>(_candidatos.size())) return;
    if (_marcados.contains(posicion)) {
        _marcados.remove(posicion);
    } else {
        _marcados.insert(posicion);
    }
    mostrarFilas();
}

// The set has no order, so sorting returns the places in list order: ticking place 3 and then
// place 0 gives {0, 3}.
std::vector<int> DialogoCatalogoCalibracion::seleccion() const {
    std::vector<int> r(_marcados.begin(), _marcados.end());
    std::sort(r.begin(), r.end());
    return r;
}

// Rebuilds every row with its place and checked state; does nothing while the empty-company label
// is shown.
void DialogoCatalogoCalibracion::mostrarFilas() {
    if (!_lista) return;
    std::vector<FilaCatalogoCalibracion> filas;
    for (std::size_t i = 0; i < _candidatos.size(); ++i) {
        const int posicion = static_cast<int>(i);
        filas.push_back({posicion, _candidatos[i], _marcados.contains(posicion)});
    }
    _lista->establecerFilas(filas);
}

// The form's two long actions, as static coroutines that reach the form only through Yo.
struct CalibracionFormScreen::Flujos {
    using Yo = Dueno<CalibracionFormScreen>;
    static QCoro::Task<> catalogo(Yo yo);
    static QCoro::Task<> guardar(Yo yo);
};

// The modality starts at the first segment's value. The register button must exist before
// agregarEquipo runs at the end, because renumerar writes its text.
CalibracionFormScreen::CalibracionFormScreen(ContextoCalibracion contexto, QWidget* padre)
    : QWidget(padre), _ctx(std::move(contexto)), _modalidad(modalidad_calibracion::recepcionLuxandrivo) {
    setObjectName(QStringLiteral("calibracionFormScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(QStringLiteral("Nueva calibración acreditada")));

    auto* desplazable = new QScrollArea;
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto* lienzo = new QWidget;
    auto* columna = new QVBoxLayout(lienzo);
    columna->setContentsMargins(24, 16, 24, 24);
    columna->setSpacing(12);
    desplazable->setWidget(lienzo);
    pagina->addWidget(desplazable, 1);

    columna->addWidget(new TituloSeccion(QStringLiteral("Modalidad de recepción")));
    auto* segmentos = new QHBoxLayout;
    segmentos->setSpacing(0);
    // Each entry pairs the stored modality value with its label and icon; the value also names the
    // button ("segmento_" + value) and keys _segmentos.
    const std::pair<QString, std::pair<QString, Icono>> opciones[] = {
        {modalidad_calibracion::recepcionLuxandrivo, {QStringLiteral("Recepción en Luxandrivo"), Icono::cajas}},
        {modalidad_calibracion::entregaDirecta, {QStringLiteral("Entrega directa al laboratorio"), Icono::laboratorio}},
    };
    for (const auto& [valor, texto] : opciones) {
        auto* b = new QPushButton(icono(texto.second), texto.first);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setObjectName(QStringLiteral("segmento_") + valor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: #011930; border: 1px solid #90A4AE; padding: 8px 16px; min-height: 0; "
            "border-radius: 0; }"
            "QPushButton:checked { background: #FFE0B2; color: #E65100; font-weight: 600; border-color: #F58220; }"));
        // The value is copied into the lambda so it never refers to the local array after the
        // constructor returns.
        connect(b, &QPushButton::clicked, this, [this, v = valor] { elegirModalidad(v); });
        segmentos->addWidget(b, 1);
        _segmentos.insert(valor, b);
    }
    columna->addLayout(segmentos);

    columna->addWidget(new TituloSeccion(QStringLiteral("Cliente")));
    _empresas = new QComboBox;
    _empresas->setObjectName(QStringLiteral("comboEmpresa"));
    _empresas->setPlaceholderText(QStringLiteral("Seleccione la empresa"));
    // The combo holds only the company id, so the full company is looked up again in the
    // provider's offered list; an id no longer offered changes nothing.
    connect(_empresas, &QComboBox::activated, this, [this](int i) {
        const QString id = _empresas->itemData(i).toString();
        if (!_ctx.empresas) return;
        for (const EmpresaModel& e : rc::empresasOfrecidas(_ctx.empresas->empresas())) {
            if (e.id && *e.id == id) {
                elegirEmpresa(e);
                return;
            }
        }
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Empresa *"), _empresas));
    _sedes = new QComboBox;
    _sedes->setObjectName(QStringLiteral("comboSede"));
    _sedes->setPlaceholderText(QStringLiteral("Seleccione la sede"));
    // Looks the id up in the current company's locations; an unknown id leaves the chosen location
    // as it was.
    connect(_sedes, &QComboBox::activated, this, [this](int i) {
        const QString id = _sedes->itemData(i).toString();
        for (const UbicacionModel& u : _ubicaciones) {
            if (u.id && *u.id == id) {
                _ubicacion = u;
                return;
            }
        }
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Sede"), _sedes));

    columna->addWidget(new TituloSeccion(QStringLiteral("Laboratorio acreditado")));
    _laboratorio = new QLineEdit;
    _laboratorio->setObjectName(QStringLiteral("campoLaboratorio"));
    columna->addWidget(conEtiqueta(QStringLiteral("Nombre del laboratorio acreditado"), _laboratorio));
    _laboratorioInfo = textoDosLineas();
    columna->addWidget(conEtiqueta(QStringLiteral("Información adicional del laboratorio (opcional)"), _laboratorioInfo));

    auto* cabeceraEquipos = new QHBoxLayout;
    cabeceraEquipos->addWidget(new TituloSeccion(QStringLiteral("Equipos")), 1);
    _catalogo = new QPushButton(icono(Icono::buscar), QStringLiteral("Desde equipos de la empresa"));
    _catalogo->setFlat(true);
    _catalogo->setObjectName(QStringLiteral("botonDesdeCatalogo"));
    connect(_catalogo, &QPushButton::clicked, this, &CalibracionFormScreen::desdeCatalogo);
    cabeceraEquipos->addWidget(_catalogo);
    _manual = new QPushButton(icono(Icono::mas), QStringLiteral("Manual"));
    _manual->setFlat(true);
    _manual->setObjectName(QStringLiteral("botonManual"));
    connect(_manual, &QPushButton::clicked, this, [this] { agregarEquipo(); });
    cabeceraEquipos->addWidget(_manual);
    columna->addLayout(cabeceraEquipos);
    // Holds the instrument cards in the same order as _filas.
    _columnaFilas = new QVBoxLayout;
    _columnaFilas->setSpacing(12);
    columna->addLayout(_columnaFilas);

    _observaciones = textoDosLineas();
    columna->addWidget(conEtiqueta(QStringLiteral("Observaciones"), _observaciones));
    columna->addStretch(1);

    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("barraRegistrar"));
    barra->setStyleSheet(QStringLiteral("#barraRegistrar { background: white; border-top: 1px solid #E0E0E0; }"));
    auto* fila = new QHBoxLayout(barra);
    fila->setContentsMargins(24, 10, 24, 10);
    // Text comes from renumerar, which shows the number of cards.
    _registrar = new QPushButton(iconoTenido(icono(Icono::navegacion), Qt::white), QString());
    _registrar->setObjectName(QStringLiteral("botonRegistrarSolicitud"));
    _registrar->setCursor(Qt::PointingHandCursor);
    connect(_registrar, &QPushButton::clicked, this, &CalibracionFormScreen::guardar);
    fila->addWidget(_registrar);
    pagina->addWidget(barra);

    // Refills the company combo on each provider change, keeping the choice by id.
    if (_ctx.empresas) connect(_ctx.empresas, &EmpresaProvider::cambiado, this, &CalibracionFormScreen::llenarEmpresas);
    elegirModalidad(_modalidad);
    llenarEmpresas();
    // No company is chosen yet, so this leaves the location combo empty.
    llenarSedes();
    // The form always opens with one blank card.
    agregarEquipo();
}

// Any string is accepted; a value with no segment leaves every segment unchecked.
void CalibracionFormScreen::elegirModalidad(const QString& modalidad) {
    _modalidad = modalidad;
    for (auto it = _segmentos.begin(); it != _segmentos.end(); ++it) it.value()->setChecked(it.key() == modalidad);
}

void CalibracionFormScreen::llenarEmpresas() {
    // Signals are blocked while the combo is cleared and refilled, so index changes from the
    // refill reach no slot.
    const QSignalBlocker bloqueo(_empresas);
    _empresas->clear();
    if (!_ctx.empresas) return;
    for (const EmpresaModel& e : rc::empresasOfrecidas(_ctx.empresas->empresas())) {
        // Companies without an id are left out, since the id is the item's data.
        if (e.id) _empresas->addItem(rc::textoEmpresa(e), *e.id);
    }
    // Restores the chosen company by id; if it is no longer offered, findData gives -1 and the
    // placeholder shows, while _empresa keeps its value.
    _empresas->setCurrentIndex(_empresa && _empresa->id ? _empresas->findData(*_empresa->id) : -1);
}

void CalibracionFormScreen::llenarSedes() {
    const QSignalBlocker bloqueo(_sedes);
    _sedes->clear();
    for (const UbicacionModel& u : _ubicaciones) {
        if (u.id) _sedes->addItem(rc::textoUbicacion(u), *u.id);
    }
    // Same restore for the location; after a company change _ubicacion is empty, so the
    // placeholder shows.
    _sedes->setCurrentIndex(_ubicacion && _ubicacion->id ? _sedes->findData(*_ubicacion->id) : -1);
}

// The old location and list are cleared and the combo emptied first, so a company without an id,
// or no location provider, leaves no locations to choose. Otherwise the provider's locations are
// read right after cargarUbicaciones and only those of this company are kept.
void CalibracionFormScreen::elegirEmpresa(std::optional<EmpresaModel> empresa) {
    _empresa = std::move(empresa);
    _ubicacion.reset();
    _ubicaciones.clear();
    llenarSedes();
    if (!_empresa || !_empresa->id || !_ctx.ubicaciones) return;
    const QString id = *_empresa->id;
    _ctx.ubicaciones->cargarUbicaciones(id);
    for (const UbicacionModel& u : _ctx.ubicaciones->ubicaciones()) {
        if (u.empresaId && *u.empresaId == id) _ubicaciones.push_back(u);
    }
    llenarSedes();
}

// Builds one card. Keys of valores fill the matching fields, and an "equipo_id" key is kept on the
// row instead of in a field.
void CalibracionFormScreen::agregarEquipo(const MapaTextos& valores) {
    FilaEquipo f;
    f.tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    auto* v = qobject_cast<QVBoxLayout*>(f.tarjeta->layout());
    v->setSpacing(8);
    auto* cabecera = new QHBoxLayout;
    f.numero = new QLabel;
    f.numero->setAlignment(Qt::AlignCenter);
    f.numero->setFixedSize(28, 28);
    f.numero->setStyleSheet(QStringLiteral("background: #011930; color: white; border-radius: 14px; font-weight: 700;"));
    cabecera->addWidget(f.numero);
    f.titulo = new QLabel;
    f.titulo->setFont(fuente(15, QFont::Bold));
    cabecera->addWidget(f.titulo, 1);
    f.quitar = new QPushButton(iconoTenido(icono(Icono::papelera), QColor(colores::rojoError)), QString());
    f.quitar->setFlat(true);
    f.quitar->setToolTip(QStringLiteral("Quitar equipo"));
    f.quitar->setCursor(Qt::PointingHandCursor);
    QWidget* tarjeta = f.tarjeta;
    // Captures the card, not its index, because indices shift when earlier cards are removed; the
    // row is found again at click time.
    connect(f.quitar, &QPushButton::clicked, this, [this, tarjeta] {
        for (std::size_t i = 0; i < _filas.size(); ++i) {
            if (_filas[i].tarjeta == tarjeta) quitarEquipo(static_cast<int>(i));
        }
    });
    cabecera->addWidget(f.quitar);
    v->addLayout(cabecera);
    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(8);
    int n = 0;
    for (const auto& [clave, etiqueta] : rc::camposVisiblesEquipo()) {
        const QString* valor = valores.buscar(clave);
        auto* campo = new QLineEdit(valor ? *valor : QString());
        campo->setObjectName(QStringLiteral("campo_") + clave);
        f.campos.insert(clave, campo);
        // Two fields per grid row: field n goes to row n/2, column n%2, so the fifth field (n = 4)
        // lands at row 2, column 0.
        rejilla->addWidget(conEtiqueta(etiqueta, campo), n / 2, n % 2);
        ++n;
    }
    v->addLayout(rejilla);
    if (const QString* id = valores.buscar(u"equipo_id")) f.equipoId = *id;
    _columnaFilas->addWidget(f.tarjeta);
    _filas.push_back(std::move(f));
    renumerar();
}

// Out-of-range rows are ignored. The card is hidden at once but deleted later through deleteLater,
// since its own remove button's slot may still be running.
void CalibracionFormScreen::quitarEquipo(int fila) {
    if (fila < 0 || fila >= filas()) return;
    QWidget* tarjeta = _filas[static_cast<std::size_t>(fila)].tarjeta;
    _filas.erase(_filas.begin() + fila);
    _columnaFilas->removeWidget(tarjeta);
    tarjeta->hide();
    tarjeta->deleteLater();
    renumerar();
}

// Numbers start at 1: the third card reads "3" and "Equipo 3  (CAL-…/3)". Remove buttons show only
// with two or more cards, though quitarEquipo itself can still remove the last one.
void CalibracionFormScreen::renumerar() {
    for (std::size_t i = 0; i < _filas.size(); ++i) {
        const QString n = QString::number(i + 1);
        _filas[i].numero->setText(n);
        _filas[i].titulo->setText(QStringLiteral("Equipo ") + n + QStringLiteral("  (CAL-…/") + n + u')');
        _filas[i].quitar->setVisible(_filas.size() >= 2);
    }
    _registrar->setText(QStringLiteral("Registrar solicitud (%1 equipo(s))").arg(_filas.size()));
}

// A row taken from the catalogue (with an equipoId) never counts as empty; otherwise it is empty
// only when every field's text is empty, and whitespace counts as text.
bool CalibracionFormScreen::filaVacia(const FilaEquipo& f) const {
    if (!f.equipoId.isEmpty()) return false;
    return std::all_of(f.campos.cbegin(), f.campos.cend(), [](const QLineEdit* c) { return c->text().isEmpty(); });
}

// Out-of-range rows give null; the three accessors below give an empty string or null the same
// way.
QLineEdit* CalibracionFormScreen::campo(int fila, const QString& clave) const {
    return fila >= 0 && fila < filas() ? _filas[static_cast<std::size_t>(fila)].campos.value(clave) : nullptr;
}

QString CalibracionFormScreen::equipoId(int fila) const {
    return fila >= 0 && fila < filas() ? _filas[static_cast<std::size_t>(fila)].equipoId : QString();
}

QString CalibracionFormScreen::tituloFila(int fila) const {
    return fila >= 0 && fila < filas() ? _filas[static_cast<std::size_t>(fila)].titulo->text() : QString();
}

QPushButton* CalibracionFormScreen::botonQuitar(int fila) const {
    return fila >= 0 && fila < filas() ? _filas[static_cast<std::size_t>(fila)].quitar : nullptr;
}

// Starts the catalogue flow through lanzarAccion.
void CalibracionFormScreen::desdeCatalogo() { lanzarAccion(this, &Flujos::catalogo, kEtiquetaFormCal); }

// _guardando refuses a second save while one is running, on top of the disabled button.
void CalibracionFormScreen::guardar() {
    if (_guardando) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaFormCal);
}

// Without a company it shows an error and stops. Candidates are the instruments whose empresaId
// equals the company id (empty text if the company has none); without an instrument provider the
// list is empty and the dialog shows its empty label.
QCoro::Task<> CalibracionFormScreen::Flujos::catalogo(Yo yo) {
    if (!yo->_empresa) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Primero seleccione la empresa."), {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    std::vector<EquipoModel> candidatos;
    if (yo->_ctx.equipos) {
        yo->_ctx.equipos->cargarEquipos();
        const QString id = yo->_empresa->id.value_or(QString());
        for (const EquipoModel& e : yo->_ctx.equipos->equipos()) {
            if (e.empresaId == id) candidatos.push_back(e);
        }
    }
    // The dialog receives its own copy of candidatos, so the places it returns still index this
    // coroutine's vector.
    auto* dialogo = new DialogoCatalogoCalibracion(&yo.objeto(), yo->_empresa->nombre, candidatos);
    // Button 1 ("Agregar seleccionados") yields the sorted places; any other way of closing yields
    // nothing, and the flow ends with the form unchanged.
    auto espera = ejecutar(dialogo, [](DialogoCatalogoCalibracion& d, int boton) {
        return boton == 1 ? std::optional<std::vector<int>>(d.seleccion()) : std::nullopt;
    });
    const std::optional<std::vector<int>> elegidos = co_await mostrada(yo, std::move(espera));
    if (!elegidos) co_return;
    // An untouched single row gives way to what the catalogue brings.
    if (yo->_filas.size() == 1 && yo->filaVacia(yo->_filas.front())) yo->quitarEquipo(0);
    for (int posicion : *elegidos) yo->agregarEquipo(rc::valoresDeCatalogo(candidatos[static_cast<std::size_t>(posicion)]));
}

// Company, current user and calibration provider are all required; if any is missing the same
// "Seleccione la empresa." message is shown. Laboratory and instrument fields are not checked
// here.
QCoro::Task<> CalibracionFormScreen::Flujos::guardar(Yo yo) {
    const std::optional<UserModel> usuario = yo->_ctx.usuarios ? yo->_ctx.usuarios->usuarioActual() : std::nullopt;
    if (!yo->_empresa || !usuario || !yo->_ctx.calibraciones) {
        auto aviso = mostrarMensaje(&yo.objeto(), QStringLiteral("Seleccione la empresa."), {.error = true});
        co_await mostrada(yo, std::move(aviso));
        co_return;
    }
    // One save at a time: the button stays off until this one ends.
    yo->_guardando = true;
    yo->_registrar->setEnabled(false);
    // Text fields are trimmed; a company without an id sends an empty empresaId.
    DatosSolicitudCalibracion datos{.empresaId = yo->_empresa->id.value_or(QString()),
                                    .empresaNombre = yo->_empresa->nombre,
                                    .nit = yo->_empresa->nit,
                                    .laboratorio = yo->_laboratorio->text().trimmed(),
                                    .laboratorioInfo = yo->_laboratorioInfo->toPlainText().trimmed(),
                                    .observaciones = yo->_observaciones->toPlainText().trimmed(),
                                    .modalidad = yo->_modalidad,
                                    .usuarioId = usuario->id};
    // The location is optional: without one, ubicacionId and sede are left as built.
    if (yo->_ubicacion) {
        datos.ubicacionId = yo->_ubicacion->id.value_or(QString());
        datos.sede = rc::sedeDe(*yo->_ubicacion);
    }
    // Each card becomes one map with every key of clavesEquipo; a key with no field on the card
    // takes the row's equipoId, and every value is trimmed.
    for (const FilaEquipo& f : yo->_filas) {
        MapaTextos equipo;
        for (const QString& clave : rc::clavesEquipo()) {
            const QLineEdit* c = f.campos.value(clave);
            equipo.poner(clave, (c ? c->text() : f.equipoId).trimmed());
        }
        datos.equipos.push_back(std::move(equipo));
    }
    std::optional<QString> error;
    std::size_t cuantos = 0;
    // TareaAbandonada is thrown on, not shown; any other failure becomes a message for the user.
    try {
        auto escritura = yo->_ctx.calibraciones->crear(std::move(datos));
        const CalibracionAcreditadaModel creada = co_await mostrada(yo, std::move(escritura));
        cuantos = creada.equipos().size();
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // On error the flag and button stay off until the message has been shown, so no second save
    // starts over it.
    if (error) {
        auto aviso = mostrarMensaje(&yo.objeto(), *error, {.error = true});
        co_await mostrada(yo, std::move(aviso));
        yo->_guardando = false;
        yo->_registrar->setEnabled(true);
        co_return;
    }
    // On success the message reports the number of instruments in the created request and asks to
    // go back to the list.
    yo->_guardando = false;
    yo->_registrar->setEnabled(true);
    auto aviso = mostrarMensaje(&yo.objeto(),
                                QStringLiteral("Solicitud registrada con %1 equipo(s). El consecutivo CAL se asigna al sincronizar.").arg(cuantos),
                                {.volverALista = true});
    co_await mostrada(yo, std::move(aviso));
}

// Only the first paint triggers this; the zero-delay timer runs the company reload after this
// frame.
void CalibracionFormScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the local companies again.
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (yo && yo->_ctx.empresas) yo->_ctx.empresas->cargarEmpresas();
    });
}

}  // namespace korvan
