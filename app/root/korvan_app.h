#pragma once

#include "primer_cuadro.h"
#include "raiz_app.h"

#include <functional>

class QMainWindow;
class QTranslator;

namespace korvan {

// The application's root: places every module's shared objects (in `_colocarEntradas`, in the
// order in which they look each other up), builds the frame inside the host's main window and
// creates the push engine and the connectivity service with it. It also owns the first-frame
// queue and the periodic download the entry point installs.
class KorvanApp : public RaizApp {
    Q_OBJECT
public:
    static constexpr const char* kTitulo = "KORVAN Professional";

    // The periodic download (empty: none): one incremental central download, run by the
    // connectivity service every 300 s and when the network returns.
    using DescargaPeriodica = std::function<QCoro::Task<>()>;

    KorvanApp(QMainWindow* ventana, ObjetosDeArranque objetos, EsperasMarco esperas = {});
    ~KorvanApp() override;

    // Builds the frame inside the window: theme, locale es_CO with the toolkit's Spanish texts,
    // the navigator (handed to the navigator key), the objects placed to be created at once, and
    // the first page: the start-up screen (with the pause of `esperas()`), unless `primeraPagina`
    // makes another one.
    void construirMarco(const std::function<QWidget*()>& primeraPagina = {});

    // Actions to run once the host's window has drawn its first frame; the host notifies it.
    PrimerCuadro& primerCuadro() { return _primerCuadro; }

    // The periodic download, read each time it is due (the entry point installs it).
    const DescargaPeriodica& descargaPeriodica() const { return _descargaPeriodica; }
    void establecerDescargaPeriodica(DescargaPeriodica descarga) { _descargaPeriodica = std::move(descarga); }

    // The root whose window shows `widget` (see `RaizApp::de`).
    static KorvanApp* de(const QWidget* widget);

private:
    void _colocarEntradas();
    void _crearInmediatos();

    QPointer<QMainWindow> _ventana;
    QTranslator* _traduccionQt = nullptr;
    PrimerCuadro _primerCuadro;
    DescargaPeriodica _descargaPeriodica;
};

}  // namespace korvan
