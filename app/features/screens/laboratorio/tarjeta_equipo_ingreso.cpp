/*
 * Builds the form card for one instrument of an individual request and keeps it in step with the
 * screen's entry for that instrument. Each field's edits and each service box's clicks become a
 * `cambiarEntrada` call on the screen with the card's index, and `mostrar` writes the entry back
 * into the widgets while `_mostrando` keeps those writes from echoing back. Typing in the serial
 * also asks the screen for a catalogue lookup. The suggestion list holds the whole catalogue,
 * refreshed on every `cambiado` of the provider, and is filtered by `_consulta`, which `buscar`
 * sets.
 */
#include "screens/laboratorio/tarjeta_equipo_ingreso.h"

#include "providers/equipo_provider.h"
#include "screens/laboratorio/campos_ingreso.h"
#include "screens/laboratorio/detalle_equipo_servicio_screen.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace rgi = reglas_ingreso;
using CampoTarjeta = TarjetaEquipoIngreso::Campo;

namespace {

constexpr int kAltoMaximoSugerencias = 260;
constexpr int kAltoTituloSugerencia = 22;
constexpr int kAltoLineaSugerencia = 20;

QString guionSiVacio(const std::optional<QString>& texto) {
    // An absent text and an empty one are both shown as "-".
    const QString t = texto.value_or(QString());
    return t.isEmpty() ? QStringLiteral("-") : t;
}

QString detalleSugerencia(const EquipoModel& e) {
    return QStringLiteral("Serial interno: ") + guionSiVacio(e.serialInterno) + QStringLiteral("  •  Serial: ") +
           guionSiVacio(e.serial) + QStringLiteral("  •  ") + e.marca + QStringLiteral("  •  ") + e.modelo;
}

// The tile is two lines high, the name over the detail, so its height in `p.tarjeta` is the sum of
// both line heights.
void pintarSugerencia(QPainter& p, const QRect& caja, const EquipoModel& e, const EstadoPintura&) {
    static const QIcon instrumento = icono(Icono::instrumento);
    pintarInsigniaConLineas(p, caja, 32, QColor(0xFFF3E0), QColor(colores::naranjaOscuro), instrumento, {},
                            {{e.nombre, fuente(15, QFont::DemiBold), QColor(colores::textoPrincipal), kAltoTituloSugerencia},
                             {detalleSugerencia(e), fuente(13), QColor(colores::grisTextoOscuro), kAltoLineaSugerencia}});
}

// The entry's text a field of the card shows.
QString rgi::EntradaEquipo::*miembroDeCampo(CampoTarjeta campo) {
    // One pointer-to-member per field lets a single lambda in `seguirCampo` and the loop in
    // `mostrar` read or write any field of the entry without a switch of their own.
    switch (campo) {
        case CampoTarjeta::serial: return &rgi::EntradaEquipo::serial;
        case CampoTarjeta::serialInterno: return &rgi::EntradaEquipo::serialInterno;
        case CampoTarjeta::nombre: return &rgi::EntradaEquipo::nombre;
        case CampoTarjeta::marca: return &rgi::EntradaEquipo::marca;
        case CampoTarjeta::modelo: return &rgi::EntradaEquipo::modelo;
        case CampoTarjeta::capacidad: return &rgi::EntradaEquipo::capacidad;
        case CampoTarjeta::ubicacion: return &rgi::EntradaEquipo::ubicacion;
        case CampoTarjeta::otroServicio: return &rgi::EntradaEquipo::otroServicio;
    }
    // Reached only for a value outside the named members; it still returns a valid member so `e.*`
    // never goes through a null member pointer.
    return &rgi::EntradaEquipo::otroServicio;
}

}  // namespace

