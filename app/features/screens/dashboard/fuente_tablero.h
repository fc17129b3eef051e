#pragma once

#include "screens/dashboard/figuras_tablero.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;
class ConsultaVigilada;
class EquipoEnServicioProvider;

// Where the dashboard's figures come from: the technical services and the general stock, each
// read whole from its local table, in table order (what their state holders load), by a watched
// query, so every figure follows its table as it changes; the items held in the laboratory from
// their state holder's list. `cambiado` is emitted after each new reading and each change of the
// holder.
//
// The state holders of the other modules take this place as they come: the dashboard then reads
// their lists and redraws when they announce a change.
class FuenteTablero : public QObject {
    Q_OBJECT
public:
    FuenteTablero(AppDatabase& db, EquipoEnServicioProvider* equiposServicio, QObject* padre = nullptr);
    ~FuenteTablero() override;

    const std::vector<ServicioTablero>& servicios() const { return _servicios; }
    int equiposEnServicio() const;
    int partesInventario() const { return _partesInventario; }

    // Asks the holders for a load of their local tables without waiting for it (the dashboard,
    // after its first frame: else the figures show 0 until the first download).
    void cargarLocal();

signals:
    void cambiado();

private:
    std::vector<ServicioTablero> _servicios;
    QPointer<EquipoEnServicioProvider> _equiposServicio;
    int _partesInventario = 0;
    std::vector<std::unique_ptr<ConsultaVigilada>> _consultas;
};

}  // namespace korvan
