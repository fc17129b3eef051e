/*
 * Manages client companies through four paths: an in-memory list loaded from the local repository,
 * creation with a queued create operation in one transaction, a server download written in
 * protected batches, and a permission-checked deletion. Deletion calls the server before removing
 * anything locally. The constructor may start a fire-and-forget initial load plus download.
 * Download batches share a heap `Escritura` holding the NIT view and the error count, refreshed at
 * each batch start and marked at each batch end. Deletions in flight are tracked per id in
 * `_eliminando` and announced with `eliminacionCambiada` when they start and end.
 */
#include "providers/empresa_provider.h"

#include "database/app_database.h"
#include "providers/user_provider.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/api_exception.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QSet>

#include <memory>
#include <utility>


namespace korvan {

namespace {
const QString kEtiquetaEmpresas = QStringLiteral("EMPRESA PROVIDER: ");
const QString kDiagnosticoAlta = QStringLiteral("DIAGNOSTICO EMPRESA: ");

// Only these three roles may delete; no signed-in user means no permission.
bool puedeEliminarEmpresas(const std::optional<UserModel>& usuario) {
    if (!usuario) return false;
    return usuario->rol == UserRole::superAdministrador || usuario->rol == UserRole::controlInternoCalidad ||
           usuario->rol == UserRole::directorServicios;
}
}  // namespace

EmpresaProvider::EmpresaProvider(AppDatabase& db, UserProvider& usuarios, bool descargarAlIniciar, QObject* padre)
    : QObject(padre), _db(db), _usuarios(usuarios), _repositorio(db), _servicio(SesionActual::de(db)) {
    if (descargarAlIniciar) {
        // Not awaited: the constructor returns at once. The lambda receives a `Dueno` from
        // `lanzarSinEsperar` and starts `_inicializar` with it.
        lanzarSinEsperar(this, [](Dueno<EmpresaProvider> yo) { return yo->_inicializar(); }, kEtiquetaEmpresas);
    }
}

EmpresaProvider::~EmpresaProvider() = default;

QCoro::Task<> EmpresaProvider::_inicializar() {
    const Dueno<EmpresaProvider> yo(this);
    // The local list is loaded and announced before the download starts, so the screens have data
    // even when the server cannot be reached.
    cargarEmpresas();
    try {
        auto descarga = sincronizarEmpresasDesdeApi();
        co_await yo(std::move(descarga));
    } catch (const TareaAbandonada&) {
        // Passed through rather than logged as a sync failure.
        throw;
    } catch (...) {
        // Any other failure is logged as a summary line plus the exception text at error level.
        // The local list stays as loaded.
        diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("no fue posible sincronizar desde API. Se conserva la información local."));
        diagnostico::escribir(diagnostico::categoria::clientes(), QStringLiteral("ERROR: "), diagnostico::textoDeExcepcion(std::current_exception()), {}, diagnostico::Nivel::error);
    }
}

namespace {
void registrarEmpresaCargada(const EmpresaModel& e) {
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, e.nombre + QStringLiteral(" | ID: ") + e.id.value_or(QString()));
}
}  // namespace

void EmpresaProvider::cargarEmpresas() {
    _empresas = _repositorio.obtenerEmpresas();
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("empresas cargadas desde la base local: %1").arg(_empresas.size()));
    for (const EmpresaModel& e : _empresas) registrarEmpresaCargada(e);
    emit cambiado();
}

