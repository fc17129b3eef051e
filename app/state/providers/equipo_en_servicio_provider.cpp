/*
 * Keeps the laboratory's items in service: a list loaded in slices, and a server download written
 * in protected batches. Local creates, corrections, updates and withdrawals each run in one
 * transaction with their queued sync rows, history entries and role alerts. Every local write
 * registers an after-transaction callback that re-reads that one item into the list on commit;
 * when the last pending callback runs, it announces `cambiado`. A load in progress records the ids
 * written meanwhile, so they are re-read over the freshly loaded list. State changes pass through
 * `EstadosLaboratorio::resultante` and produce a history entry plus alerts for five roles and the
 * assigned technician.
 */
#include "providers/equipo_en_servicio_provider.h"

#include "cola/modulos_api.h"
#include "database/app_database.h"
#include "laboratorio/estados_laboratorio.h"
#include "models/notificacion_model.h"
#include "providers/notificacion_provider.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/notificacion_repository.h"
#include "repositories/sync_pendientes_repository.h"
#include "services/api/sesion_actual.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace korvan {

namespace {

const QString kEtiquetaEquiposServicio = QStringLiteral("EQUIPO EN SERVICIO PROVIDER: ");
// At most this many ids with a server photo reference are checked against the table per read in
// `FotosDelLote::conservar`.
constexpr std::size_t kReferenciasPorLectura = 500;

// The roles that follow the laboratory, in the order their alerts are made.
constexpr std::array<const char*, 5> kRolesAlertaLaboratorio{"gerencia", "controlInternoCalidad", "directorServicios",
                                                             "ingenieraJunior", "superAdministrador"};

// The alerts made for an item have ids that begin so (`_crearAlertasCambioEstado`).
QString prefijoAlertas(const QString& equipoId) { return equipoId + QStringLiteral("-estado-"); }

QString entreComillasDobles(const QString& texto) { return u'"' + texto + u'"'; }

void registrarLaboratorio(const QString& etiqueta, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::laboratorio(), etiqueta, texto);
}

// The photo rule of one download, decided per batch: of the server items whose photo is a
// reference, which have a stored photo that stays. Read once per batch (at its first such item,
// for the next ones of the list), and read again in the next batch, since another writer may
// have changed the table between two batches.
struct FotosDelLote {
    std::vector<std::size_t> conReferencia;  // indices of the items with a server reference, ascending
    QSet<QString> conFotoLocal;
    bool leido = false;
    std::size_t cubiertoHasta = 0;  // the last index the read covers

    // Re-reads when nothing has been read yet for this batch or the index lies beyond the last
    // index covered. Otherwise it answers from the cached set.
    bool conservar(EquipoEnServicioRepository& repositorio, const std::vector<EquipoEnServicioModel>& recibidos,
                   std::size_t indice) {
        if (!leido || indice > cubiertoHasta) {
            // Starts at the first referencing index not below `indice`. `indice` itself is in the
            // list, because the caller only asks about items that have an id and a reference
            // photo, the same test that built `conReferencia`.
            const auto desde = std::lower_bound(conReferencia.begin(), conReferencia.end(), indice);
            // Takes up to 500 of them. With references at indices 3, 7 and 9 and `indice` 7, the
            // window is 7 and 9, and `cubiertoHasta` becomes 9, so index 9 is answered without
            // another read.
            const auto hasta = desde + static_cast<std::ptrdiff_t>(
                                           std::min<std::size_t>(kReferenciasPorLectura, conReferencia.end() - desde));
            QStringList ids;
            for (auto it = desde; it != hasta; ++it) ids << *recibidos[*it].id;
            conFotoLocal = repositorio.conFotoLocal(ids);
            // An empty window records `indice` as covered, so the same index is not looked up
            // again.
            cubiertoHasta = hasta == desde ? indice : *(hasta - 1);
            leido = true;
        }
        return conFotoLocal.contains(*recibidos[indice].id);
    }
};

}  // namespace

EquipoEnServicioProvider::EquipoEnServicioProvider(AppDatabase& db, NotificacionProvider& notificaciones, QObject* padre)
    : QObject(padre),
      _db(db),
      _notificaciones(notificaciones),
      _repositorio(db),
      _trazabilidades(db),
      _servicio(SesionActual::de(db)) {}

