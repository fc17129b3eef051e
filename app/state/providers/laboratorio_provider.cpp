#include "providers/laboratorio_provider.h"

#include "cola/modulos_api.h"
#include "database/consulta_vigilada.h"
#include "providers/recargas_en_serie.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/guarda.h"
#include "utils/tareas.h"

#include <QPointer>

namespace korvan {

namespace {

const QString kEtiquetaLaboratorio = QStringLiteral("LABORATORIO PROVIDER: ");

void avisarFalloLaboratorio(const QString& que, const QString& equipoId) {
    avisarFalloDeTitular(diagnostico::categoria::laboratorio(), kEtiquetaLaboratorio, que, equipoId);
}

}  // namespace

LaboratorioProvider::LaboratorioProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites, QObject* padre)
    : QObject(padre), _servicio(new LaboratorioService(db, limites, this)), _pasadaPush(std::move(pasadaPush)) {
    _colaVigilada = seguirColaDe(db, modulos::laboratorio.endpoint, _pendientes, _errores, [this] { Q_EMIT cambiado(); });
}

LaboratorioProvider::~LaboratorioProvider() = default;

DocumentoLaboratorio LaboratorioProvider::doc(const QString& equipoId) const {
    const auto it = _documentos.constFind(equipoId);
    return it != _documentos.cend() ? *it : DocumentoLaboratorio::fromMap(DocumentoLaboratorio::vacio(equipoId));
}

QCoro::Task<> LaboratorioProvider::_traer(QCoro::Task<> pull, QString id) {
    const Dueno<LaboratorioProvider> yo(this);
    try {
        co_await yo(std::move(pull));
        yo->_sinConexion = false;
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        yo->_sinConexion = true;
        avisarFalloLaboratorio(QStringLiteral("descarga fallida; se muestran los documentos locales: "), id);
    }
}

QCoro::Task<> LaboratorioProvider::cargarEquipo(QString equipoId, bool remoto) {
    const Dueno<LaboratorioProvider> yo(this);
    const Guarda fin = contarCarga(this, &LaboratorioProvider::_cargas);
    if (remoto) {
        auto pull = _traer(_servicio->sincronizarEquipo(equipoId), equipoId);
        co_await yo(std::move(pull));
    }
    yo->_documentos.insert(equipoId, DocumentoLaboratorio::fromMap(yo->_servicio->documento(equipoId)));
    yo->_pendientes = yo->_servicio->pendientes();
    yo->_errores = yo->_servicio->errores();
}

QCoro::Task<> LaboratorioProvider::cargarSolicitud(QString solicitudId, std::vector<QString> equipoIds) {
    const Dueno<LaboratorioProvider> yo(this);
    auto pull = _traer(_servicio->sincronizarSolicitud(solicitudId), solicitudId);
    co_await yo(std::move(pull));
    for (const QString& id : equipoIds) yo->_documentos.insert(id, DocumentoLaboratorio::fromMap(yo->_servicio->documento(id)));
    Q_EMIT yo->cambiado();
}

void LaboratorioProvider::registrar(const RegistroActualizacion& registro) {
    Json documento = _servicio->registrar(registro);
    diagnostico::escribir(diagnostico::categoria::laboratorio(), kEtiquetaLaboratorio,
                          QStringLiteral("actualización registrada"),
                          {{QStringLiteral("ID"), registro.equipoId}, {QStringLiteral("TIPO"), registro.tipo}});
    _guardado(registro.equipoId, std::move(documento));
}

void LaboratorioProvider::asignarTecnicos(const QString& equipoId, const std::vector<std::pair<QString, QString>>& tecnicos) {
    Json documento = _servicio->asignarTecnicos(equipoId, tecnicos);
    _guardado(equipoId, std::move(documento));
}

void LaboratorioProvider::_guardado(const QString& equipoId, Json documento) {
    _documentos.insert(equipoId, DocumentoLaboratorio::fromMap(std::move(documento)));
    _pendientes = _servicio->pendientes();
    Q_EMIT cambiado();
    _sincronizar(equipoId);
}

void LaboratorioProvider::_sincronizar(const QString& equipoId) {
    if (!_pasadaPush) return;
    pasadaYRecarga<LaboratorioProvider>(
        this, _pasadaPush, [equipoId](LaboratorioProvider& p) { return p.cargarEquipo(equipoId, false); },
        [equipoId](const QString& que) { avisarFalloLaboratorio(que, equipoId); }, kEtiquetaLaboratorio);
}

}  // namespace korvan
