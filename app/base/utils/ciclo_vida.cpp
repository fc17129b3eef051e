/*
 * Funnels three sources into the single saliendoDelPrimerPlano signal: aboutToQuit, any non-active
 * state passed to estadoCambiado, and a Close event on a window given to observarVentana.
 * aboutToQuit is connected only if an application instance already exists when this object is
 * built.
 */
#include "utils/ciclo_vida.h"

#include <QCoreApplication>
#include <QEvent>

namespace korvan {

CicloVidaAplicacion::CicloVidaAplicacion(QObject* padre) : QObject(padre) {
    if (QCoreApplication* aplicacion = QCoreApplication::instance()) {
        connect(aplicacion, &QCoreApplication::aboutToQuit, this, &CicloVidaAplicacion::saliendoDelPrimerPlano);
    }
}

void CicloVidaAplicacion::observarVentana(QObject* ventana) {
    if (ventana) ventana->installEventFilter(this);
}

void CicloVidaAplicacion::estadoCambiado(Qt::ApplicationState estado) {
    if (estado != Qt::ApplicationActive) emit saliendoDelPrimerPlano();
}

bool CicloVidaAplicacion::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::Close) emit saliendoDelPrimerPlano();
    return QObject::eventFilter(objeto, evento);
}

}  // namespace korvan
