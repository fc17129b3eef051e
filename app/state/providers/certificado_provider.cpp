/*
 * Keeps an incremental copy of the stored certificates for screens, ordered by rowid. Every reload
 * goes through `RecargasEnSerie` and reads only rows past `_ultimaFila`, in slices. For each
 * slice, `_aplicar` removes entries whose key reappears or is unreadable, puts the new rows at the
 * front and updates the origin index `_filasDeOrigen`; the queue counters are then refreshed and
 * `cambiado` is emitted once. Loads and saves both end in such a reload, and a save also starts
 * the optional push pass, whose end triggers another. Origin lookups use the index, while full
 * documents and PDFs are read from the store by id.
 */
#include "providers/certificado_provider.h"

#include "certificados/certificado_pdf_service.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/consulta_vigilada.h"
#include "providers/recargas_en_serie.h"
#include "repositories/certificado_repository.h"
#include "services/certificado_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace korvan {

namespace {

const QString kEtiquetaCertificados = QStringLiteral("CERTIFICADO PROVIDER: ");

void avisarFallo(const QString& que) { avisarFalloDeTitular(diagnostico::categoria::certificados(), kEtiquetaCertificados, que); }

}  // namespace

CertificadoProvider::CertificadoProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites, QObject* padre)
    : QObject(padre),
      _db(db),
      _servicio(new CertificadoService(db, limites, this)),
      _pasadaPush(std::move(pasadaPush)),
      _recargas(new RecargasEnSerie(this)) {
    cargarTrasCrear(this, kEtiquetaCertificados);
    // A queue change only emits `cambiado`; it does not re-read the certificate list.
    _colaVigilada = seguirColaDe(db, modulos::certificados.endpoint, _pendientes, _errores, [this] { Q_EMIT cambiado(); });
}

CertificadoProvider::~CertificadoProvider() = default;

QCoro::Task<> CertificadoProvider::cargar(bool remoto) {
    const Dueno<CertificadoProvider> yo(this);
    const Guarda fin = contarCarga(this, &CertificadoProvider::_cargas);
    if (remoto) {
        auto descarga = descargarMarcandoConexion<CertificadoProvider>(
            yo, &CertificadoProvider::_sinConexion, [](CertificadoProvider& p) { return p._servicio->sincronizarDesdeApi(); },
            &avisarFallo, QStringLiteral("descarga fallida; se muestran los certificados locales: "));
        co_await std::move(descarga);
    }
    // The reload is queued behind any running one and awaited, so `cargar` returns only after the
    // new rows are applied.
    auto recarga = yo->_recargarLocal();
    co_await yo(std::move(recarga));
}

QCoro::Task<> CertificadoProvider::_recargarLocal() {
    const QPointer<CertificadoProvider> yo(this);
    auto recarga = _recargas->pedir([yo]() -> QCoro::Task<> {
        // The provider may have been destroyed while this reload waited its turn; abandoning the
        // task keeps it off freed members.
        if (!yo) throw TareaAbandonada();
        // Each slice is applied as it is read, so no step holds the event loop for the whole
        // list; `cambiado` follows the last one.
        CertificadoRepository::TramoLeido aplicar = [yo](LecturaListadoCertificados tramo) {
            // A slice that arrives after destruction is dropped rather than applied.
            if (yo) yo->_aplicar(tramo);
        };
        // Reads from `_ultimaFila`, which is 0 on the first load and afterwards the highest rowid
        // applied.
        auto lectura = CertificadoRepository::listarDesde(yo.data(), &yo->_db, yo->_ultimaFila, std::move(aplicar));
        co_await std::move(lectura);
        // Checked again because the read awaited.
        if (!yo) throw TareaAbandonada();
        yo->_pendientes = yo->_servicio->pendientes();
        yo->_errores = yo->_servicio->errores();
        Q_EMIT yo->cambiado();
    });
    co_await std::move(recarga);
}

void CertificadoProvider::_aplicar(const LecturaListadoCertificados& tramo) {
    // The entries whose id is stored again (or no longer readable) leave the list, and their
    // place under their origin.
    std::vector<std::int64_t> salen;
    const auto sale = [this, &salen](const QString& clave) {
        // `olvidar` drops the key and gives the rowid it had; an unknown key gives none, so a
        // document seen for the first time removes nothing.
        const std::optional<std::int64_t> fila = _lista.olvidar(clave);
        if (!fila) return;
        // The position is read before `quitarFilas` runs, so the entry is still there to give its
        // origin id.
        const std::optional<std::size_t> posicion = _lista.posicionDe(*fila);
        if (!posicion) return;
        const auto origen = _filasDeOrigen.find(_lista[*posicion].origenId());
        if (origen != _filasDeOrigen.end()) {
            origen->removeOne(*fila);
            // An origin left with no rows is erased, so `delOrigen` returns early for it.
            if (origen->isEmpty()) _filasDeOrigen.erase(origen);
        }
        salen.push_back(*fila);
    };
    for (const QString& clave : tramo.noLegibles) {
        sale(clave);
        diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados,
                              QStringLiteral("documento guardado que no es JSON; no se lista"), {{QStringLiteral("ID"), clave}},
                              diagnostico::Nivel::aviso);
    }
    // A key already listed means the document was stored again: a document at rowid 5 that is
    // stored again at rowid 9 loses row 5 here, and row 9 goes to the top below.
    for (const FilaListadoCertificado& f : tramo.filas) sale(f.clave);
    // All removals collected from both loops happen in this one call.
    _lista.quitarFilas(std::move(salen));

    // The slice's rows are newer than every loaded one: they go first, the newest at the top.
    _lista.anteponer(tramo.filas);
    // The order in which rowids enter `_filasDeOrigen` does not matter, because `delOrigen` sorts
    // them.
    for (auto it = tramo.filas.rbegin(); it != tramo.filas.rend(); ++it) _filasDeOrigen[it->modelo.origenId()].append(it->fila);
    // max keeps the high-water mark from moving back should a slice report a lower last row.
    _ultimaFila = std::max(_ultimaFila, tramo.ultimaFila);
}

