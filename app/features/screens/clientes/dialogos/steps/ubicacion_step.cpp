/*
 * Builds the form for one location and, for a company's main location with `mostrarSedes`, a
 * growing list of branch cards, each with its own four fields. The constructor can fill the
 * location's fields from an existing one. `agregarSede` appends a card together with its
 * `FormularioSede` record, and `eliminarSede` drops the record and schedules the card for
 * deletion; both finish with `renumerar`, so the titles read "Sede 1", "Sede 2"… by position and
 * the empty-section text shows only while there are no branches. Validation and the two `obtener`
 * methods read the fields in the order the records sit in `_sedes`.
 */
#include "screens/clientes/dialogos/steps/ubicacion_step.h"

#include "screens/clientes/dialogos/steps/campos.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/tarjeta.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace campos_cliente;

UbicacionStep::UbicacionStep(QString tipo, bool mostrarSedes, const std::optional<UbicacionModel>& ubicacion, QWidget* padre)
    : QWidget(padre), _tipo(std::move(tipo)) {
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(14);
    // A branch asks for its name with a required rule; any other kind gets an optional name field
    // with its own label.
    const bool esSede = _tipo == TipoUbicacion::sede;
    _nombre = esSede ? campo(QStringLiteral("Nombre de la sede"), requerido(QStringLiteral("Ingrese el nombre de la sede")))
                     : campo(QStringLiteral("Nombre de la ubicación (Opcional)"));
    _direccion = campo(QStringLiteral("Dirección"), requerido(QStringLiteral("Por favor ingrese la dirección")));
    _ciudad = campo(QStringLiteral("Ciudad"), noVacio(QStringLiteral("Por favor ingrese la ciudad")));
    _departamento = campo(QStringLiteral("Departamento"), noVacio(QStringLiteral("Por favor ingrese el departamento")));
    for (QWidget* w : {_nombre, _direccion, _ciudad, _departamento}) disposicion->addWidget(w);
    // Prefill from an existing location; an absent name becomes empty text.
    if (ubicacion) {
        _nombre->controller()->setText(ubicacion->nombre.value_or(QString()));
        _direccion->controller()->setText(ubicacion->direccion);
        _ciudad->controller()->setText(ubicacion->ciudad);
        _departamento->controller()->setText(ubicacion->departamento);
    }

    // The branch section exists only for the company kind with `mostrarSedes`; otherwise
    // `_listaSedes` and `_sinSedes` stay null, which `agregarSede` and `renumerar` test for.
    if (_tipo == TipoUbicacion::empresa && mostrarSedes) {
        auto* separador = new QFrame;
        separador->setFrameShape(QFrame::HLine);
        separador->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
        disposicion->addWidget(separador);
        auto* cabecera = new QHBoxLayout;
        cabecera->addWidget(new TituloSeccion(QStringLiteral("Sedes adicionales")), 1);
        auto* agregar = new QPushButton(QStringLiteral("Agregar sede"));
        agregar->setObjectName(QStringLiteral("botonAgregarSede"));
        agregar->setFlat(true);
        agregar->setCursor(Qt::PointingHandCursor);
        connect(agregar, &QPushButton::clicked, this, &UbicacionStep::agregarSede);
        cabecera->addWidget(agregar);
        disposicion->addLayout(cabecera);
        _sinSedes = etiquetaTexto(QStringLiteral("No hay sedes adicionales. Esta sección es opcional."), fuente(14),
                                  QColor(colores::grisTexto));
        disposicion->addWidget(_sinSedes);
        _listaSedes = new QVBoxLayout;
        _listaSedes->setSpacing(12);
        disposicion->addLayout(_listaSedes);
    }
    disposicion->addStretch(1);
}

