#pragma once

#include "raiz_app.h"

#include <functional>

class QMainWindow;
class QTranslator;

namespace korvan {

// The application's root: places every module's shared objects (in `_colocarEntradas`, in the
// order in which they look each other up), builds the frame inside the host's main window and
// creates the push engine and the connectivity service with it.
class KorvanApp : public RaizApp {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "KORVAN Professional";

    KorvanApp(QMainWindow* ventana, ObjetosDeArranque objetos);
    ~KorvanApp() override;

    // Builds the frame inside the window: theme, locale es_CO with the toolkit's Spanish texts,
    // the navigator (reachable through `claveNavegador`), the objects placed to be created at
    // once, and the first page: the start-up screen, unless `primeraPagina` makes another one.
    void construirMarco(const std::function<QWidget*()>& primeraPagina = {});

    // The root whose window shows `widget` (see `RaizApp::de`).
    static KorvanApp* de(const QWidget* widget);

private:
    void _colocarEntradas();
    void _crearInmediatos();

    QPointer<QMainWindow> _ventana;
    QTranslator* _traduccionQt = nullptr;
};

}  // namespace korvan
