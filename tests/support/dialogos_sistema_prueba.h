#pragma once

// Working the platform's own dialogs in screen tests: the file, print and message dialogs are
// windows of their own, found among the application's top-level windows.

#include "teclado.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace korvan::pruebas {

// The visible dialog of type D, once it is the active window (it then takes the keys); none when
// none is within `milisegundos`.
template <class D>
D* dialogoDelSistemaAbierto(int milisegundos = 5000) {
    D* dialogo = nullptr;
    (void)QTest::qWaitFor(
        [&dialogo] {
            dialogo = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) dialogo = d;
            }
            return dialogo && QApplication::activeWindow() == dialogo;
        },
        milisegundos);
    return dialogo;
}

// The name field of the file dialog (the toolkit's own dialog, not the system's native one).
inline QLineEdit* campoNombreArchivo(QFileDialog* dialogo) {
    auto* campo = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Its completion list would take the Enter that accepts the dialog.
    if (campo) campo->setCompleter(nullptr);
    return campo;
}

// Types `ruta` into the open file dialog's name field as a user would and presses Enter. False
// when no file dialog is open or the typed text did not arrive.
inline bool elegirEnDialogoDeArchivos(const QString& ruta) {
    QFileDialog* dialogo = dialogoDelSistemaAbierto<QFileDialog>();
    QLineEdit* campo = dialogo ? campoNombreArchivo(dialogo) : nullptr;
    if (!campo) return false;
    campo->selectAll();
    escribir(campo, ruta);
    if (campo->text() != ruta) return false;
    QTest::keyClick(campo, Qt::Key_Return);
    return true;
}

}  // namespace korvan::pruebas