TarjetaEquipoIngreso::TarjetaEquipoIngreso(DetalleEquipoServicioScreen& pantalla, int indice, EquipoProvider& catalogo,
                                           QWidget* padre)
    : Tarjeta(14, sombraDeElevacion(2), 18, padre), _pantalla(&pantalla), _indice(indice), _catalogo(&catalogo) {
    // Names and the visible label count from 1 while `indice` counts from 0: index 2 gives
    // "tarjetaEquipo3" and "Equipo 3".
    setObjectName(QStringLiteral("tarjetaEquipo%1").arg(indice + 1));
    auto* columna = static_cast<QVBoxLayout*>(layout());
    columna->setSpacing(10);
    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(new TituloSeccion(QStringLiteral("Datos del equipo"), icono(Icono::instrumento)), 1);
    auto* numero = etiquetaTexto(QStringLiteral("Equipo %1").arg(indice + 1), fuente(14, QFont::DemiBold), QColor(colores::grisTextoOscuro));
    numero->setObjectName(QStringLiteral("numeroEquipo"));
    numero->setContentsMargins(0, 22, 0, 12);
    cabecera->addWidget(numero, 0, Qt::AlignVCenter);
    columna->addLayout(cabecera);

    // Each field is stored by its `Campo` before `seguirCampo` runs, because `seguirCampo` looks
    // the control up in `_campos` with `at`, which throws on a missing key.
    const auto agregar = [&](CampoTarjeta campo, const QString& etiqueta, QWidget* control) {
        _campos[campo] = control;
        columna->addWidget(conEtiqueta(etiqueta, control));
        seguirCampo(campo);
    };
    agregar(CampoTarjeta::serial, QStringLiteral("Serial *"), nuevoCampoLinea({}));
    // `textEdited` fires only on the user's typing, not on `setText`, so the catalogue lookup is
    // not started while `mostrar` fills the field.
    connect(linea(CampoTarjeta::serial), &QLineEdit::textEdited, this, &TarjetaEquipoIngreso::alEditarSerial);

    ListaSugerencias::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Equipo"), .texto = [](const EquipoModel& e) { return e.nombre; }},
                  {.titulo = QStringLiteral("Detalle"), .texto = &detalleSugerencia}};
    // An instrument without an id gets an empty key.
    p.clave = [](const EquipoModel& e) { return e.id.value_or(QString()); };
    p.alTocar = [this](const EquipoModel& e) {
        // A tapped suggestion is handed to the screen with this card's index; `_pantalla` is a
        // QPointer and is null once the screen is gone.
        if (_pantalla) _pantalla->cargarEquipoExistente(_indice, e);
    };
    // 22 + 20 = 42 pixels per tile.
    p.tarjeta = {.alto = kAltoTituloSugerencia + kAltoLineaSugerencia, .pintar = &pintarSugerencia};
    p.anchoMinimo = 1.0e9;
    _sugerencias = new ListaSugerencias(std::move(p));
    _sugerencias->setObjectName(QStringLiteral("sugerenciasCatalogo"));
    // The criterion reads `_consulta` each time it runs, so `buscar` only stores the new query and
    // filters again.
    _sugerencias->establecerCriterio([this](const EquipoModel& e) { return rgi::coincideSerial(e, _consulta); });
    _sugerencias->hide();
    columna->addWidget(_sugerencias);

    agregar(CampoTarjeta::serialInterno, QStringLiteral("Serial interno LUXANDRIVO *"), nuevoCampoLinea({}));
    agregar(CampoTarjeta::nombre, QStringLiteral("Equipo / Instrumento *"), nuevoCampoLinea({}));
    agregar(CampoTarjeta::marca, QStringLiteral("Marca *"), nuevoCampoLinea({}));
    agregar(CampoTarjeta::modelo, QStringLiteral("Modelo *"), nuevoCampoLinea({}));
    agregar(CampoTarjeta::capacidad, QStringLiteral("Intervalo de medida"), nuevoCampoLinea({}));
    agregar(CampoTarjeta::ubicacion, QStringLiteral("Ubicación del Equipo *"), nuevoCampoLinea({}));

    _plegable = new QToolButton;
    _plegable->setObjectName(QStringLiteral("panelServicios"));
    _plegable->setCheckable(true);
    _plegable->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _plegable->setIcon(iconoTenido(icono(Icono::expandir), QColor(colores::azulOscuro)));
    _plegable->setFont(fuente(15, QFont::DemiBold));
    _plegable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _plegable->setMinimumHeight(40);
    _plegable->setCursor(Qt::PointingHandCursor);
    columna->addWidget(_plegable);
    _cuerpoServicios = new QWidget;
    auto* servicios = new QVBoxLayout(_cuerpoServicios);
    servicios->setContentsMargins(12, 0, 0, 0);
    servicios->setSpacing(4);
    for (const QString& etiqueta : rgi::serviciosTarjeta()) {
        // A divider is drawn just above the "other" service box, setting it apart from the fixed
        // services.
        if (etiqueta == rgi::kOtro) {
            auto* divisor = new QFrame;
            divisor->setFrameShape(QFrame::HLine);
            divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            servicios->addWidget(divisor);
        }
        auto* casilla = new QCheckBox(etiqueta);
        casilla->setFont(fuente(14));
        // `clicked` is not emitted by `setChecked`, so `mostrar` can tick the boxes without
        // sending the change back to the screen.
        connect(casilla, &QCheckBox::clicked, this, [this, etiqueta](bool marcado) { alMarcarServicio(etiqueta, marcado); });
        _servicios[etiqueta] = casilla;
        servicios->addWidget(casilla);
    }
    // The "other" text box is a field like the rest (so `mostrar` and `seguirCampo` handle it) but
    // sits inside the folding panel.
    auto* otro = nuevoCampoLineas(QStringLiteral("Escriba el tipo de servicio realizado"), 2);
    _campos[CampoTarjeta::otroServicio] = otro;
    seguirCampo(CampoTarjeta::otroServicio);
    _otro = conEtiqueta(QStringLiteral("Especifique el tipo de servicio"), otro);
    servicios->addWidget(_otro);
    _cuerpoServicios->hide();
    columna->addWidget(_cuerpoServicios);
    // The body starts hidden and the button unchecked, so the button's state and the panel's
    // visibility agree from the start.
    connect(_plegable, &QToolButton::toggled, _cuerpoServicios, &QWidget::setVisible);

    // Fills the list once now; after that each `cambiado` of the catalogue refills it.
    mostrarCatalogo();
    connect(&catalogo, &EquipoProvider::cambiado, this, &TarjetaEquipoIngreso::mostrarCatalogo);
}