// Counts over the loaded list only, not the table.
int EquipoEnServicioProvider::cantidadPorEstado(const QString& estado) const {
    return static_cast<int>(std::count_if(_equipos.begin(), _equipos.end(),
                                          [&estado](const EquipoEnServicioModel& e) { return e.estado == estado; }));
}

std::optional<EquipoEnServicioModel> EquipoEnServicioProvider::obtenerPorId(const QString& id) const {
    const auto it = std::find_if(_equipos.begin(), _equipos.end(), [&](const EquipoEnServicioModel& e) { return e.id == id; });
    if (it == _equipos.end()) return std::nullopt;
    return *it;
}

QCoro::Task<> EquipoEnServicioProvider::cargarEquipos() {
    const Dueno<EquipoEnServicioProvider> yo(this);
    // Counts overlapping loads; while any load runs, committed writes add their id to
    // `_escritosDuranteCarga`.
    ++_cargasEnCurso;
    std::vector<EquipoEnServicioModel> todos;
    try {
        auto lectura = EquipoEnServicioRepository::obtenerTodosPorTramos(this, &_db);
        todos = co_await yo(std::move(lectura));
    } catch (...) {
        // On failure the counter is still decremented if the provider is alive, so later writes
        // stop being recorded once no load runs.
        if (yo.vive()) --yo->_cargasEnCurso;
        throw;
    }
    --yo->_cargasEnCurso;
    // The list it replaces (tens of thousands of records) is released off the GUI thread.
    soltarEnSegundoPlano(std::exchange(yo->_equipos, std::move(todos)));
    // What was written while the table was being read may have been read before it changed.
    const QSet<QString> escritos = yo->_escritosDuranteCarga;
    // Cleared only when no other load is still running, since an ongoing load may also have read
    // those rows before they changed.
    if (yo->_cargasEnCurso == 0) yo->_escritosDuranteCarga.clear();
    // Each id is re-read from the table over the new list: updated in place, appended, or removed
    // if its row is gone.
    for (const QString& id : escritos) yo->_reflejarEnLista(id);
    Q_EMIT yo->cambiado();
}

void EquipoEnServicioProvider::_reflejarEnLista(const QString& id) {
    // The row comes from `obtenerParaLista`; when there is none the item is dropped from the list.
    std::optional<EquipoEnServicioModel> fila = _repositorio.obtenerParaLista(id);
    const auto it = std::find_if(_equipos.begin(), _equipos.end(), [&](const EquipoEnServicioModel& e) { return e.id == id; });
    if (!fila) {
        if (it != _equipos.end()) _equipos.erase(it);
    } else if (it != _equipos.end()) {
        *it = std::move(*fila);
    } else {
        // A new item is appended at the end, not placed in table order.
        _equipos.push_back(std::move(*fila));
    }
}

void EquipoEnServicioProvider::_seguirTablaTrasConfirmar(const QString& id) {
    // Incremented now, inside the transaction. Each callback decrements it when its transaction
    // ends, whether committed or rolled back.
    ++_esperandoConfirmacion;
    // The callback holds a QPointer and simply returns if the provider is gone by then.
    _db.trasTransaccion([yo = QPointer<EquipoEnServicioProvider>(this), id](bool confirmada) {
        if (!yo) return;
        // The calls of one transaction run one after another once it ends: the last announces.
        const bool ultima = --yo->_esperandoConfirmacion == 0;
        if (confirmada) {
            yo->_avisoPendiente = true;
            // A commit during a load is also remembered, so `cargarEquipos` re-applies it after
            // swapping in its list.
            if (yo->_cargasEnCurso > 0) yo->_escritosDuranteCarga.insert(id);
            yo->_reflejarEnLista(id);
        }
        // After a rollback nothing is re-read; if no commit set the flag, nothing is announced
        // either.
        if (ultima && yo->_avisoPendiente) {
            yo->_avisoPendiente = false;
            Q_EMIT yo->cambiado();
        }
    });
}

void EquipoEnServicioProvider::_encolar(const QString& id, TipoOperacion operacion, const Json& payload) {
    const ModuloApi& m = modulos::equiposEnServicio;
    // The queue id is the entity name, the item id and the operation text joined by underscores.
    SyncPendientesRepository(_db).agregar({.endpoint = m.endpoint,
                                           .entidad = m.entidad,
                                           .operacion = operacion,
                                           .id = m.entidad + u'_' + id + u'_' + textoOperacion(operacion),
                                           .payload = payload,
                                           .registroId = id});
}

