#pragma once

#include "models/inventario_equipo_model.h"
#include "repositories/inventario_equipo_repository.h"
#include "repositories/sync_pendientes_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvan {

class AppDatabase;
class UserProvider;

// The counts of one download of the register.
struct ConteoDescargaEquipos {
    int actualizados = 0;  // written over (or added to) the local table
    int protegidos = 0;    // kept: the record has a queued operation
    int ignorados = 0;     // without an id
    bool operator==(const ConteoDescargaEquipos&) const = default;
};

// The own measuring equipment held in memory, announced with `cambiado`. Nothing runs at its
// construction: the screen loads the local rows when it opens, then downloads.
//
// Create and update need a user who may administer the inventory, delete a superAdministrador.
// Each write stores or deletes the row and queues its operation in one transaction (the
// permission check inside it: a refusal leaves table and queue untouched); the list is read
// again and listeners are told only after that transaction has ended, committed or rolled back,
// so the list never shows what was not kept.
class InventarioEquipoProvider : public QObject {
    Q_OBJECT
public:
    using Lista = std::vector<InventarioEquipoModel>;

    InventarioEquipoProvider(AppDatabase& db, UserProvider& usuarios, QObject* padre = nullptr);

    // The current list, in table order (a share that a load replaces and never changes).
    const Lista& equipos() const { return *_equipos; }
    // The counts of the last download that ended well.
    ConteoDescargaEquipos ultimaDescarga() const { return _ultimaDescarga; }

    // Reads the table into the list and notifies; a failure raises and keeps the list.
    void cargarEquipos();
    // The server's list into the table in batches (a record with any queued operation of the
    // register keeps its row; one without an id is skipped), with the push engine held from the
    // request until the last batch is written; then the load. The download never deletes. A
    // failed request raises and writes nothing; a failure midway keeps the batches written and
    // raises, the list untouched.
    QCoro::Task<> sincronizarDesdeApi();
    // Stores the record (its id, or a new one) and queues its "CREAR"; the id.
    QString agregarEquipo(const InventarioEquipoModel& equipo);
    // Writes the record over its row and queues "ACTUALIZAR"; no row of that id: nothing changes
    // and nothing is queued.
    void actualizarEquipo(const InventarioEquipoModel& equipo);
    // Queues "ELIMINAR" and deletes the row in one transaction (a record whose creation was never
    // sent leaves no queue row at all).
    void eliminarEquipo(const QString& id);

signals:
    void cambiado();

private:
    template <class F>
    auto _escribir(F&& escritura);
    // The load after a write; a failure is only logged (the write's outcome stands).
    void _recargarTrasEscritura();
    void _encolar(const InventarioEquipoModel& equipo, TipoOperacion tipo);
    void _exigirAdministracion() const;
    void _exigirSuperAdministrador() const;

    AppDatabase& _db;
    UserProvider& _usuarios;
    InventarioEquipoRepository _repositorio;
    std::shared_ptr<const Lista> _equipos = std::make_shared<const Lista>();
    ConteoDescargaEquipos _ultimaDescarga;
};

}  // namespace korvan
