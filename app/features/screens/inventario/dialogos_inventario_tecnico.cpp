/*
 * Builds the dialogs used for a technician's parts: assigning an offered part with a quantity,
 * listing written-off parts that wait to be received, and a message that none wait. In the
 * assignment dialog, choosing in the combo stores a copy of the part (elegir). redibujar keeps the
 * stock line and the over-stock warning in step with the choice and the quantity. "Asignar" checks
 * the input with rt::leerAsignacion, goes busy, and after one event-loop turn calls escribir,
 * which runs the caller's write and closes or shows its failure. The pending list shows one card
 * per write-off, each with a "Recibir" action. That action looks the row up by id, asks the
 * caller's check, and closes with the write-off or shows the refusal. Each static ejecutar awaits
 * its dialog and turns the way it ended into a result.
 */
#include "screens/inventario/dialogos_inventario_tecnico.h"

#include "screens/inventario/reglas_inventario_tecnico.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/fecha_hora.h"
#include "utils/tareas.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <limits>

namespace korvan {

namespace rt = reglas_inventario_tecnico;

namespace {

// Tag given to every detached task started by these dialogs.
const QString kEtiquetaDialogosTecnico = QStringLiteral("INVENTARIO TÉCNICO: ");
constexpr int kAnchoAsignacion = 450;
constexpr int kAnchoDaniados = 700;
constexpr int kAltoListaDaniados = 600;
// Card line heights: the card's total height at the list setup is one name line plus three detail
// lines, 24 + 3 × 20 = 84.
constexpr int kAltoNombreBaja = 24;
constexpr int kAltoLineaBaja = 20;
constexpr int kInsigniaBaja = 40;
const QColor kColorBaja(colores::naranjaOscuro);

// A choice list whose shown entry is cut with an ellipsis instead of widening the dialog.
class ComboRecortado : public QComboBox {
public:
    // The size hint is based on 12 characters instead of the longest entry, so a long part name
    // cannot widen the dialog.
    ComboRecortado() {
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(12);
    }

protected:
    // Draws the frame and arrow from the full option first, then shortens only the shown text to
    // the edit field's width before drawing the label.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox opcion;
        initStyleOption(&opcion);
        p.drawComplexControl(QStyle::CC_ComboBox, opcion);
        const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcion, QStyle::SC_ComboBoxEditField, this);
        opcion.currentText = fontMetrics().elidedText(opcion.currentText, Qt::ElideRight, campo.width());
        p.drawControl(QStyle::CE_ComboBoxLabel, opcion);
    }
};

// Starts hidden; callers show it by setting its text and visibility.
QLabel* lineaRoja(const QString& nombre) {
    auto* linea = etiquetaTexto(QString(), fuente(13, QFont::Medium), QColor(colores::rojoError));
    linea->setObjectName(nombre);
    linea->setWordWrap(true);
    // Never wider than the dialog gives it, whatever the text.
    linea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linea->hide();
    return linea;
}

// Paints a 40-pixel badge tinted with the orange at 12% opacity, then four lines: bold name, code,
// quantity with unit, and reason.
void pintarTarjetaBaja(QPainter& p, const QRect& caja, const RepuestoDadoDeBajaModel& b, const EstadoPintura&) {
    pintarInsigniaConLineas(
        p, caja, kInsigniaBaja, conOpacidad(kColorBaja, 0.12), kColorBaja, icono(Icono::reporteProblema), {},
        {{b.nombre, fuente(15, QFont::Bold), QColor(colores::textoPrincipal), kAltoNombreBaja},
         {QStringLiteral("Código: ") + b.codigo, fuente(13), QColor(colores::grisTextoOscuro), kAltoLineaBaja},
         {QStringLiteral("Cantidad: ") + rt::numeroCantidad(b.cantidad) + u' ' + b.unidad, fuente(13),
          QColor(colores::grisTextoOscuro), kAltoLineaBaja},
         {QStringLiteral("Motivo: ") + b.motivo, fuente(13), QColor(colores::grisTextoOscuro), kAltoLineaBaja}});
}

}  // namespace

// --- AgregarRepuestoTecnicoDialog ---