void EquipoEnServicioProvider::agregarEquipo(const EquipoEnServicioModel& equipo) { _agregar(equipo, nullptr, nullptr); }

void EquipoEnServicioProvider::agregarEquipo(const EquipoEnServicioModel& equipo, const Json& creacion) {
    _agregar(equipo, &creacion, nullptr);
}

void EquipoEnServicioProvider::agregarOCorregirEquipo(const EquipoEnServicioModel& equipo, const Json& creacion,
                                                      Correccion corregir) {
    _agregar(equipo, &creacion, corregir);
}

// Both `agregarEquipo` overloads and `agregarOCorregirEquipo` meet here. The id is trimmed and
// must not be blank, and this is checked before any transaction opens.
void EquipoEnServicioProvider::_agregar(const EquipoEnServicioModel& equipo, const Json* creacion, Correccion corregir) {
    const QString id = equipo.id.value_or(QString()).trimmed();
    if (id.isEmpty()) throw ErrorArgumento(QStringLiteral("No se puede guardar un equipo sin identificador."));
    _db.transaccion([&] {
        // A new id inserts the item, its initial history entry and the entry alerts. An existing
        // id is only corrected when a correction callback is given; otherwise it is left as
        // stored.
        const std::optional<EquipoEnServicioModel> existente = _repositorio.obtenerPorId(id);
        if (!existente) {
            _repositorio.insertar(equipo);
            _registrarTrazabilidad(equipo, equipo.estado, QStringLiteral("Ingreso inicial al laboratorio."));
            _crearAlertasCambioEstado(equipo, std::nullopt, equipo.estado);
        } else if (corregir) {
            EquipoEnServicioModel corregido = *existente;
            // The callback edits a copy of the stored item using the incoming one. Only if the
            // result differs is the row written and its pending update rows replaced.
            corregir(corregido, equipo);
            if (corregido != *existente) {
                _repositorio.actualizar(corregido);
                _reemplazarPendientes(corregido);
                registrarLaboratorio(kEtiquetaEquiposServicio, QStringLiteral("equipo corregido al guardar de nuevo. ID: ") + id);
            }
        }
        // For an existing id the copy read before any correction is used. Only a new insert is
        // read back, and a failed read back aborts the transaction.
        const std::optional<EquipoEnServicioModel> guardado = existente ? existente : _repositorio.obtenerPorId(id);
        if (!guardado) throw ErrorEstado(QStringLiteral("No fue posible recuperar el equipo guardado: ") + id);
        const bool pendiente = SyncPendientesRepository(_db).tienePendienteDeRegistro(modulos::equiposEnServicio, id);
        // A create is queued only for a new row that has no pending operation yet. The caller's
        // payload is used if given; otherwise one is built from the stored row.
        if (!existente && !pendiente) {
            if (creacion) {
                _encolar(id, TipoOperacion::crear, *creacion);
            } else {
                _encolar(id, TipoOperacion::crear, EquipoEnServicioService::_toApiMap(*guardado));
            }
        }
        // Registered on every path, even when nothing changed, so the item is re-read into the
        // list after a commit.
        _seguirTablaTrasConfirmar(id);
    });
}

bool EquipoEnServicioProvider::tieneAlgoEnviado(const QString& id) {
    // With no stored state for the id the answer is false.
    if (!_repositorio.estadoGuardado(id)) return false;
    SyncPendientesRepository cola(_db);
    // While the item's own create is still queued, it counts as sent only if one of its history
    // entries or alerts no longer has its create queued. Once the item's create has left the
    // queue, it counts as sent at once.
    if (!cola.tieneCreacionPendiente(modulos::equiposEnServicio, id)) return true;
    for (const TrazabilidadEquipoModel& t : _trazabilidades.obtenerPorEquipo(id)) {
        if (!cola.tieneCreacionPendiente(modulos::trazabilidadEquipo, t.id)) return true;
    }
    // Alerts are found by the id prefix that `_crearAlertasCambioEstado` gives them.
    for (const QString& alerta : NotificacionRepository(_db).idsQueEmpiezanPor(prefijoAlertas(id))) {
        if (!cola.tieneCreacionPendiente(modulos::notificaciones, alerta)) return true;
    }
    return false;
}

