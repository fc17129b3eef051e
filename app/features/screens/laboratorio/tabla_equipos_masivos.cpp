#include "screens/laboratorio/tabla_equipos_masivos.h"

#include "theme.h"
#include "widgets/comunes.h"

#include <QLineEdit>
#include <QPainter>

namespace korvan {

namespace rgi = reglas_ingreso;

namespace {

// The entry's text an editable column shows; none for the others.
QString rgi::EntradaEquipo::*miembroDeColumna(int columna) {
    // Maps a column to its entry field through a pointer to member; numero, servicio and unknown
    // columns have none.
    switch (columna) {
        case ModeloEquiposMasivos::serial: return &rgi::EntradaEquipo::serial;
        case ModeloEquiposMasivos::serialInterno: return &rgi::EntradaEquipo::serialInterno;
        // The type column edits the entry's nombre.
        case ModeloEquiposMasivos::tipo: return &rgi::EntradaEquipo::nombre;
        case ModeloEquiposMasivos::marca: return &rgi::EntradaEquipo::marca;
        case ModeloEquiposMasivos::modelo: return &rgi::EntradaEquipo::modelo;
        case ModeloEquiposMasivos::observaciones: return &rgi::EntradaEquipo::observacionesSolicitud;
        default: return nullptr;
    }
}

QString textoColumna(const rgi::EntradaEquipo& e, int columna) {
    if (columna == ModeloEquiposMasivos::servicio) {
        // "Seleccionar" stands in for no service; the delegate's paint checks for this exact text.
        return e.servicios.isEmpty() ? QStringLiteral("Seleccionar") : e.servicios.join(QStringLiteral(", "));
    }
    const auto miembro = miembroDeColumna(columna);
    return miembro ? e.*miembro : QString();
}

}  // namespace

ModeloEquiposMasivos::ModeloEquiposMasivos(const std::vector<rgi::EntradaEquipo>& entradas, Cambio cambiar, QObject* padre)
    : QAbstractTableModel(padre), _entradas(entradas), _cambiar(std::move(cambiar)) {}

int ModeloEquiposMasivos::rowCount(const QModelIndex& padre) const {
    // A flat table: rows exist only under the root.
    return padre.isValid() ? 0 : static_cast<int>(_entradas.size());
}

int ModeloEquiposMasivos::columnCount(const QModelIndex& padre) const { return padre.isValid() ? 0 : kColumnas; }

QString ModeloEquiposMasivos::pista(int columna) {
    switch (columna) {
        case serial: return QStringLiteral("Serial");
        case serialInterno: return QStringLiteral("Serial LUXANDRIVO");
        case tipo: return QStringLiteral("Tipo");
        case marca: return QStringLiteral("Marca");
        case modelo: return QStringLiteral("Modelo");
        case observaciones: return QStringLiteral("Observaciones (opcional)");
        default: return {};
    }
}

QVariant ModeloEquiposMasivos::data(const QModelIndex& indice, int rol) const {
    // Out-of-range rows give an empty QVariant instead of indexing past the vector.
    if (!indice.isValid() || indice.row() >= rowCount()) return {};
    const rgi::EntradaEquipo& e = _entradas[static_cast<std::size_t>(indice.row())];
    const int columna = indice.column();
    switch (rol) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::AccessibleTextRole:
            // The number column shows the 1-based row, e.g. row 0 → "1".
            return columna == numero ? QString::number(indice.row() + 1) : textoColumna(e, columna);
        case Qt::ToolTipRole:
            // Tooltips only for the two long columns, which are the ones that wrap in paint.
            return columna == servicio || columna == observaciones ? textoColumna(e, columna) : QVariant();
        default: return {};
    }
}

QVariant ModeloEquiposMasivos::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    // Vertical headers and other roles fall through to the base class.
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole) return QAbstractTableModel::headerData(seccion, orientacion, rol);
    static const QStringList titulos{QStringLiteral("N.º"),   QStringLiteral("Serial"), QStringLiteral("Serial interno LUXANDRIVO"),
                                     QStringLiteral("Tipo de equipo"), QStringLiteral("Marca"), QStringLiteral("Modelo"),
                                     QStringLiteral("Servicio"), QStringLiteral("Observaciones")};
    // A section outside the eight titles gets no header text.
    return seccion >= 0 && seccion < titulos.size() ? titulos[seccion] : QVariant();
}

