/*
 * Checks a spare part used in a service against the service technician's balance of that part, and
 * provides the dialog that records it. The constructor builds a search button, a part card that
 * stays hidden until a part is chosen, and quantity and observation fields. buscarRepuesto hides
 * the dialog, waits for the part chosen on the search screen, then reopens it and fills the card.
 * guardar runs evaluarRepuestoUtilizado on the current values. A refusal is shown as an error
 * message and the dialog stays open; a valid record goes to the repuestos holder and guardar
 * returns true.
 */
#include "screens/inventario/nuevo_repuesto_dialog.h"

#include "navegador.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "repositories/id_registro.h"
#include "screens/inventario/buscar_repuesto_screen.h"
#include "theme.h"
#include "utils/json.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvan {

namespace {

const QString kEtiquetaRepuesto = QStringLiteral("REPUESTO UTILIZADO: ");

// A decimal number with a point, blanks around it ignored; 0 when it is none (or not finite).
double cantidadUsadaLeida(const QString& texto) {
    bool ok = false;
    const double valor = texto.trimmed().toDouble(&ok);
    return ok && std::isfinite(valor) ? valor : 0.0;
}

// Awaits the dialog's own task and drops its optional int, so mostrar can hand callers a plain
// Task<> that ends when the dialog closes.
QCoro::Task<> alCerrar(QCoro::Task<std::optional<int>> dialogo) { co_await std::move(dialogo); }

}  // namespace

EvaluacionRepuesto evaluarRepuestoUtilizado(const std::optional<InventarioModel>& parte, const QString& cantidadTexto,
                                            const QString& observacion, const std::optional<ServicioTecnicoModel>& servicio,
                                            const QString& equipoId, const SaldoTecnico& saldo) {
    using R = EvaluacionRepuesto::Resultado;
    // No part, or a quantity that is 0, negative or unreadable, gives nada. These checks come
    // before the service checks, so an empty form never shows a refusal.
    if (!parte) return {};
    const double cantidad = cantidadUsadaLeida(cantidadTexto);
    if (!(cantidad > 0)) return {};
    // The service must exist and have a non-empty id, because that id becomes the record's
    // intervencionId.
    if (!servicio || !servicio->id || servicio->id->isEmpty()) {
        return {R::rechazo, QStringLiteral("No se pudo identificar el servicio actual.")};
    }
    if (servicio->tecnicoId.trimmed().isEmpty()) {
        return {R::rechazo, QStringLiteral("No se pudo identificar el técnico asignado al servicio.")};
    }
    // The balance is looked up by the service's technician and the part's idEfectivo. A missing
    // entry means the technician was never given this part.
    const std::optional<InventarioTecnicoModel> balance = saldo(servicio->tecnicoId, parte->idEfectivo());
    if (!balance) return {R::rechazo, QStringLiteral("Este repuesto no está asignado al inventario del técnico.")};
    // The comparison is strict, so a quantity equal to the balance passes. With a balance of 2 and
    // a quantity of 3, the refusal quotes the balance and the part's unit.
    if (cantidad > balance->cantidad) {
        return {R::rechazo, QStringLiteral("Cantidad insuficiente. Disponible para el técnico: ") + json::textoNumero(balance->cantidad) +
                                u' ' + parte->unidad + u'.'};
    }
    // A new record id is made on each successful evaluation. The code, name, brand and unit are
    // copied from the chosen part, and the observation is trimmed.
    RepuestoUtilizadoModel repuesto{.id = nuevoIdRegistro(),
                                    .intervencionId = *servicio->id,
                                    .equipoId = equipoId,
                                    .inventarioId = parte->idEfectivo(),
                                    .codigo = parte->codigo,
                                    .nombre = parte->nombre,
                                    .marca = parte->marca,
                                    .unidad = parte->unidad,
                                    .cantidad = cantidad,
                                    .observacion = observacion.trimmed()};
    return {R::registro, {}, std::move(repuesto)};
}

// The form's press callback returns guardar's result, which is true only when a record was added.
NuevoRepuestoDialog::NuevoRepuestoDialog(QWidget* contexto, Titulares titulares, QString equipoId)
    : DialogoFormulario(contexto, {.titulo = QStringLiteral("Agregar Repuesto"),
                                   .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                               {QStringLiteral("Guardar"), Rol::principal, QStringLiteral("botonGuardar")}},
                                   .ancho = 500,
                                   .escapeCancela = true,
                                   .alPulsar = [this](int) { return guardar(); }}),
      _titulares(titulares), _equipoId(std::move(equipoId)), _abridor(contexto) {
    setObjectName(QStringLiteral("nuevoRepuestoDialog"));
    _buscar = new QPushButton(icono(Icono::buscar), QStringLiteral("Buscar repuesto"));
    _buscar->setObjectName(QStringLiteral("botonBuscarRepuesto"));
    _buscar->setCursor(Qt::PointingHandCursor);
    connect(_buscar, &QPushButton::clicked, this, &NuevoRepuestoDialog::buscarRepuesto);
    columna()->addWidget(_buscar);
    _tarjeta = new Tarjeta;
    _tarjeta->setObjectName(QStringLiteral("tarjetaRepuesto"));
    // Hidden until seleccionar sets a part; _mostrarSeleccion toggles it.
    _tarjeta->hide();
    columna()->addWidget(_tarjeta);
    auto* cantidad = new AppTextField({.label = QStringLiteral("Cantidad"), .hint = QStringLiteral("Cantidad utilizada"),
                                       .icon = icono(Icono::formulario)});
    _cantidad = cantidad->controller();
    _cantidad->setObjectName(QStringLiteral("campoCantidad"));
    // The quantity starts at 1, so picking a part and pressing Guardar is enough for a single
    // unit.
    _cantidad->setText(QStringLiteral("1"));
    columna()->addWidget(cantidad);
    auto* observacion = new AppTextField({.label = QStringLiteral("Observación"), .hint = QStringLiteral("Observación"),
                                          .icon = icono(Icono::articulo)});
    _observacion = observacion->controller();
    _observacion->setObjectName(QStringLiteral("campoObservacion"));
    columna()->addWidget(observacion);
    // Focus starts on the search button because nothing can be saved until a part is chosen.
    establecerFoco(_buscar);
}

