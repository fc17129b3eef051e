#pragma once

// The preview page of a document just built or fetched (the service sheet of a saved report,
// the stored PDF of a report): its pages, the paper to print it on ("A4" or "Letter"), printing
// through the platform's print service, and "Guardar como…" (on the desktop sharing is saving).

#include "plataforma/servicios_plataforma.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvan {

class VistaPreviaPdfScreen : public QWidget {
    Q_OBJECT
public:
    // `nombreArchivo`: the name offered when saving and the print job's name (names built from
    // server texts are passed as they are: saving sanitises them).
    VistaPreviaPdfScreen(QByteArray bytes, QString titulo, QString nombreArchivo, QWidget* padre = nullptr);

    // The papers offered, in order: "A4" (2 cm margins) and "Letter" (1 inch margins).
    static QList<plataforma::FormatoPapel> formatos();

    const QByteArray& bytes() const { return _bytes; }
    const QString& nombreArchivo() const { return _nombreArchivo; }
    const plataforma::FormatoPapel& formato() const { return _formato; }
    // Chooses the paper `indice` of `formatos()` (as its button does).
    void elegirFormato(int indice);
    QAbstractButton* botonFormato(int indice) const { return _botones.value(indice); }

    // Prints on the chosen paper; saves where the user chooses. Both run as the page's actions.
    void imprimir();
    void guardarComo();

private:
    QByteArray _bytes;
    QString _nombreArchivo;
    plataforma::FormatoPapel _formato;
    QList<QAbstractButton*> _botones;
};

}  // namespace korvan
