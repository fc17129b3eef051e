/*
 * Holds the service report form's state. cargar loads the service, its company, location and
 * contact, the saved report, the equipment blocks, write-offs and the draft, and ends with _fase
 * at lista or fallida. Edits go through modificar, which restarts a single timer whose firing
 * queues a draft on the shared CadenaBorradores. Leaving the foreground or destruction writes the
 * draft at once instead. After the report is saved, terminarBorrador closes the chain, waits for
 * it, then deletes the draft text and its photos. Coroutines hold a Dueno guard and end with
 * TareaAbandonada when the object is gone.
 */
#include "informes/estado_informe_general.h"

#include "database/app_database.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/informe_general_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_dado_de_baja_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "repositories/borrador_informe_general_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "utils/ciclo_vida.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"
#include "utils/temporizadores.h"

#include <QElapsedTimer>
#include <QHash>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace korvan {

namespace {

// Each edit restarts the timer, so a burst of edits queues one draft 500 ms after its last edit.
constexpr std::chrono::milliseconds kEsperaBorrador{500};

void lineaInforme(const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::informes(), QString(), texto, {}, nivel);
}

// A service with an absent or empty id has no key to draft under.
bool tieneIdServicio(const ServicioTecnicoModel& servicio) { return servicio.id && !servicio.id->isEmpty(); }

}  // namespace

// The chain gets an empty id when the service has none; the draft methods check tieneIdServicio
// before using it.
EstadoInformeGeneral::EstadoInformeGeneral(ServicioTecnicoModel servicio, FuentesInforme fuentes, QObject* padre)
    : QObject(padre),
      _fuentes(fuentes),
      _servicio(std::move(servicio)),
      _cadena(std::make_shared<CadenaBorradores>(fuentes.db, _servicio.id.value_or(QString()))) {
    FuenteTemporizadores& fuente = _fuentes.temporizadores ? *_fuentes.temporizadores : temporizadoresDelSistema();
    _temporizador = fuente.crear(false, [this] { _guardarBorradorLocal(); });
    connect(&_fuentes.cicloVida, &CicloVidaAplicacion::saliendoDelPrimerPlano, this, &EstadoInformeGeneral::_alSalirDelPrimerPlano);
}

// The timer is stopped and the lifecycle signal cut before the last write, so neither reaches the
// object mid-teardown. The write is immediate because the queued path needs the event loop.
EstadoInformeGeneral::~EstadoInformeGeneral() {
    _temporizador->detener();
    disconnect(&_fuentes.cicloVida, nullptr, this, nullptr);
    if (_escribeAlSalir()) _guardarBorradorAhora();
}

// ---- loading ----

