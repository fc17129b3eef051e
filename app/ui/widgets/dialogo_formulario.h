#pragma once

// The in-window dialog of the entry forms (a new location, a new contact, the new-client
// wizard) and the confirmation of a risky action: a white box over the dimmed window with a
// title, a scrolling body and a row of buttons at the bottom. Like the result dialog, only its
// own buttons close it.

#include "widgets/capa_modal.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvan {

class DialogoFormulario : public CapaModal {
    Q_OBJECT
public:
    struct Propiedades {
        QString titulo{};
        int anchoMaximo = 560;
        int altoMaximo = 650;
        // The box as large as the window allows up to the maximums (less 32 on each axis),
        // instead of as high as its content asks.
        bool ocuparVentana = false;
    };

    DialogoFormulario(QWidget* contexto, Propiedades propiedades);

    // Where the form goes (it scrolls when taller than the box allows).
    QVBoxLayout* cuerpo() const { return _cuerpo; }
    // The row of buttons under the body, aligned to the right.
    QHBoxLayout* botones() const { return _botones; }
    QScrollArea* desplazable() const { return _desplazable; }
    // The white box, in this widget's coordinates.
    QRect caja() const;

    // A text button ("Cancelar", "Atrás") and the filled button of the main action, added to
    // the row; a red one for an action that cannot be undone.
    QPushButton* agregarBotonTexto(const QString& texto);
    QPushButton* agregarBotonPrincipal(const QString& texto, bool peligro = false);

    // Ends the dialog: it closes and `terminado` tells the one waiting for it.
    void terminar();
    bool terminadoYa() const { return _terminado; }

    // Waits until `dialogo` has ended (true) or was destroyed with its window (false).
    static QCoro::Task<bool> esperar(QPointer<DialogoFormulario> dialogo);

    // Opens `nuevo` with the focus on `foco`, waits until it ends and gives what `leer` reads of
    // it then; `sinResultado` when no window can show it or it died with its window. The dialog
    // is deleted afterwards.
    template <class D, class R, class Lector>
    static QCoro::Task<R> mostrarYEsperar(D* nuevo, QWidget* foco, R sinResultado, Lector leer) {
        QPointer<D> dialogo = nuevo;
        if (!dialogo->tieneVentana()) {
            delete dialogo;
            co_return sinResultado;
        }
        dialogo->abrir(foco);
        auto espera = esperar(dialogo.data());
        const bool terminado = co_await std::move(espera);
        R resultado = terminado && dialogo ? leer(*dialogo) : sinResultado;
        delete dialogo;
        co_return resultado;
    }

signals:
    void terminado();

protected:
    void colocarPanel() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    Propiedades _propiedades;
    QWidget* _panel;
    QWidget* _titulo;
    QScrollArea* _desplazable;
    QWidget* _contenido;
    QVBoxLayout* _cuerpo;
    QHBoxLayout* _botones;
    bool _terminado = false;
};

// Asks before a risky action: `titulo`, `texto`, "Cancelar" and the confirming button (red when
// `peligro`). Escape cancels. True only when confirmed; false also when no window can show it.
QCoro::Task<bool> confirmar(QWidget* contexto, QString titulo, QString texto, QString textoConfirmar, bool peligro = true);

}  // namespace korvan
