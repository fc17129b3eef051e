/*
 * Lists every vehicle the provider holds and switches a stacked body between the list and an empty
 * notice. mostrarVehiculos re-reads the provider and runs at construction and on each cambiado
 * signal. After the first paint, the provider is asked to load its vehicles. A tap pushes the
 * vehicle's detail screen. The floating button, created only when the context allows editing,
 * pushes an empty form. Both pushes go through the Navegador and happen only while this screen is
 * the current one.
 */
#include "screens/vehiculos/vehiculos_screen.h"

#include "navegador.h"
#include "providers/vehiculo_provider.h"
#include "screens/pantallas_comun.h"
#include "screens/vehiculos/detalle_vehiculo_screen.h"
#include "screens/vehiculos/nuevo_vehiculo_screen.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace korvan {

namespace {

constexpr int kInsigniaVehiculo = 44;
constexpr int kFlechaVehiculo = 20;
const QColor kAzulVehiculo(0x0D47A1);

// Green for an active state. Any other state is grey.
QColor colorEstadoVehiculo(const QString& estado) {
    return estado == EstadoVehiculo::activo ? QColor(0x2E7D32) : QColor(colores::grisTexto);
}

// The type's symbol, the plate in bold, the make and model, "Tipo: ..." and, at the right, the
// state's pill and the arrow.
void pintarTarjetaVehiculo(QPainter& p, const QRect& caja, const VehiculoModel& v, const EstadoPintura&) {
    const QFont fChip = fuenteChip();
    // The right side is reserved for the arrow, a 12 px gap and the chip. For example, a 60 px
    // chip reserves 92 px, and the text lines stop 8 px before that, 100 px from the right.
    const QSize chip = tamanoChip(v.estado, fChip);
    const int derecha = kFlechaVehiculo + 12 + chip.width();
    const QRect lineas = caja.adjusted(0, 0, -(derecha + 8), 0);
    // "Moto" gets the motorcycle icon. Any other type, including an empty one, gets the truck.
    pintarInsigniaConLineas(p, lineas, kInsigniaVehiculo, conOpacidad(kAzulVehiculo, 0.12), kAzulVehiculo,
                            icono(v.tipo == QLatin1String("Moto") ? Icono::moto : Icono::camion), {},
                            {{v.placa, fuente(16, QFont::Bold), QColor(colores::textoPrincipal), 24},
                             {reglas_vehiculos::marcaYModelo(v), fuente(14), QColor(colores::grisTextoOscuro), 20},
                             {QStringLiteral("Tipo: ") + v.tipo, fuente(13), QColor(colores::grisTexto), 20}});
    // The chip ends 12 px left of the arrow and is centred vertically in the card.
    const QRectF cajaChip(caja.right() - kFlechaVehiculo - 12 - chip.width(), caja.top() + (caja.height() - chip.height()) / 2.0,
                          chip.width(), chip.height());
    pintarChip(p, cajaChip, {v.estado}, colorEstadoVehiculo(v.estado), fChip);
    // The arrow is drawn at the device pixel ratio of the painter's target, so it stays sharp on
    // high-density screens.
    p.drawPixmap(caja.right() - kFlechaVehiculo, caja.top() + (caja.height() - kFlechaVehiculo) / 2,
                 pixmapTenido(icono(Icono::flecha), kFlechaVehiculo, QColor(colores::grisTexto), p.device()->devicePixelRatioF()));
}

}  // namespace