QCoro::Task<> EstadoInformeGeneral::cargar() {
    // A second call returns at once, even while the first is still loading; it does not wait for
    // it.
    if (_cargaIniciada) co_return;
    _cargaIniciada = true;
    const Dueno<EstadoInformeGeneral> yo(this);
    try {
        auto recarga = yo->_fuentes.servicios.cargarServicios();
        // The service is refreshed by id from the reloaded list. If it is not found, the copy
        // passed in stays.
        co_await yo(std::move(recarga));
        {
            const std::vector<ServicioTecnicoModel>& servicios = yo->_fuentes.servicios.servicios();
            const auto actual = std::find_if(servicios.begin(), servicios.end(),
                                             [&](const ServicioTecnicoModel& s) { return s.id && s.id == yo->_servicio.id; });
            if (actual != servicios.end()) yo->_servicio = *actual;
        }
        if (!tieneIdServicio(yo->_servicio)) {
            // Nothing to load and nothing to draft under: the empty form is ready.
            yo->_fase = Fase::lista;
            emit yo->cambiado();
            co_return;
        }
        // From here on the id is known to be non-empty.
        const QString servicioId = *yo->_servicio.id;
        yo->_empresa = yo->_fuentes.empresas.buscarPorId(yo->_servicio.empresaId);
        yo->_ubicacion = yo->_fuentes.ubicaciones.buscarPorId(yo->_servicio.ubicacionId);
        yo->_fuentes.contactos.cargarContactos();
        for (const ContactoModel& contacto : yo->_fuentes.contactos.contactos()) {
            if (contacto.id && *contacto.id == yo->_servicio.contactoId) {
                yo->_contacto = contacto;
                break;
            }
        }
        // The saved report's texts fill the values first, so a restored draft goes over them.
        yo->_cargarInformeExistente();

        yo->_fuentes.equipos.cargarEquipos();
        const std::vector<EquipoModel>& catalogo = yo->_fuentes.equipos.equipos();
        const auto delCatalogo = [&catalogo](const QString& id) -> const EquipoModel* {
            const auto e = std::find_if(catalogo.begin(), catalogo.end(), [&](const EquipoModel& x) { return x.id && *x.id == id; });
            return e == catalogo.end() ? nullptr : &*e;
        };
        // Keeps an equipment from getting two blocks when its id appears in both lists or is
        // already loaded.
        const auto enUnBloque = [&yo](const QString& id) {
            const std::vector<BloqueEquipo>& bloques = yo->_valores.bloques;
            return std::any_of(bloques.begin(), bloques.end(), [&](const BloqueEquipo& b) { return b.equipoId && *b.equipoId == id; });
        };
        // From equiposIds only catalogue entries count; unknown ids are skipped.
        for (const QString& id : yo->_servicio.equiposIds) {
            const EquipoModel* equipo = delCatalogo(id);
            if (!equipo || enUnBloque(id)) continue;
            yo->_agregarEquipoDesdeServicio(*equipo);
        }
        for (const Json& entrada : yo->_servicio.equiposProgramados) {
            const std::optional<QString> id = json::textoFormaDe(entrada, "equipoId");
            if (!id || id->isEmpty() || enUnBloque(*id)) continue;
            if (const EquipoModel* equipo = delCatalogo(*id)) {
                yo->_agregarEquipoDesdeServicio(*equipo);
                continue;
            }
            // A scheduled id not in the catalogue becomes an equipment built from the entry's own
            // fields, placed under the service's company and location.
            EquipoModel planeado;
            planeado.id = *id;
            planeado.empresaId = yo->_servicio.empresaId;
            planeado.ubicacionId = yo->_servicio.ubicacionId;
            planeado.codigoInterno = json::textoFormaDe(entrada, "codigoInterno").value_or(QString());
            planeado.nombre = json::textoFormaDe(entrada, "nombre").value_or(QString());
            planeado.tipo = json::textoFormaDe(entrada, "tipo").value_or(QString());
            planeado.marca = json::textoFormaDe(entrada, "marca").value_or(QString());
            planeado.modelo = json::textoFormaDe(entrada, "modelo").value_or(QString());
            yo->_agregarEquipoDesdeServicio(planeado);
        }

        // When records exist for this service, this replaces every block built above.
        auto intervenidos = yo->_cargarEquiposIntervenidos();
        co_await yo(std::move(intervenidos));

        auto bajas = yo->_fuentes.bajas.cargarPorServicio(servicioId);
        co_await yo(std::move(bajas));
        yo->_valores.repuestosDadosDeBaja.clear();
        for (const RepuestoDadoDeBajaModel& baja : yo->_fuentes.bajas.bajas()) {
            if (baja.servicioId == servicioId) yo->_valores.repuestosDadosDeBaja.push_back(baja);
        }

        // _borradorActivo is set only after the restore, so neither loading nor the restore itself
        // schedules a draft.
        auto restauracion = yo->_restaurarBorrador();
        co_await yo(std::move(restauracion));
        yo->_borradorActivo = true;
        yo->_fase = Fase::lista;
        emit yo->cambiado();
    } catch (const TareaAbandonada&) {
        throw;
    } catch (...) {
        // Any other error becomes TareaAbandonada if the object is gone; otherwise the form shows
        // the failure.
        if (!yo.vive()) throw TareaAbandonada();
        yo->_fallar(std::current_exception());
    }
}

void EstadoInformeGeneral::_fallar(std::exception_ptr error) {
    _fase = Fase::fallida;
    _error = QStringLiteral("No fue posible cargar el informe del servicio: ") + textoParaUsuario(error);
    lineaInforme(QStringLiteral("ERROR CARGANDO INFORME: ") + diagnostico::textoDeExcepcion(error), diagnostico::Nivel::error);
    emit cambiado();
}

// With no saved report the values stay as they are. The stored recommendations split into selected
// options and free text.
void EstadoInformeGeneral::_cargarInformeExistente() {
    const std::optional<InformeGeneralModel> informe = _fuentes.informes.obtenerPorServicio(*_servicio.id);
    if (!informe) return;
    _valores.trabajo = informe->trabajoRealizado.value_or(QString());
    _valores.diagnostico = informe->diagnostico.value_or(QString());
    _valores.observaciones = informe->observaciones.value_or(QString());
    const LecturaRecomendaciones recomendaciones = leerRecomendaciones(informe->recomendaciones);
    _valores.recomendacionesSeleccionadas = recomendaciones.seleccionadas;
    _valores.recomendaciones = recomendaciones.libre;
}

