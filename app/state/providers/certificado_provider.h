#pragma once

#include "models/certificado_emitido_model.h"
#include "models/certificado_origen.h"
#include "certificados/plantillas_certificado.h"
#include "providers/lista_por_filas.h"
#include "services/api/api_client.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVarLengthArray>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class ConsultaVigilada;

class AppDatabase;
class CertificadoService;
class RecargasEnSerie;
struct LecturaListadoCertificados;

// The issued certificates as screens see them: the list of the stored ones (listed fields only,
// the most recently stored first), whether a load runs, whether the last download failed, and
// the queued operations with their errors; announces every change with `cambiado`.
//
// The first load reads every stored certificate; every later reload (after a save, after the
// push pass a save starts, after a download) reads only what was stored since the previous read,
// plus the count and the errors of the queue. A reload applies what it reads slice by slice (the
// event loop runs between slices) and announces the change once it has read everything. Reloads
// run one at a time; one asked for while another runs waits for it and then reads what is new.
class CertificadoProvider : public QObject {
    Q_OBJECT
public:
    // A push pass that sends what is queued when it is asked for (the push engine's
    // `sincronizarLoEncolado`); empty: saves start none.
    using PasadaPush = std::function<QCoro::Task<>()>;

    // Schedules a local load (no download) to run right after construction, as its own task.
    explicit CertificadoProvider(AppDatabase& db, PasadaPush pasadaPush = {}, LimitesApi limites = {},
                                 QObject* padre = nullptr);
    ~CertificadoProvider() override;

    // The most recently stored first; valid until the next change (`cambiado`).
    const std::vector<CertificadoEmitidoModel>& certificados() const { return _lista.modelos(); }
    bool cargando() const { return _cargas > 0; }
    bool sinConexion() const { return _sinConexion; }
    std::int64_t pendientes() const { return _pendientes; }
    const QHash<QString, QString>& errores() const { return _errores; }

    // Reloads, first from the server when `remoto`; a failed download sets `sinConexion` and the
    // load goes on with the local documents (a successful one clears it). `cargando` stays true
    // while any load runs. A store failure reaches the caller.
    QCoro::Task<> cargar(bool remoto = true);

    // The stored certificate of that origin and template, read from the store.
    std::optional<CertificadoEmitidoModel> existentePara(const CertificadoOrigen& origen, const QString& codigo);
    // The whole stored document of that id (general values and rows), or none.
    std::optional<CertificadoEmitidoModel> completo(const QString& id);
    // The loaded certificates of that origin, in list order.
    std::vector<CertificadoEmitidoModel> delOrigen(const QString& origenTipo, const QString& origenId) const;

    // The PDF of an issued certificate (`CertificadoPdfService::generar`, off the GUI thread),
    // recalculated from its general values and rows; a model of the listed fields has them read
    // by id first. ErrorEstado "Plantilla desconocida: <code>" when no template has its code, and
    // one naming the id when a listed certificate is no longer stored.
    QCoro::Task<QByteArray> pdf(CertificadoEmitidoModel certificado);

    // Saves through the service (its refusals and store failures reach the caller, and nothing
    // else happens), reloads, then starts a push pass without waiting for it; when that pass
    // (the one that carries the saved operation) ends, reloads again. Gives the saved document
    // once it is stored: a reload that fails afterwards is only logged.
    QCoro::Task<CertificadoEmitidoModel> guardar(TablasTexto filas, MapaTextos general, std::optional<QString> motivo,
                                                 CertificadoOrigen origen, PlantillaCertificado plantilla);

    CertificadoService& servicio() { return *_servicio; }

Q_SIGNALS:
    void cambiado();

private:
    QCoro::Task<> _recargarLocal();
    void _aplicar(const LecturaListadoCertificados& tramo);

    AppDatabase& _db;
    CertificadoService* _servicio;
    PasadaPush _pasadaPush;

    int _cargas = 0;
    bool _sinConexion = false;
    std::int64_t _pendientes = 0;
    QHash<QString, QString> _errores;
    // Keeps `_pendientes` and `_errores` in step with the queue (`seguirColaDe`).
    std::unique_ptr<ConsultaVigilada> _colaVigilada;

    // The loaded documents, the most recently stored first; the rowids of each origin id (whose
    // kind is checked on reading); the highest rowid read.
    ListaPorFilas<CertificadoEmitidoModel> _lista;
    QHash<QString, QVarLengthArray<std::int64_t, 2>> _filasDeOrigen;
    std::int64_t _ultimaFila = 0;

    RecargasEnSerie* _recargas;
};

}  // namespace korvan