void TarjetaEquipoIngreso::seguirCampo(CampoTarjeta campo) {
    alCambiarTexto(_campos.at(campo), this, [this, campo] {
        // Skipped while `mostrar` is writing, otherwise every write would send the same text back
        // to the screen as an edit.
        if (_mostrando || !_pantalla) return;
        const QString texto = textoDeCampo(_campos[campo]);
        // The text is copied into the lambda, and the member pointer picks which one field of the
        // entry gets it.
        _pantalla->cambiarEntrada(_indice, [campo, texto](rgi::EntradaEquipo& e) { e.*miembroDeCampo(campo) = texto; });
    });
}

QWidget* TarjetaEquipoIngreso::campo(CampoTarjeta campo) const { return _campos.at(campo); }

QLineEdit* TarjetaEquipoIngreso::linea(CampoTarjeta campo) const { return qobject_cast<QLineEdit*>(_campos.at(campo)); }

QCheckBox* TarjetaEquipoIngreso::servicio(const QString& etiqueta) const {
    const auto i = _servicios.find(etiqueta);
    return i == _servicios.end() ? nullptr : i->second;
}

int TarjetaEquipoIngreso::numeroSugerencias() const { return _sugerencias->filasMostradas()->rowCount(); }

std::vector<EquipoModel> TarjetaEquipoIngreso::sugerenciasMostradas() const {
    std::vector<EquipoModel> r;
    const FiltroLista* filas = _sugerencias->filasMostradas();
    // The shown rows live in a filter over the list's model, so each is mapped to its source row:
    // with five rows of which only 1 and 3 pass, shown row 1 maps to source row 3.
    for (int i = 0; i < filas->rowCount(); ++i) r.push_back(_sugerencias->modelo().fila(filas->mapToSource(filas->index(i, 0)).row()));
    return r;
}

void TarjetaEquipoIngreso::mostrar(const rgi::EntradaEquipo& e) {
    // Sets `_mostrando` for this scope and restores its earlier value on any exit.
    const QScopedValueRollback<bool> bloqueo(_mostrando, true);
    for (const auto& [campo, control] : _campos) ponerTextoDeCampo(control, e.*miembroDeCampo(campo));
    for (const auto& [etiqueta, casilla] : _servicios) casilla->setChecked(e.servicios.contains(etiqueta));
    // The "other" text box shows only while "other" is among the entry's services.
    _otro->setVisible(e.servicios.contains(rgi::kOtro));
    // The folded button lists the chosen services, for example "Tipo de servicio: A, B", or "-"
    // when there are none.
    _plegable->setText(QStringLiteral("Tipo de servicio: ") +
                       (e.servicios.isEmpty() ? QStringLiteral("-") : e.servicios.join(QStringLiteral(", "))));
    // Whether each serial may be edited is decided by the rules from the entry.
    _campos[CampoTarjeta::serial]->setEnabled(rgi::serialHabilitadoEnTarjeta(e));
    _campos[CampoTarjeta::serialInterno]->setEnabled(rgi::serialInternoHabilitadoEnTarjeta(e));
}

void TarjetaEquipoIngreso::buscar(const QString& consulta) {
    _consulta = consulta;
    mostrarSugerencias();
}

void TarjetaEquipoIngreso::alEditarSerial(const QString& texto) {
    if (!_pantalla) return;
    // The entry is changed through the rule for serial edits, and then the lookup is requested
    // from the screen for this card's index.
    _pantalla->cambiarEntrada(_indice, [texto](rgi::EntradaEquipo& e) { rgi::alCambiarSerialEnTarjeta(e, texto); });
    _pantalla->buscarEquiposMientrasEscribe(_indice, texto);
}

void TarjetaEquipoIngreso::alMarcarServicio(const QString& etiqueta, bool marcado) {
    if (!_pantalla) return;
    _pantalla->cambiarEntrada(_indice, [etiqueta, marcado](rgi::EntradaEquipo& e) {
        if (marcado) {
            // Ticking a service already in the list adds nothing, so a service is never listed
            // twice.
            if (!e.servicios.contains(etiqueta)) e.servicios << etiqueta;
        } else {
            e.servicios.removeAll(etiqueta);
            // Unticking "other" also clears its text, so the entry keeps no text for a service it
            // no longer has.
            if (etiqueta == rgi::kOtro) e.otroServicio.clear();
        }
    });
}

void TarjetaEquipoIngreso::mostrarCatalogo() {
    // `_catalogo` is a QPointer and is null once the provider is destroyed.
    if (!_catalogo) return;
    _sugerencias->establecerFilas(_catalogo->equipos());
    mostrarSugerencias();
}

void TarjetaEquipoIngreso::mostrarSugerencias() {
    // The list's shown height is capped at 260 pixels.
    mostrarFilasFiltradas(_sugerencias, kAltoMaximoSugerencias);
}

}  // namespace korvan
