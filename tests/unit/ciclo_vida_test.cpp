// The life-cycle signal the draft-keeping forms listen to: every application state but the
// active one, and the main window's closing.

#include "utils/ciclo_vida.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(CicloVidaAplicacion, AvisaAlSalirDelPrimerPlanoYAlCerrarLaVentana) {
    CicloVidaAplicacion ciclo;
    QSignalSpy salidas(&ciclo, &CicloVidaAplicacion::saliendoDelPrimerPlano);
    const struct {
        Qt::ApplicationState estado;
        int avisos;
    } casos[] = {{Qt::ApplicationInactive, 1}, {Qt::ApplicationSuspended, 1}, {Qt::ApplicationHidden, 1}, {Qt::ApplicationActive, 0}};
    for (const auto& caso : casos) {
        salidas.clear();
        ciclo.estadoCambiado(caso.estado);
        EXPECT_EQ(salidas.count(), caso.avisos) << caso.estado;
    }

    QObject ventana;
    ciclo.observarVentana(&ventana);
    salidas.clear();
    QEvent otro(QEvent::Show);
    QCoreApplication::sendEvent(&ventana, &otro);
    EXPECT_EQ(salidas.count(), 0);
    QEvent cierre(QEvent::Close);
    QCoreApplication::sendEvent(&ventana, &cierre);
    EXPECT_EQ(salidas.count(), 1);
}

}  // namespace
}  // namespace korvan