QCoro::Task<> EmpresaProvider::sincronizarEmpresasDesdeApi() {
    const Dueno<EmpresaProvider> yo(this);
    auto descarga = _servicio.obtenerTodos();
    // Shared so both the per-record lambda and the later background release can hold it across
    // suspensions.
    auto recibidas = std::make_shared<const std::vector<EmpresaRecibida>>(co_await yo(std::move(descarga)));

    // What the batches share: the NIT rule's view of the table and the count of failed records.
    struct Escritura {
        NitsEmpresas nits;
        int conErrores = 0;
    };
    // On the heap and shared because the batch lambdas run across this frame's suspensions.
    const auto escritura = std::make_shared<Escritura>();
    auto escribirUna = [yo, escritura, recibidas](std::size_t i, const QSet<QString>& conPendientes) {
        const EmpresaRecibida& recibida = (*recibidas)[i];
        const QString id = recibida.empresa.id.value_or(QString());
        if (id.isEmpty()) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("empresa ignorada porque no tiene ID."));
            return;
        }
        if (conPendientes.contains(id)) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("se conserva la versión local de ") + id +
                                                         QStringLiteral(" porque tiene una operación pendiente."));
            return;
        }
        try {
            // The second argument is true when the server record came without a creation date.
            // `nits` is the view of the table refreshed at the start of this batch.
            yo->_repositorio.guardarOActualizarDesdeApi(recibida.empresa, !recibida.conFechaCreacion, escritura->nits);
        } catch (const ErrorEstado& e) {
            // A NIT conflict or other state error is counted and logged. Only this record is
            // skipped; the batch continues.
            ++escritura->conErrores;
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("conflicto de datos al sincronizar ID=") + id +
                                                         QStringLiteral(": ") + e.texto());
        } catch (...) {
            // Any other failure of this record is also counted and logged without stopping the
            // batch.
            ++escritura->conErrores;
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("error al sincronizar ID=") + id + QStringLiteral(": ") +
                                                         diagnostico::textoDeExcepcion(std::current_exception()));
        }
    };
    LotesEscritura lotes = lotesProtegidos(&_db, modulos::empresas, std::move(escribirUna));
    // Wraps the pending-read hook from `lotesProtegidos`: that hook still runs first, then the NIT
    // view is refreshed from the table for the new batch.
    lotes.alIniciarLote = [yo, escritura, leerPendientes = std::move(lotes.alIniciarLote)] {
        leerPendientes();
        escritura->nits.actualizar(yo->_db);
    };
    // Each batch ends with `marcarVisto` on the same NIT view, paired with the `actualizar` at its
    // start.
    lotes.alTerminarLote = [yo, escritura] { escritura->nits.marcarVisto(yo->_db); };
    auto escribir = escribirPorLotes(this, &_db, recibidas->size(), std::move(lotes));
    co_await yo(std::move(escribir));

    // The list read back in slices, each company logged as it is read; the one it replaces, and
    // the records received, are released off the GUI thread.
    auto lectura = EmpresaRepository::obtenerEmpresasPorTramos(this, &_db, &registrarEmpresaCargada);
    // Reads the full table back after every batch is written, rather than patching the list with
    // the received records.
    std::vector<EmpresaModel> todas = co_await yo(std::move(lectura));
    // Released only after the read back, when no batch callback uses the received records any
    // more.
    soltarEnSegundoPlano(std::move(recibidas));
    // `std::exchange` installs the new list and hands the old one to the background release in one
    // step.
    soltarEnSegundoPlano(std::exchange(yo->_empresas, std::move(todas)));
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("empresas cargadas desde la base local: %1").arg(yo->_empresas.size()));
    // One announcement for the whole download, after the reload.
    Q_EMIT yo->cambiado();
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("sincronización terminada. Empresas locales: %1 | registros con errores: %2")
                                                 .arg(yo->_empresas.size())
                                                 .arg(escritura->conErrores));
}