void EquipoEnServicioProvider::retirarEquipoNoEnviado(const QString& id) {
    // All deletions share one transaction, so a refusal or a failure leaves the item, its history,
    // its alerts and its queue rows in place.
    _db.transaccion([&] {
        const std::optional<EquipoEnServicioModel> guardado = _repositorio.obtenerParaLista(id);
        // An id with no list row in the table is a no-op.
        if (!guardado) return;
        if (tieneAlgoEnviado(id)) {
            throw ErrorEstado(QStringLiteral("El equipo ") + guardado->consecutivo + QStringLiteral(" ya tiene datos enviados al servidor."));
        }
        SyncPendientesRepository cola(_db);
        std::vector<QString> entradas;
        // History ids are collected before their rows are deleted, so their queued creates can be
        // removed afterwards.
        for (const TrazabilidadEquipoModel& t : _trazabilidades.obtenerPorEquipo(id)) entradas.push_back(t.id);
        _trazabilidades.eliminarPorEquipo(id);
        cola.eliminarDeRegistros(modulos::trazabilidadEquipo.endpoint, entradas);
        _notificaciones.eliminarNotificaciones(NotificacionRepository(_db).idsQueEmpiezanPor(prefijoAlertas(id)));
        _repositorio.eliminar(id);
        // The item's own queue rows go last, after its row is deleted.
        cola.eliminarDeRegistros(modulos::equiposEnServicio.endpoint, {id});
        registrarLaboratorio(kEtiquetaEquiposServicio, QStringLiteral("equipo retirado antes de enviarse. ID: ") + id);
        // Registers the after-commit re-read, which finds no row and so drops the item from the
        // list.
        _seguirTablaTrasConfirmar(id);
    });
}

void EquipoEnServicioProvider::actualizarEquipo(const EquipoEnServicioModel& equipo) {
    // An item without an id is ignored without any error.
    if (!equipo.id) return;
    const QString id = *equipo.id;
    _db.transaccion([&] {
        // The state it leaves: the loaded copy's, else the stored row's (the list may not be loaded).
        std::optional<QString> anterior;
        // `obtenerPorId` here is the provider's own lookup in the loaded list, not the
        // repository's.
        if (const std::optional<EquipoEnServicioModel> cargado = obtenerPorId(id)) {
            anterior = cargado->estado;
        } else {
            anterior = _repositorio.estadoGuardado(id);
        }
        // `resultante` decides the state actually stored from the previous and requested ones.
        // When it differs from the requested state, it is applied with `copyWith`.
        const QString resultante = EstadosLaboratorio::resultante(anterior, equipo.estado);
        EquipoEnServicioModel guardado = resultante == equipo.estado ? equipo : equipo.copyWith(resultante);
        _repositorio.actualizar(guardado);
        // History and alerts are made only for a real change from a known previous state; with no
        // previous state there is neither.
        if (anterior && *anterior != resultante) {
            _registrarTrazabilidad(guardado, resultante,
                                   QStringLiteral("Cambio de estado de ") + entreComillasDobles(*anterior) +
                                       QStringLiteral(" a ") + entreComillasDobles(resultante) + u'.');
            _crearAlertasCambioEstado(guardado, anterior, resultante);
        }
        // A record from the list carries no images: the payload takes the stored ones.
        if (!guardado.imagenesLeidas) {
            if (const std::optional<EquipoEnServicioModel> fila = _repositorio.obtenerPorId(id)) {
                for (const CampoEquipoEnServicio& c : camposEquipoEnServicio()) {
                    if (!c.imagen) continue;
                    const auto miembro = std::get<std::optional<QString> EquipoEnServicioModel::*>(c.miembro);
                    // Only image fields that are empty in the incoming record are filled from the
                    // stored row, so images supplied by the caller are kept.
                    if (!(guardado.*miembro)) guardado.*miembro = (*fila).*miembro;
                }
            }
        }
        // An update is queued on every call, even without a state change. It goes through
        // `_encolar`, not the replacing path used for corrections.
        _encolar(id, TipoOperacion::actualizar, EquipoEnServicioService::_toApiMap(guardado));
        registrarLaboratorio(QStringLiteral("EQUIPO EN SERVICIO: "),
                             QStringLiteral("actualización guardada localmente y enviada a cola. ID: ") + id +
                                 QStringLiteral(" ERROR=(cola)"));
        _seguirTablaTrasConfirmar(id);
    });
}

