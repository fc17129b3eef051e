/*
 * Builds a screen that receives every item of one request at once. A table model keeps each item's
 * fixed identification texts and its editable interval, condition and observation. A delegate
 * paints those editable cells as field boxes and opens editors that write to the model on each
 * change, so the model always holds what is on screen. The screen stacks the form and a refusal
 * page and picks one from the current user's permission. Saving copies the rows and the chosen
 * technicians into `recepcion_masiva::guardar`, which writes each item inside a transaction
 * through `escribirPorLotes`. It records what was committed in a map the screen keeps, so a later
 * attempt builds on it.
 */
#include "screens/laboratorio/recepcion_masiva_equipo_screen.h"

#include "database/app_database.h"
#include "models/documento_laboratorio.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/notificacion_repository.h"
#include "screens/pantallas_comun.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/disposiciones.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"
#include "widgets/tarjeta.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace korvan {

namespace rr = reglas_recepcion;

// Holds the screen's coroutine steps; each receives the screen through `Yo` and checks `yo.vive()`
// before touching it after a suspension.
struct RecepcionMasivaEquipoScreen::Flujos {
    using Yo = Dueno<RecepcionMasivaEquipoScreen>;
    // Started by `_guardarRecepcionMasiva` through `lanzarAccion`, with `kEtiquetaMasiva` as its
    // label.
    static QCoro::Task<> guardar(Yo yo);
};

