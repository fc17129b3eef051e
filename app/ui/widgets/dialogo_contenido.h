#pragma once

// A dialog with a title, a content of the caller's (a form, a confirmation text, a drawing
// pad, a viewer) and a row of buttons, drawn inside the application's window like the result
// dialog. A button closes it unless the caller's check keeps it open; Escape closes it without
// a button; a click on the backdrop does nothing.

#include "widgets/capa_modal.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPushButton;

namespace korvan {

class DialogoContenido : public CapaModal {
    Q_OBJECT
public:
    enum class Posicion { centro, abajo };
    struct Boton {
        QString texto;
        // The raised orange button (the one Enter presses); the others are text buttons.
        bool principal = false;
    };
    struct Propiedades {
        QString titulo{};
        QWidget* contenido = nullptr;  // the dialog takes it over
        QList<Boton> botones{};
        int ancho = 460;
        // `abajo`: a sheet along the bottom edge of the window.
        Posicion posicion = Posicion::centro;
        // Called with the index of a pressed button, while the dialog is open; the dialog closes
        // only when it answers true. Without it every button closes.
        std::function<bool(int boton)> alPulsar{};
    };

    DialogoContenido(QWidget* contexto, Propiedades propiedades);

    QWidget* contenido() const { return _contenido; }
    QPushButton* boton(int indice) const;
    const QString& titulo() const { return _titulo; }

    // Closes the dialog with `resultado` as if a button of that index had closed it, without
    // asking `alPulsar` (for choices placed in the content).
    void terminarCon(int resultado) { terminar(resultado); }

    // The dialog of this kind open on top in the window of `widget`, if any.
    static DialogoContenido* abierto(const QWidget* widget);

signals:
    // The dialog closed: the index of the button, -1 for Escape.
    void cerrado(int boton);

protected:
    void colocarPanel() override;
    void keyPressEvent(QKeyEvent* evento) override;
    // The panel follows the content when it grows or shrinks (a field shows its error).
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void pulsar(int boton);
    void terminar(int boton);

    QString _titulo;
    std::function<bool(int)> _alPulsar;
    Posicion _posicion;
    int _ancho;
    int _principal = -1;
    QWidget* _panel;
    QWidget* _encabezado;
    QWidget* _desplazable;
    QWidget* _contenido;
    QWidget* _filaBotones;
    QList<QPushButton*> _botones;
};

// Opens the dialog and waits until it closes. Gives the index of the button that closed it
// (-1 for Escape), or none when the dialog died with its window. The dialog is deleted before
// this completes: read what the form holds in `alPulsar`.
QCoro::Task<std::optional<int>> ejecutarDialogo(DialogoContenido* dialogo);

}  // namespace korvan
