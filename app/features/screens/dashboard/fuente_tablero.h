#pragma once

#include "screens/dashboard/figuras_tablero.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;
class ConsultaVigilada;
class InventarioProvider;
class ServicioTecnicoProvider;

// Where the dashboard's figures come from: the technical services from their state holder's
// list, read again whenever it announces a change; the items held in the laboratory read whole
// from their local table by a watched query; and the general stock, the list its state holder has
// loaded (0 until it loads). `cambiado` is emitted after each new reading and each change a holder
// announces.
//
// The state holders of the other modules take this place as they come: the dashboard then reads
// their lists and redraws when they announce a change.
class FuenteTablero : public QObject {
    Q_OBJECT
public:
    // Without `inventario` the stock figure stays 0.
    FuenteTablero(AppDatabase& db, ServicioTecnicoProvider& servicios, InventarioProvider* inventario = nullptr,
                  QObject* padre = nullptr);
    ~FuenteTablero() override;

    const std::vector<ServicioTablero>& servicios() const { return _servicios; }
    int equiposEnServicio() const { return _equiposEnServicio; }
    int partesInventario() const;

signals:
    void cambiado();

private:
    std::vector<ServicioTablero> _servicios;
    int _equiposEnServicio = 0;
    QPointer<InventarioProvider> _inventario;
    std::vector<std::unique_ptr<ConsultaVigilada>> _consultas;
};

}  // namespace korvan