void UbicacionStep::agregarSede() {
    // Without the branch section, adding a branch does nothing.
    if (!_listaSedes) return;
    auto* tarjeta = new Tarjeta;
    tarjeta->setObjectName(QStringLiteral("tarjetaSede"));
    auto* interior = static_cast<QVBoxLayout*>(tarjeta->layout());
    interior->setSpacing(12);
    auto* cabecera = new QHBoxLayout;
    auto* titulo = etiquetaTexto(QString(), fuente(16, QFont::Bold), QColor(colores::azulOscuro));
    cabecera->addWidget(titulo, 1);
    auto* quitar = new QPushButton(QStringLiteral("Eliminar"));
    quitar->setObjectName(QStringLiteral("botonEliminarSede"));
    quitar->setToolTip(QStringLiteral("Eliminar sede"));
    quitar->setFlat(true);
    quitar->setCursor(Qt::PointingHandCursor);
    cabecera->addWidget(quitar);
    interior->addLayout(cabecera);
    // Unlike the main form, every branch field uses `requerido`, including city and department.
    FormularioSede sede{tarjeta,
                        titulo,
                        campo(QStringLiteral("Nombre de la sede"), requerido(QStringLiteral("Ingrese el nombre de la sede"))),
                        campo(QStringLiteral("Dirección"), requerido(QStringLiteral("Ingrese la dirección"))),
                        campo(QStringLiteral("Ciudad"), requerido(QStringLiteral("Ingrese la ciudad"))),
                        campo(QStringLiteral("Departamento"), requerido(QStringLiteral("Ingrese el departamento")))};
    for (QWidget* w : {sede.nombre, sede.direccion, sede.ciudad, sede.departamento}) interior->addWidget(w);
    // The lambda captures the card, not an index, and searches for it on each click, so it still
    // finds its branch after earlier removals shift the vector. Example: with three branches,
    // removing the first moves the third card to index 1, and its button finds it there.
    connect(quitar, &QPushButton::clicked, this, [this, tarjeta] {
        for (std::size_t i = 0; i < _sedes.size(); ++i) {
            if (_sedes[i].tarjeta == tarjeta) eliminarSede(static_cast<int>(i));
        }
    });
    _listaSedes->addWidget(tarjeta);
    // A widget added after its parent is already visible stays hidden until it is shown
    // explicitly.
    tarjeta->show();
    // The record is stored only after the card is in the layout; `renumerar` then gives it its
    // title.
    _sedes.push_back(sede);
    renumerar();
}

void UbicacionStep::eliminarSede(int indice) {
    // Out-of-range indices are ignored.
    if (indice < 0 || indice >= cantidadSedes()) return;
    QWidget* tarjeta = _sedes[static_cast<std::size_t>(indice)].tarjeta;
    _sedes.erase(_sedes.begin() + indice);
    // Destruction is deferred because removal can be triggered from the card's own button while
    // its `clicked` signal is still being delivered; hiding first removes it from view at once.
    tarjeta->hide();
    tarjeta->deleteLater();
    renumerar();
}

void UbicacionStep::renumerar() {
    for (std::size_t i = 0; i < _sedes.size(); ++i) _sedes[i].titulo->setText(QStringLiteral("Sede %1").arg(i + 1));
    if (_sinSedes) _sinSedes->setVisible(_sedes.empty());
}

bool UbicacionStep::validarFormulario() {
    bool valido = true;
    // `validar()` is called before `&&`, so every field is checked even after one fails. Example:
    // empty address and empty city both show their messages, instead of only the first.
    for (CustomTextField* c : {_nombre, _direccion, _ciudad, _departamento}) valido = c->validar() && valido;
    for (const FormularioSede& s : _sedes) {
        for (CustomTextField* c : {s.nombre, s.direccion, s.ciudad, s.departamento}) valido = c->validar() && valido;
    }
    return valido;
}

UbicacionModel UbicacionStep::obtenerDatos() const {
    UbicacionModel u;
    u.tipo = _tipo;
    // Only the main form's name can end up absent; branches always get a name value from `texto`.
    u.nombre = opcional(_nombre);
    u.direccion = texto(_direccion);
    u.ciudad = texto(_ciudad);
    u.departamento = texto(_departamento);
    u.activa = true;
    return u;
}

std::vector<UbicacionModel> UbicacionStep::obtenerSedes() const {
    std::vector<UbicacionModel> sedes;
    for (const FormularioSede& s : _sedes) {
        UbicacionModel u;
        // Branches always get the branch kind, whatever `_tipo` is.
        u.tipo = TipoUbicacion::sede;
        u.nombre = texto(s.nombre);
        u.direccion = texto(s.direccion);
        u.ciudad = texto(s.ciudad);
        u.departamento = texto(s.departamento);
        u.activa = true;
        sedes.push_back(u);
    }
    return sedes;
}

}  // namespace korvan