Qt::ItemFlags ModeloEquiposMasivos::flags(const QModelIndex& indice) const {
    if (!indice.isValid() || indice.row() >= rowCount()) return Qt::NoItemFlags;
    const rgi::EntradaEquipo& e = _entradas[static_cast<std::size_t>(indice.row())];
    switch (indice.column()) {
        case numero: return Qt::ItemIsEnabled;
        // The serial columns are editable only as the reception rules allow; otherwise they get no
        // flags at all, so paint greys them and shows no hint.
        case serial: return rgi::serialHabilitadoEnTabla(e) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
        case serialInterno:
            return rgi::serialInternoHabilitadoEnTabla(e) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
        // Service is selectable but not editable through a line edit.
        case servicio: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}

bool ModeloEquiposMasivos::setData(const QModelIndex& indice, const QVariant& valor, int rol) {
    // Rejects non-edit roles and cells that are not editable, including invalid indexes.
    if (rol != Qt::EditRole || !(flags(indice) & Qt::ItemIsEditable)) return false;
    const rgi::EntradaEquipo& e = _entradas[static_cast<std::size_t>(indice.row())];
    const QString texto = valor.toString();
    // An unchanged value returns true without calling _cambiar, so re-committing the same text
    // changes nothing.
    if (textoColumna(e, indice.column()) == texto) return true;
    const int columna = indice.column();
    _cambiar(indice.row(), [columna, texto](rgi::EntradaEquipo& entrada) {
        if (const auto miembro = miembroDeColumna(columna)) entrada.*miembro = texto;
    });
    return true;
}

void ModeloEquiposMasivos::filaCambiada(int fila) {
    // Ignores rows outside the table.
    if (fila < 0 || fila >= rowCount()) return;
    emit dataChanged(index(fila, 0), index(fila, kColumnas - 1));
}

void ModeloEquiposMasivos::todoCambiado() {
    // No signal for an empty table, where index(-1, …) would be invalid.
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnas - 1));
}

QWidget* DelegadoEquiposMasivos::createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& indice) const {
    auto* editor = new QLineEdit(padre);
    editor->setPlaceholderText(ModeloEquiposMasivos::pista(indice.column()));
    editor->setFont(fuente(14));
    editor->setFrame(false);
    // Every keystroke reaches the entry: typing in one serial disables the other at once.
    connect(editor, &QLineEdit::textEdited, this, [this, editor] { emit const_cast<DelegadoEquiposMasivos*>(this)->commitData(editor); });
    return editor;
}

void DelegadoEquiposMasivos::setEditorData(QWidget* editor, const QModelIndex& indice) const {
    auto* linea = static_cast<QLineEdit*>(editor);
    const QString texto = indice.data(Qt::EditRole).toString();
    // Text is set only when it differs, so a refresh caused by the editor's own commit leaves the
    // typing alone.
    if (linea->text() != texto) linea->setText(texto);
}

void DelegadoEquiposMasivos::setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const {
    modelo->setData(indice, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void DelegadoEquiposMasivos::paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const {
    const bool habilitada = indice.flags() & Qt::ItemIsEnabled;
    p->save();
    // A selected cell keeps the selection the view paints beneath it (the theme's light tint).
    if (!habilitada) p->fillRect(opcion.rect, QColor(colores::fondoDeshabilitado));
    const QRect caja = opcion.rect.adjusted(10, 4, -10, -4);
    const int columna = indice.column();
    const QString texto = indice.data(Qt::DisplayRole).toString();
    QColor color = habilitada ? QColor(colores::textoPrincipal) : QColor(colores::grisDeshabilitado);
    QFont f = fuente(14);
    if (columna == ModeloEquiposMasivos::numero) {
        f = fuente(14, QFont::Bold);
    } else if (columna == ModeloEquiposMasivos::servicio) {
        // Depends on textoColumna's "Seleccionar" placeholder: orange and semi-bold when no
        // service is chosen, blue otherwise.
        const bool vacio = texto == QStringLiteral("Seleccionar");
        color = vacio ? QColor(colores::naranjaOscuro) : QColor(colores::azulOscuro);
        f = fuente(13, vacio ? QFont::DemiBold : QFont::Normal);
    }
    if (texto.isEmpty()) {
        // The hint only where something can be typed.
        if (habilitada) pintarLinea(*p, caja, ModeloEquiposMasivos::pista(columna), fuente(14), QColor(colores::grisIcono));
    } else if (columna == ModeloEquiposMasivos::servicio || columna == ModeloEquiposMasivos::observaciones) {
        const QStringList lineas = partirTexto(texto, f, caja.width(), 2);
        const int alto = QFontMetrics(f).height();
        // The lines are centred vertically. For example, a 40-px box with 17-px lines and two
        // lines starts at top + (40 - 34) / 2 = top + 3.
        const int arriba = caja.top() + (caja.height() - alto * static_cast<int>(lineas.size())) / 2;
        for (int i = 0; i < lineas.size(); ++i) pintarLinea(*p, QRect(caja.left(), arriba + i * alto, caja.width(), alto), lineas[i], f, color);
    } else {
        pintarLinea(*p, caja, texto, f, color);
    }
    // A light rule along the bottom of each cell separates the rows.
    p->setPen(QColor(0xE6E6E6));
    p->drawLine(opcion.rect.bottomLeft(), opcion.rect.bottomRight());
    p->restore();
}

}  // namespace korvan