EmpresaModel EmpresaProvider::agregarEmpresaEnTransaccion(const EmpresaModel& empresa) {
    // Logs the incoming id, or the text "null" when the model has none.
    diagnostico::escribir(diagnostico::categoria::clientes(), kDiagnosticoAlta, QStringLiteral("inicio de agregarEmpresa | nombre=") + empresa.nombre +
                                            QStringLiteral(" | id=") + empresa.id.value_or(QStringLiteral("null")));
    return _db.transaccion([&] {
        const EmpresaModel guardada = _repositorio.agregarEmpresa(empresa);
        const QString id = *guardada.id;
        diagnostico::escribir(diagnostico::categoria::clientes(), kDiagnosticoAlta, QStringLiteral("empresa guardada en la base local | id=") + id);
        diagnostico::escribir(diagnostico::categoria::clientes(), kDiagnosticoAlta, QStringLiteral("encolando CREAR | id=") + id + QStringLiteral(" | error=(cola)"));
        try {
            // The queue payload is built from the row as read back from the table, not from the
            // argument. If that read finds nothing, no CREAR row is queued and the stored company
            // is still returned.
            if (const auto leida = _repositorio.buscarPorId(id)) {
                // The queue id is the entity name, an underscore, the company id and "_CREAR".
                SyncPendientesRepository(_db).agregar({.endpoint = modulos::empresas.endpoint,
                                                       .entidad = modulos::empresas.entidad,
                                                       .operacion = TipoOperacion::crear,
                                                       .id = modulos::empresas.entidad + u'_' + id + QStringLiteral("_CREAR"),
                                                       .payload = leida->mapaParaApi(),
                                                       .registroId = id});
                diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("CREAR agregado a SyncPendientes. ID=") + id);
            }
        } catch (...) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("error agregando CREAR a SyncPendientes. ID=") + id +
                                                 QStringLiteral(" | ERROR=") +
                                                 diagnostico::textoDeExcepcion(std::current_exception()));
            // Rethrown after logging so the transaction fails and the company row is not kept
            // either.
            throw;
        }
        return guardada;
    });
}

EmpresaModel EmpresaProvider::agregarEmpresa(const EmpresaModel& empresa) {
    const EmpresaModel guardada = agregarEmpresaEnTransaccion(empresa);
    // Only what has been committed reaches the list.
    cargarEmpresas();
    return guardada;
}

std::optional<EmpresaModel> EmpresaProvider::buscarPorId(const QString& id) { return _repositorio.buscarPorId(id); }

QCoro::Task<> EmpresaProvider::eliminarEmpresa(QString id) {
    const Dueno<EmpresaProvider> yo(this);
    // The checks run in this order before any state changes: permission, a non-blank id, existence
    // in the local table, no queued operation for the company, and no deletion of it already
    // running.
    if (!puedeEliminarEmpresas(_usuarios.usuarioActual())) {
        throw Fallo(QStringLiteral("No tiene permisos para eliminar empresas."));
    }
    // An id made only of blanks counts as empty.
    if (id.trimmed().isEmpty()) throw ErrorArgumento(QStringLiteral("El ID de la empresa es obligatorio."));
    if (!_repositorio.buscarPorId(id)) throw ErrorEstado(QStringLiteral("No se encontró la empresa local con ID: ") + id);
    if (SyncPendientesRepository(_db).tienePendienteDeRegistro(modulos::empresas, id)) {
        throw ErrorEstado(QStringLiteral(
            "La empresa tiene operaciones pendientes de sincronización. Sincronícela antes de eliminarla."));
    }
    // One deletion of a company at a time: a second one while the first waits for the server
    // would send a second DELETE and then find the company already gone.
    if (_eliminando.contains(id)) {
        throw ErrorEstado(QStringLiteral("La eliminación de esta empresa ya está en curso."));
    }
    // Marked and announced before the first await, so a second call for the same id reaching the
    // check above is refused.
    _eliminando.insert(id);
    emit eliminacionCambiada(id);
    // The guard removes the mark and announces when this coroutine's frame ends, on success or on
    // any exception. If `yo.vive()` is false by then it does nothing.
    const Guarda enCurso([yo, id] {
        if (!yo.vive()) return;
        yo->_eliminando.remove(id);
        emit yo->eliminacionCambiada(id);
    });

    try {
        auto envio = _servicio.eliminar(id);
        co_await yo(std::move(envio));
    } catch (const ApiException& e) {
        // Only a not-found answer is absorbed. Any other API error propagates before local data is
        // touched.
        if (!EmpresasEnServidor::diceEmpresaInexistente(e)) throw;
        yo.comprobar();
        diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("la empresa ya no existe en el servidor; se completa la eliminación local. ID=") + id);
    }

    // The local delete runs only after the server call succeeded or reported the company missing.
    yo->_repositorio.eliminarEmpresa(id);
    yo->cargarEmpresas();
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEmpresas, QStringLiteral("empresa eliminada definitivamente. ID=") + id);
}

}  // namespace korvan
