#pragma once

// What the list screens over a holder of documents share (the register of issued certificates,
// the accredited calibration requests, the logistics processes): the body under the title bar,
// the holder's synchronisation banner, the empty page, the floating button of whoever may create
// (also the stock screens'), and the holder's load.

#include "utils/tareas.h"
#include "widgets/banner_sincronizacion.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <functional>

class QAction;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace korvan {

// Lays `pantalla` out as the screen background, the title bar with `titulo` and `acciones`, and
// below it the body column it returns (16 around, 88 at the bottom for a floating button, 12
// between parts).
QVBoxLayout* columnaBajoBarra(QWidget* pantalla, const QString& titulo, const QList<QAction*>& acciones);

// The banner of a holder's queued operations (`pendientes()`) and their errors (`errores()`,
// record id -> text), the rejections sorted by record id.
template <class Titular>
BannerSincronizacion* bannerDeTitular(const Titular& titular, bool sinConexion) {
    BannerSincronizacion::Rechazados rechazados;
    for (auto it = titular.errores().cbegin(); it != titular.errores().cend(); ++it) rechazados.append({it.key(), it.value()});
    std::sort(rechazados.begin(), rechazados.end());
    return new BannerSincronizacion(static_cast<int>(titular.pendientes()), rechazados, sinConexion);
}

// Puts `nuevo` where `actual` stands in `columna` (at `posicion` while there is none yet) and
// makes it `actual`; the old one is hidden and deleted on the next pass of the event loop.
void reemplazarEnColumna(QVBoxLayout* columna, QWidget*& actual, QWidget* nuevo, int posicion = 0);

// A page with `contenido` (an empty state) in its middle.
QWidget* paginaCentrada(QWidget* contenido);

// The floating button of a screen's new record (a white "+" and `texto`), shown over `pantalla`;
// the screen places it (colocarBotonFlotante) whenever it is laid out.
QPushButton* botonNuevoFlotante(const QString& texto, const QString& nombre, QWidget* pantalla);

// The screen's floating button (`botonNuevoFlotante`): made and placed when `mostrar` and there is
// none, taken away when not.
void ajustarBotonFlotante(QWidget* pantalla, QPushButton*& boton, bool mostrar, const QString& texto, const QString& nombre,
                          std::function<void()> alPulsar);

// The holder's load, the server first (`cargar()`), tied to the holder; nothing without one.
template <class Titular>
void cargarTitular(const QPointer<Titular>& titular, const QString& etiqueta) {
    if (!titular) return;
    lanzarSinEsperar(titular.data(), [](Dueno<Titular> p) { return p->cargar(); }, etiqueta);
}

}  // namespace korvan