namespace {

// Also labels the diagnostic entry written when a save fails.
const QString kEtiquetaMasiva = QStringLiteral("RECEPCIÓN MASIVA: ");
const QString kHintIntervalo = QStringLiteral("Intervalo de medición");
const QString kHintObservacion = QStringLiteral("Observación");
// Each row is this tall; the painted field box inside it is 16 px shorter (8 px above and below),
// so 36 px.
constexpr int kAltoFila = 52;
// Added to the condition row while its condition is "Con observaciones", so such a row is 52 + 62
// = 114 px.
constexpr int kAltoObservacion = 62;
const QColor kBordeCampo(0xBDBDBD);

// A field's box with its text, or its hint in grey when empty.
void pintarCampo(QPainter& p, const QRect& caja, const QString& texto, const QString& hint, bool desplegable, int lineas = 1) {
    // save/restore keeps the antialiasing, pen and brush of the box from reaching the text drawn
    // afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBordeCampo, 1));
    p.setBrush(Qt::white);
    // Moving the rectangle in by half a pixel puts the 1 px border on pixel centres, so it is
    // drawn sharp.
    p.drawRoundedRect(QRectF(caja).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.restore();
    // Text starts 10 px in; a drop-down keeps 30 px free on the right for its arrow, other fields
    // keep 10 px.
    const QRect interior = caja.adjusted(10, 0, desplegable ? -30 : -10, 0);
    const QFont f = fuente(13);
    if (texto.isEmpty()) {
        // In a multi-line box the grey hint goes on the first 20 px line, 4 px below the top,
        // where the first line of text would be.
        pintarLinea(p, lineas > 1 ? interior.adjusted(0, 4, 0, 0).intersected(QRect(interior.left(), interior.top() + 4, interior.width(), 20))
                                  : interior,
                    hint, f, QColor(colores::grisTexto));
    } else if (lineas > 1) {
        // The text is split to the interior width, and part k is drawn on a 20 px line at top + 4
        // + 20k, so a two-line box uses top+4 and top+24.
        const QStringList partes = partirTexto(texto, f, interior.width(), lineas);
        for (int k = 0; k < partes.size(); ++k) {
            pintarLinea(p, QRect(interior.left(), interior.top() + 4 + 20 * k, interior.width(), 20), partes[k], f,
                        QColor(colores::textoPrincipal));
        }
    } else {
        // A single-line field is drawn in the whole interior height.
        pintarLinea(p, interior, texto, f, QColor(colores::textoPrincipal));
    }
    if (desplegable) {
        // The 18 px arrow sits 26 px left of the right edge and is centred vertically (centre −
        // 9); it is tinted at the device's pixel ratio.
        p.drawPixmap(caja.right() - 26, caja.center().y() - 9,
                     pixmapTenido(icono(Icono::expandir), 18, QColor(colores::grisTextoOscuro), p.device()->devicePixelRatioF()));
    }
}

// The editor of a condition cell: the drop-down and, for "Con observaciones", the observation.
class EditorCondicion : public QWidget {
    Q_OBJECT
public:
    // Auto-filled background so the cell the delegate painted underneath does not show through the
    // open editor.
    explicit EditorCondicion(QWidget* padre) : QWidget(padre) {
        setAutoFillBackground(true);
        auto* columna = new QVBoxLayout(this);
        columna->setContentsMargins(4, 4, 4, 4);
        columna->setSpacing(4);
        condicion = new QComboBox;
        condicion->setObjectName(QStringLiteral("condicionRecepcion"));
        condicion->setAccessibleName(QStringLiteral("Condición de recepción"));
        // Only the offered conditions can be chosen; `ModeloRecepcionMasiva::setData` refuses any
        // other text.
        condicion->addItems(rr::kCondicionesMasiva);
        observacion = new QPlainTextEdit;
        observacion->setObjectName(QStringLiteral("observacionRecepcion"));
        observacion->setPlaceholderText(kHintObservacion);
        observacion->setAccessibleName(kHintObservacion);
        observacion->setTabChangesFocus(true);
        // 62 − 8 = 54 px, the same height as the observation box that `paint` draws when no editor
        // is open.
        observacion->setFixedHeight(kAltoObservacion - 8);
        columna->addWidget(condicion);
        columna->addWidget(observacion);
        columna->addStretch(1);
        // `activated` fires only on a user's choice, not on `setCurrentText` from `setEditorData`,
        // so filling the editor does not commit back.
        connect(condicion, &QComboBox::activated, this, [this] {
            mostrarObservacion();
            emit condicionElegida(this);
        });
    }
    // Hides the observation unless the condition is "Con observaciones", and then empties it too,
    // matching the model, which drops the observation on such a change.
    void mostrarObservacion() {
        const bool con = condicion->currentText() == rr::kConObservaciones;
        if (!con) observacion->clear();
        observacion->setVisible(con);
    }
    QComboBox* condicion;
    QPlainTextEdit* observacion;

signals:
    // Carries the editor itself so the delegate can hand it to `commitData`.
    void condicionElegida(QWidget* editor);
};

class DelegadoRecepcionMasiva : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Height is 52 px for every cell, 114 px for a condition cell with "Con observaciones"; with
    // row resizing to contents this makes the row grow. Width is the natural width (230 for the
    // condition, 200 for the interval) plus 16, capped at 320, for example 230 + 16 = 246.
    QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        QSize base = QStyledItemDelegate::sizeHint(opcion, i);
        int alto = kAltoFila;
        if (i.column() == ModeloRecepcionMasiva::condicion) {
            base.setWidth(230);
            if (i.data(Qt::EditRole).toString() == rr::kConObservaciones) alto += kAltoObservacion;
        } else if (i.column() == ModeloRecepcionMasiva::intervalo) {
            base.setWidth(200);
        }
        return QSize(qMin(base.width() + 16, 320), alto);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        const int columna = i.column();
        // Identification columns are drawn by the base class, 6 px in from each side and without
        // the focus frame.
        if (columna != ModeloRecepcionMasiva::intervalo && columna != ModeloRecepcionMasiva::condicion) {
            QStyleOptionViewItem o = opcion;
            o.rect = opcion.rect.adjusted(6, 0, -6, 0);
            o.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        // The field box is 6 px in from the sides and 8 px down, kAltoFila − 16 = 36 px tall, the
        // same rectangle the interval editor is given.
        const QRect campo(opcion.rect.left() + 6, opcion.rect.top() + 8, opcion.rect.width() - 12, kAltoFila - 16);
        if (columna == ModeloRecepcionMasiva::intervalo) {
            pintarCampo(*p, campo, i.data(Qt::EditRole).toString(), kHintIntervalo, false);
            return;
        }
        const QString condicion = i.data(Qt::EditRole).toString();
        // The condition box has no hint and shows the drop-down arrow.
        pintarCampo(*p, campo, condicion, QString(), true);
        if (condicion == rr::kConObservaciones) {
            // The observation box starts 8 px under the condition box and is 54 px tall, with room
            // for two lines of text.
            const QRect obs(campo.left(), campo.bottom() + 8, campo.width(), kAltoObservacion - 8);
            pintarCampo(*p, obs, i.data(ModeloRecepcionMasiva::kRolObservacion).toString(), kHintObservacion, false, 2);
        }
    }

    // Only the interval and condition columns get an editor; `flags` marks only those two as
    // editable.
    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& i) const override {
        if (i.column() == ModeloRecepcionMasiva::intervalo) {
            auto* campo = new QLineEdit(padre);
            campo->setPlaceholderText(kHintIntervalo);
            campo->setAccessibleName(kHintIntervalo);
            // What is typed reaches the row at once: a save never misses an open editor's text.
            connect(campo, &QLineEdit::textEdited, this, [this, campo] { emit const_cast<DelegadoRecepcionMasiva*>(this)->commitData(campo); });
            return campo;
        }
        if (i.column() != ModeloRecepcionMasiva::condicion) return nullptr;
        auto* editor = new EditorCondicion(padre);
        // A chosen condition is stored at once, so that the row takes its height.
        connect(editor, &EditorCondicion::condicionElegida, this, [this](QWidget* e) {
            emit const_cast<DelegadoRecepcionMasiva*>(this)->commitData(e);
        });
        // A hidden observation is not committed; emptying it in `mostrarObservacion` is followed
        // by the model clearing its own copy.
        connect(editor->observacion, &QPlainTextEdit::textChanged, this, [this, editor] {
            if (editor->observacion->isVisible()) emit const_cast<DelegadoRecepcionMasiva*>(this)->commitData(editor);
        });
        return editor;
    }

