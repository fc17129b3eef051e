/*
 * Builds the receiver-signature dialog and runs its save flow. The constructor lays out the name
 * and position fields, the same-person switch, the signature pad and the buttons, then applies the
 * switch once, so the fields start filled or empty depending on whether a scheduled contact was
 * given. Pressing "Guardar firma" launches guardar tied to the dialog. guardar validates the
 * inputs, locks the controls through the saving state and exports the strokes through the
 * replaceable exporter. It then either ends the dialog with the result or unlocks the controls and
 * shows the error. ejecutar creates the dialog and reads its result once it ends.
 */
#include "screens/servicios/firma_recepcion_dialog.h"

#include "theme.h"
#include "utils/errores.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"
#include "widgets/panel_firma.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvan {

namespace {

constexpr int kAnchoFirmaRecepcion = 600;
constexpr int kAltoPanelRecepcion = 220;
constexpr qreal kMargenRecorte = 3;
// Label passed to lanzarSinEsperar with each launch of the save flow.
const QString kEtiquetaFirmaRecepcion = QStringLiteral("FIRMA RECEPCIÓN: ");

}  // namespace

QByteArray exportarFirmaRecortada(const PanelFirma& panel) {
    // The box starts inverted, with left and top at the largest value and right and bottom at the
    // lowest, so the first point sets all four edges; with no points it stays inverted, and the
    // check below turns that into an empty result.
    qreal izquierda = std::numeric_limits<qreal>::max(), arriba = izquierda;
    qreal derecha = std::numeric_limits<qreal>::lowest(), abajo = derecha;
    for (const QPolygonF& trazo : panel.trazos()) {
        for (const QPointF& p : trazo) {
            izquierda = std::min(izquierda, p.x());
            derecha = std::max(derecha, p.x());
            arriba = std::min(arriba, p.y());
            abajo = std::max(abajo, p.y());
        }
    }
    if (derecha < izquierda) return {};
    // Example: points spanning x 10.4 to 150.9 give 150.9 − 10.4 + 6 = 146.5, stored as 146; a
    // single dot still gives a 6 × 6 image.
    const int ancho = static_cast<int>(derecha - izquierda + 2 * kMargenRecorte);
    const int alto = static_cast<int>(abajo - arriba + 2 * kMargenRecorte);
    QImage imagen(ancho, alto, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    {
        QPainter p(&imagen);
        // Shifts the painter so the leftmost and topmost point lands at (3, 3): a point at x =
        // 10.4 is drawn at 3 − 10.4 + 10.4 = 3.
        p.translate(kMargenRecorte - izquierda, kMargenRecorte - arriba);
        panel.dibujarTrazos(p);
    }
    QByteArray png;
    // The buffer writes into png while the image is saved; if saving fails, the function returns
    // an empty array, which guardar reports as a failed export.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!imagen.save(&buffer, "PNG")) return {};
    return png;
}

FirmaRecepcionDialog::FirmaRecepcionDialog(QWidget* contexto, std::optional<ContactoModel> contacto)
    : CapaModal(contexto, {.titulo = QStringLiteral("Firma de quien recibe"),
                           .ancho = CapaModal::anchoParaCuerpo(kAnchoFirmaRecepcion),
                           .enterPulsaPrincipal = false}) {
    setObjectName(QStringLiteral("firmaRecepcionDialog"));
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    auto* campoNombre = new CustomTextField({.label = QStringLiteral("Nombre de quien recibe")});
    auto* campoCargo = new CustomTextField({.label = QStringLiteral("Cargo de quien recibe")});
    // The dialog keeps the line edits inside the custom fields, so text and enabled state are set
    // on them directly.
    _nombre = campoNombre->controller();
    _cargo = campoCargo->controller();
    _nombre->setObjectName(QStringLiteral("nombreQuienRecibe"));
    _cargo->setObjectName(QStringLiteral("cargoQuienRecibe"));
    _mismaPersona = new QCheckBox(QStringLiteral("La persona que recibe es la misma de la programación"));
    _mismaPersona->setObjectName(QStringLiteral("mismaPersona"));
    auto* etiquetaFirma = etiquetaTexto(QStringLiteral("Firma"), fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
    _panel = new PanelFirma;
    _panel->setFixedHeight(kAltoPanelRecepcion);
    _panel->establecerPluma(Qt::FlatCap, Qt::MiterJoin);
    _limpiar = new QPushButton(QStringLiteral("Limpiar firma"));
    _limpiar->setObjectName(QStringLiteral("limpiarFirma"));
    _limpiar->setFlat(true);
    auto* filaLimpiar = new QHBoxLayout;
    filaLimpiar->addStretch(1);
    filaLimpiar->addWidget(_limpiar);
    columna->addWidget(campoNombre);
    columna->addWidget(campoCargo);
    columna->addWidget(_mismaPersona);
    columna->addWidget(etiquetaFirma);
    columna->addWidget(_panel);
    columna->addLayout(filaLimpiar);
    establecerCuerpo(cuerpo);

    _cancelar = agregarBoton({QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")});
    _guardar = new CustomButton({.text = QStringLiteral("Guardar firma"),
                                 .onPressed =
                                     [this] {
                                         lanzarSinEsperar(this, [](Dueno<FirmaRecepcionDialog> yo) { return yo->guardar(); },
                                                          kEtiquetaFirmaRecepcion);
                                     },
                                 .width = 220,
                                 .textoCargando = QString()});
    _guardar->setObjectName(QStringLiteral("guardarFirma"));
    agregarAFilaBotones(_guardar);
    connect(_limpiar, &QPushButton::clicked, this, &FirmaRecepcionDialog::limpiarFirma);
    connect(_mismaPersona, &QCheckBox::toggled, this, &FirmaRecepcionDialog::alCambiarInterruptor);

    // Only a given contact supplies the scheduled name and position; without one they stay empty
    // and the switch starts off.
    if (contacto) {
        _nombreProgramado = contacto->nombre.trimmed();
        _cargoProgramado = contacto->cargo.value_or(QString()).trimmed();
    }
    // A fresh checkbox set to false emits no toggled, because its state does not change, so the
    // handler is called directly to fill the fields and set their enabled state in both cases.
    _mismaPersona->setChecked(contacto.has_value());
    alCambiarInterruptor(contacto.has_value());
}

void FirmaRecepcionDialog::alCambiarInterruptor(bool activo) {
    // Turning the switch on refills the scheduled values; turning it off clears both fields,
    // discarding anything typed.
    _nombre->setText(activo ? _nombreProgramado : QString());
    _cargo->setText(activo ? _cargoProgramado : QString());
    // Reapplies the current saving state so the fields' enabled state follows the switch.
    establecerGuardando(_guardando);
}

void FirmaRecepcionDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    // The fields are editable only while not saving and with the switch off; with it on they keep
    // the scheduled values locked.
    const bool editables = !guardando && !_mismaPersona->isChecked();
    _nombre->setEnabled(editables);
    _cargo->setEnabled(editables);
    _mismaPersona->setEnabled(!guardando);
    _limpiar->setEnabled(!guardando);
    _cancelar->setEnabled(!guardando);
    _guardar->establecerCargando(guardando);
}

void FirmaRecepcionDialog::limpiarFirma() {
    // The drawing is cleared only when no save is running; the button is also disabled then.
    if (!_guardando) _panel->limpiar();
}

QCoro::Task<> FirmaRecepcionDialog::guardar() {
    // Ignores presses while a save runs and after the dialog has ended.
    if (_guardando || terminadoYa()) co_return;
    const Dueno<FirmaRecepcionDialog> yo(this);
    const QString nombre = _nombre->text().trimmed();
    const QString cargo = _cargo->text().trimmed();
    QString aviso;
    if (nombre.isEmpty()) {
        aviso = QStringLiteral("Ingrese el nombre de quien recibe.");
    } else if (cargo.isEmpty()) {
        aviso = QStringLiteral("Ingrese el cargo de quien recibe.");
    } else if (_panel->vacio()) {
        aviso = QStringLiteral("La persona que recibe debe firmar antes de continuar.");
    }
    if (aviso.isEmpty()) {
        // The controls are locked before exporting. On success the dialog ends still locked,
        // because terminar is followed directly by co_return.
        establecerGuardando(true);
        try {
            QByteArray png = _exportar(*_panel);
            // An empty export (nothing drawn, or a failed PNG save) is turned into a Fallo, so it
            // takes the same report path as a thrown exception.
            if (png.isEmpty()) throw Fallo(QStringLiteral("No fue posible obtener la firma."));
            _resultado = FirmaRecepcion{nombre, cargo, std::move(png)};
            terminar();
            co_return;
        } catch (const std::exception&) {
            aviso = QStringLiteral("No fue posible guardar la firma: ") + textoParaUsuario(std::current_exception());
        }
        // Reached only after a failed export: the controls unlock before the error shows, and the
        // fields and drawing stay as they were.
        establecerGuardando(false);
    }
    // Every failed check or export ends here in a single error dialog, which the flow awaits
    // through the owner handle.
    auto mensaje = mostrarMensaje(this, aviso, {.error = true});
    co_await yo(std::move(mensaje));
}

QCoro::Task<std::optional<FirmaRecepcion>> FirmaRecepcionDialog::ejecutar(QWidget* contexto, std::optional<ContactoModel> contacto) {
    // The reader takes the dialog's stored result whatever ends it; only guardar sets it, so
    // Cancelar gives an empty optional.
    return korvan::ejecutar(new FirmaRecepcionDialog(contexto, std::move(contacto)),
                            [](FirmaRecepcionDialog& d, int) { return d.resultado(); });
}

}  // namespace korvan
