#pragma once

#include "screens/dashboard/figuras_tablero.h"

#include <QObject>

#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;
class ConsultaVigilada;
class ServicioTecnicoProvider;

// Where the dashboard's figures come from: the technical services from their state holder's
// list, read again whenever it announces a change; the items held in the laboratory and the
// general stock each read whole from its local table, in table order (what their state holders
// load), by a watched query, so every figure follows its table as it changes. `cambiado` is
// emitted after each new reading.
//
// The state holders of the other modules take this place as they come: the dashboard then reads
// their lists and redraws when they announce a change.
class FuenteTablero : public QObject {
    Q_OBJECT
public:
    FuenteTablero(AppDatabase& db, ServicioTecnicoProvider& servicios, QObject* padre = nullptr);
    ~FuenteTablero() override;

    const std::vector<ServicioTablero>& servicios() const { return _servicios; }
    int equiposEnServicio() const { return _equiposEnServicio; }
    int partesInventario() const { return _partesInventario; }

signals:
    void cambiado();

private:
    std::vector<ServicioTablero> _servicios;
    int _equiposEnServicio = 0;
    int _partesInventario = 0;
    std::vector<std::unique_ptr<ConsultaVigilada>> _consultas;
};

}  // namespace korvan