    // Each keystroke commits and the model's change feeds the editor again. The comparisons below
    // skip resetting a text that already matches, so typing keeps its cursor.
    void setEditorData(QWidget* editor, const QModelIndex& i) const override {
        if (auto* e = qobject_cast<EditorCondicion*>(editor)) {
            e->condicion->setCurrentText(i.data(Qt::EditRole).toString());
            if (e->observacion->toPlainText() != i.data(ModeloRecepcionMasiva::kRolObservacion).toString()) {
                e->observacion->setPlainText(i.data(ModeloRecepcionMasiva::kRolObservacion).toString());
            }
            // Visibility follows the condition now in the model, not the one the editor last
            // showed.
            e->observacion->setVisible(e->condicion->currentText() == rr::kConObservaciones);
            return;
        }
        if (auto* campo = qobject_cast<QLineEdit*>(editor)) {
            if (campo->text() != i.data(Qt::EditRole).toString()) campo->setText(i.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, i);
    }

    // Condition first, then the observation only for "Con observaciones"; for other conditions the
    // model has already cleared it. The interval line edit goes through the base class.
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& i) const override {
        if (auto* e = qobject_cast<EditorCondicion*>(editor)) {
            modelo->setData(i, e->condicion->currentText(), Qt::EditRole);
            if (e->condicion->currentText() == rr::kConObservaciones) {
                modelo->setData(i, e->observacion->toPlainText(), ModeloRecepcionMasiva::kRolObservacion);
            }
            return;
        }
        QStyledItemDelegate::setModelData(editor, modelo, i);
    }

    // The interval editor covers only the 36 px field box, even in a taller row. For a 52 px row
    // the bottom moves up by (52 − 52) + 8 = 8 px.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opcion, const QModelIndex& i) const override {
        if (i.column() == ModeloRecepcionMasiva::intervalo) {
            editor->setGeometry(opcion.rect.adjusted(6, 8, -6, -(opcion.rect.height() - kAltoFila) - 8));
            return;
        }
        // The condition editor fills the cell except a 2 px margin, so it holds both its drop-down
        // and the observation.
        editor->setGeometry(opcion.rect.adjusted(2, 2, -2, -2));
    }
};

}  // namespace

// --- ModeloRecepcionMasiva ---

ModeloRecepcionMasiva::ModeloRecepcionMasiva(const std::vector<EquipoEnServicioModel>& equipos, QObject* padre)
    : QAbstractTableModel(padre) {
    // One row per item, in the given order, so row i always belongs to item i of the same vector.
    for (const EquipoEnServicioModel& e : equipos) {
        // Absent serials show "No aplica" and other absent values "-", by way of `rr::oTexto`.
        _textos.push_back({rr::oTexto(e.serial, QStringLiteral("No aplica")), rr::oTexto(e.serialInterno, QStringLiteral("No aplica")),
                           rr::oTexto(e.tipoEquipo, QStringLiteral("-")), rr::oTexto(e.marca, QStringLiteral("-")),
                           rr::oTexto(e.modelo, QStringLiteral("-")), rr::oTexto(e.servicioRequerido, QStringLiteral("-"))});
        // The starting condition comes from the item's reception state; a missing observation or
        // interval starts empty.
        _filas.push_back({.condicion = rr::condicionInicialMasiva(e.estadoRecepcion),
                          .observacion = e.observacionesGenerales.value_or(QString()),
                          .intervalo = e.intervaloMedicion.value_or(QString())});
    }
}

// A flat table: a valid parent has no rows and no columns.
int ModeloRecepcionMasiva::rowCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : static_cast<int>(_filas.size()); }

int ModeloRecepcionMasiva::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : kColumnas; }