void EquipoEnServicioProvider::actualizarEquipoLocalEnApi(const QString& id) {
    // Replaces the pending update rows of the stored item with one built from the row as stored. A
    // missing row, or a row without an id, fails with `Fallo`.
    const std::optional<EquipoEnServicioModel> fila = _repositorio.obtenerPorId(id);
    if (!fila || !fila->id || fila->id->isEmpty()) {
        throw Fallo(QStringLiteral("No se encontró el equipo local con ID: ") + id);
    }
    _reemplazarPendientes(*fila);
}

void EquipoEnServicioProvider::_reemplazarPendientes(const EquipoEnServicioModel& fila) {
    const ModuloApi& m = modulos::equiposEnServicio;
    // Uses `reemplazarPendientesDeRegistro` rather than `agregar`, with the fixed "_ACTUALIZAR"
    // suffix in the queue id.
    SyncPendientesRepository(_db).reemplazarPendientesDeRegistro(
        {.endpoint = m.endpoint,
         .entidad = m.entidad,
         .operacion = TipoOperacion::actualizar,
         .id = m.entidad + u'_' + *fila.id + QStringLiteral("_ACTUALIZAR"),
         .payload = EquipoEnServicioService::_toApiMap(fila),
         .registroId = *fila.id});
}

void EquipoEnServicioProvider::_registrarTrazabilidad(const EquipoEnServicioModel& equipo, const QString& estado,
                                                      const QString& observacion) {
    const QString equipoId = equipo.id.value_or(QString());
    if (equipoId.isEmpty()) return;
    // Called from `_agregar` and `actualizarEquipo` inside their transactions, so the entry and
    // its queue row go with the item's write.
    _db.transaccion([&] {
        // The instant comes from `microsegundosUnicos`; the entry id is the item id, a dash and
        // those microseconds.
        const FechaHora instante = FechaHora::desdeMicrosegundos(reloj::microsegundosUnicos());
        const TrazabilidadEquipoModel entrada{.id = equipoId + u'-' + QString::number(instante.microsegundosDesdeEpoca()),
                                              .equipoEnServicioId = equipoId,
                                              .estado = estado,
                                              .fecha = instante,
                                              .usuarioId = std::nullopt,
                                              .observacion = observacion};
        _trazabilidades.insertar(entrada);
        const ModuloApi& m = modulos::trazabilidadEquipo;
        SyncPendientesRepository(_db).agregar({.endpoint = m.endpoint,
                                               .entidad = m.entidad,
                                               .operacion = TipoOperacion::crear,
                                               .id = m.entidad + u'_' + entrada.id + QStringLiteral("_CREAR"),
                                               .payload = entrada.aMapaApi(),
                                               .registroId = entrada.id});
        registrarLaboratorio(QStringLiteral("TRAZABILIDAD: "),
                             QStringLiteral("guardada localmente y encolada. ID=") + entrada.id + QStringLiteral(". ERROR=(cola)"));
    });
}

