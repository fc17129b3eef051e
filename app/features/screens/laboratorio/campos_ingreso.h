#pragma once

// The text fields of the admission forms: one-line and multi-line fields read, written and
// followed through one set of helpers, so that a form keeps its fields in one list whatever
// their kind.

#include <QIcon>
#include <QString>

#include <functional>

class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace korvan {

class ListaResponsivaBase;

// A one-line field with a hint (placeholder) and the keyboard hints of its kind.
QLineEdit* nuevoCampoLinea(const QString& hint, Qt::InputMethodHints teclado = Qt::ImhNone);
// A field of `lineas` lines; Tab leaves it.
QPlainTextEdit* nuevoCampoLineas(const QString& hint, int lineas);
// The text of a QLineEdit or a QPlainTextEdit (empty for anything else).
QString textoDeCampo(const QWidget* campo);
// Replaces the text (a change like any other: its listeners hear it); nothing when it is equal.
void ponerTextoDeCampo(QWidget* campo, const QString& texto);
// Calls `alCambiar` after every change of the field's text, the user's or the program's, for as
// long as `contexto` lives.
void alCambiarTexto(QWidget* campo, QObject* contexto, std::function<void()> alCambiar);
// A list of matches under a field (cards, filtered by its criterion): judged again, hidden
// while it shows no row, else bordered and as high as its rows up to `altoMaximo`.
void mostrarFilasFiltradas(ListaResponsivaBase* lista, int altoMaximo);
// A small cross: the clear buttons of the fields.
QIcon iconoLimpiar();

}  // namespace korvan