AgregarRepuestoTecnicoDialog::AgregarRepuestoTecnicoDialog(QWidget* contexto, std::vector<InventarioModel> ofrecidos,
                                                           QString tecnicoId, Asignar asignar)
    : CapaModal(contexto, {.titulo = QStringLiteral("Agregar repuesto"),
                           .botones = {{QStringLiteral("Cancelar"), Rol::cancelar, QStringLiteral("botonCancelar")},
                                       {QStringLiteral("Asignar"), Rol::principal, QStringLiteral("botonAsignar")}},
                           .ancho = kAnchoAsignacion,
                           .toqueFueraCancela = true,
                           .aspecto = Aspecto::formulario,
                           .alPulsar = [this](int boton) { return pulsar(boton); }}),
      _ofrecidos(std::move(ofrecidos)),
      _tecnicoId(std::move(tecnicoId)),
      _asignar(std::move(asignar)) {
    setObjectName(QStringLiteral("agregarRepuestoTecnicoDialog"));
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(12);
    auto* indicacion = new TextoAjustado(QStringLiteral("Seleccione el repuesto que desea asignar al técnico."), fuente(15),
                                         QColor(colores::grisTextoOscuro));
    columna->addWidget(indicacion);

    // Filled in _ofrecidos order, so a combo index is also an index into _ofrecidos for elegir.
    _repuestos = new ComboRecortado;
    _repuestos->setObjectName(QStringLiteral("repuestoAsignado"));
    _repuestos->setMinimumHeight(44);
    for (const InventarioModel& p : _ofrecidos) _repuestos->addItem(rt::entradaRepuesto(p));
    // Filling would select the first entry; resetting to -1 starts with no part chosen. The index
    // signal is only connected after this, so elegir is not called during setup.
    _repuestos->setCurrentIndex(-1);
    columna->addWidget(conEtiqueta(QStringLiteral("Repuesto"), _repuestos));

    // Stays hidden until a part is chosen.
    _stock = etiquetaTexto(QString(), fuente(14, QFont::DemiBold), QColor(colores::azulOscuro));
    _stock->setObjectName(QStringLiteral("stockDisponible"));
    _stock->hide();
    columna->addWidget(_stock);

    auto* campo = new CustomTextField({.label = QStringLiteral("Cantidad"), .keyboardType = TipoTeclado::numero});
    _cantidad = campo->controller();
    _cantidad->setObjectName(QStringLiteral("cantidadAsignada"));
    // textEdited fires only on user edits, so this initial "1" does not call alEscribir.
    _cantidad->setText(QStringLiteral("1"));
    columna->addWidget(campo);

    // The warning keeps this text; redibujar only shows or hides it.
    _advertencia = lineaRoja(QStringLiteral("advertenciaStock"));
    _advertencia->setText(QStringLiteral("La cantidad supera el stock disponible."));
    columna->addWidget(_advertencia);
    _error = lineaRoja(QStringLiteral("errorAsignacion"));
    columna->addWidget(_error);
    establecerCuerpo(cuerpo);
    establecerFoco(_repuestos);

    // The spinner sits on "Asignar" and runs only while busy.
    QPushButton* asignarBoton = boton(kAsignar);
    asignarBoton->setIcon(iconoTenido(icono(Icono::exito), Qt::white));
    _giro = new GiroEnBoton(asignarBoton, QColor(colores::grisDeshabilitado));

    connect(_repuestos, &QComboBox::currentIndexChanged, this, &AgregarRepuestoTecnicoDialog::elegir);
    connect(_cantidad, &QLineEdit::textEdited, this, &AgregarRepuestoTecnicoDialog::alEscribir);
}

// True only when the dialog ended with kAsignar; an empty result is read as false.
QCoro::Task<bool> AgregarRepuestoTecnicoDialog::ejecutar(AgregarRepuestoTecnicoDialog* dialogo) {
    auto espera = korvan::ejecutar(dialogo, [](AgregarRepuestoTecnicoDialog&, int boton) { return std::optional<bool>(boton == kAsignar); });
    const std::optional<bool> asignado = co_await std::move(espera);
    co_return asignado.value_or(false);
}

// A hidden line reports empty text even though its label may still hold text, such as the warning
// sentence.
QString AgregarRepuestoTecnicoDialog::lineaStock() const { return _stock->isHidden() ? QString() : _stock->text(); }
QString AgregarRepuestoTecnicoDialog::advertencia() const { return _advertencia->isHidden() ? QString() : _advertencia->text(); }
QString AgregarRepuestoTecnicoDialog::error() const { return _error->isHidden() ? QString() : _error->text(); }

// An index of -1 or one past the list is ignored and the previous choice stays. Clearing the error
// also redraws the stock line and warning for the new part.
void AgregarRepuestoTecnicoDialog::elegir(int indice) {
    if (indice < 0 || static_cast<std::size_t>(indice) >= _ofrecidos.size()) return;
    _elegida = _ofrecidos[static_cast<std::size_t>(indice)];
    establecerError({});
}

// Both branches end in redibujar, since establecerError calls it too.
void AgregarRepuestoTecnicoDialog::alEscribir() {
    // Typing clears a shown error; the warning follows every keystroke.
    if (!_error->isHidden()) {
        establecerError({});
    } else {
        redibujar();
    }
}

// An empty text hides the error line.
void AgregarRepuestoTecnicoDialog::establecerError(const QString& texto) {
    _error->setText(texto);
    _error->setVisible(!texto.isEmpty());
    redibujar();
}

