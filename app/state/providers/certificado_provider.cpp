#include "providers/certificado_provider.h"

#include "database/app_database.h"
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

QString claveOrigen(const QString& tipo, const QString& id) { return tipo + u'\n' + id; }

}  // namespace

CertificadoProvider::CertificadoProvider(AppDatabase& db, PasadaPush pasadaPush, LimitesApi limites, QObject* padre)
    : QObject(padre), _db(db), _servicio(new CertificadoService(db, limites, this)), _pasadaPush(std::move(pasadaPush)) {
    QTimer::singleShot(0, this, [this] {
        lanzarSinEsperar(this, [](Dueno<CertificadoProvider> yo) -> QCoro::Task<> {
            auto carga = yo->cargar(false);
            co_await yo(std::move(carga));
        }, kEtiquetaCertificados);
    });
}

CertificadoProvider::~CertificadoProvider() = default;

const std::vector<CertificadoEmitidoModel>& CertificadoProvider::certificados() const {
    if (!_listaVigente) {
        _lista.clear();
        _lista.reserve(_porFila.size());
        for (auto it = _porFila.rbegin(); it != _porFila.rend(); ++it) _lista.push_back(it->second);
        _listaVigente = true;
    }
    return _lista;
}

QCoro::Task<> CertificadoProvider::cargar(bool remoto) {
    const Dueno<CertificadoProvider> yo(this);
    ++_cargas;
    Q_EMIT cambiado();
    Guarda fin([p = QPointer<CertificadoProvider>(this)] {
        if (!p) return;
        --p->_cargas;
        Q_EMIT p->cambiado();
    });
    if (remoto) {
        try {
            auto descarga = _servicio->sincronizarDesdeApi();
            co_await yo(std::move(descarga));
            yo->_sinConexion = false;
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            yo->_sinConexion = true;
            diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados,
                                  QStringLiteral("descarga fallida; se muestran los certificados locales: ") +
                                      diagnostico::textoDeExcepcion(std::current_exception()),
                                  {}, diagnostico::Nivel::aviso);
        }
    }
    auto recarga = yo->_recargarLocal();
    co_await yo(std::move(recarga));
}

QCoro::Task<> CertificadoProvider::_recargarLocal() {
    const QPointer<CertificadoProvider> yo(this);
    const std::uint64_t pedida = ++_recargasPedidas;
    while (yo && yo->_recargasHechas < pedida) {
        if (yo->_recargando) {
            auto fin = qCoro(yo.data(), &CertificadoProvider::recargaTerminada);
            co_await std::move(fin);
            continue;
        }
        // This read covers every reload asked for until now.
        const std::uint64_t cubre = yo->_recargasPedidas;
        yo->_recargando = true;
        Guarda termina([yo] {
            if (!yo) return;
            yo->_recargando = false;
            Q_EMIT yo->recargaTerminada();
        });
        auto lectura = CertificadoRepository::listarDesde(yo.data(), &yo->_db, yo->_ultimaFila);
        const LecturaListadoCertificados leidos = co_await std::move(lectura);
        if (!yo) throw TareaAbandonada();
        yo->_aplicar(leidos);
        yo->_pendientes = yo->_servicio->pendientes();
        yo->_errores = yo->_servicio->errores();
        yo->_recargasHechas = cubre;
        termina.cerrar();
        Q_EMIT yo->cambiado();
    }
    if (!yo) throw TareaAbandonada();
}

void CertificadoProvider::_quitarDeOrigen(const CertificadoEmitidoModel& modelo, std::int64_t fila) {
    const QString clave = claveOrigen(modelo.origenTipo(), modelo.origenId());
    const auto it = _filasDeOrigen.find(clave);
    if (it == _filasDeOrigen.end()) return;
    std::erase(it.value(), fila);
    if (it.value().empty()) _filasDeOrigen.erase(it);
}

