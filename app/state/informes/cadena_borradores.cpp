/*
 * Runs the draft writes of one service. Queued writes drain the pending deque through one
 * coroutine, and immediate writes call _escribir directly. Both ask _fotosPorGuardar which photo
 * bytes are not kept yet and store them before the text. That method caches the ids found in the
 * drafts' table and in the stored photos. The number each request takes from _pedidos is compared
 * with _ultimaEscrita to decide whether a write still lands. A failed write empties the cache, so
 * the next write reads it again.
 */
#include "informes/cadena_borradores.h"

#include "database/app_database.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "utils/diagnostico.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <qcoro/qcorosignal.h>

namespace korvan {

namespace {

void registrarFallo(const std::exception& e) {
    diagnostico::error(diagnostico::categoria::informes(), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "), QString(), e);
}

}  // namespace

// Ids repeated across blocks collapse into one. The transaction in _escribir keeps exactly this
// set and lets go of every other kept photo of the service.
QSet<QString> idsFotosBorrador(const ValoresInforme& valores) {
    QSet<QString> ids;
    for (const BloqueEquipo& b : valores.bloques) {
        for (const FotoInforme& f : b.fotos) ids.insert(f.id());
    }
    return ids;
}

CadenaBorradores::CadenaBorradores(AppDatabase& db, QString servicioId) : _db(&db), _servicioId(std::move(servicioId)) {}

// Numbers follow the order of asking. Only a call made while idle starts the coroutine; later
// calls just append and are taken by the same loop. Passing shared_from_this keeps the chain alive
// across suspensions even after the form is gone.
void CadenaBorradores::encolar(ValoresInforme valores) {
    if (_cerrada) return;
    _pendientes.push_back({++_pedidos, std::move(valores)});
    if (_corriendo) return;
    _corriendo = true;
    lanzarSinEsperarDelProceso(_correr(shared_from_this()), QStringLiteral("ERROR GUARDANDO BORRADOR LOCAL: "));
}

// The text is built here, on the caller's thread. Taking a fresh number before clearing the queue
// means any write the coroutine already has in flight carries a lower number, so _escribir skips
// it once this one has landed.
void CadenaBorradores::escribirAhora(const ValoresInforme& valores) {
    if (_cerrada) return;
    const std::uint64_t numero = ++_pedidos;
    _pendientes.clear();
    try {
        const std::vector<FotoPorGuardar> fotos = _fotosPorGuardar(valores);
        _escribir(numero, textoBorrador(valores), idsFotosBorrador(valores), fotos);
    } catch (const std::exception& e) {
        registrarFallo(e);
    }
}

// The drafts' photo ids are read on the first call only. Ids in neither cache are looked up in one
// query, and those found as stored photos join _enEvidencias. Example: blocks with photos a, b, a,
// where a is already kept and b is stored nowhere: desconocidas is {b}, nothing is found, and the
// result is [b], each id once.
std::vector<CadenaBorradores::FotoPorGuardar> CadenaBorradores::_fotosPorGuardar(const ValoresInforme& valores) {
    if (!_db) return {};
    if (!_fotosLeidas) {
        _enBorrador = BorradorInformeGeneralRepository(*_db).idsFotos(_servicioId);
        _fotosLeidas = true;
    }
    QSet<QString> desconocidas;
    for (const BloqueEquipo& b : valores.bloques) {
        for (const FotoInforme& f : b.fotos) {
            if (!_enBorrador.contains(f.id()) && !_enEvidencias.contains(f.id())) desconocidas.insert(f.id());
        }
    }
    if (!desconocidas.isEmpty()) _enEvidencias.unite(EvidenciaFotograficaRepository(*_db).existentes(desconocidas));
    std::vector<FotoPorGuardar> fotos;
    QSet<QString> vistas;
    for (const BloqueEquipo& b : valores.bloques) {
        for (const FotoInforme& f : b.fotos) {
            if (!desconocidas.contains(f.id()) || _enEvidencias.contains(f.id()) || vistas.contains(f.id())) continue;
            vistas.insert(f.id());
            fotos.push_back({f.id(), f.foto().foto});
        }
    }
    return fotos;
}

// Recording the id lets later writes skip these bytes. If the surrounding transaction or batch
// fails, the callers empty _enBorrador.
void CadenaBorradores::_guardarFoto(const FotoPorGuardar& foto) {
    BorradorInformeGeneralRepository(*_db).guardarFoto(_servicioId, foto.id, foto.bytes);
    _enBorrador.insert(foto.id);
}

void CadenaBorradores::_escribir(std::uint64_t numero, const QByteArray& texto, const QSet<QString>& idsFotos,
                                 const std::vector<FotoPorGuardar>& fotos) {
    // Example: write 3 has landed, then write 2 arrives, so nothing happens.
    if (_cerrada || numero <= _ultimaEscrita || !_db) return;
    try {
        // Photos, text and the release of unnamed photos commit together, so a stored text names
        // only photos whose bytes are stored.
        _db->transaccion([&] {
            for (const FotoPorGuardar& f : fotos) _guardarFoto(f);
            BorradorInformeGeneralRepository borradores(*_db);
            borradores.guardar(_servicioId, texto);
            borradores.eliminarFotosExcepto(_servicioId, idsFotos);
        });
        // This mirrors eliminarFotosExcepto in the cache.
        _enBorrador.intersect(idsFotos);
        _ultimaEscrita = numero;
    } catch (const std::exception& e) {
        // What is kept is read again at the next write.
        _fotosLeidas = false;
        _enBorrador.clear();
        registrarFallo(e);
    }
}

// The check repeats after each vaciada, because an encolar can start a new run before this waiter
// resumes. It returns at once when idle.
QCoro::Task<> CadenaBorradores::esperar(std::shared_ptr<CadenaBorradores> cadena) {
    while (cadena->_corriendo) {
        auto vaciada = qCoro(cadena.get(), &CadenaBorradores::vaciada);
        co_await std::move(vaciada);
    }
}

QCoro::Task<> CadenaBorradores::_correr(std::shared_ptr<CadenaBorradores> cadena) {
    while (!cadena->_pendientes.empty()) {
        Pendiente pendiente = std::move(cadena->_pendientes.front());
        cadena->_pendientes.pop_front();
        // Each request is checked again after the text is built off the event loop, because cerrar
        // or escribirAhora may have run in between.
        if (cadena->_cerrada || pendiente.numero <= cadena->_ultimaEscrita) continue;
        try {
            // The lambda holds its own copy of the values.
            auto construccion = enSegundoPlano([valores = pendiente.valores] { return textoBorrador(valores); });
            const QByteArray texto = co_await std::move(construccion);
            if (cadena->_cerrada || pendiente.numero <= cadena->_ultimaEscrita || !cadena->_db) continue;
            // The photos first, a batch at a time; the text that names them only after them.
            const auto fotos = std::make_shared<std::vector<FotoPorGuardar>>(cadena->_fotosPorGuardar(pendiente.valores));
            LotesEscritura lotes;
            lotes.escribir = [c = cadena.get(), fotos](std::size_t i) { c->_guardarFoto((*fotos)[i]); };
            try {
                // Photos go in batches first. The final _escribir then gets no photos, only the
                // ids the text names.
                auto escritura = escribirPorLotes(cadena.get(), cadena->_db, fotos->size(), std::move(lotes));
                co_await std::move(escritura);
            } catch (...) {
                // Batches that already committed are unknown here, so the cache is read again.
                cadena->_fotosLeidas = false;
                cadena->_enBorrador.clear();
                throw;
            }
            cadena->_escribir(pendiente.numero, texto, idsFotosBorrador(pendiente.valores));
        } catch (const TareaAbandonada&) {
            break;
        } catch (const std::exception& e) {
            registrarFallo(e);
        }
    }
    // This is cleared before the emit so that esperar's loop sees the chain idle.
    cadena->_corriendo = false;
    emit cadena->vaciada();
}

}  // namespace korvan
