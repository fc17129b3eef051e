/*
 * Loads a service's spare-part write-offs by first importing the server's copy under a hold on the
 * push engine, then publishing the local rows. Syncs and deletions write locally, then reuse
 * `cargarPorServicio`, so each successful change is followed by a reload of the list from the
 * repository. `cambiado` is emitted at the start of a load and again once the local rows are
 * published or their read fails.
 */
#include "providers/repuesto_dado_de_baja_provider.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"

namespace korvan {

RepuestoDadoDeBajaProvider::RepuestoDadoDeBajaProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {}

QCoro::Task<> RepuestoDadoDeBajaProvider::cargarPorServicio(QString servicioId) {
    // Trimmed before the blank check, so an id made only of spaces returns without emitting or
    // loading; the trimmed id is used for both the request and the read.
    servicioId = servicioId.trimmed();
    if (servicioId.isEmpty()) co_return;
    const Dueno<RepuestoDadoDeBajaProvider> yo(this);
    Q_EMIT cambiado();
    try {
        // Held from before the request until the import is written: no pass delivers a change of
        // a write-off (whose queued row keeps it from the import) between the server's answer
        // and the write of its older copy.
        auto retencion = ContextoSincronizacion::de(_db).retenerParaDescarga();
        // Kept in `motorRetenido` until the end of the try block, which lasts past the import
        // write.
        const Suspension motorRetenido = co_await yo(std::move(retencion));
        auto consulta = yo->_servicio.obtenerPorServicio(servicioId);
        const std::vector<Json> registros = co_await yo(std::move(consulta));
        yo->_repositorio.importarDesdeServidor(registros, servicioId);
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::inventario(), QString(),
                              QStringLiteral("No fue posible actualizar las bajas desde el servidor: ") +
                                  diagnostico::textoDeExcepcion(std::current_exception()),
                              {}, diagnostico::Nivel::error);
    }
    std::vector<RepuestoDadoDeBajaModel> locales;
    try {
        locales = yo->_repositorio.obtenerPorServicio(servicioId);
    } catch (...) {
        Q_EMIT yo->cambiado();
        throw;
    }
    const auto& categoria = diagnostico::categoria::inventario();
    diagnostico::escribir(categoria, QString(), QStringLiteral("========== CARGA REPUESTOS DADOS DE BAJA =========="));
    diagnostico::escribir(categoria, QStringLiteral("SERVICIO CONSULTADO: "), servicioId);
    diagnostico::escribir(categoria, QStringLiteral("REGISTROS EN BD: "), QString::number(locales.size()));
    for (const RepuestoDadoDeBajaModel& b : locales) {
        diagnostico::escribir(categoria, QStringLiteral("BD → "),
                              b.nombre + QStringLiteral(" | CANTIDAD: ") + json::textoNumero(b.cantidad) +
                                  QStringLiteral(" | MOTIVO: ") + b.motivo + QStringLiteral(" | INVENTARIO: ") + b.inventarioId);
    }
    diagnostico::escribir(categoria, QString(), QStringLiteral("===================================================="));
    // Replaced only after the local read succeeded.
    yo->_bajas = std::move(locales);
    Q_EMIT yo->cambiado();
}

QCoro::Task<> RepuestoDadoDeBajaProvider::sincronizarPorServicio(std::vector<RepuestoDadoDeBajaModel> bajas, QString servicioId) {
    // A throw here ends the task before the reload is started.
    _repositorio.sincronizarPorServicio(bajas, servicioId);
    auto carga = cargarPorServicio(servicioId);
    co_await std::move(carga);
}

QCoro::Task<> RepuestoDadoDeBajaProvider::eliminar(QString id, QString servicioId) {
    // As in `sincronizarPorServicio`, a failed delete skips the reload.
    _repositorio.eliminar(id);
    auto carga = cargarPorServicio(servicioId);
    co_await std::move(carga);
}

}  // namespace korvan
