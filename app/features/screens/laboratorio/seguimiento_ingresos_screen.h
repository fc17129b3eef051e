#pragma once

#include "screens/laboratorio/modelo_seguimiento_ingresos.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>

class QAction;
class QStackedLayout;

namespace korvan {

class EquipoEnServicioProvider;
class SolicitudIngresoProvider;
class UserProvider;

// The follow-up list drawn as cards: a request is a card that opens and closes when tapped; its
// children are painted as the card's content (the information block, the note without items,
// the button of a mass request, one framed block per item with its own button). Never a widget
// per row. A press on an enabled button is reported by its signal.
class VistaSeguimientoIngresos : public QTreeView {
    Q_OBJECT
public:
    explicit VistaSeguimientoIngresos(ModeloSeguimientoIngresos* modelo, QWidget* padre = nullptr);

    ModeloSeguimientoIngresos* modelo() const { return _modelo; }
    // Where the reception button of a row is drawn, in the viewport's coordinates (empty when the
    // row has none or is not laid out).
    QRect rectBoton(const QModelIndex& indice) const;

signals:
    void recibirEquipoPulsado(const QString& equipoId);
    void recibirEquiposPulsado(const QString& solicitudId);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    // A tap on the row: a request opens or closes, an enabled button reports itself.
    void pulsar(const QModelIndex& indice, std::optional<QPoint> punto);

    ModeloSeguimientoIngresos* _modelo;
};

// "Recibir equipos": every admission request stored on the device with the consolidated state of
// its items, and the way into the reception of one item or of all items of a mass request. It
// loads both holders once it is shown, follows every change of either (and of the signed-in
// user) by changing its model in place, and reloads both from the title bar's "Actualizar".
class SeguimientoIngresosScreen : public QWidget {
    Q_OBJECT
public:
    enum class Contenido { cargando, vacio, lista };

    // The holders must outlive the screen.
    SeguimientoIngresosScreen(SolicitudIngresoProvider& solicitudes, EquipoEnServicioProvider& equipos, UserProvider& usuarios,
                              QWidget* padre = nullptr);

    Contenido contenido() const { return _contenido; }
    ModeloSeguimientoIngresos* modelo() const { return _modelo; }
    VistaSeguimientoIngresos* vista() const { return _vista; }
    QAction* accionActualizar() const { return _actualizar; }

    // The reloads of "Actualizar": the requests, then the items.
    void actualizar();
    // Open the reception of one item / of every item of a request (by the holders' current lists).
    void recibirEquipo(const QString& equipoId);
    void recibirEquipos(const QString& solicitudId);

private:
    void alCambiar();
    void mostrarContenido();

    QPointer<SolicitudIngresoProvider> _solicitudes;
    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<UserProvider> _usuarios;
    ModeloSeguimientoIngresos* _modelo;
    VistaSeguimientoIngresos* _vista = nullptr;
    QAction* _actualizar = nullptr;
    QStackedLayout* _paginas = nullptr;
    QWidget* _cargando = nullptr;
    QWidget* _vacio = nullptr;
    QWidget* _lista = nullptr;
    Contenido _contenido = Contenido::cargando;
};

}  // namespace korvan
