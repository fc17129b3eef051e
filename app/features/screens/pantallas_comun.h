#pragma once

// Small pieces the business screens share: awaiting a step of a screen's flow while the screen
// is shown, the page that only says something and the busy bar.

#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <initializer_list>
#include <optional>

class QAction;
class QIcon;
class QMenu;
class QPushButton;
class QTabBar;
class QLayout;
class QLoggingCategory;
class QProgressBar;
class QStackedLayout;

namespace korvan {

// `co_await mostrada(yo, tarea)`: the task's result (or its error), unless the screen went away
// or was closed meanwhile; then the flow stops there (TareaAbandonada), whatever the task gave.
template <class T>
QCoro::Task<> mostrada(Dueno<T> yo, QCoro::Task<> tarea) {
    std::exception_ptr error;
    try {
        co_await std::move(tarea);
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    if (error) std::rethrow_exception(error);
}
template <class T, class R>
QCoro::Task<R> mostrada(Dueno<T> yo, QCoro::Task<R> tarea) {
    std::optional<R> resultado;
    std::exception_ptr error;
    try {
        resultado.emplace(co_await std::move(tarea));
    } catch (...) {
        error = std::current_exception();
    }
    exigirMostrada(yo);
    if (error) std::rethrow_exception(error);
    co_return std::move(*resultado);
}

// The error's text form ("ApiException (500): ...", "Bad state: ..."), where a screen shows it
// as it stands.
QString textoForma(std::exception_ptr error);

// Awaits a screen's download of what it already shows from the local tables: its failure is only
// the line `etiqueta` + "sin descarga central (<error>); se muestra la copia local." under
// `categoria` (the local copy stays on the screen). The end of an abandoned task passes.
QCoro::Task<> descargaConCopiaLocal(QCoro::Task<> descarga, const QLoggingCategory& (*categoria)(), QString etiqueta);

// A screen's refresh for its title bar: the circular arrow with `ayuda` as its text and tooltip,
// owned by `pantalla`.
QAction* nuevaAccionActualizar(QWidget* pantalla, const QString& ayuda);
// Lays `pantalla` out as the title bar with `titulo` and `acciones` above a body of pages, one
// shown at a time, which it returns.
QStackedLayout* paginasBajoBarra(QWidget* pantalla, const QString& titulo, const QList<QAction*>& acciones);

// A page that only says something: the title bar with `titulo` and `texto` centred below it.
QWidget* paginaMensaje(const QString& titulo, const QString& texto);

// Takes `partes` (none may be null) out of `disposicion` and deletes them on the next pass of the
// event loop: a screen rebuilding its page from an action of that page.
void retirarPartes(QLayout* disposicion, std::initializer_list<QWidget*> partes);

// Puts a screen's floating button at its bottom right corner, 24 from the edges, above the rest.
void colocarBotonFlotante(QWidget* boton, const QWidget* pantalla);

// An indeterminate progress bar, thin, in the theme's orange.
QProgressBar* barraOcupado(QWidget* padre = nullptr);
// A page that only shows the busy bar, 220 wide, in its middle (a screen loading from the server).
QWidget* paginaCargando();

// A rounded filter chip: checkable (a choice among several; the chosen one is marked) or plain
// (it opens `menu`, or a dialog).
QPushButton* nuevoChipFiltro(const QString& texto, bool eleccion, const QIcon& icono = {}, QMenu* menu = nullptr);

// The dark band under the title bar holding `pestanas` centred, in the title bar's colours (white
// texts, the chosen tab underlined in orange). The tabs' icons are added white by the caller.
QWidget* bandaDePestanas(QTabBar* pestanas, const QString& nombre);

}  // namespace korvan
