#pragma once

// What a screen's shared list shows, for the screen tests: the keys of the rows shown (in their
// order), the text of one cell of a row found by its key, and the columns that the buttons'
// column covers.

#include "widgets/lista_responsiva.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>

namespace korvan::pruebas {

inline QStringList clavesMostradas(const ListaResponsivaBase* lista) {
    QStringList claves;
    const QAbstractItemModel* m = lista->filasMostradas();
    for (int f = 0; f < m->rowCount(); ++f) claves << m->index(f, 0).data(rol::clave).toString();
    return claves;
}

inline QString celdaDeClave(const ListaResponsivaBase* lista, const QString& clave, int columna) {
    const ModeloListaBase* m = lista->modeloBase();
    return m->index(m->filaDeClave(clave), columna).data().toString();
}

// The titles of the columns that the buttons' column covers, in whole or in part, with the table
// scrolled to its start: where the buttons are kept at the right edge, every column running past
// their left edge; else the buttons' own title when they run past the view.
inline QStringList columnasTapadas(const ListaResponsivaBase* lista) {
    QTableView* tabla = lista->vistaTabla();
    const QHeaderView* encabezado = tabla->horizontalHeader();
    const int acciones = lista->modeloBase()->columnaAcciones();
    if (acciones < 0) return {};
    tabla->horizontalScrollBar()->setValue(0);
    const auto titulo = [&](int c) { return tabla->model()->headerData(c, Qt::Horizontal).toString(); };
    const auto* fija = tabla->findChild<QTableView*>(QStringLiteral("vistaAccionesFija"));
    if (!fija || !fija->isVisible()) {
        const int fin = encabezado->sectionViewportPosition(acciones) + encabezado->sectionSize(acciones);
        return fin > tabla->viewport()->width() ? QStringList{titulo(acciones)} : QStringList{};
    }
    const int borde = fija->geometry().left() - tabla->viewport()->geometry().left();
    QStringList tapadas;
    for (int c = 0; c < acciones; ++c) {
        if (encabezado->sectionViewportPosition(c) + encabezado->sectionSize(c) > borde) tapadas << titulo(c);
    }
    return tapadas;
}

}  // namespace korvan::pruebas
