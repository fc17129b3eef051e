#pragma once

// The "Estado" tab of the service detail: a summary of the selected service and the action
// area of its state (areaDeAcciones), through whose buttons the visit moves along its life
// cycle. The tab keeps only the events recorded for the service, read after its first frame
// and again after each event button. An action runs tied to the tab: what it lets out is logged
// and shown in the error dialog. While an action runs (its dialogs, the operation and the
// reload of the events), and while the events are read, every button of the area is disabled:
// a second press cannot repeat it, and no press meets events read before its write.

#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/dialogos_estado_servicio.h"
#include "screens/servicios/reglas_detalle_servicio.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <map>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvan {

class FinalizarTab : public QWidget {
    Q_OBJECT
public:
    FinalizarTab(ContextoDetalleServicio contexto, std::shared_ptr<DialogosEstadoServicio> dialogos, QWidget* padre = nullptr);

    const QSet<QString>& eventosRegistrados() const { return _eventos; }
    // An action, or a reading of the events, is running (the buttons are disabled).
    bool ocupada() const { return _ocupada; }
    // The button of `accion` shown now, if any.
    QPushButton* boton(AccionEstado accion) const;
    // What the area shows now.
    const std::vector<ElementoArea>& area() const { return _area; }

    // As a press of the action's button: runs its flow tied to the tab.
    void pulsar(AccionEstado accion);
    // Reads the recorded events of the selected service again (nothing while an action runs).
    void cargarSeguimiento();

private:
    // The flows of the buttons, each tied to the tab.
    struct Flujos;
    QString _rolActual() const;
    void _reconstruir();

    ContextoDetalleServicio _contexto;
    std::shared_ptr<DialogosEstadoServicio> _dialogos;
    QSet<QString> _eventos;
    bool _ocupada = false;
    std::vector<ElementoArea> _area;
    QVBoxLayout* _columna;
    QPointer<QWidget> _contenido;
    std::map<AccionEstado, QPointer<QPushButton>> _botones;
};

}  // namespace korvan
