/*
 * Builds the admission forms' text fields and the helpers that treat a QLineEdit and a
 * QPlainTextEdit alike, so a form can keep both kinds in one list and read, write or follow them
 * without knowing which is which. It also sizes a filtered match list under a field and draws the
 * clear icon.
 */
#include "screens/laboratorio/campos_ingreso.h"

#include "theme.h"
#include "widgets/lista_responsiva.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>

namespace korvan {

QLineEdit* nuevoCampoLinea(const QString& hint, Qt::InputMethodHints teclado) {
    auto* campo = new QLineEdit;
    campo->setPlaceholderText(hint);
    campo->setInputMethodHints(teclado);
    campo->setFont(fuente(15));
    return campo;
}

QPlainTextEdit* nuevoCampoLineas(const QString& hint, int lineas) {
    auto* campo = new QPlainTextEdit;
    campo->setPlaceholderText(hint);
    campo->setTabChangesFocus(true);
    campo->setFont(fuente(15));
    // The height fits the asked lines plus the document margin above and below and a fixed 12. For
    // example, a line spacing of 20, 3 lines and a margin of 4 give 60 + 8 + 12 = 80.
    const int alto = QFontMetrics(campo->font()).lineSpacing() * lineas;
    campo->setFixedHeight(alto + 2 * static_cast<int>(campo->document()->documentMargin()) + 12);
    return campo;
}

QString textoDeCampo(const QWidget* campo) {
    if (const auto* linea = qobject_cast<const QLineEdit*>(campo)) return linea->text();
    if (const auto* lineas = qobject_cast<const QPlainTextEdit*>(campo)) return lineas->toPlainText();
    return {};
}

void ponerTextoDeCampo(QWidget* campo, const QString& texto) {
    // Skipping equal text means listeners connected through `alCambiarTexto` are not called, and
    // the cursor does not move, when nothing would change.
    if (textoDeCampo(campo) == texto) return;
    if (auto* linea = qobject_cast<QLineEdit*>(campo)) {
        linea->setText(texto);
    } else if (auto* lineas = qobject_cast<QPlainTextEdit*>(campo)) {
        lineas->setPlainText(texto);
    }
}

void alCambiarTexto(QWidget* campo, QObject* contexto, std::function<void()> alCambiar) {
    if (auto* linea = qobject_cast<QLineEdit*>(campo)) {
        // The lambda drops the signal's argument so both kinds share one callback shape. The
        // connection ends when `contexto` is destroyed, and a widget of any other kind gets no
        // connection.
        QObject::connect(linea, &QLineEdit::textChanged, contexto, [alCambiar] { alCambiar(); });
    } else if (auto* lineas = qobject_cast<QPlainTextEdit*>(campo)) {
        QObject::connect(lineas, &QPlainTextEdit::textChanged, contexto, [alCambiar] { alCambiar(); });
    }
}

void mostrarFilasFiltradas(ListaResponsivaBase* lista, int altoMaximo) {
    lista->reaplicarCriterio();
    const int filas = lista->filasMostradas()->rowCount();
    if (filas == 0) {
        lista->hide();
        return;
    }
    const QListView* vista = lista->vistaTarjetas();
    // The row height is the first row's size hint (at least 1) plus the spacing on both sides.
    // With a hint of 42, no spacing, a frame of 1 and 3 rows, the height is 3×42 + 2 + 4 = 132,
    // below a cap of 250.
    const int fila = qMax(1, vista->sizeHintForRow(0)) + 2 * vista->spacing();
    lista->setFixedHeight(qMin(altoMaximo, filas * fila + 2 * vista->frameWidth() + 4));
    lista->show();
}

QIcon iconoLimpiar() {
    // Two round-capped diagonals across a transparent 48×48 pixmap; QIcon scales it to wherever it
    // is shown.
    QPixmap lienzo(48, 48);
    lienzo.fill(Qt::transparent);
    QPainter p(&lienzo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(colores::grisTextoOscuro), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(34, 34));
    p.drawLine(QPointF(34, 14), QPointF(14, 34));
    p.end();
    return QIcon(lienzo);
}

}  // namespace korvan