QVariant ModeloRecepcionMasiva::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    static const QStringList kTitulos{QStringLiteral("Serial"),         QStringLiteral("Serial interno LUXANDRIVO"),
                                      QStringLiteral("Tipo de equipo"), QStringLiteral("Marca"),
                                      QStringLiteral("Modelo"),         QStringLiteral("Servicio"),
                                      QStringLiteral("Intervalo de medición"), QStringLiteral("Condición de recepción")};
    // Only horizontal display titles are given; other orientations, roles and out-of-range
    // sections get an empty value.
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole || seccion < 0 || seccion >= kColumnas) return {};
    return kTitulos[seccion];
}

QVariant ModeloRecepcionMasiva::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    const std::size_t fila = static_cast<std::size_t>(indice.row());
    const int columna = indice.column();
    // The six columns before `intervalo` are read-only text, served for display, tooltip and
    // accessible text.
    if (columna < intervalo) {
        if (rol == Qt::DisplayRole || rol == Qt::ToolTipRole || rol == Qt::AccessibleTextRole) return _textos[fila][columna];
        return {};
    }
    const rr::FilaMasiva& f = _filas[fila];
    if (columna == intervalo && (rol == Qt::DisplayRole || rol == Qt::EditRole)) return f.intervalo;
    if (columna == condicion && (rol == Qt::DisplayRole || rol == Qt::EditRole)) return f.condicion;
    // The observation has no column of its own; it lives in the condition cell under
    // `kRolObservacion`.
    if (columna == condicion && rol == kRolObservacion) return f.observacion;
    return {};
}

// An unchanged value returns true without emitting `dataChanged`, so the delegate's commits on
// every keystroke do not resize rows needlessly.
bool ModeloRecepcionMasiva::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    if (!indice.isValid()) return false;
    rr::FilaMasiva& f = _filas[static_cast<std::size_t>(indice.row())];
    const QString texto = valor.toString();
    if (indice.column() == intervalo && rol == Qt::EditRole) {
        if (f.intervalo == texto) return true;
        f.intervalo = texto;
    } else if (indice.column() == condicion && rol == Qt::EditRole) {
        // A choice of nothing (or of something not offered) is ignored.
        if (!rr::kCondicionesMasiva.contains(texto)) return false;
        if (f.condicion == texto) return true;
        f.condicion = texto;
        // Any condition other than "Con observaciones" drops the observation, so a hidden
        // observation is never saved.
        if (texto != rr::kConObservaciones) f.observacion.clear();
    } else if (indice.column() == condicion && rol == kRolObservacion) {
        if (f.observacion == texto) return true;
        f.observacion = texto;
    } else {
        return false;
    }
    // Only the one cell is reported; the screen uses its row to resize it.
    emit dataChanged(indice, indice);
    return true;
}

Qt::ItemFlags ModeloRecepcionMasiva::flags(const QModelIndex& indice) const {
    if (!indice.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Matches `createEditor`: only the interval and condition cells can be edited.
    if (indice.column() == intervalo || indice.column() == condicion) f |= Qt::ItemIsEditable;
    return f;
}

// --- TablaRecepcionMasiva ---

TablaRecepcionMasiva::TablaRecepcionMasiva(ModeloRecepcionMasiva* modelo, QWidget* padre) : QTableView(padre) {
    setObjectName(QStringLiteral("tablaRecepcionMasiva"));
    setModel(modelo);
    setItemDelegate(new DelegadoRecepcionMasiva(this));
    // Every trigger, including a change of current cell, opens the editor, so moving to a
    // condition cell opens its drop-down editor.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows take the delegate's heights (52 or 114 px) and follow changes through
    // `resizeRowToContents`.
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The last column, the condition, takes up the remaining width.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFont(fuente(13, QFont::Bold));
}

// --- RecepcionMasivaEquipoScreen ---

RecepcionMasivaEquipoScreen::RecepcionMasivaEquipoScreen(SolicitudIngresoModel solicitud, std::vector<EquipoEnServicioModel> equipos,
                                                         ContextoRecepcion contexto, QWidget* padre)
    : QWidget(padre), _solicitud(std::move(solicitud)), _equipos(std::move(equipos)), _contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("recepcionMasivaEquipoScreen"));
    aplicarFondoPantalla(this);
    // One diagnostic line for the request, with the requested and received counts, then one line
    // per item with its id and serial.
    diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                          QStringLiteral("KORVAN RECEPCION MASIVA | solicitud=") + _solicitud.consecutivo +
                              QStringLiteral(" | solicitudId=") + _solicitud.id + QStringLiteral(" | cantidadSolicitada=") +
                              QString::number(_solicitud.cantidadEquipos) + QStringLiteral(" | equiposRecibidos=") +
                              QString::number(_equipos.size()));
    for (const EquipoEnServicioModel& e : _equipos) {
        diagnostico::escribir(diagnostico::categoria::laboratorio(), QString(),
                              QStringLiteral("KORVAN RECEPCION FILA | id=") + e.id.value_or(QString()) + QStringLiteral(" | serial=") +
                                  e.serial.value_or(QString()));
    }
    // Both pages are added by `construir`, which also picks the first one shown.
    _paginas = new QStackedLayout(this);
    construir();
    // Permission is evaluated again when the user provider changes, switching between form and
    // refusal without rebuilding either page.
    if (_contexto.usuarios) connect(_contexto.usuarios, &UserProvider::cambiado, this, [this] {
        _sinPermiso = !rr::puedeRecibirEquipo(_contexto.usuarios ? _contexto.usuarios->usuarioActual() : std::nullopt);
        _paginas->setCurrentWidget(_sinPermiso ? _negado : _formulario);
    });
}