void EquipoEnServicioProvider::_crearAlertasCambioEstado(const EquipoEnServicioModel& equipo,
                                                         const std::optional<QString>& anterior, const QString& nuevo) {
    // One instant for every alert of this change; its microseconds end each alert id, after the
    // role or technician part.
    const FechaHora instante = FechaHora::desdeMicrosegundos(reloj::microsegundosUnicos());
    const QString micro = QString::number(instante.microsegundosDesdeEpoca());
    const QString equipoId = equipo.id.value_or(QString());
    const QString titulo =
        anterior ? QStringLiteral("Cambio de estado de equipo") : QStringLiteral("Equipo ingresado al laboratorio");
    const QString mensaje = anterior ? QStringLiteral("El equipo ") + equipo.consecutivo + QStringLiteral(" cambió de ") +
                                           entreComillasDobles(*anterior) + QStringLiteral(" a ") +
                                           entreComillasDobles(nuevo) + u'.'
                                     : QStringLiteral("El equipo ") + equipo.consecutivo +
                                           QStringLiteral(" ingresó al laboratorio con estado ") +
                                           entreComillasDobles(nuevo) + u'.';
    // Alerts point to the request when the item has one, otherwise to the item itself.
    const QString servicioId = equipo.solicitudId.value_or(equipoId);
    const auto alerta = [&](const QString& id, const QString& rol, std::optional<QString> usuario) {
        _notificaciones.agregarNotificacion({.id = id,
                                             .titulo = titulo,
                                             .mensaje = mensaje,
                                             .servicioId = servicioId,
                                             .destinatarioRol = rol,
                                             .destinatarioUsuarioId = std::move(usuario),
                                             .fecha = instante,
                                             .leida = false});
    };
    // One alert per role in `kRolesAlertaLaboratorio`, addressed to the role with no user.
    for (const char* rol : kRolesAlertaLaboratorio) {
        const QString nombre = QString::fromLatin1(rol);
        alerta(equipoId + QStringLiteral("-estado-") + nombre + u'-' + micro, nombre, std::nullopt);
    }
    // A sixth alert goes to the assigned technician by user id, only when one is set and not
    // empty.
    if (equipo.tecnicoId && !equipo.tecnicoId->isEmpty()) {
        alerta(equipoId + QStringLiteral("-estado-tecnico-") + *equipo.tecnicoId + u'-' + micro, QStringLiteral("tecnico"),
               *equipo.tecnicoId);
    }
}

QCoro::Task<> EquipoEnServicioProvider::sincronizarEquiposDesdeApi() {
    const Dueno<EquipoEnServicioProvider> yo(this);
    auto descarga = _servicio.obtenerTodos();
    auto recibidos = std::make_shared<const std::vector<EquipoEnServicioModel>>(co_await yo(std::move(descarga)));
    const auto fotos = std::make_shared<FotosDelLote>();
    // The indices of items with an id and a photo reference are gathered once, in ascending order,
    // for `FotosDelLote`.
    for (std::size_t i = 0; i < recibidos->size(); ++i) {
        const EquipoEnServicioModel& e = (*recibidos)[i];
        if (e.id && !e.id->isEmpty() && EquipoEnServicioRepository::esReferenciaArchivo(e.fotoEquipo)) {
            fotos->conReferencia.push_back(i);
        }
    }
    auto escribirUno = [yo, recibidos, fotos](std::size_t i, const QSet<QString>& conPendientes) {
        const EquipoEnServicioModel& e = (*recibidos)[i];
        if (!e.id || e.id->isEmpty()) {
            registrarLaboratorio(kEtiquetaEquiposServicio, QStringLiteral("equipo ignorado porque no tiene ID."));
            return;
        }
        // Items with a queued local operation are skipped without a log line.
        if (conPendientes.contains(*e.id)) return;
        // Whether the stored photo stays is asked only for items whose photo is a reference.
        const bool conservarFoto = EquipoEnServicioRepository::esReferenciaArchivo(e.fotoEquipo) &&
                                   fotos->conservar(yo->_repositorio, *recibidos, i);
        yo->_repositorio.guardarOActualizarDesdeApi(e, conPendientes, conservarFoto);
    };
    LotesEscritura lotes = lotesProtegidos(&_db, modulos::equiposEnServicio, std::move(escribirUno));
    // After the pending read, the photo cache is marked stale, so the batch's first reference item
    // reads the table again.
    lotes.alIniciarLote = [leerPendientes = std::move(lotes.alIniciarLote), fotos] {
        leerPendientes();
        fotos->leido = false;
    };
    auto escritura = escribirPorLotes(this, &_db, recibidos->size(), std::move(lotes));
    co_await yo(std::move(escritura));
    // The list is reloaded from the table once all batches are written; that reload's `cambiado`
    // is the download's only announcement.
    auto carga = yo->cargarEquipos();
    co_await yo(std::move(carga));
    // The writing is over and holds no copy of the list any more.
    soltarEnSegundoPlano(std::move(recibidos));
    registrarLaboratorio(kEtiquetaEquiposServicio,
                         QStringLiteral("descarga de equipos a la base local completada. Equipos cargados: %1")
                             .arg(yo->_equipos.size()));
}

}  // namespace korvan
