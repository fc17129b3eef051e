#pragma once

// Parts the report form is made of: the section that opens and closes under its header, the
// labelled data row, and the form's text fields and option controls.

#include "widgets/iconos.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace korvan {

// A header (title, subtitle, chevron) that opens and closes the content below it.
class SeccionDesplegable : public QWidget {
    Q_OBJECT
public:
    SeccionDesplegable(const QString& titulo, const QString& subtitulo, bool abierta, const QString& nombre, QWidget* padre = nullptr);

    QVBoxLayout* contenido() const { return _columna; }
    bool abierta() const { return _abierta; }
    void establecerAbierta(bool abierta);
    void establecerTitulo(const QString& titulo);
    void establecerSubtitulo(const QString& subtitulo);
    QString titulo() const;
    QString subtitulo() const;
    QToolButton* cabecera() const { return _cabecera; }

private:
    void _ajustarAltoCabecera();

    QToolButton* _cabecera;
    QLabel* _titulo;
    QLabel* _subtitulo;
    QLabel* _chevron;
    QWidget* _cuerpo;
    QVBoxLayout* _columna;
    bool _abierta;
};

// One datum: the icon (22), the label in bold in a column 120 wide and the value ("-" when
// empty), 14 below it.
QWidget* datoBonito(Icono icono, const QString& etiqueta, const QString& valor);

// The form's text fields: one line, or `lineas` lines high; hint and accessible name.
QLineEdit* campoLinea(const QString& nombre, const QString& sugerencia = {});
QPlainTextEdit* campoLineas(const QString& nombre, int lineas, const QString& sugerencia = {});
// Sets the field's text only when it differs, keeping the cursor while someone types.
void ponerTexto(QLineEdit* campo, const QString& texto);
void ponerTexto(QPlainTextEdit* campo, const QString& texto);

// Fills `dueno` with one of the form's cards; the card's column (10 apart) is given back.
QVBoxLayout* columnaEnTarjeta(QWidget* dueno);

// A heading inside a section (14, bold).
QLabel* encabezado(const QString& texto);
// A thin separator line.
QWidget* separador();

}  // namespace korvan