void EstadoInformeGeneral::_agregarEquipoDesdeServicio(const EquipoModel& equipo) {
    std::vector<BloqueEquipo>& bloques = _valores.bloques;
    // The first equipment reuses the initial unused block, and each later one appends. Example:
    // [empty] becomes [A] and then [A, B]. A single block already in use gets a new one appended.
    if (bloques.size() != 1 || !bloques.front().sinUsar()) bloques.emplace_back();
    bloques.back().cargarEquipo(equipo);
}

QCoro::Task<> EstadoInformeGeneral::_cargarEquiposIntervenidos() {
    const Dueno<EstadoInformeGeneral> yo(this);
    const QString servicioId = *_servicio.id;
    // If loading the records fails, it is only logged and the blocks built from the service stay.
    try {
        _fuentes.intervenidos.cargarEquipos();
    } catch (const std::exception& e) {
        lineaInforme(QStringLiteral("========== ERROR CARGANDO EQUIPOS =========="), diagnostico::Nivel::error);
        lineaInforme(QString::fromUtf8(e.what()), diagnostico::Nivel::error);
        co_return;
    }
    const std::vector<EquipoIntervenidoModel>& todos = _fuentes.intervenidos.equipos();
    lineaInforme(QStringLiteral("========== CARGA EQUIPOS OK =========="));
    lineaInforme(QStringLiteral("TOTAL EQUIPOS: ") + QString::number(todos.size()));
    lineaInforme(QStringLiteral("SERVICIO ID: ") + servicioId);
    lineaInforme(QStringLiteral("TOTAL EQUIPOS EN PROVIDER: ") + QString::number(todos.size()));
    for (const EquipoIntervenidoModel& e : todos) {
        lineaInforme(QStringLiteral("EQUIPO ID: ") + e.id.value_or(QString()) + QStringLiteral(" | INTERVENCION ID: ") + e.intervencionId +
                     QStringLiteral(" | NOMBRE: ") + e.nombre + QStringLiteral(" | EQUIPO ID ASOCIADO: ") + e.equipoId.value_or(QString()));
    }
    lineaInforme(QStringLiteral("========================================"));

    const std::vector<RepuestoUtilizadoModel> usados = _fuentes.usados.cargarRepuestosPorIntervencion(servicioId);
    _fuentes.inventario.cargarInventario();
    try {
        // The technician's balances are read by the service's tecnicoId.
        _inventarioTecnico = _fuentes.inventarioTecnico.obtenerPorTecnico(_servicio.tecnicoId);
    } catch (const Fallo& e) {
        // The signed-in user may not see this technician's balances: the form goes on without them.
        _inventarioTecnico.clear();
        lineaInforme(QStringLiteral("SALDOS DEL TÉCNICO NO DISPONIBLES: ") + e.mensaje(), diagnostico::Nivel::aviso);
    }

    std::vector<EquipoIntervenidoModel> registros;
    for (const EquipoIntervenidoModel& e : todos) {
        // Records belong to this service when their intervencionId equals its id.
        if (e.intervencionId == servicioId) registros.push_back(e);
    }
    if (registros.empty()) co_return;

    // Photos are fetched per record, in record order, so fotos[i] matches registros[i].
    std::vector<std::vector<FotoInforme>> fotos;
    for (const EquipoIntervenidoModel& registro : registros) {
        auto consulta = yo->_fuentes.fotos.obtenerPorEquipoIntervenido(registro.id.value_or(QString()));
        std::vector<EvidenciaFotograficaModel> delRegistro = co_await yo(std::move(consulta));
        std::vector<FotoInforme> preparadas;
        preparadas.reserve(delRegistro.size());
        for (EvidenciaFotograficaModel& foto : delRegistro) preparadas.emplace_back(std::move(foto));
        fotos.push_back(std::move(preparadas));
    }

    const std::vector<InventarioModel>& inventario = yo->_fuentes.inventario.inventario();
    std::vector<BloqueEquipo> bloques;
    for (std::size_t i = 0; i < registros.size(); ++i) {
        std::vector<RepuestoUtilizadoModel> propios;
        for (const RepuestoUtilizadoModel& usado : usados) {
            // Used parts belong to a block when their equipoId equals the record's id.
            if (usado.equipoId == registros[i].id.value_or(QString())) propios.push_back(usado);
        }
        bloques.push_back(bloqueDesdeIntervenido(registros[i], std::move(fotos[i]), agruparRepuestos(propios, inventario)));
    }
    yo->_valores.bloques = std::move(bloques);
}

