/*
 * Lists the spare parts used on the instruments handled in the selected service, and lets the user
 * choose one of those instruments to add a part to or delete a part. `_reconstruir` recomputes
 * everything from three holders: the service's handled instruments fill the selector, and the
 * parts whose instrument is among them become the rows. It runs at construction and again whenever
 * any of the three holders emits `cambiado`. The chosen instrument lives in `_elegido`, set only
 * by the user's pick, and gates the add button. Adding and deleting are launched through
 * `lanzarAccion`, and the tab then waits for the holders to report the change.
 */
#include "screens/servicios/repuestos_tab.h"

#include "providers/equipo_intervenido_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "screens/inventario/nuevo_repuesto_dialog.h"
#include "theme.h"
#include "utils/json.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"

#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvan {

namespace {

// Tag passed to `lanzarAccion` with each action this tab starts.
const QString kEtiquetaRepuestos = QStringLiteral("REPUESTOS SERVICIO: ");
// Background colour of the badge painted beside each card.
constexpr QRgb kFondoParte = 0xFFF3E0;
// Height of every card line after the name; the card height in the constructor is computed from
// it.
constexpr int kAltoLineaParte = 18;

// Quantity text followed by a space and the unit, shared by the card and the "Cantidad" column.
QString textoCantidadParte(const RepuestoUtilizadoModel& r) { return json::textoNumero(r.cantidad) + u' ' + r.unidad; }

// Paints one row as a card: the name in a 22-pixel bold line, then code, quantity, optional brand,
// instrument and optional observation, next to a boxes icon. The painting state is not used.
void pintarTarjetaParte(QPainter& p, const QRect& caja, const FilaRepuestoUtilizado& f, const EstadoPintura&) {
    const RepuestoUtilizadoModel& r = f.repuesto;
    const QFont normal = fuente(13);
    const QColor gris(colores::grisTextoOscuro);
    QList<LineaTexto> lineas{{r.nombre, fuente(15, QFont::Bold), QColor(colores::textoPrincipal), 22},
                             {QStringLiteral("Código: ") + r.codigo, normal, gris, kAltoLineaParte},
                             {QStringLiteral("Cantidad: ") + textoCantidadParte(r), normal, gris, kAltoLineaParte}};
    // The brand line appears only when a brand is present and non-empty, so a card has four to six
    // lines.
    if (r.marca && !r.marca->isEmpty()) lineas.append({QStringLiteral("Marca: ") + *r.marca, normal, gris, kAltoLineaParte});
    lineas.append({QStringLiteral("Equipo: ") + f.equipo, normal, gris, kAltoLineaParte});
    if (r.observacion && !r.observacion->isEmpty()) {
        lineas.append({QStringLiteral("Obs.: ") + *r.observacion, normal, gris, kAltoLineaParte});
    }
    pintarInsigniaConLineas(p, caja, 36, QColor(kFondoParte), QColor(colores::naranjaOscuro), icono(Icono::cajas), {}, lineas);
}

}  // namespace

RepuestosTab::RepuestosTab(ContextoDetalleServicio contexto, QWidget* padre) : QWidget(padre), _contexto(contexto) {
    setObjectName(QStringLiteral("repuestosTab"));
    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(12);
    _equipo = new QComboBox;
    _equipo->setObjectName(QStringLiteral("selectorEquipo"));
    _equipo->setMinimumHeight(44);
    // `activated` comes only from a user pick, not from the programmatic refill. Storing the
    // item's id and rebuilding enables the add button.
    connect(_equipo, &QComboBox::activated, this, [this](int indice) {
        _elegido = _equipo->itemData(indice).toString();
        _reconstruir();
    });
    columna->addWidget(conEtiqueta(QStringLiteral("Equipo intervenido"), _equipo));
    _agregar = new QPushButton(QStringLiteral("Agregar repuesto"));
    _agregar->setObjectName(QStringLiteral("botonAgregarRepuesto"));
    _agregar->setCursor(Qt::PointingHandCursor);
    connect(_agregar, &QPushButton::clicked, this, &RepuestosTab::agregarRepuesto);
    columna->addWidget(_agregar);
    columna->addWidget(new TituloSeccion(QStringLiteral("Repuestos utilizados")));

    _paginas = new QStackedWidget;
    auto* vacio = textoCentrado(QStringLiteral("No se han agregado repuestos."));
    vacio->setObjectName(QStringLiteral("vacioRepuestos"));
    _paginas->addWidget(vacio);
    Lista::Propiedades p;
    p.columnas = {{QStringLiteral("Repuesto"), [](const FilaRepuestoUtilizado& f) { return f.repuesto.nombre; }},
                  {QStringLiteral("Código"), [](const FilaRepuestoUtilizado& f) { return f.repuesto.codigo; }},
                  {QStringLiteral("Cantidad"), [](const FilaRepuestoUtilizado& f) { return textoCantidadParte(f.repuesto); }},
                  {QStringLiteral("Marca"), [](const FilaRepuestoUtilizado& f) { return f.repuesto.marca.value_or(QString()); }},
                  {QStringLiteral("Equipo"), [](const FilaRepuestoUtilizado& f) { return f.equipo; }},
                  {QStringLiteral("Observación"),
                   [](const FilaRepuestoUtilizado& f) { return f.repuesto.observacion.value_or(QString()); }}};
    // Rows are keyed by the part's id; a part without one gets an empty key.
    p.clave = [](const FilaRepuestoUtilizado& f) { return f.repuesto.id.value_or(QString()); };
    p.acciones = [this](const FilaRepuestoUtilizado& f) {
        return QList<AccionFila>{{.texto = QStringLiteral("Eliminar"),
                                  .ayuda = QStringLiteral("Eliminar el repuesto utilizado"),
                                  .alPulsar = [this, r = f.repuesto] { eliminar(r); },
                                  .color = QColor(colores::rojoError)}};
    };
    // 22 for the name, plus five 18-pixel lines for the fullest card (code, quantity, brand,
    // instrument, observation), plus 8 gives 22 + 90 + 8 = 120 pixels.
    p.tarjeta = {.alto = 22 + 5 * kAltoLineaParte + 8, .pintar = &pintarTarjetaParte, .accionesAlLado = true};
    _lista = new Lista(p);
    _lista->setObjectName(QStringLiteral("listaRepuestos"));
    _paginas->addWidget(_lista);
    columna->addWidget(_paginas, 1);

    // Any change to the service, its instruments or the parts rebuilds the selector and the rows.
    connect(&_contexto.servicios, &ServicioTecnicoProvider::cambiado, this, &RepuestosTab::_reconstruir);
    connect(&_contexto.intervenidos, &EquipoIntervenidoProvider::cambiado, this, &RepuestosTab::_reconstruir);
    connect(&_contexto.repuestos, &RepuestoUtilizadoProvider::cambiado, this, &RepuestosTab::_reconstruir);
    _reconstruir();
}

