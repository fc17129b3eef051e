#pragma once

// The logistics processes in the module-document store (module "logistica"): the open process of
// an origin by one query over the stored JSON, and the documents stored since a read, for the
// state holder's reloads (rowid order is the order of storing: every store is an INSERT OR
// REPLACE, which gives the row a rowid above every one the table has held).

#include "models/proceso_logistica_model.h"
#include "repositories/modulo_documento_repository.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

struct FilaProceso {
    std::int64_t fila = 0;  // its rowid
    QString clave;          // the id it is stored under
    ProcesoLogisticaModel modelo;
};

// One slice of a listing, in the order of storing (oldest first).
struct LecturaProcesos {
    std::vector<FilaProceso> filas;
    std::vector<QString> noLegibles;  // ids of documents that are not JSON objects
};

class LogisticaRepository {
public:
    using TramoLeido = std::function<void(LecturaProcesos tramo)>;

    explicit LogisticaRepository(AppDatabase& db) : _db(db), _documentos(db) {}

    // The most recently stored process of that origin kind and id whose state is not
    // "finalizado", by one query of the store; none when there is none.
    std::optional<ProcesoLogisticaModel> abiertoDe(const QString& origenTipo, const QString& origenId);
    // Every stored process, the most recently stored first (documents that are not JSON objects
    // are left out).
    std::vector<ProcesoLogisticaModel> listar();
    // The processes stored after rowid `desdeFila` (0: all), in slices handed to `porTramo` as
    // they are read (see ModuloDocumentoRepository::recorrerDesde). Gives the highest rowid read.
    static QCoro::Task<std::int64_t> listarDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db, std::int64_t desdeFila,
                                                 TramoLeido porTramo);
    // How many documents the module stores, and their ids.
    std::int64_t contar();
    QSet<QString> ids();

    ModuloDocumentoRepository& documentos() { return _documentos; }

private:
    AppDatabase& _db;
    ModuloDocumentoRepository _documentos;
};

}  // namespace korvan
