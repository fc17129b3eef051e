/*
 * Keeps an in-memory copy of the instrument catalogue in step with the local table. The
 * constructor loads it, single adds and updates put the row as read back from the repository into
 * the list, and a download rewrites the table and then replaces the list whole. Every change ends
 * in `cambiado`, and the list is only ever filled from what the repository reads, never from the
 * caller's input.
 */
#include "providers/equipo_provider.h"

#include "database/app_database.h"
#include "repositories/escritura_por_lotes.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace korvan {

namespace {
// Prefix for every log line written by this provider.
const QString kEtiquetaEquipos = QStringLiteral("EQUIPO PROVIDER: ");
}  // namespace

EquipoProvider::EquipoProvider(AppDatabase& db, QObject* padre)
    : QObject(padre), _db(db), _repositorio(db), _servicio(SesionActual::de(db)) {
    // A failed first load is logged and swallowed, so the provider is still built, with an empty
    // list.
    try {
        cargarEquipos();
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEquipos, QStringLiteral("error cargando equipos: ") +
                                             diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

void EquipoProvider::cargarEquipos() {
    _equipos = _repositorio.obtenerEquipos();
    emit cambiado();
}

EquipoModel EquipoProvider::agregarEquipo(const EquipoModel& equipo) {
    // The id on the returned model decides the path: with an id the row is read back and appended;
    // without one, or when that read finds nothing, the whole list is reloaded.
    const EquipoModel guardado = _repositorio.guardarEquipo(equipo);
    // What a reload would give: the new row comes last in table order.
    if (const std::optional<EquipoModel> leido = guardado.id ? _repositorio.obtenerPorId(*guardado.id) : std::nullopt) {
        _equipos.push_back(*leido);
        emit cambiado();
    } else {
        cargarEquipos();
    }
    return guardado;
}

void EquipoProvider::actualizarEquipo(const EquipoModel& equipo) {
    _repositorio.actualizarEquipo(equipo);
    // The row as stored now, in its place; a list that does not hold it is read again whole.
    const std::optional<EquipoModel> leido = equipo.id ? _repositorio.obtenerPorId(*equipo.id) : std::nullopt;
    // An entry matches only with a present id equal to the input's, so entries without an id are
    // never patched.
    const auto lugar = std::find_if(_equipos.begin(), _equipos.end(), [&](const EquipoModel& e) { return e.id && e.id == equipo.id; });
    if (!leido || lugar == _equipos.end()) {
        cargarEquipos();
        return;
    }
    *lugar = *leido;
    emit cambiado();
}

std::optional<EquipoModel> EquipoProvider::obtenerPorId(const QString& id) { return _repositorio.obtenerPorId(id); }

// After the first await the provider is reached through `yo`, and the download, batch write and
// read-back run in that order.
QCoro::Task<> EquipoProvider::sincronizarEquiposDesdeApi() {
    const Dueno<EquipoProvider> yo(this);
    auto descarga = _servicio.obtenerTodos();
    // The received records are shared and const, so the batch callback and this frame use one copy
    // for every batch.
    auto recibidos = std::make_shared<const std::vector<EquipoModel>>(co_await yo(std::move(descarga)));
    // The batch writer calls this once per index, with the ids that have queued operations.
    // Records with a missing or empty id are logged and skipped; the rest go to
    // guardarOActualizarDesdeApi with that set.
    auto escribirUno = [yo, recibidos](std::size_t i, const QSet<QString>& conPendientes) {
        const EquipoModel& e = (*recibidos)[i];
        if (!e.id || e.id->isEmpty()) {
            diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEquipos, QStringLiteral("equipo ignorado porque no tiene ID."));
            return;
        }
        yo->_repositorio.guardarOActualizarDesdeApi(e, conPendientes);
    };
    auto escribir = escribirPorLotes(this, &_db, recibidos->size(),
                                     lotesProtegidos(&_db, modulos::equipos, std::move(escribirUno)));
    co_await yo(std::move(escribir));
    // The whole catalogue read back in slices too; the list it replaces, and the records
    // received, are released off the GUI thread.
    auto lectura = EquipoRepository::obtenerEquiposPorTramos(this, &_db);
    std::vector<EquipoModel> todos = co_await yo(std::move(lectura));
    soltarEnSegundoPlano(std::move(recibidos));
    // std::exchange puts the fresh list in and hands the old one to soltarEnSegundoPlano in one
    // step, so `_equipos` is never left empty in between.
    soltarEnSegundoPlano(std::exchange(yo->_equipos, std::move(todos)));
    Q_EMIT yo->cambiado();
    // The count logged is the size of the table as read back, not the number of records received.
    diagnostico::escribir(diagnostico::categoria::clientes(), kEtiquetaEquipos, QStringLiteral("equipos en la base local: %1").arg(yo->_equipos.size()));
}

}  // namespace korvan