// Collects the selected service's instruments and their ids, refills the selector, then keeps only
// the parts whose instrument id is in that set, each paired with its instrument's name.
void RepuestosTab::_reconstruir() {
    const auto& servicio = _contexto.servicios.servicioSeleccionado();
    std::vector<EquipoIntervenidoModel> equipos;
    QSet<QString> ids;
    // With no selected service, or one without an id, there are no instruments. The selector then
    // empties and no rows are shown.
    if (servicio && servicio->id) {
        for (const EquipoIntervenidoModel& e : _contexto.intervenidos.equipos()) {
            if (e.intervencionId != *servicio->id) continue;
            equipos.push_back(e);
            if (e.id) ids.insert(*e.id);
        }
    }
    {
        // Keeps the clear, the adds and the index change from emitting the combo's signals while
        // it is refilled.
        const QSignalBlocker bloqueo(_equipo);
        _equipo->clear();
        for (const EquipoIntervenidoModel& e : equipos) {
            _equipo->addItem(e.nombre.isEmpty() ? QStringLiteral("Equipo sin nombre") : e.nombre, e.id.value_or(QString()));
        }
        // The choice shows only while it is among the service's instruments.
        _equipo->setCurrentIndex(ids.contains(_elegido) ? _equipo->findData(_elegido) : -1);
    }
    // Follows the stored id rather than the shown index, so the button is enabled whenever an id
    // has been picked.
    _agregar->setEnabled(!_elegido.isEmpty());

    _filas.clear();
    for (const RepuestoUtilizadoModel& r : _contexto.repuestos.repuestos()) {
        // Parts belonging to instruments of other services are skipped.
        if (!ids.contains(r.equipoId)) continue;
        QString nombre;
        // Looks the name up among the service's instruments. With duplicate ids, the last match
        // wins.
        for (const EquipoIntervenidoModel& e : equipos) {
            if (e.id == r.equipoId) nombre = e.nombre;
        }
        _filas.push_back({r, nombre});
    }
    _lista->establecerFilas(_filas);
    // Page 0 is the "no parts" text and page 1 is the list.
    _paginas->setCurrentIndex(_filas.empty() ? 0 : 1);
}

// The chosen id is captured by value, so a later pick does not change which instrument the open
// dialog adds to.
void RepuestosTab::agregarRepuesto() {
    if (_elegido.isEmpty()) return;
    lanzarAccion(
        this,
        [equipoId = _elegido](Dueno<RepuestosTab> yo) {
            const ContextoDetalleServicio& c = yo->_contexto;
            // The dialog gets the context's services, inventory and parts holders, and the
            // instrument to add to.
            return NuevoRepuestoDialog::mostrar(&yo.objeto(), {c.servicios, c.inventario, c.inventarioTecnico, c.repuestos}, equipoId);
        },
        kEtiquetaRepuestos);
}

void RepuestosTab::eliminar(const RepuestoUtilizadoModel& repuesto) {
    // A part with no id cannot be deleted and is ignored.
    if (!repuesto.tieneId()) return;
    lanzarAccion(
        this,
        [id = *repuesto.id](Dueno<RepuestosTab> yo) -> QCoro::Task<> {
            // The rows change only when the parts holder emits `cambiado`, which is connected to
            // `_reconstruir`.
            yo->_contexto.repuestos.eliminarRepuesto(id);
            co_return;
        },
        kEtiquetaRepuestos);
}

}  // namespace korvan