std::optional<CertificadoEmitidoModel> CertificadoProvider::existentePara(const CertificadoOrigen& origen,
                                                                          const QString& codigo) {
    return _servicio->obtenerPara(origen, codigo);
}

std::optional<CertificadoEmitidoModel> CertificadoProvider::completo(const QString& id) {
    const std::optional<Json> documento = _servicio->repositorio().obtener(id);
    // Reads only the store; the loaded list is neither consulted nor changed.
    if (!documento) return std::nullopt;
    return CertificadoEmitidoModel::fromMap(*documento);
}

std::vector<CertificadoEmitidoModel> CertificadoProvider::delOrigen(const QString& origenTipo, const QString& origenId) const {
    std::vector<CertificadoEmitidoModel> encontrados;
    const auto it = _filasDeOrigen.constFind(origenId);
    if (it == _filasDeOrigen.cend()) return encontrados;
    // Copied out of the small array so they can be sorted without reordering the index.
    std::vector<std::int64_t> filas(it->begin(), it->end());
    // List order: the most recently stored first.
    std::sort(filas.begin(), filas.end(), std::greater<>());
    for (const std::int64_t fila : filas) {
        const std::optional<std::size_t> posicion = _lista.posicionDe(fila);
        // A rowid no longer in the list is skipped, and so is a certificate of another origin kind
        // with the same id, since the index is keyed by id alone.
        if (posicion && _lista[*posicion].origenTipo() == origenTipo) encontrados.push_back(_lista[*posicion]);
    }
    return encontrados;
}

QCoro::Task<QByteArray> CertificadoProvider::pdf(CertificadoEmitidoModel certificado) {
    const QString codigo = certificado.plantilla();
    const PlantillaCertificado* plantilla = PlantillasCertificado::porCodigo(codigo);
    // The template is checked before anything is read, so an unknown code fails even for a
    // complete model.
    if (!plantilla) throw ErrorEstado(QStringLiteral("Plantilla desconocida: ") + codigo);
    // A row of the list holds the listed fields only: its values are read by id. One no longer
    // stored is refused rather than printed empty.
    if (!certificado.completo()) {
        std::optional<CertificadoEmitidoModel> entero = completo(certificado.id());
        if (!entero) throw ErrorEstado(QStringLiteral("El certificado ya no está guardado en este equipo: ") + certificado.id());
        certificado = std::move(*entero);
    }
    CertificadoParaPdf datos{.general = certificado.general(),
                             .filas = certificado.filas(),
                             .version = certificado.version(),
                             .numero = certificado.numeroCertificado()};
    auto generacion = CertificadoPdfService::generar(*plantilla, std::move(datos));
    // Awaited here so that generation failures reach the caller of `pdf`.
    co_return co_await std::move(generacion);
}

QCoro::Task<CertificadoEmitidoModel> CertificadoProvider::guardar(TablasTexto filas, MapaTextos general,
                                                                  std::optional<QString> motivo, CertificadoOrigen origen,
                                                                  PlantillaCertificado plantilla) {
    const Dueno<CertificadoProvider> yo(this);
    // Synchronous: an exception here ends the coroutine before any log, reload or push pass.
    const CertificadoEmitidoModel guardado = _servicio->guardar(filas, general, motivo, origen, plantilla);
    diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados, QStringLiteral("certificado guardado"),
                          {{QStringLiteral("ID"), guardado.id()},
                           {QStringLiteral("ESTADO"), guardado.estado()},
                           {QStringLiteral("VERSION"), QString::number(guardado.version())}});
    // Stored from here on: nothing that follows turns the save into a failure, or a repeat of it
    // would be refused (the document is there) or become another version. A reload that fails
    // is logged; the next one reads what it missed.
    try {
        auto recarga = _recargarLocal();
        co_await yo(std::move(recarga));
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        avisarFallo(QStringLiteral("recarga tras guardar no completada: "));
    }
    if (yo->_pasadaPush) {
        // Started without awaiting; when it ends, the reload goes through the same serial queue as
        // every other.
        pasadaYRecarga<CertificadoProvider>(
            &yo.objeto(), yo->_pasadaPush, [](CertificadoProvider& p) { return p._recargarLocal(); }, &avisarFallo,
            kEtiquetaCertificados);
    }
    co_return guardado;
}

}  // namespace korvan
