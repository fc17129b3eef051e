#pragma once

#include "models/vehiculo_model.h"
#include "repositories/vehiculo_repository.h"

#include <QObject>
#include <QString>

#include <vector>

namespace korvan {

class AppDatabase;

// The company's vehicles as last read from the local table (active and inactive, table order);
// `cambiado` after each load. The root loads it when it creates it.
class VehiculoProvider : public QObject {
    Q_OBJECT
public:
    explicit VehiculoProvider(AppDatabase& db, QObject* padre = nullptr) : QObject(padre), _repositorio(db) {}

    const std::vector<VehiculoModel>& vehiculos() const { return _vehiculos; }

    // Reads the table into the list and notifies; a read error reaches the caller with the list
    // kept.
    void cargarVehiculos();
    // The loaded vehicles assigned to `tecnicoId` whose state is "Activo", in list order (the
    // table is not read).
    std::vector<VehiculoModel> obtenerVehiculosDeTecnico(const QString& tecnicoId) const;

signals:
    void cambiado();

private:
    VehiculoRepository _repositorio;
    std::vector<VehiculoModel> _vehiculos;
};

}  // namespace korvan