void RecepcionMasivaEquipoScreen::construir() {
    const QString titulo = QStringLiteral("Recepción masiva ") + _solicitud.consecutivo;
    _negado = paginaMensaje(titulo, rr::kSinPermiso);
    _formulario = new QWidget;
    QVBoxLayout* partes = columnaDeRecepcion(_formulario, titulo, 1400, 12);
    partes->addWidget(etiquetaTexto(QStringLiteral("Recepción de equipos"), fuente(20, QFont::Bold), QColor(colores::azulOscuro)));
    auto* resumen = etiquetaTexto(_solicitud.consecutivo + QStringLiteral(" · ") + QString::number(_equipos.size()) +
                                      QStringLiteral(" equipos"),
                                  fuente(14), QColor(colores::grisTextoOscuro));
    resumen->setObjectName(QStringLiteral("resumenRecepcion"));
    partes->addWidget(resumen);
    // The model copies the rows from `_equipos` once and is parented to the screen; the save later
    // reads its rows by index against `_equipos`.
    _modelo = new ModeloRecepcionMasiva(_equipos, this);
    _tabla = new TablaRecepcionMasiva(_modelo);
    // As high as its rows (up to the window), so that the page scrolls as one.
    const auto ajustarAlto = [this] {
        int alto = _tabla->horizontalHeader()->height() + 4;
        for (int f = 0; f < _modelo->rowCount(); ++f) alto += _tabla->rowHeight(f);
        if (_tabla->horizontalScrollBar()) alto += _tabla->horizontalScrollBar()->sizeHint().height();
        _tabla->setMinimumHeight(qMin(alto, 640));
    };
    // A condition change can switch its row between 52 and 114 px, so the row is resized and the
    // table height recomputed.
    connect(_modelo, &QAbstractItemModel::dataChanged, _tabla, [this, ajustarAlto](const QModelIndex& i) {
        _tabla->resizeRowToContents(i.row());
        ajustarAlto();
    });
    // Sizes the rows once before any edit, since only edits emit `dataChanged`.
    _tabla->resizeRowsToContents();
    ajustarAlto();
    partes->addWidget(_tabla);
    partes->addWidget(tarjetaTecnicos());
    _guardar = new CustomButton({.text = QStringLiteral("Guardar recepción masiva"),
                                 .onPressed = [this] { _guardarRecepcionMasiva(); },
                                 .textoCargando = QStringLiteral("Guardando recepción...")});
    _guardar->setObjectName(QStringLiteral("guardarRecepcionMasiva"));
    partes->addWidget(_guardar);
    _paginas->addWidget(_formulario);
    _paginas->addWidget(_negado);
    // Same rule as the handler in the constructor; it is evaluated here because `_negado` and
    // `_formulario` only exist now.
    _sinPermiso = !rr::puedeRecibirEquipo(_contexto.usuarios ? _contexto.usuarios->usuarioActual() : std::nullopt);
    _paginas->setCurrentWidget(_sinPermiso ? _negado : _formulario);
}

