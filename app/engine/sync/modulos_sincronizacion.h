#pragma once

// One descriptor per endpoint family, all registered in one place (modulos_sincronizacion.cpp):
// the family's endpoint, entity and token (its `ModuloApi`, data layer), the title of its group
// in the synchronisation panel, its send handler, the ordering rules of its queued rows and its
// step of the central download. The push pass and the download are loops over these
// descriptors; a module is added by adding its descriptor at its place in the list (the list's
// order is the download's order) and placing its objects in the root.

#include "cola/modulos_api.h"
#include "database/tablas/sync_pendientes.h"
#include "repositories/sync_pendientes_repository.h"
#include "sync/paso_descarga.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace korvan {

struct ServiciosEnvio;

// Sends one queued row of its module (sync/despacho.h).
using ManejadorEnvio = QCoro::Task<> (*)(std::shared_ptr<ServiciosEnvio>, SyncPendiente);

// An ordering rule: a row of the module waits (deferred, nothing written to it, its record
// blocked for the rest of the pass) while an operation of a related record of another module is
// queued.
struct EsperaEnCola {
    // Where "queued" is read.
    enum class Lectura {
        // The pass's list as read at its start (rows of `esperado` with one of
        // `operacionesEsperadas`); a record leaves it when this pass sends one of those rows.
        listaDeLaPasada,
        // The queue table at the moment of the row: any row of `esperado`'s endpoint and entity.
        colaActual,
    };

    const ModuloApi* esperado = nullptr;
    Lectura lectura = Lectura::listaDeLaPasada;
    std::vector<TipoOperacion> operacionesEsperadas{};
    // The operations of this module that wait; empty: every one.
    std::vector<TipoOperacion> operacionesQueEsperan{};
    // The record waited for: the row's own record id when empty; otherwise the first of these
    // payload members that is present, as text, trimmed (an unreadable payload is the row's
    // failure). A row that names none (or an empty one) waits too, unless `sinRegistroEspera`
    // is false.
    std::vector<std::string_view> clavesDelRegistro{};
    // The log lines of a row that waits for `registro`, and of one that names none.
    std::function<void(const SyncPendiente&, const QString& registro)> alEsperar{};
    std::function<void(const SyncPendiente&)> sinRegistro{};
    bool sinRegistroEspera = true;
};

// A row of the module deferred because its parent (a record of `padre`) is not on the server
// yet, as its handler says ("DEPENDENCIA_PENDIENTE: <nombre> <id> ..."): when the same pass then
// sends that parent, one more pass follows, and `aviso` + the parent's id is logged.
struct OtraPasadaTrasPadre {
    const ModuloApi* padre = nullptr;
    QString nombre;
    QString aviso;
};

struct ModuloSincronizacion {
    const ModuloApi* modulo = nullptr;
    // The title of its group in the synchronisation panel; none: the endpoint as it is.
    QString etiqueta{};
    // False for a family whose records are never queued (it may still have a download step).
    bool enCola = true;
    // Its send handler; none while its module is not built: its rows stay queued, untouched.
    ManejadorEnvio manejador = nullptr;
    std::vector<EsperaEnCola> esperas{};
    std::optional<OtraPasadaTrasPadre> otraPasadaTrasPadre{};
    // Extra diagnostics of a failed send (not of a deferral), logged before the failure is
    // recorded.
    std::function<void(std::exception_ptr)> diagnosticoDeFallo{};
    std::optional<PasoDescarga> descarga{};
};

// Every descriptor, in the download's order.
const std::vector<ModuloSincronizacion>& modulosSincronizacion();
// The descriptor of a queue endpoint (exact name), or none.
const ModuloSincronizacion* moduloDeEndpoint(const QString& endpoint);

}  // namespace korvan
