#pragma once

// Small pieces the business screens share: whether a screen is still shown after a wait, the
// texts of a caught error, starting a screen's flow without waiting for it, and the busy bar.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>

class QProgressBar;

namespace korvan {

// Whether the screen still exists and is shown: on its navigator's stack (covered or not), or
// visible on its own. A flow checks it after every wait and stops silently when it is false.
bool sigueMostrada(const QWidget* pantalla);
template <class Pantalla>
bool sigueMostrada(const QPointer<Pantalla>& pantalla) {
    return sigueMostrada(static_cast<const QWidget*>(pantalla.data()));
}

// The text a screen appends to its own words for a caught error: the API error's text for
// users, the message of the system's own errors, the text of anything else.
QString textoParaUsuario(std::exception_ptr error);
// The error's text form ("ApiException (500): ...", "Bad state: ..."), where a screen shows it
// as it stands.
QString textoForma(std::exception_ptr error);

// Starts a flow of a screen without waiting for it; an exception it lets through is logged.
void lanzarFlujo(QCoro::Task<> flujo);

// A page that only says something: the title bar with `titulo` and `texto` centred below it.
QWidget* paginaMensaje(const QString& titulo, const QString& texto);

// Gives `pantalla` the screens' background colour.
void fondoDePantalla(QWidget* pantalla);

// An indeterminate progress bar, thin, in the theme's orange.
QProgressBar* barraOcupado(QWidget* padre = nullptr);

}  // namespace korvan