QWidget* RecepcionMasivaEquipoScreen::tarjetaTecnicos() {
    auto* tarjeta = new Tarjeta(14, sombraDeElevacion(1), 16);
    tarjeta->setObjectName(QStringLiteral("asignacionTecnicos"));
    auto* columna = qobject_cast<QVBoxLayout*>(tarjeta->layout());
    columna->setSpacing(10);
    columna->addWidget(new TituloSeccion(QStringLiteral("Asignación de técnicos"), icono(Icono::personas)));
    auto* texto = etiquetaTexto(QStringLiteral("Seleccione los técnicos responsables de todos los equipos de esta solicitud."),
                                fuente(14), QColor(colores::grisTextoOscuro));
    texto->setWordWrap(true);
    columna->addWidget(texto);
    auto* chips = new QWidget;
    chips->setStyleSheet(QStringLiteral(
        "QPushButton#chipTecnico { background: white; color: #1B1C1F; border: 1px solid #BDBDBD; border-radius: 16px;"
        " padding: 4px 14px; min-height: 24px; max-height: 34px; font-size: 13px; }"
        "QPushButton#chipTecnico:checked { background: #FDEBDC; color: #EF6C00; border-color: #F58220; }"));
    auto* flujo = new DisposicionFlujo(Qt::AlignLeft, 8, chips);
    if (_contexto.usuarios) {
        // Only active users in one of the four listed roles get a chip, in the order the provider
        // lists them.
        for (const UserModel& u : _contexto.usuarios->usuarios()) {
            const bool rolTecnico = u.rol == UserRole::tecnico || u.rol == UserRole::directorServicios ||
                                    u.rol == UserRole::ingenieraJunior || u.rol == UserRole::supervisorServicios;
            if (!u.activo || !rolTecnico) continue;
            auto* chip = new QPushButton(u.nombre);
            chip->setObjectName(QStringLiteral("chipTecnico"));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            // The id is captured by value; toggling a chip only adds to or removes from the set,
            // with no order kept there.
            connect(chip, &QPushButton::toggled, this, [this, id = u.id](bool elegido) {
                if (elegido) {
                    _tecnicosSeleccionados.insert(id);
                } else {
                    _tecnicosSeleccionados.remove(id);
                }
            });
            flujo->addWidget(chip);
            _chips << chip;
            // Parallel to `_chips`, this gives the order that `tecnicosElegidos` returns.
            _tecnicosDeChips.emplace_back(u.id, u.nombre);
        }
    }
    columna->addWidget(chips);
    return tarjeta;
}

// Follows chip order, so the first selected chip becomes the responsible technician in
// `recepcion_masiva::guardar`.
std::vector<rr::TecnicoAsignado> RecepcionMasivaEquipoScreen::tecnicosElegidos() const {
    std::vector<rr::TecnicoAsignado> elegidos;
    for (const rr::TecnicoAsignado& t : _tecnicosDeChips) {
        if (_tecnicosSeleccionados.contains(t.first)) elegidos.push_back(t);
    }
    return elegidos;
}

// The flag is also what makes `_guardarRecepcionMasiva` ignore presses while a save runs.
void RecepcionMasivaEquipoScreen::establecerGuardando(bool guardando) {
    _guardando = guardando;
    _guardar->establecerCargando(guardando);
    _guardar->setEnabled(!guardando);
}

void RecepcionMasivaEquipoScreen::_guardarRecepcionMasiva() {
    if (_guardando) return;
    lanzarAccion(this, &Flujos::guardar, kEtiquetaMasiva);
}

QCoro::Task<> RecepcionMasivaEquipoScreen::Flujos::guardar(Yo yo) {
    // Checked again at the start of the flow itself.
    if (yo->_guardando) co_return;
    // Kept as `QPointer`s so that after each suspension a destroyed provider reads as null.
    const QPointer<EquipoEnServicioProvider> equipos = yo->_contexto.equipos;
    const QPointer<UserProvider> usuarios = yo->_contexto.usuarios;
    // Permission is checked at save time as well, since the page may not have switched yet.
    if (!rr::puedeRecibirEquipo(usuarios ? usuarios->usuarioActual() : std::nullopt)) {
        auto negado = mostrarMensaje(&yo.objeto(), rr::kSinPermiso, {.error = true});
        co_await mostrada(yo, std::move(negado));
        co_return;
    }
    // A missing item provider ends the flow with `TareaAbandonada`, which the catch below passes
    // on unchanged.
    if (!equipos) throw TareaAbandonada();
    // The busy state is driven through this callback, and only while the screen still lives.
    MarcaGuardado marca([yo](bool guardando) {
        if (yo.vive()) yo->establecerGuardando(guardando);
    });
    // A zero-length sleep lets the event loop run once before writing; the provider is checked
    // again after it.
    auto pausa = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await mostrada(yo, std::move(pausa));
    if (!equipos) throw TareaAbandonada();

    // The save does not depend on the screen: once started it ends, and the screen, if still
    // shown, tells how.
    const QPointer<RecepcionMasivaEquipoScreen> pantalla = &yo.objeto();
    std::optional<QString> error;
    try {
        // The request, chosen technicians and providers are collected now. The rows are copied
        // into the by-value parameter, so edits made during the save do not change it.
        recepcion_masiva::AsignacionMasiva asignacion{.solicitud = yo->_solicitud,
                                                      .tecnicos = yo->tecnicosElegidos(),
                                                      .laboratorio = yo->_contexto.laboratorio,
                                                      .notificaciones = yo->_contexto.notificaciones};
        // `_guardadas` is shared so the records of this attempt stay with the screen and feed a
        // later attempt.
        auto escritura = recepcion_masiva::guardar(equipos, yo->_contexto.db, yo->_equipos, yo->_modelo->filas(),
                                                   std::move(asignacion), yo->_guardadas);
        co_await std::move(escritura);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        error = textoParaUsuario(std::current_exception());
    }
    // The failure is logged even when no screen is left to show it.
    if (error) diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaMasiva, *error, {}, diagnostico::Nivel::error);
    // A destroyed or hidden screen gets no message.
    if (!pantalla || !sigueMostrada(pantalla.data())) co_return;
    if (error) {
        auto falla = mostrarMensaje(pantalla.data(), QStringLiteral("No fue posible guardar la recepción masiva: ") + *error, {.error = true});
        co_await mostrada(yo, std::move(falla));
        co_return;
    }
    // Reached only on success, before the success message, which also asks to go back to the list.
    marca.conservar();
    auto exito = mostrarMensaje(pantalla.data(), QStringLiteral("Recepción masiva guardada correctamente."), {.volverALista = true});
    co_await mostrada(yo, std::move(exito));
}

