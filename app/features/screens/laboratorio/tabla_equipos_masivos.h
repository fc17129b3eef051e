#pragma once

// The table of a mass request: one row per instrument, its texts edited in place through the
// delegate's line editors (each keystroke reaches the entry), and the services column opening the
// instrument's services dialog. The model reads and writes the screen's entries; it keeps
// nothing of its own.

#include "screens/laboratorio/reglas_ingreso.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace korvan {

class ModeloEquiposMasivos : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columna { numero, serial, serialInterno, tipo, marca, modelo, servicio, observaciones, kColumnas };
    // Asked for instrument `fila`'s entry to change.
    using Cambio = std::function<void(int fila, const std::function<void(reglas_ingreso::EntradaEquipo&)>& cambio)>;

    ModeloEquiposMasivos(const std::vector<reglas_ingreso::EntradaEquipo>& entradas, Cambio cambiar, QObject* padre = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;

    // The hint of an editable column ("Serial", "Tipo", ...), empty for the others.
    static QString pista(int columna);
    // The entry of a row changed: its cells are read again (the serials' enabling included).
    void filaCambiada(int fila);
    // Every row was read again (a restore).
    void todoCambiado();

private:
    const std::vector<reglas_ingreso::EntradaEquipo>& _entradas;
    Cambio _cambiar;
};

// Draws the cells (a hint in grey in an empty editable cell, a disabled cell greyed, the services
// and observations on up to two lines) and edits them with a line editor whose every keystroke
// is committed.
class DelegadoEquiposMasivos : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override;
    void paint(QPainter* pintor, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override;
};

}  // namespace korvan
