/*
 * Builds the page of the general synchronisation panel: a white background, a title bar carrying
 * the panel's own title, and the panel below it. The panel pointer is kept so the page can hand it
 * out.
 */
#include "screens/sincronizacion/sincronizacion_general_screen.h"

#include "theme.h"
#include "widgets/barra_titulo.h"
#include "widgets/panel_sincronizacion_general.h"

#include <QVBoxLayout>

namespace korvan {

SincronizacionGeneralScreen::SincronizacionGeneralScreen(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("sincronizacionGeneralScreen"));
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(QString::fromUtf8(PanelSincronizacionGeneral::kTitulo)));
    _panel = new PanelSincronizacionGeneral(true, this);
    // Stretch factor 1 gives the panel all the height the title bar leaves.
    disposicion->addWidget(_panel, 1);
}

}  // namespace korvan