namespace {

// Reads the item's laboratory document and lists its technicians as (id, name) pairs in the
// document's order.
std::vector<rr::TecnicoAsignado> tecnicosDelDocumento(LaboratorioProvider& laboratorio, const QString& equipoId) {
    std::vector<rr::TecnicoAsignado> lista;
    for (const TecnicoAsignado& t : DocumentoLaboratorio::fromMap(laboratorio.servicio().documento(equipoId)).tecnicos()) {
        lista.emplace_back(t.tecnicoId, t.nombre);
    }
    return lista;
}

// Tells each chosen technician of the request's assignment, once per request: a notice whose id
// is stored already (by an earlier attempt, or an earlier reception of the request) is not
// written again.
void avisarTecnicos(AppDatabase& db, const recepcion_masiva::AsignacionMasiva& asignacion, int equipos) {
    // No chosen technicians means no notice and no need for the notifications provider.
    if (asignacion.tecnicos.empty()) return;
    if (!asignacion.notificaciones) throw TareaAbandonada();
    NotificacionRepository avisos(db);
    for (const rr::TecnicoAsignado& tecnico : asignacion.tecnicos) {
        // The notice is built from the request, the item count and the technician's id; its id is
        // what is checked for an earlier copy.
        const NotificacionModel aviso = rr::avisoAsignacionSolicitud(asignacion.solicitud, equipos, tecnico.first);
        if (!avisos.existeNotificacion(aviso.id)) asignacion.notificaciones->agregarNotificacion(aviso);
    }
}

}  // namespace

