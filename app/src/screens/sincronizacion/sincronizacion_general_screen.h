#pragma once

#include <QWidget>

namespace korvan {

class PanelSincronizacionGeneral;

// The page of the general synchronisation panel (the super administrator's, from the side menu):
// the title bar and the panel, opened, filling the page.
class SincronizacionGeneralScreen : public QWidget {
    Q_OBJECT
public:
    explicit SincronizacionGeneralScreen(QWidget* padre = nullptr);
    PanelSincronizacionGeneral* panel() const { return _panel; }

private:
    PanelSincronizacionGeneral* _panel;
};

}  // namespace korvan