namespace {

// What a restore made of the form's values away from the event loop, and why it stopped early.
struct Restauracion {
    ValoresInforme valores;
    std::optional<QString> error;
};

// Runs on the thread pool. Errors are caught as text rather than thrown, because restaurarBorrador
// keeps what it put in before failing, and those partial values are still applied.
Restauracion restaurarFueraDelBucle(const QString& texto, ValoresInforme valores, const ContextoRestauracion& contexto) {
    Restauracion r{std::move(valores), std::nullopt};
    try {
        const std::optional<Json> borrador = json::parsear(texto);
        if (!borrador) throw ErrorFormato(QStringLiteral("El borrador no contiene JSON válido."));
        restaurarBorrador(*borrador, r.valores, contexto);
    } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace

QCoro::Task<> EstadoInformeGeneral::_restaurarBorrador() {
    const Dueno<EstadoInformeGeneral> yo(this);
    _restaurandoBorrador = true;
    const QString servicioId = *_servicio.id;
    try {
        BorradorInformeGeneralRepository borradores(_fuentes.db);
        const std::optional<QString> texto = borradores.obtener(servicioId);
        // Only a missing draft, not an empty one, clears leftover photos: the empty set of kept
        // ids deletes every photo of the service.
        if (!texto || texto->isEmpty()) {
            // Photos left behind by a draft deleted halfway.
            if (!texto) borradores.eliminarFotosExcepto(servicioId, {});
        } else {
            // Parsed and put into a copy of the values on the thread pool; nothing changes the
            // values meanwhile (the form is still loading).
            const ContextoRestauracion contexto{.servicioId = servicioId, .tecnicoId = _servicio.tecnicoId};
            auto trabajo =
                enSegundoPlano([texto = *texto, valores = _valores, contexto] { return restaurarFueraDelBucle(texto, valores, contexto); });
            Restauracion r = co_await yo(std::move(trabajo));
            // The error is logged, but the partly restored values are still used below.
            if (r.error) {
                lineaInforme(QStringLiteral("Error restaurando borrador del informe: ") + *r.error, diagnostico::Nivel::error);
            }
            auto bytes = yo->_ponerBytesDeFotos(std::move(r.valores));
            yo->_valores = co_await yo(std::move(bytes));
        }
    } catch (const TareaAbandonada&) {
        throw;
    } catch (const std::exception& e) {
        if (!yo.vive()) throw TareaAbandonada();
        lineaInforme(QStringLiteral("Error restaurando borrador del informe: ") + QString::fromUtf8(e.what()), diagnostico::Nivel::error);
    }
    // Not reached on TareaAbandonada, which leaves the flag set on an object being abandoned.
    yo->_restaurandoBorrador = false;
}

// Photos without bytes are filled, in order, from the photos the loading holds, then the drafts'
// photo table, then the stored photos. A photo found nowhere is dropped with a warning.
QCoro::Task<ValoresInforme> EstadoInformeGeneral::_ponerBytesDeFotos(ValoresInforme valores) {
    const Dueno<EstadoInformeGeneral> yo(this);
    // The photos the loading already holds, by id: their bytes are shared, not read again.
    QHash<QString, QByteArray> enMemoria;
    // The map is built from the values as loaded, not the restored ones passed in.
    for (const BloqueEquipo& b : _valores.bloques) {
        for (const FotoInforme& f : b.fotos) enMemoria.insert(f.id(), f.foto().foto);
    }
    QElapsedTimer turno;
    turno.start();
    for (BloqueEquipo& b : valores.bloques) {
        std::vector<FotoInforme> completas;
        completas.reserve(b.fotos.size());
        for (FotoInforme& f : b.fotos) {
            // Non-null bytes came with the draft itself.
            if (!f.foto().foto.isNull()) {
                completas.push_back(std::move(f));
                continue;
            }
            std::optional<QByteArray> bytes;
            if (const auto m = enMemoria.constFind(f.id()); m != enMemoria.constEnd()) bytes = *m;
            if (!bytes) bytes = BorradorInformeGeneralRepository(yo->_fuentes.db).foto(*yo->_servicio.id, f.id());
            if (!bytes) bytes = EvidenciaFotograficaRepository(yo->_fuentes.db).bytesDe(f.id());
            if (!bytes) {
                lineaInforme(QStringLiteral("Fotografía del borrador no encontrada: ") + f.id(), diagnostico::Nivel::aviso);
                continue;
            }
            f.ponerBytes(std::move(*bytes));
            completas.push_back(std::move(f));
            // A turn of the event loop once the reads have held it for a while.
            if (turno.elapsed() >= 20) {
                auto espera = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await std::move(espera);
                yo.comprobar();
                turno.restart();
            }
        }
        b.fotos = std::move(completas);
    }
    co_return std::move(valores);
}

// ---- changes and drafts ----

void EstadoInformeGeneral::establecerGuardando(bool guardando) {
    if (_guardando == guardando) return;
    _guardando = guardando;
    emit cambiado();
}

bool EstadoInformeGeneral::modificar(const std::function<void(ValoresInforme&)>& cambio) {
    // When not editable, the change is ignored and false returned.
    if (!editable()) return false;
    cambio(_valores);
    _cambiadoTrasCarga = true;
    emit cambiado();
    _programarGuardadoBorrador();
    return true;
}

bool EstadoInformeGeneral::modificarBloque(std::size_t indice, const std::function<void(BloqueEquipo&)>& cambio) {
    // An out-of-range index is rejected before any change is applied.
    if (indice >= _valores.bloques.size()) return false;
    return modificar([&](ValoresInforme& v) { cambio(v.bloques[indice]); });
}

void EstadoInformeGeneral::_programarGuardadoBorrador() {
    // No drafts after the report is saved, before loading ends, or during a restore.
    if (_informeGuardado || !_borradorActivo || _restaurandoBorrador) return;
    _temporizador->iniciar(kEsperaBorrador);
}

void EstadoInformeGeneral::_guardarBorradorLocal() {
    if (_informeGuardado || !tieneIdServicio(_servicio)) return;
    // Runs from the timer and queues a copy of the current values.
    _cadena->encolar(_valores);
}

void EstadoInformeGeneral::_guardarBorradorAhora() {
    if (_informeGuardado || !tieneIdServicio(_servicio)) return;
    _cadena->escribirAhora(_valores);
}

void EstadoInformeGeneral::_alSalirDelPrimerPlano() {
    _temporizador->detener();
    if (_escribeAlSalir()) _guardarBorradorAhora();
}

QCoro::Task<> EstadoInformeGeneral::esperarBorradores() { return CadenaBorradores::esperar(_cadena); }

QCoro::Task<> EstadoInformeGeneral::escribirBorradorYEsperar() {
    // When no draft may be written, this only waits for what is already queued.
    if (_informeGuardado || !_borradorActivo || !tieneIdServicio(_servicio)) return CadenaBorradores::esperar(_cadena);
    // The timer is stopped so it cannot queue a second copy of the same values.
    _temporizador->detener();
    _cadena->encolar(_valores);
    return CadenaBorradores::esperar(_cadena);
}

// Static and given a QPointer because the state may be destroyed while it waits. _informeGuardado
// is set first so that neither the destructor nor leaving the foreground writes again. The
// database and id are copied before the await, since the state may be gone afterwards.
QCoro::Task<> EstadoInformeGeneral::terminarBorrador(QPointer<EstadoInformeGeneral> estado) {
    if (!estado) co_return;
    estado->_informeGuardado = true;
    estado->_temporizador->detener();
    std::shared_ptr<CadenaBorradores> cadena = estado->_cadena;
    cadena->cerrar();
    const QPointer<AppDatabase> db = &estado->_fuentes.db;
    const std::optional<QString> servicioId = estado->_servicio.id;
    emit estado->cambiado();
    auto espera = CadenaBorradores::esperar(cadena);
    // Deletion waits for the running write, so it happens after anything that write stores.
    co_await std::move(espera);
    if (!db || !servicioId || servicioId->isEmpty()) co_return;
    // The text first, then its photos one batch at a time (each may be megabytes).
    BorradorInformeGeneralRepository borradores(*db);
    borradores.eliminarTexto(*servicioId);
    const QStringList fotos = borradores.idsFotos(*servicioId).values();
    LotesEscritura lotes;
    // The ids are captured by value, and batch i deletes fotos[i].
    lotes.escribir = [db, fotos, id = *servicioId](std::size_t i) { BorradorInformeGeneralRepository(*db).eliminarFoto(id, fotos[static_cast<qsizetype>(i)]); };
    auto borrado = escribirPorLotes(db.data(), db, static_cast<std::size_t>(fotos.size()), std::move(lotes));
    co_await std::move(borrado);
}

}  // namespace korvan
