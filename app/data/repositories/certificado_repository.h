#pragma once

// The issued certificates in the module-document store (module "certificado"), as the state
// holder reads them: the listed fields of many documents by one query over the stored JSON
// (never decoding a whole document), and whole documents by id.
//
// Every store of a document replaces its row with a new one whose rowid is above every rowid the
// table has held (INSERT OR REPLACE takes the next rowid before it removes the old row), and
// nothing deletes a certificate; so the documents stored since a read are exactly the rows
// above the highest rowid that read saw, and rowid order is the order of storing.

#include "models/certificado_emitido_model.h"
#include "repositories/modulo_documento_repository.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvan {

class AppDatabase;

inline const QString kModuloCertificado = QStringLiteral("certificado");

// One stored document as the list reads it.
struct FilaListadoCertificado {
    std::int64_t fila = 0;              // its rowid: its place in the order of storing
    QString clave;                      // the id it is stored under
    CertificadoEmitidoModel modelo;     // its listed fields
};

// One slice of a listing, in the order of storing (oldest first).
struct LecturaListadoCertificados {
    std::vector<FilaListadoCertificado> filas;
    std::int64_t ultimaFila = 0;                // the highest rowid read so far (documents not readable as JSON included)
    std::vector<QString> noLegibles;            // ids of documents whose text is not JSON
};

class CertificadoRepository {
public:
    using TramoLeido = std::function<void(LecturaListadoCertificados tramo)>;

    explicit CertificadoRepository(AppDatabase& db);

    // The listed fields of the documents stored after rowid `desdeFila` (0: all), by one query
    // run in statements of a few hundred rows; each statement's rows go to `porTramo` as they
    // are read, and once a slice has held the event loop for the database's batch time
    // (ContextoSincronizacion::duracionLoteDescarga) the loop gets a turn. Gives the highest
    // rowid read. TareaAbandonada when `dueno` or the database is gone at a turn (`porTramo` is
    // called only while both live).
    static QCoro::Task<std::int64_t> listarDesde(QPointer<QObject> dueno, QPointer<AppDatabase> db, std::int64_t desdeFila,
                                                 TramoLeido porTramo);

    // The stored document or none (ErrorFormato when it is not a JSON object).
    std::optional<Json> obtener(const QString& id) { return _documentos.obtener(kModuloCertificado, id); }
    ModuloDocumentoRepository& documentos() { return _documentos; }

private:
    ModuloDocumentoRepository _documentos;
};

}  // namespace korvan
