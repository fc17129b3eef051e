#pragma once

#include "models/inventario_herramienta_model.h"
#include "repositories/inventario_herramienta_repository.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

// The tools register held in memory, announced with `cambiado`. Its construction starts the
// start-up work (unless `iniciar` is false): the local rows, then the download, whose failure is
// ignored (neither logged nor kept in `error`); `inicializacion` waits for it. No operation
// checks a permission: the screen offers the writes to who may administer the inventory.
//
// Each write (add, edit, delete) stores the row and queues its operation in one transaction; the
// list is read again and listeners are told only after that transaction has ended (after the
// outermost commit when the caller holds one), so the list never shows a write that was rolled
// back. A failed write leaves its text in `error`, notifies and raises; the list stays as it
// was.
class InventarioHerramientaProvider : public QObject {
    Q_OBJECT
public:
    using Lista = std::vector<InventarioHerramientaModel>;

    explicit InventarioHerramientaProvider(AppDatabase& db, bool iniciar = true, QObject* padre = nullptr);

    // The current list (a share that a load replaces and never changes).
    const Lista& herramientas() const { return *_herramientas; }
    std::shared_ptr<const Lista> instantanea() const { return _herramientas; }
    // Grows by one at every load that replaced the list (screens rebuild their rows only then).
    std::uint64_t versionLista() const { return _versionLista; }
    bool cargando() const { return _cargando; }
    // The text of the last failure (load or write) until the next load or `limpiarError`.
    const std::optional<QString>& error() const { return _error; }
    // Whether `error` is the failure of a load (the screen shows its error content only then).
    bool errorDeCarga() const { return _error && _errorDeCarga; }

    // Completes when the start-up work has ended (at once when there is none or it is over).
    QCoro::Task<> inicializacion();

    // Reads the table into the list: `cargando` and notify, then the rows (a failure goes into
    // `error`, the list stays), then `cargando` off and notify. Never raises.
    void cargarHerramientas();
    // The server's list into the table (tools with any queued operation of the register keep
    // their row; tools without an id are skipped and logged), in batches of one transaction each,
    // with the push engine held from the request until the last batch is written; then the load.
    // A failed request raises and writes nothing; a failure midway keeps the batches written
    // before it and raises. Neither touches the list nor `error`.
    QCoro::Task<> sincronizarDesdeApi();
    // Stores the tool (its id, or a new one) and queues its "CREAR"; the id.
    QString agregarHerramienta(const InventarioHerramientaModel& herramienta);
    // Writes the tool over its row and queues "ACTUALIZAR"; a tool without a row queues nothing.
    void actualizarHerramienta(const InventarioHerramientaModel& herramienta);
    // The soft delete: the stored tool with state "INACTIVO" and the change time now, as an edit.
    // An empty id does nothing; an id not in the table fails ("Herramienta no encontrada: " + id).
    void eliminarHerramienta(const QString& id);
    void limpiarError();

signals:
    void cambiado();
    void inicializacionTerminada();

private:
    QCoro::Task<> _iniciar();
    // Runs `escritura` in a transaction; the load follows once it has committed. A failure goes
    // into `error` (listeners told) and is raised again.
    template <class F>
    auto _escribir(F&& escritura);
    void _encolar(const InventarioHerramientaModel& guardada, bool crear);
    void _fallo(std::exception_ptr error, bool deCarga);

    AppDatabase& _db;
    InventarioHerramientaRepository _repositorio;
    std::shared_ptr<const Lista> _herramientas = std::make_shared<const Lista>();
    std::uint64_t _versionLista = 0;
    bool _cargando = false;
    std::optional<QString> _error;
    bool _errorDeCarga = false;
    bool _iniciando = false;
};

}  // namespace korvan
