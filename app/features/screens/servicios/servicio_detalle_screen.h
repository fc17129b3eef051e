#pragma once

// One technical service visit in five tabs: its data, its state and life-cycle actions, the
// service report, the instruments handled and the parts used. It always shows the selected
// service of the services' holder (whoever opens it selects the service first) and follows its
// changes. The report tab opens only once the service has started; until then a tap on it
// goes back to the first tab with an error message.

#include "screens/servicios/contexto_detalle_servicio.h"
#include "screens/servicios/dialogos_estado_servicio.h"

#include <QWidget>

#include <array>
#include <memory>

class QButtonGroup;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class ServicioDetalleScreen : public QWidget {
    Q_OBJECT
public:
    enum Pestana { datos, estado, informe, equipos, repuestos };
    static constexpr int kPestanas = 5;

    explicit ServicioDetalleScreen(ContextoDetalleServicio contexto,
                                   std::shared_ptr<DialogosEstadoServicio> dialogos = dialogosEstadoReales(),
                                   QWidget* padre = nullptr);

    QString titulo() const;
    int pestanaActual() const;
    QToolButton* botonPestana(int pestana) const { return _botones[static_cast<std::size_t>(pestana)]; }
    // The page of a tab, made when the tab is first shown (none before).
    QWidget* pagina(int pestana) const { return _paginas[static_cast<std::size_t>(pestana)]; }
    // As a tap on the tab: the report tab of a service not started goes back to "Datos" with
    // the error message.
    void tocarPestana(int pestana);

private:
    void _mostrar(int pestana);
    void _reconstruir();
    bool _iniciado() const;

    ContextoDetalleServicio _contexto;
    std::shared_ptr<DialogosEstadoServicio> _dialogos;
    QVBoxLayout* _disposicion;
    QWidget* _barra = nullptr;
    QButtonGroup* _grupo;
    std::array<QToolButton*, kPestanas> _botones{};
    std::array<QWidget*, kPestanas> _paginas{};
    QStackedWidget* _pila;
};

}  // namespace korvan