QCoro::Task<> NuevoRepuestoDialog::mostrar(QWidget* contexto, Titulares titulares, QString equipoId) {
    return alCerrar(ejecutar(new NuevoRepuestoDialog(contexto, titulares, std::move(equipoId))));
}

void NuevoRepuestoDialog::seleccionar(const InventarioModel& parte) {
    _seleccionado = parte;
    _mostrarSeleccion();
}

// Rebuilds the card from scratch on each call. The button shows the chosen part's name, or its
// default label when nothing is chosen.
void NuevoRepuestoDialog::_mostrarSeleccion() {
    _buscar->setText(_seleccionado ? _seleccionado->nombre : QStringLiteral("Buscar repuesto"));
    // The static_cast relies on Tarjeta's layout being a QVBoxLayout.
    auto* lineas = static_cast<QVBoxLayout*>(_tarjeta->layout());
    // Deletes the earlier selection's labels together with their layout items, so lines from
    // repeated selections do not pile up.
    while (QLayoutItem* item = lineas->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _tarjeta->setVisible(_seleccionado.has_value());
    if (!_seleccionado) return;
    const InventarioModel& r = *_seleccionado;
    lineas->setSpacing(4);
    lineas->addWidget(new TextoAjustado(r.nombre, fuente(15, QFont::Bold), QColor(colores::textoPrincipal)));
    const QColor gris(colores::grisTextoOscuro);
    lineas->addWidget(new TextoAjustado(QStringLiteral("Código: ") + r.codigo, fuente(14), gris));
    // A part without a brand shows "-".
    lineas->addWidget(new TextoAjustado(QStringLiteral("Marca: ") + r.marca.value_or(QStringLiteral("-")), fuente(14), gris));
    lineas->addWidget(new TextoAjustado(QStringLiteral("Stock: ") + json::textoNumero(r.stock) + u' ' + r.unidad, fuente(14), gris));
}

void NuevoRepuestoDialog::buscarRepuesto() {
    lanzarSinEsperar(
        this,
        [](Dueno<NuevoRepuestoDialog> yo) -> QCoro::Task<> {
            // The navigator is found from the opener. Without one, the search does nothing and the
            // dialog stays as it is.
            Navegador* navegador = Navegador::de(yo->_abridor.data());
            if (!navegador) co_return;
            // The search is a page of its own: the dialog steps aside until it is gone.
            yo->cerrar();
            auto eleccion = BuscarRepuestoScreen::elegir(*navegador, yo->_titulares.inventario.inventario());
            const std::optional<InventarioModel> parte = co_await yo(std::move(eleccion));
            // If the dialog was finished while the search was open, it is not reopened and the
            // choice is dropped.
            if (yo->terminadoYa()) co_return;
            yo->abrir();
            // Backing out of the search reopens the dialog with its earlier selection kept.
            if (parte) yo->seleccionar(*parte);
        },
        kEtiquetaRepuesto);
}

// guardado is set inside the action and read once ejecutarAccion returns. A refusal or an empty
// form leaves it false, which keeps the dialog open.
bool NuevoRepuestoDialog::guardar() {
    bool guardado = false;
    ejecutarAccion(
        this,
        [this, &guardado] {
            const EvaluacionRepuesto evaluacion = evaluarRepuestoUtilizado(
                _seleccionado, _cantidad->text(), _observacion->text(), _titulares.servicios.servicioSeleccionado(), _equipoId,
                [this](const QString& tecnico, const QString& parte) {
                    return _titulares.inventarioTecnico.obtenerPorTecnicoEInventario(tecnico, parte);
                });
            switch (evaluacion.resultado) {
            case EvaluacionRepuesto::Resultado::nada: return;
            case EvaluacionRepuesto::Resultado::rechazo:
                // The refusal message is shown asynchronously, with the dialog as its parent,
                // while guardar itself returns false at once.
                lanzarSinEsperar(
                    this,
                    [mensaje = evaluacion.mensaje](Dueno<NuevoRepuestoDialog> yo) {
                        return mostrarMensaje(&yo.objeto(), mensaje, {.error = true});
                    },
                    kEtiquetaRepuesto);
                return;
            case EvaluacionRepuesto::Resultado::registro:
                // Only the used-part record is added here; no stock quantity is changed.
                _titulares.repuestos.agregarRepuesto(evaluacion.repuesto);
                guardado = true;
                return;
            }
        },
        kEtiquetaRepuesto);
    return guardado;
}

}  // namespace korvan
