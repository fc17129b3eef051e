/*
 * Shows the client's instrument catalogue in a modal as painted cards and lets one be picked. Each
 * keystroke in the search field stores the text in `_texto` and then reapplies the list's
 * criterion, which reads `_texto`. When no row passes, the list gives way to the empty-result
 * message. Tapping a card stores that instrument in `_elegido` and ends the dialog. `elegir` opens
 * the dialog and, once it ends, returns `_elegido`, which is still empty if no card was tapped.
 */
#include "screens/laboratorio/dialogo_catalogo_recepcion.h"

#include "screens/laboratorio/reglas_recepcion_individual.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace korvan {

namespace rri = reglas_recepcion_individual;

namespace {

// Card height in pixels. The name row takes 0–24, and the three detail rows start at 28, 50 and
// 72, each 20 tall, so the last one ends at 92, inside the 100.
constexpr int kAltoTarjetaCatalogo = 100;

QStringList lineasCatalogo(const EquipoModel& e) {
    // An absent serial and an empty one both read "Sin serial".
    const QString serial = e.serial.value_or(QString());
    return {QStringLiteral("Código: ") + e.codigoInterno,
            QStringLiteral("Serial: ") + (serial.isEmpty() ? QStringLiteral("Sin serial") : serial),
            QStringLiteral("Marca: ") + e.marca};
}

}  // namespace

DialogoCatalogoRecepcion::DialogoCatalogoRecepcion(QWidget* contexto, std::vector<EquipoModel> catalogo)
    : CapaModal(contexto, {.titulo = QStringLiteral("Seleccionar equipo registrado"),
                           .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar}},
                           .ancho = 600,
                           .altoMaximo = 450,
                           .ocuparVentana = true,
                           .enterPulsaPrincipal = false}) {
    setObjectName(QStringLiteral("dialogoCatalogoRecepcion"));
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    _busqueda = new QLineEdit;
    _busqueda->setObjectName(QStringLiteral("campoApp"));
    _busqueda->setMinimumHeight(40);
    _busqueda->setPlaceholderText(QStringLiteral("Código, serial, nombre, marca o modelo"));
    _busqueda->addAction(iconoTenido(icono(Icono::buscar), QColor(colores::grisTexto)), QLineEdit::LeadingPosition);
    // `_texto` must be set before `filtrar` runs, because the list's criterion reads this field
    // rather than receiving the text as an argument.
    connect(_busqueda, &QLineEdit::textChanged, this, [this](const QString& texto) {
        _texto = texto;
        filtrar();
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Buscar equipo"), _busqueda));

    ListaResponsiva<EquipoModel>::Propiedades p;
    p.columnas = {{QStringLiteral("Equipo"), [](const EquipoModel& e) { return e.nombre; }}};
    // The row key is the stored id, or the internal code when the instrument has no id.
    p.clave = [](const EquipoModel& e) { return e.id.value_or(e.codigoInterno); };
    p.alTocar = [this](const EquipoModel& e) {
        _elegido = e;
        // The dialog ends with code -1. `elegir` ignores that code and reads `_elegido`, so only
        // this path yields an instrument.
        terminar(-1);
    };
    p.anchoMinimo = 100000;  // cards at every width
    p.tarjeta = {.alto = kAltoTarjetaCatalogo, .pintar = [](QPainter& pintor, const QRect& caja, const EquipoModel& e, const EstadoPintura&) {
                     pintarLinea(pintor, QRect(caja.left(), caja.top(), caja.width(), 24), e.nombre, fuente(15, QFont::Bold),
                                 QColor(colores::textoPrincipal));
                     const QStringList lineas = lineasCatalogo(e);
                     for (int k = 0; k < lineas.size(); ++k) {
                         pintarLinea(pintor, QRect(caja.left(), caja.top() + 28 + 22 * k, caja.width(), 20), lineas[k], fuente(13),
                                     QColor(colores::grisTextoOscuro));
                     }
                 }};
    _lista = new ListaResponsiva<EquipoModel>(std::move(p));
    _lista->setObjectName(QStringLiteral("listaCatalogoRecepcion"));
    // The criterion captures `this` and reads `_texto` on each reapplication, so it starts from
    // the empty `_texto` until the first keystroke.
    _lista->establecerCriterio([this](const EquipoModel& e) { return rri::coincideCatalogo(e, _texto); });
    _lista->establecerFilas(std::move(catalogo));
    columna->addWidget(_lista, 1);
    _vacio = etiquetaTexto(QStringLiteral("No se encontraron equipos."), fuente(14), QColor(colores::grisTexto));
    _vacio->setObjectName(QStringLiteral("catalogoSinResultados"));
    // Hidden at first. Only `filtrar` shows it, in place of the list, when the search leaves no
    // rows.
    _vacio->setVisible(false);
    columna->addWidget(_vacio);
    establecerCuerpo(cuerpo);
    establecerFoco(_busqueda);
}

// Uses `isHidden` rather than `isVisible`, so the answer follows the last `filtrar` even while the
// dialog itself is not on screen.
bool DialogoCatalogoRecepcion::sinResultados() const { return !_vacio->isHidden(); }

void DialogoCatalogoRecepcion::filtrar() {
    _lista->reaplicarCriterio();
    // Counts the rows left after the criterion. Zero swaps the list for the message, and any other
    // count swaps them back.
    const bool vacio = _lista->filasMostradas()->rowCount() == 0;
    _lista->setVisible(!vacio);
    _vacio->setVisible(vacio);
}

QCoro::Task<std::optional<EquipoModel>> DialogoCatalogoRecepcion::elegir(QWidget* contexto, std::vector<EquipoModel> catalogo) {
    auto* dialogo = new DialogoCatalogoRecepcion(contexto, std::move(catalogo));
    // The result is read from the dialog whichever button ended it. Only a tapped card fills
    // `_elegido`, so "Cancelar" yields none.
    auto espera = ejecutar(dialogo, [](DialogoCatalogoRecepcion& d, int) { return d.elegido(); });
    std::optional<EquipoModel> elegido = co_await std::move(espera);
    co_return elegido;
}

}  // namespace korvan
