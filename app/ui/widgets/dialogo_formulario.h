#pragma once

// The preset of the entry forms (a new location, a new contact, the new-client wizard), the
// confirmation of a risky action and the time picker: an in-window dialog (`CapaModal`) with a
// dark blue title, a column of fields that scrolls, and 44 px buttons. Enter does nothing of
// its own (a focused main button presses itself) and Escape does nothing unless asked: only its
// own buttons end it.

#include "widgets/capa_modal.h"

#include <QIcon>
#include <QString>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace korvan {

class DialogoFormulario : public CapaModal {
    Q_OBJECT
public:
    struct Propiedades {
        QString titulo{};
        QList<Boton> botones{};
        int ancho = 560;
        int altoMaximo = 650;
        // The box as large as the window allows up to the maximums, instead of as high as its
        // content asks.
        bool ocuparVentana = false;
        bool escapeCancela = false;
        std::function<bool(int boton)> alPulsar{};
    };

    DialogoFormulario(QWidget* contexto, Propiedades propiedades);

    // Where the form goes (it scrolls when taller than the box allows).
    QVBoxLayout* columna() const { return _columna; }

private:
    QVBoxLayout* _columna;
};

// Asks before a risky action: `titulo`, `texto`, "Cancelar" and the confirming button (red when
// `peligro`, with `iconoConfirmar` before its text when given). Escape cancels. True only when
// confirmed; false also when no window can show it.
QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar, bool peligro = true,
                            QIcon iconoConfirmar = {});

}  // namespace korvan