// The stock text changes only while a part is chosen; superaStock gets the raw quantity text and
// the possibly empty choice.
void AgregarRepuestoTecnicoDialog::redibujar() {
    if (_elegida) _stock->setText(rt::lineaStock(*_elegida));
    _stock->setVisible(_elegida.has_value());
    _advertencia->setVisible(rt::superaStock(_elegida, _cantidad->text()));
}

// Turns off the choice, the quantity and both buttons, relabels "Asignar" and runs the spinner.
void AgregarRepuestoTecnicoDialog::establecerGuardando(bool guardando) {
    _guardando = guardando;
    // Busy, neither Escape nor a tap outside ends it: the assignment is written and its result
    // (the reload, the message) follows.
    retenerCierre(guardando);
    _repuestos->setEnabled(!guardando);
    _cantidad->setEnabled(!guardando);
    boton(kCancelar)->setEnabled(!guardando);
    QPushButton* asignarBoton = boton(kAsignar);
    asignarBoton->setEnabled(!guardando);
    asignarBoton->setText(guardando ? QStringLiteral("Asignando...") : QStringLiteral("Asignar"));
    _giro->activar(guardando);
    redibujar();
}

// "Cancelar", presses while busy, and presses after the dialog has ended do nothing here. The
// check uses the chosen part, the raw quantity text, the technician id and the current time.
bool AgregarRepuestoTecnicoDialog::pulsar(int indice) {
    if (indice != kAsignar || _guardando || terminadoYa()) return false;
    std::variant<InventarioTecnicoModel, QString> leido = rt::leerAsignacion(_elegida, _cantidad->text(), _tecnicoId, FechaHora::ahora());
    // A refusal goes to the error line and the dialog stays as typed.
    if (const QString* error = std::get_if<QString>(&leido)) {
        establecerError(*error);
        return false;
    }
    // Busy first, so another "Asignar" press during the pause stops at the _guardando check.
    establecerGuardando(true);
    establecerError({});
    lanzarSinEsperar(
        this,
        [asignacion = std::get<InventarioTecnicoModel>(std::move(leido))](Dueno<AgregarRepuestoTecnicoDialog> yo) -> QCoro::Task<> {
            // One turn of the event loop, so that the busy state is drawn before the write.
            auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await yo(std::move(pausa));
            // Runs after the pause, through the owner handle.
            yo->escribir(asignacion);
        },
        kEtiquetaDialogosTecnico);
    // The write ends the dialog once the assignment is stored.
    return false;
}

// Does nothing if the dialog already ended while the write waited for its turn.
void AgregarRepuestoTecnicoDialog::escribir(const InventarioTecnicoModel& asignacion) {
    if (terminadoYa()) return;
    try {
        _asignar(asignacion);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        establecerGuardando(false);
        establecerError(rt::sinPrimeraExcepcion(textoForma(std::current_exception())));
        return;
    }
    // Ending with kAsignar makes ejecutar return true.
    terminar(kAsignar);
}

// --- DaniadosPendientesDialog ---