void CertificadoProvider::_aplicar(const LecturaListadoCertificados& lectura) {
    const auto quitar = [this](const QString& clave) {
        const auto previa = _filaDeId.constFind(clave);
        if (previa == _filaDeId.cend()) return;
        const auto nodo = _porFila.find(*previa);
        if (nodo != _porFila.end()) {
            _quitarDeOrigen(nodo->second, nodo->first);
            _porFila.erase(nodo);
        }
        _filaDeId.erase(previa);
    };
    for (const QString& clave : lectura.noLegibles) {
        quitar(clave);
        diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados,
                              QStringLiteral("documento guardado que no es JSON; no se lista"), {{QStringLiteral("ID"), clave}},
                              diagnostico::Nivel::aviso);
    }
    for (const FilaListadoCertificado& f : lectura.filas) {
        quitar(f.clave);
        _porFila.emplace(f.fila, f.modelo);
        _filaDeId.insert(f.clave, f.fila);
        _filasDeOrigen[claveOrigen(f.modelo.origenTipo(), f.modelo.origenId())].push_back(f.fila);
    }
    _ultimaFila = std::max(_ultimaFila, lectura.ultimaFila);
    if (!lectura.filas.empty() || !lectura.noLegibles.empty()) _listaVigente = false;
}

std::optional<CertificadoEmitidoModel> CertificadoProvider::existentePara(const CertificadoOrigen& origen,
                                                                          const QString& codigo) {
    return _servicio->obtenerPara(origen, codigo);
}

std::optional<CertificadoEmitidoModel> CertificadoProvider::completo(const QString& id) {
    const std::optional<Json> documento = _servicio->repositorio().obtener(id);
    if (!documento) return std::nullopt;
    return CertificadoEmitidoModel::fromMap(*documento);
}

std::vector<CertificadoEmitidoModel> CertificadoProvider::delOrigen(const QString& origenTipo, const QString& origenId) const {
    std::vector<CertificadoEmitidoModel> encontrados;
    const auto it = _filasDeOrigen.constFind(claveOrigen(origenTipo, origenId));
    if (it == _filasDeOrigen.cend()) return encontrados;
    std::vector<std::int64_t> filas = it.value();
    // List order: the most recently stored first.
    std::sort(filas.begin(), filas.end(), std::greater<>());
    for (const std::int64_t fila : filas) encontrados.push_back(_porFila.at(fila));
    return encontrados;
}

QCoro::Task<QByteArray> CertificadoProvider::pdf(CertificadoEmitidoModel certificado) {
    const QString codigo = certificado.plantilla();
    if (!PlantillasCertificado::porCodigo(codigo)) throw ErrorEstado(QStringLiteral("Plantilla desconocida: ") + codigo);
    // The certificate's PDF is not built on this device yet: a known template fails as an
    // unknown one does.
    throw ErrorEstado(QStringLiteral("Plantilla desconocida: ") + codigo);
    co_return QByteArray();
}

QCoro::Task<CertificadoEmitidoModel> CertificadoProvider::guardar(TablasTexto filas, MapaTextos general,
                                                                  std::optional<QString> motivo, CertificadoOrigen origen,
                                                                  PlantillaCertificado plantilla) {
    const Dueno<CertificadoProvider> yo(this);
    const CertificadoEmitidoModel guardado = _servicio->guardar(filas, general, motivo, origen, plantilla);
    diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados, QStringLiteral("certificado guardado"),
                          {{QStringLiteral("ID"), guardado.id()},
                           {QStringLiteral("ESTADO"), guardado.estado()},
                           {QStringLiteral("VERSION"), QString::number(guardado.version())}});
    auto recarga = _recargarLocal();
    co_await yo(std::move(recarga));
    if (yo->_pasadaPush) {
        lanzarSinEsperar(&yo.objeto(), [](Dueno<CertificadoProvider> p) -> QCoro::Task<> {
            try {
                auto pasada = p->_pasadaPush();
                co_await p(std::move(pasada));
            } catch (const TareaAbandonada&) {
                throw;
            } catch (...) {
                // A failed send shows later in `pendientes` and `errores`.
                diagnostico::escribir(diagnostico::categoria::certificados(), kEtiquetaCertificados,
                                      QStringLiteral("envío tras guardar no completado: ") +
                                          diagnostico::textoDeExcepcion(std::current_exception()),
                                      {}, diagnostico::Nivel::aviso);
            }
            auto recargaTrasEnvio = p->_recargarLocal();
            co_await p(std::move(recargaTrasEnvio));
        }, kEtiquetaCertificados);
    }
    co_return guardado;
}

}  // namespace korvan
