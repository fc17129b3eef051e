#pragma once

#include "screens/dashboard/figuras_tablero.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace korvan {

class EquipoEnServicioProvider;
class InventarioProvider;
class ServicioTecnicoProvider;

// Where the dashboard's figures come from: the technical services from their state holder's
// list, read again whenever it announces a change; the items held in the laboratory and the
// general stock, the lists their state holders have loaded (0 until they load). `cambiado` is emitted after each new reading and each change a holder
// announces.
//
// The state holders of the other modules take this place as they come: the dashboard then reads
// their lists and redraws when they announce a change.
class FuenteTablero : public QObject {
    Q_OBJECT
public:
    // Without `equiposServicio` or `inventario` that figure stays 0.
    FuenteTablero(ServicioTecnicoProvider& servicios, EquipoEnServicioProvider* equiposServicio,
                  InventarioProvider* inventario = nullptr, QObject* padre = nullptr);
    ~FuenteTablero() override;

    const std::vector<ServicioTablero>& servicios() const { return _servicios; }
    int equiposEnServicio() const;
    int partesInventario() const;

signals:
    void cambiado();

private:
    std::vector<ServicioTablero> _servicios;
    QPointer<EquipoEnServicioProvider> _equiposServicio;
    QPointer<InventarioProvider> _inventario;
};

}  // namespace korvan
