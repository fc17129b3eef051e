#pragma once

#include "models/repuesto_dado_de_baja_model.h"
#include "repositories/repuesto_dado_de_baja_repository.h"
#include "services/servicios_inventario.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvan {

class AppDatabase;

// The write-offs of the service last loaded (`bajas`, empty at creation; nothing loads then),
// and the saves and deletions of the service report. `cambiado` when a load starts and ends.
class RepuestoDadoDeBajaProvider : public QObject {
    Q_OBJECT
public:
    explicit RepuestoDadoDeBajaProvider(AppDatabase& db, QObject* padre = nullptr);

    const std::vector<RepuestoDadoDeBajaModel>& bajas() const { return _bajas; }

    // Refreshes the service's write-offs from the server (a failure is only logged: the local
    // rows are used as they are), the push engine held from before the request until the import
    // is written, then publishes the local rows. A blank id does nothing.
    QCoro::Task<> cargarPorServicio(QString servicioId);
    // Saves the service's edited list (RepuestoDadoDeBajaRepository::sincronizarPorServicio),
    // then `cargarPorServicio`; a failed save reloads nothing.
    QCoro::Task<> sincronizarPorServicio(std::vector<RepuestoDadoDeBajaModel> bajas, QString servicioId);
    // Deletes one write-off, then `cargarPorServicio`.
    QCoro::Task<> eliminar(QString id, QString servicioId);
    // Every write-off, and one person's pending ones; the list is not touched.
    std::vector<RepuestoDadoDeBajaModel> cargarTodos() { return _repositorio.obtenerTodos(); }
    std::vector<RepuestoDadoDeBajaModel> cargarPendientesPorPersona(const QString& tecnicoId) {
        return _repositorio.obtenerPendientesPorPersona(tecnicoId);
    }

signals:
    void cambiado();

private:
    AppDatabase& _db;
    RepuestoDadoDeBajaRepository _repositorio;
    RepuestoDadoDeBajaService _servicio;
    std::vector<RepuestoDadoDeBajaModel> _bajas;
};

}  // namespace korvan
