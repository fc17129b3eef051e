#pragma once

// What a screen's shared list shows, for the screen tests: the keys of the rows shown (in their
// order) and the text of one cell of a row found by its key.

#include "widgets/lista_responsiva.h"

#include <QAbstractItemModel>
#include <QStringList>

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

}  // namespace korvan::pruebas
