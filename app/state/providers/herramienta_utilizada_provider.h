#pragma once

#include "models/herramienta_utilizada_model.h"
#include "repositories/herramienta_utilizada_repository.h"

#include <QObject>

#include <vector>

namespace korvan {

class AppDatabase;

// The tools noted against handled instruments, as last read (`herramientas`); `cambiado` after
// each load. The root loads it when it creates it.
class HerramientaUtilizadaProvider : public QObject {
    Q_OBJECT
public:
    explicit HerramientaUtilizadaProvider(AppDatabase& db, QObject* padre = nullptr) : QObject(padre), _repositorio(db) {}

    const std::vector<HerramientaUtilizadaModel>& herramientas() const { return _herramientas; }

    // Reads the table (created first when missing); errors reach the caller with the list kept.
    void cargarHerramientas();

signals:
    void cambiado();

private:
    HerramientaUtilizadaRepository _repositorio;
    std::vector<HerramientaUtilizadaModel> _herramientas;
};

}  // namespace korvan
