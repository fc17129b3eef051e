#pragma once

#include "screens/laboratorio/reglas_equipos_laboratorio.h"
#include "widgets/lista_responsiva.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace korvan {

class ContadorEstado;
class EquipoEnServicioProvider;
class SolicitudIngresoProvider;
class UserProvider;

// "Equipos en Servicio": every laboratory item the item holder holds, with four counters over the
// whole list, a search (consecutive, client, instrument type, serial, brand or state), the table
// with each item's row of actions, and "Recibir equipo", which opens the walk-in reception. It
// loads nothing itself: its rows follow the holders of items, requests (for the client) and users
// (for the technician), once per change.
class EquiposEnServicioScreen : public QWidget {
    Q_OBJECT
public:
    using Fila = reglas_equipos_lab::FilaEquipoLab;

    explicit EquiposEnServicioScreen(QWidget* padre = nullptr);

    ListaResponsiva<Fila>* lista() const { return _lista; }
    QLineEdit* busqueda() const { return _busqueda; }
    QPushButton* botonRecibir() const { return _recibir; }
    const reglas_equipos_lab::ContadoresEquipos& contadores() const { return _contadores; }
    const std::array<ContadorEstado*, 4>& tarjetasContadores() const { return _tarjetas; }
    // Whether the empty state shows in place of the table.
    bool vacia() const;

    // Takes the holders' lists again now (what a change of them does after its event).
    void redibujar();
    // Opens the walk-in reception.
    void recibirEquipo();

private:
    void pedirRedibujar();
    void aplicarBusqueda(const QString& texto);
    void mostrarVacioOLista();

    QPointer<EquipoEnServicioProvider> _equipos;
    QPointer<SolicitudIngresoProvider> _solicitudes;
    QPointer<UserProvider> _usuarios;
    reglas_equipos_lab::ContadoresEquipos _contadores;
    QString _consulta;
    bool _redibujoPendiente = false;

    std::array<ContadorEstado*, 4> _tarjetas{};
    QLineEdit* _busqueda = nullptr;
    QPushButton* _recibir = nullptr;
    QStackedLayout* _paginas = nullptr;
    QWidget* _vacio = nullptr;
    ListaResponsiva<Fila>* _lista = nullptr;
};

}  // namespace korvan
