#include "repositories/evidencia_fotografica_repository.h"

#include "cola/contexto_sincronizacion.h"
#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "database/tablas/evidencias_fotograficas.h"
#include "repositories/cola_offline.h"
#include "utils/diagnostico.h"
#include "utils/ids.h"

#include <QSet>

namespace korvan {

namespace {

void encolarFoto(AppDatabase& db, TipoOperacion operacion, const QString& id) {
    ColaOffline::encolar(db, modulos::evidencias, operacion, Json{{"id", json::utf8(id)}}, id);
}

bool fotoProtegida(AppDatabase& db, const QString& id) {
    return SyncPendientesRepository(db).tienePendienteDeRegistro(modulos::evidencias, id) ||
           ContextoSincronizacion::de(db).operacionesEnCurso().estaEnCurso(modulos::evidencias.endpoint,
                                                                            modulos::evidencias.entidad, id);
}

}  // namespace

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::obtenerPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    const auto& t = _db.evidenciasFotograficas();
    return comoModelos<EvidenciaFotograficaModel>(_db.seleccionar(
        t, {.donde = t.equipoIntervenidoId().igual(equipoIntervenidoId), .orden = {Orden{QStringLiteral("rowid")}}}));
}

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::obtenerEvidencias() {
    return comoModelos<EvidenciaFotograficaModel>(
        _db.seleccionar(_db.evidenciasFotograficas(), {.orden = {Orden{QStringLiteral("rowid")}}}));
}

void EvidenciaFotograficaRepository::sincronizarPorEquipoIntervenido(const QString& equipoIntervenidoId,
                                                                     const std::vector<EvidenciaFotograficaModel>& fotos,
                                                                     const QString& intervencionId) {
    const auto& t = _db.evidenciasFotograficas();
    _db.transaccion([&] {
        QSet<QString> conservadas;
        for (const EvidenciaFotograficaModel& f : fotos) {
            if (f.id && !f.id->isEmpty()) conservadas.insert(*f.id);
        }
        for (const EvidenciaFotograficaModel& local : obtenerPorEquipoIntervenido(equipoIntervenidoId)) {
            if (conservadas.contains(*local.id)) continue;
            _db.eliminar(t, t.id().igual(*local.id));
            encolarFoto(_db, TipoOperacion::eliminar, *local.id);
        }
        for (const EvidenciaFotograficaModel& f : fotos) {
            if (f.id && !f.id->isEmpty()) continue;
            const QString id = Ids::nuevo(QStringLiteral("ev"));
            _db.insertar(t, EvidenciasFotograficasCompanion{.id = id,
                                                            .equipoIntervenidoId = equipoIntervenidoId,
                                                            .intervencionId = intervencionId,
                                                            .foto = f.foto,
                                                            .fecha = f.fecha});
            encolarFoto(_db, TipoOperacion::crear, id);
        }
    });
}

void EvidenciaFotograficaRepository::eliminarPorEquipoIntervenido(const QString& equipoIntervenidoId) {
    const auto& t = _db.evidenciasFotograficas();
    _db.transaccion([&] {
        const std::vector<EvidenciaFotograficaModel> fotos = obtenerPorEquipoIntervenido(equipoIntervenidoId);
        _db.eliminar(t, t.equipoIntervenidoId().igual(equipoIntervenidoId));
        for (const EvidenciaFotograficaModel& f : fotos) encolarFoto(_db, TipoOperacion::eliminar, *f.id);
    });
}

std::vector<EvidenciaFotograficaModel> EvidenciaFotograficaRepository::guardarDescargadasDesdeApi(
    const QString& equipoIntervenidoId, const std::vector<EvidenciaFotograficaModel>& fotos) {
    for (const EvidenciaFotograficaModel& f : fotos) {
        if (!f.id || f.id->isEmpty()) continue;
        if (fotoProtegida(_db, *f.id)) {
            diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("EVIDENCIA: "),
                                  QStringLiteral("se conserva registro local protegido: ") + *f.id);
            continue;
        }
        _db.insertar(_db.evidenciasFotograficas(), EvidenciasFotograficasCompanion::desde(f), ModoInsercion::InsertarOActualizar);
    }
    return obtenerPorEquipoIntervenido(equipoIntervenidoId);
}

}  // namespace korvan
