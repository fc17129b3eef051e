#pragma once

#include "models/dispositivo_autorizado.h"
#include "services/dispositivo_service.h"
#include "utils/tareas.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAction;
class QStackedWidget;

namespace korvan {

class ListaAgrupada;
class TextoAjustado;

// "Dispositivos autorizados": the register of devices from which users may sign in, grouped by
// user, read from the server each time. With `puedeLiberar` an active device can be released,
// freeing its place for a replacement. Online only; its API client works on `sesion` (the
// frame's).
class DispositivosScreen : public QWidget {
    Q_OBJECT
public:
    DispositivosScreen(bool puedeLiberar, SesionActual& sesion, LimitesApi limites = {}, QWidget* padre = nullptr);

    ListaAgrupada* lista() const { return _lista; }
    bool puedeLiberar() const { return _puedeLiberar; }
    bool cargando() const { return _cargando; }
    const std::optional<QString>& error() const { return _error; }
    bool verRetirados() const { return _verRetirados; }
    QAction* accionHistorial() const { return _historial; }
    QAction* accionActualizar() const { return _actualizar; }

    // Reads the register again; offers the release of a device (the screen's own flows).
    void recargar();
    void liberar(const DispositivoAutorizado& dispositivo);

private:
    // The flows, tied to the screen as their owner (see utils/tareas.h).
    struct Flujos;
    void mostrar();

    bool _puedeLiberar;
    DispositivoService _servicio;
    std::vector<DispositivoAutorizado> _dispositivos;
    bool _cargando = true;
    bool _verRetirados = false;
    std::optional<QString> _error;

    QAction* _historial;
    QAction* _actualizar;
    QStackedWidget* _estados;
    TextoAjustado* _textoError = nullptr;
    QWidget* _vacio;
    ListaAgrupada* _lista;
};

}  // namespace korvan
