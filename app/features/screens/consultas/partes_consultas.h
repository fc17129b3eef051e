#pragma once

// What the history and indicator screens share: the tables of an answer's lists, the grey
// notes, and the printing of their documents through the preview page.

#include "screens/consultas/reglas_consultas.h"
#include "widgets/lista_responsiva.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace korvan {

using ListaConsulta = ListaResponsiva<FilaConsulta>;
using CeldaConsulta = std::function<QString(const Json& fila, const QString& clave)>;

// A band with rounded corners filled with a gradient from the dark blue to `hasta`, left to right
// (or, `diagonal`, from the top left to the bottom right corner): the header cards of the history
// and indicator screens.
class BandaDegradada : public QWidget {
    Q_OBJECT
public:
    BandaDegradada(const QColor& hasta, bool diagonal, QWidget* padre = nullptr);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor _hasta;
    bool _diagonal;
};

namespace partes_consultas {

// A grey line of text (an empty table, an empty list).
QWidget* notaGris(const QString& texto, bool cursiva = false);

// A table of an answer's rows: the title with the number of rows in brackets, then "Sin
// registros." in grey when there are none, else the shared list (table from 760 of width, cards
// below) with one column per key, titled by `humanizar`, cells by `celda`. A row reacts to a tap
// only when `alTocar` is given.
QWidget* seccionTabla(const QString& titulo, const std::vector<FilaConsulta>& filas, const QStringList& claves,
                      const CeldaConsulta& celda, std::function<void(const FilaConsulta&)> alTocar = {});

// Builds the document on the thread pool and opens it on the preview page above `desde` (print,
// paper, "Guardar como…" under its name with ".pdf"); nothing when the screen is gone by then.
// A failure reaches the caller.
QCoro::Task<> imprimirDocumento(QPointer<QWidget> desde, reglas_consultas::DocumentoConsulta documento);

}  // namespace partes_consultas
}  // namespace korvan