QCoro::Task<> recepcion_masiva::guardar(QPointer<EquipoEnServicioProvider> equipos, QPointer<AppDatabase> db,
                                        std::vector<EquipoEnServicioModel> abiertos, std::vector<rr::FilaMasiva> filas,
                                        AsignacionMasiva asignacion, std::shared_ptr<RecepcionesGuardadas> guardadas) {
    // Both are needed for any writing, so neither may be gone at the start.
    if (!equipos || !db) throw TareaAbandonada();
    // Chosen technicians need both the laboratory document and the notices.
    if (!asignacion.tecnicos.empty() && (!asignacion.laboratorio || !asignacion.notificaciones)) throw TareaAbandonada();
    // A caller without earlier attempts gets a fresh map, so the code below never checks for null.
    if (!guardadas) guardadas = std::make_shared<RecepcionesGuardadas>();
    // Only paired items are written. With 5 items and 4 rows, items 0–3 are written and the notice
    // goes with item 3.
    const std::size_t n = std::min(abiertos.size(), filas.size());
    // Shared and const, so each copy of the writing function refers to one assignment.
    const auto datos = std::make_shared<const AsignacionMasiva>(std::move(asignacion));
    // The first chosen technician's id is the responsible one for every item; with none chosen
    // nothing is passed.
    const std::optional<QString> responsable =
        datos->tecnicos.empty() ? std::nullopt : std::optional<QString>(datos->tecnicos.front().first);
    // Shared with the code after the writing, which reads it once the batches end.
    const auto asignados = std::make_shared<bool>(false);  // some document's technicians written
    LotesEscritura lotes;
    // Called with each index from 0 to n − 1; the item list and rows are moved into shared
    // constants, so copies of this function do not copy them.
    lotes.escribir = [equipos, db, guardadas, datos, responsable, n, asignados,
                      abiertos = std::make_shared<const std::vector<EquipoEnServicioModel>>(std::move(abiertos)),
                      filas = std::make_shared<const std::vector<rr::FilaMasiva>>(std::move(filas))](std::size_t i) {
        // The item's writes together: a failure in any of them (the refresh of its queued
        // operations included) leaves none behind, so a repeat finds the item as it was.
        db->transaccion([&] {
            // The item is taken as the holder holds it when its turn comes, not as the screen was
            // opened with.
            const EquipoEnServicioModel actual = rr::copiaVigente(equipos, (*abiertos)[i]);
            const QString id = actual.id.value_or(QString());
            const auto previa = guardadas->constFind(id);
            // A repeat is an id that a committed batch of an earlier attempt recorded.
            const bool repetida = previa != guardadas->cend();
            // A repeat starts from `baseRecepcionRepetida` over the current item and what was
            // stored before, so the same row gives the same result.
            const EquipoEnServicioModel recibido = rr::equipoRecibidoMasivo(
                repetida ? rr::baseRecepcionRepetida(actual, previa->antes, previa->guardado) : actual, (*filas)[i], responsable);
            equipos->actualizarEquipo(recibido);
            std::optional<std::pair<std::vector<rr::TecnicoAsignado>, std::vector<rr::TecnicoAsignado>>> tecnicos;  // before, after
            // An item without an id gets no API update, no technicians, and is not recorded.
            if (!id.isEmpty()) {
                equipos->actualizarEquipoLocalEnApi(id);
                // The document is looked at when technicians are chosen, or to undo what an
                // earlier attempt added.
                if (!datos->tecnicos.empty() || (repetida && previa->conTecnicos)) {
                    // The laboratory provider is required whenever the document is read, including
                    // when only undoing.
                    if (!datos->laboratorio) throw TareaAbandonada();
                    const std::vector<rr::TecnicoAsignado> enDocumento = tecnicosDelDocumento(*datos->laboratorio, id);
                    // A repeat removes what the earlier attempt added, through the recorded lists,
                    // before adding the chosen technicians.
                    const std::vector<rr::TecnicoAsignado> base =
                        repetida && previa->conTecnicos
                            ? rr::baseTecnicosRepetida(enDocumento, previa->tecnicosAntes, previa->tecnicosGuardados)
                            : enDocumento;
                    std::vector<rr::TecnicoAsignado> lista = rr::tecnicosConElegidos(base, datos->tecnicos);
                    // The document is written only when the list changes, and only then does the
                    // announcement below become due.
                    if (lista != enDocumento) {
                        datos->laboratorio->asignarTecnicosEnLote(id, lista);
                        *asignados = true;
                    }
                    // Before and after lists are kept for the record made once the batch commits.
                    tecnicos.emplace(enDocumento, std::move(lista));
                }
            }
            // Notices go inside the last item's transaction, so they are kept or dropped with that
            // batch; the count given is n.
            if (i + 1 == n) avisarTecnicos(*db, *datos, static_cast<int>(n));
            if (id.isEmpty()) return;
            // Recorded once the batch is committed; what the item was before the first attempt
            // that stored it stays.
            db->trasTransaccion([guardadas, id, actual, recibido, tecnicos](bool confirmada) {
                if (!confirmada) return;
                auto it = guardadas->find(id);
                // Inserted on the first commit only, so `antes` keeps the state before the first
                // attempt; `guardado` follows every commit.
                if (it == guardadas->end()) it = guardadas->insert(id, {.antes = actual, .guardado = recibido});
                it->guardado = recibido;
                if (!tecnicos) return;
                // `tecnicosAntes` is taken only the first time an attempt looks at the document.
                if (!it->conTecnicos) it->tecnicosAntes = tecnicos->first;
                it->conTecnicos = true;
                it->tecnicosGuardados = tecnicos->second;
            });
        });
    };
    // A failure is held so the announcement below still runs before it is rethrown.
    std::exception_ptr fallo;
    try {
        auto escritura = escribirPorLotes(equipos.data(), db, n, std::move(lotes));
        co_await std::move(escritura);
    } catch (...) {
        fallo = std::current_exception();
    }
    // What the committed batches assigned is announced whatever ended the writing.
    if (*asignados && datos->laboratorio) datos->laboratorio->asignacionesTerminadas();
    if (fallo) std::rethrow_exception(fallo);
}

}  // namespace korvan

#include "recepcion_masiva_equipo_screen.moc"
