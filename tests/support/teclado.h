#pragma once

// Typing in screen tests: one key press and release per character, each carrying the character
// as its text, so that non-ASCII text ("ñ", "¡", "ó") arrives as a user would type it
// (QTest::keyClicks loses it).

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace korvan::pruebas {

inline void escribir(QWidget* destino, const QString& texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype largo = texto.at(i).isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        const QString caracter = texto.mid(i, largo);
        QKeyEvent pulsacion(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, caracter);
        QApplication::sendEvent(destino, &pulsacion);
        QKeyEvent liberacion(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, caracter);
        QApplication::sendEvent(destino, &liberacion);
        i += largo - 1;
    }
}

}  // namespace korvan::pruebas