VehiculosScreen::VehiculosScreen(ContextoVehiculos contexto, QWidget* padre) : QWidget(padre), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("vehiculosScreen"));
    setMinimumSize(1, 1);
    aplicarFondoPantalla(this);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(QStringLiteral("Vehículos")));
    auto* cuerpo = new QWidget;
    _cuerpo = new QStackedLayout(cuerpo);
    disposicion->addWidget(cuerpo, 1);

    Lista::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Placa"), .texto = [](const VehiculoModel& v) { return v.placa; }},
                  {.titulo = QStringLiteral("Vehículo"), .texto = [](const VehiculoModel& v) { return reglas_vehiculos::marcaYModelo(v); }},
                  {.titulo = QStringLiteral("Tipo"), .texto = [](const VehiculoModel& v) { return v.tipo; }},
                  {.titulo = QStringLiteral("Estado"), .texto = [](const VehiculoModel& v) { return v.estado; }}};
    // The vehicle's id is each row's key. A vehicle without one gets an empty key.
    p.clave = [](const VehiculoModel& v) { return v.id.value_or(QString()); };
    p.alTocar = [this](const VehiculoModel& v) { abrirVehiculo(v); };
    // Cards at every width.
    p.anchoMinimo = std::numeric_limits<int>::max();
    // The card is 64 px high, drawn by pintarTarjetaVehiculo.
    p.tarjeta = {.alto = 64, .pintar = &pintarTarjetaVehiculo};
    auto* marco = new QWidget;
    auto* columna = new QVBoxLayout(marco);
    const bool edita = _contexto.puedeEditar();
    // Room below the list for the floating button, so that it never hides the last card.
    columna->setContentsMargins(16, 16, 16, edita ? 88 : 16);
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaVehiculos"));
    columna->addWidget(_lista);
    _cuerpo->addWidget(marco);
    _vacio = new EstadoVacio(icono(Icono::camion), QStringLiteral("No hay vehículos registrados."));
    _vacio->setObjectName(QStringLiteral("sinVehiculos"));
    _cuerpo->addWidget(_vacio);

    if (edita) {
        // A child of the screen, outside any layout, so it floats over the list. resizeEvent
        // places it.
        _nuevo = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), QStringLiteral("Nuevo vehículo"), this);
        _nuevo->setObjectName(QStringLiteral("botonNuevoVehiculo"));
        _nuevo->setCursor(Qt::PointingHandCursor);
        _nuevo->setIconSize(QSize(22, 22));
        connect(_nuevo, &QPushButton::clicked, this, &VehiculosScreen::nuevoVehiculo);
        _nuevo->show();
    }
    // Without a provider, the list stays empty and the empty notice shows.
    if (_contexto.vehiculos) connect(_contexto.vehiculos.data(), &VehiculoProvider::cambiado, this, &VehiculosScreen::mostrarVehiculos);
    mostrarVehiculos();
}

void VehiculosScreen::mostrarVehiculos() {
    const std::vector<VehiculoModel> vehiculos = _contexto.vehiculos ? _contexto.vehiculos->vehiculos() : std::vector<VehiculoModel>{};
    _lista->establecerFilas(vehiculos);
    // The list's parent is the padded frame added to the stack, so that frame is what gets shown.
    _cuerpo->setCurrentWidget(vehiculos.empty() ? static_cast<QWidget*>(_vacio) : _lista->parentWidget());
}

void VehiculosScreen::abrirVehiculo(const VehiculoModel& vehiculo) {
    Navegador* navegador = Navegador::de(this);
    // Only from the list on top: the second tap of a double tap opens no second page.
    if (!navegador || navegador->currentWidget() != this || !vehiculo.id) return;
    navegador->apilar(new DetalleVehiculoScreen(_contexto, *vehiculo.id));
}

void VehiculosScreen::nuevoVehiculo() {
    Navegador* navegador = Navegador::de(this);
    // The edit permission is checked again here, not only when the button is created.
    if (!navegador || navegador->currentWidget() != this || !_contexto.puedeEditar()) return;
    navegador->apilar(new NuevoVehiculoScreen(_contexto, std::nullopt));
}

void VehiculosScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    // Only the first paint schedules the load.
    if (_pintada) return;
    _pintada = true;
    // After the first frame: the table read again.
    QTimer::singleShot(0, this, [yo = QPointer(this)] {
        if (!yo || !yo->_contexto.vehiculos) return;
        try {
            yo->_contexto.vehiculos->cargarVehiculos();
        } catch (const std::exception& e) {
            diagnostico::error(diagnostico::categoria::vehiculos(), QStringLiteral("VEHICULOS: "),
                               QStringLiteral("no fue posible cargar los vehículos: "), e);
        }
    });
}

void VehiculosScreen::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Re-placed on every resize, since the button is outside the layout.
    if (_nuevo) colocarBotonFlotante(_nuevo, this);
}

}  // namespace korvan
