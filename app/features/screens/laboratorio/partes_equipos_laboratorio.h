#pragma once

// Parts the lists of laboratory items share: the counter card of a state (tappable where the
// screen gives it an action) and the history sheet of one item's traceability.

#include "models/equipo_en_servicio_model.h"
#include "models/trazabilidad_equipo_model.h"
#include "screens/laboratorio/reglas_equipos_laboratorio.h"

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <vector>

namespace korvan {

// A card with an icon, a label and a number. Marked: its border in the full colour, 2 px wide;
// otherwise the colour at 25 %, 1 px.
class ContadorEstado : public QAbstractButton {
    Q_OBJECT
public:
    ContadorEstado(const QString& etiqueta, const QIcon& icono, const QColor& color, QWidget* padre = nullptr);

    const QString& etiqueta() const { return _etiqueta; }
    int valor() const { return _valor; }
    bool marcado() const { return _marcado; }
    void establecerValor(int valor);
    void establecerMarcado(bool marcado);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _etiqueta;
    QIcon _icono;
    QColor _color;
    int _valor = 0;
    bool _marcado = false;
};

// The icon of a traceability state's appearance.
QIcon iconoEstadoTrazabilidad(reglas_equipos_lab::IconoEstadoTraz cual);

// One entry of the time line: the dot in the state's colour (with the line to the next entry
// unless it is the last), the state pill with its icon, the date-time and the observation.
class EntradaHistorial : public QWidget {
    Q_OBJECT
public:
    EntradaHistorial(const TrazabilidadEquipoModel& entrada, bool ultima, QWidget* padre = nullptr);
    bool ultima() const { return _ultima; }
    const QColor& color() const { return _color; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor _color;
    bool _ultima;
};

// The body of the history sheet: the drag handle, the consecutive, the instrument's line and the
// time line of `entradas` in their order, or "No hay registros de trazabilidad.".
class HistorialTrazabilidad : public QWidget {
    Q_OBJECT
public:
    HistorialTrazabilidad(const EquipoEnServicioModel& equipo, const std::vector<TrazabilidadEquipoModel>& entradas,
                          QWidget* padre = nullptr);
    QList<EntradaHistorial*> entradas() const;
};

}  // namespace korvan
