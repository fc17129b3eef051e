#pragma once

#include "models/informe_general_model.h"
#include "repositories/informe_general_repository.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The service reports on this device: `informes` is the last load of every stored report (all of
// them are read at creation; a failure there leaves the list empty); `cambiado` after each load
// and after each lookup by service.
class InformeGeneralProvider : public QObject {
    Q_OBJECT
public:
    explicit InformeGeneralProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<InformeGeneralModel>& informes() const { return _informes; }

    void cargarInformes();
    // Stores and queues the report (InformeGeneralRepository::guardarInforme), logs what was
    // stored for its service, then reloads. Store errors reach the caller with nothing written.
    // Returns the report's id.
    QString crearInforme(const InformeGeneralModel& informe);
    // The service's stored report; `cambiado` follows the lookup, also when there is none.
    std::optional<InformeGeneralModel> obtenerPorServicio(const QString& servicioId);
    // The same read without telling the listeners: for callers that read many services in a row.
    std::optional<InformeGeneralModel> leerPorServicio(const QString& servicioId) { return _repositorio.obtenerPorServicio(servicioId); }
    // Whether the service's report is stored on this device; the listeners are not told.
    bool existeInformeParaServicio(const QString& servicioId);

signals:
    void cambiado();

private:
    AppDatabase& _db;
    InformeGeneralRepository _repositorio;
    std::vector<InformeGeneralModel> _informes;
};

// The weighing reports' holder: an empty list, no operations.
class InformePesajeProvider : public QObject {
    Q_OBJECT
public:
    explicit InformePesajeProvider(QObject* padre = nullptr) : QObject(padre) {}

    const std::vector<InformePesajeModel>& informes() const { return _informes; }

signals:
    void cambiado();

private:
    std::vector<InformePesajeModel> _informes;
};

}  // namespace korvan
