/*
 * Converts between `Empresa` rows and `EmpresaModel` and carries out the company repository's
 * reads and writes. Both writing paths run the NIT check and the insert in one `transaccion` call.
 * The check reads every company and compares NITs trimmed and lower-cased, optionally skipping one
 * id. The adding path also writes diagnostic lines about the id and the row count.
 */
#include "repositories/empresa_repository.h"

#include "database/app_database.h"
#include "database/tablas/empresas.h"
#include "repositories/id_registro.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {
const QString kDiagnostico = QStringLiteral("DIAGNOSTICO ID EMPRESA: ");

// Copies all eight fields one to one, nulls included.
EmpresaModel aDominio(const Empresa& fila) {
    return {.id = fila.id,
            .nombre = fila.nombre,
            .nit = fila.nit,
            .codigoCliente = fila.codigoCliente,
            .nombreComercial = fila.nombreComercial,
            .activa = fila.activa,
            .fechaCreacion = fila.fechaCreacion,
            .fechaActualizacion = fila.fechaActualizacion};
}

// All eight columns, nulls included.
EmpresasCompanion aFila(const EmpresaModel& e, const QString& id) {
    return EmpresasCompanion::insert({.id = id,
                                      .nombre = e.nombre,
                                      .nit = e.nit,
                                      .codigoCliente = e.codigoCliente,
                                      .nombreComercial = e.nombreComercial,
                                      .activa = e.activa,
                                      .fechaCreacion = e.fechaCreacion,
                                      .fechaActualizacion = e.fechaActualizacion});
}
}  // namespace

std::vector<EmpresaModel> EmpresaRepository::obtenerEmpresas() {
    std::vector<EmpresaModel> empresas;
    // One domain model per row, in the order the select returns them.
    for (const Empresa& fila : _db.seleccionar(_db.empresas())) empresas.push_back(aDominio(fila));
    return empresas;
}

std::optional<EmpresaModel> EmpresaRepository::buscarPorId(const QString& id) {
    const EmpresasTable& t = _db.empresas();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return aDominio(*fila);
}

// " ABC-1 " and "abc-1" both normalise to "abc-1", so they count as the same NIT.
QString EmpresaRepository::_normalizarNit(const QString& nit) { return nit.trimmed().toLower(); }

void EmpresaRepository::_validarNitDisponible(const QString& nit, const std::optional<QString>& excluirId) {
    const QString normal = _normalizarNit(nit);
    // Checked on the normalised text, so a NIT of only spaces is refused as empty.
    if (normal.isEmpty()) throw ErrorArgumento(QStringLiteral("El NIT es obligatorio para registrar una empresa."));
    // The check reads every row, so its cost grows with the number of stored companies.
    for (const Empresa& fila : _db.seleccionar(_db.empresas())) {
        // The excluded id lets a company update itself without matching its own stored NIT.
        if (excluirId && fila.id == *excluirId) continue;
        if (_normalizarNit(fila.nit) == normal) {
            throw ErrorEstado(QStringLiteral("El NIT \"") + nit + QStringLiteral("\" ya está registrado en otra empresa."));
        }
    }
}

EmpresaModel EmpresaRepository::agregarEmpresa(const EmpresaModel& empresa) {
    // A given id is kept; otherwise `nuevoIdRegistro` supplies one.
    const QString id = empresa.id ? *empresa.id : nuevoIdRegistro();
    // This lookup only feeds the diagnostic line and does not stop the insert when the id already
    // exists.
    const auto existente = buscarPorId(id);
    diagnostico::escribir(kDiagnostico,
                          QStringLiteral("id=%1 | yaExistia=%2 | nombreExistente=%3")
                              .arg(id, existente ? QStringLiteral("true") : QStringLiteral("false"),
                                   existente ? existente->nombre : QStringLiteral("null")));
    _db.transaccion([&] {
        // The check runs in the same `transaccion` call as the insert, so the rows it scans are
        // the ones read just before writing.
        _validarNitDisponible(empresa.nit, std::nullopt);
        _db.insertar(_db.empresas(), aFila(empresa, id));
    });
    diagnostico::escribir(kDiagnostico, QStringLiteral("empresas guardadas en la base local: %1")
                                            .arg(_db.consultar(QStringLiteral("SELECT COUNT(*) AS n FROM empresas"))
                                                     .front()
                                                     .entero(u"n")
                                                     .value_or(0)));
    diagnostico::escribir(QStringLiteral("ULTIMA EMPRESA INSERTADA: "), empresa.nombre + QStringLiteral(" | ID: ") + id);
    // The caller gets its own data with the id actually used.
    return empresa.copyWith(id);
}

void EmpresaRepository::guardarOActualizarDesdeApi(const EmpresaModel& empresa) {
    // An absent or empty id is refused before any write, since the id is the key of the
    // insert-or-update.
    if (!empresa.id || empresa.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("La empresa recibida de la API no tiene un ID válido."));
    }
    _db.transaccion([&] {
        _validarNitDisponible(empresa.nit, empresa.id);
        // The existing row with this id is overwritten rather than causing a failure.
        _db.insertar(_db.empresas(), aFila(empresa, *empresa.id), ModoInsercion::InsertarOActualizar);
    });
}

}  // namespace korvan