DaniadosPendientesDialog::DaniadosPendientesDialog(QWidget* contexto, const std::vector<RepuestoDadoDeBajaModel>& pendientes,
                                                   AlRecibir alRecibir)
    : CapaModal(contexto, {.botones = {{QStringLiteral("Cerrar"), Rol::cancelar, QStringLiteral("botonCerrar")}},
                           .ancho = CapaModal::anchoParaCuerpo(kAnchoDaniados)}),
      _alRecibir(std::move(alRecibir)) {
    setObjectName(QStringLiteral("daniadosPendientesDialog"));
    // The heading: the warning symbol, the title and ×, above the list.
    auto* cabecera = new QWidget;
    // The title gets stretch 1, so the close button stays at the right edge.
    auto* fila = new QHBoxLayout(cabecera);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(10);
    fila->addWidget(new IconoTenido(icono(Icono::advertencia), 26, kColorBaja), 0, Qt::AlignVCenter);
    auto* titulo = etiquetaTexto(QStringLiteral("Repuestos dañados pendientes"), fuente(20, QFont::Bold), QColor(colores::azulOscuro));
    titulo->setObjectName(QStringLiteral("tituloDaniados"));
    titulo->setWordWrap(true);
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fila->addWidget(titulo, 1);
    auto* cerrar = new QToolButton;
    cerrar->setObjectName(QStringLiteral("cerrarDaniados"));
    cerrar->setText(QStringLiteral("×"));
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    cerrar->setAccessibleName(QStringLiteral("Cerrar"));
    cerrar->setAutoRaise(true);
    cerrar->setCursor(Qt::PointingHandCursor);
    cerrar->setFont(fuente(22));
    cerrar->setFixedSize(40, 40);
    // Ending with -1 leaves _elegida empty, so ejecutar returns none, as it does for "Cerrar".
    connect(cerrar, &QToolButton::clicked, this, [this] { terminar(-1); });
    fila->addWidget(cerrar, 0, Qt::AlignVCenter);
    agregarSobreCuerpo(cabecera);

    Lista::Propiedades p;
    p.columnas = {{.titulo = QStringLiteral("Repuesto"), .texto = [](const RepuestoDadoDeBajaModel& b) { return b.nombre; }}};
    // Rows without an id get the empty string as key.
    p.clave = [](const RepuestoDadoDeBajaModel& b) { return b.id.value_or(QString()); };
    // Each action captures the row's id, not the row, and recibir looks the row up again by that
    // key.
    p.acciones = [this](const RepuestoDadoDeBajaModel& b) -> QList<AccionFila> {
        return {{.texto = QStringLiteral("Recibir"),
                 .ayuda = QStringLiteral("Recibir"),
                 .alPulsar = [this, id = b.id.value_or(QString())] { recibir(id); }}};
    };
    // Cards at every width.
    p.anchoMinimo = std::numeric_limits<int>::max();
    // 84 pixels fit the name line and three detail lines that pintarTarjetaBaja paints; the
    // "Recibir" action sits beside the card.
    p.tarjeta = {.alto = kAltoNombreBaja + 3 * kAltoLineaBaja, .pintar = &pintarTarjetaBaja, .accionesAlLado = true};
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaDaniados"));
    _lista->establecerFilas(pendientes);
    auto* cuerpo = new QWidget;
    auto* columna = new QVBoxLayout(cuerpo);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->addWidget(_lista);
    establecerCuerpo(cuerpo);
    mantenerAltoDeFilas(_lista, kAltoListaDaniados);
    // Focus goes to "Cerrar", the only button.
    establecerFoco(boton(0));
}

// Ignored after the dialog has ended, or when no row has this key.
void DaniadosPendientesDialog::recibir(const QString& id) {
    if (terminadoYa()) return;
    const ModeloLista<RepuestoDadoDeBajaModel>& modelo = _lista->modelo();
    const int fila = modelo.filaDeClave(id);
    if (fila < 0) return;
    const RepuestoDadoDeBajaModel baja = modelo.fila(fila);
    // Without an _alRecibir callback, every write-off is accepted.
    if (const std::optional<QString> rechazo = _alRecibir ? _alRecibir(baja) : std::nullopt) {
        // A refusal appears in an error message over the list, which stays open.
        lanzarSinEsperar(
            this,
            [texto = *rechazo](Dueno<DaniadosPendientesDialog> yo) -> QCoro::Task<> {
                auto aviso = mostrarMensaje(&yo.objeto(), texto, {.error = true});
                co_await std::move(aviso);
            },
            kEtiquetaDialogosTecnico);
        return;
    }
    // Stored before terminar so that ejecutar can read it when the dialog ends.
    _elegida = baja;
    terminar(kRecibir);
}

// Returns _elegida whatever button ended the dialog; only "Recibir" ever sets it.
QCoro::Task<std::optional<RepuestoDadoDeBajaModel>> DaniadosPendientesDialog::ejecutar(DaniadosPendientesDialog* dialogo) {
    return korvan::ejecutar(dialogo, [](DaniadosPendientesDialog& d, int) { return d._elegida; });
}

// A 360-wide message with a success icon in the colour of the "disponible" stock state and a
// single "Cerrar"; it returns once the message is closed.
QCoro::Task<> mostrarSinDaniadosPendientes(QWidget* contexto) {
    auto* cuerpo = new TextoAjustado(QStringLiteral("No hay repuestos dañados pendientes de recibir."), fuente(15),
                                     QColor(colores::grisTextoOscuro), 0, Qt::AlignHCenter);
    cuerpo->setObjectName(QStringLiteral("textoSinDaniados"));
    auto* dialogo = new CapaModal(contexto, {.titulo = QStringLiteral("Repuestos dañados"),
                                             .cuerpo = cuerpo,
                                             .botones = {{QStringLiteral("Cerrar"), CapaModal::Rol::principal, QStringLiteral("botonCerrar")}},
                                             .ancho = CapaModal::anchoParaCuerpo(360),
                                             .aspecto = CapaModal::Aspecto::mensaje});
    dialogo->setObjectName(QStringLiteral("sinDaniadosDialog"));
    dialogo->agregarSobreCuerpo(new IconoTenido(icono(Icono::exito), 48, reglas_inventario::colorEstado(rt::EstadoStock::disponible)), -1, Qt::AlignHCenter);
    auto espera = korvan::ejecutar(dialogo);
    co_await std::move(espera);
}

}  // namespace korvan
