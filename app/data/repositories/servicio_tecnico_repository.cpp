/*
 * Converts technical services between the model and the `servicios_tecnicos` row, where the two
 * instrument lists are stored as JSON text. Reads tolerate a damaged list by logging it and
 * leaving it empty. Local inserts and updates neither queue anything nor use a transaction of
 * their own. Server copies are written either as a full upsert or as a narrow update of the
 * server-assigned columns. Afterwards `_versiones.confirmarCopiaDelServidor` records the id's
 * version.
 */
#include "repositories/servicio_tecnico_repository.h"

#include "database/app_database.h"
#include "database/tablas/servicios_tecnicos.h"
#include "repositories/escritura_por_lotes.h"
#include "repositories/id_registro.h"
#include "repositories/sync_versiones_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

namespace korvan {

namespace {

// The provisional-consecutive prefix, which `otsDeCopiaServidor` uses to reject provisional
// consecutives.
const QString kPrefijoProvisional = QStringLiteral("PENDIENTE-");

// Logs a warning with the row id, the column and at most the first 200 characters of the bad text,
// keeping the entry bounded.
void registrarListaDanada(const QString& id, const char* columna, const QString& texto) {
    diagnostico::escribir(diagnostico::categoria::servicios(), QStringLiteral("SERVICIO TECNICO REPOSITORY: "),
                          QStringLiteral("lista no válida en la base local; se lee vacía."),
                          {{QStringLiteral("ID"), id}, {QStringLiteral("COLUMNA"), QString::fromLatin1(columna)},
                           {QStringLiteral("VALOR"), texto.left(200)}},
                          diagnostico::Nivel::aviso);
}

// A stored JSON list whose elements must all be of one kind; none when the text is anything else.
std::optional<Json> listaGuardada(const QString& texto, bool (Json::*esDelTipo)() const noexcept) {
    // The exact text "[]" returns an empty array without calling the parser.
    if (texto == u"[]") return Json::array();  // the usual empty list, without the parser
    std::optional<Json> lista = json::parsear(texto);
    // Rejects text that is not a JSON array, or an array with even one element of the wrong kind.
    // For example, ["a", 3] checked with `is_string` yields none.
    if (!lista || !lista->is_array()) return std::nullopt;
    for (const Json& e : *lista) {
        if (!(e.*esDelTipo)()) return std::nullopt;
    }
    return lista;
}

// The row of a record (every column; the id given apart, a record may lack it).
ServiciosTecnico aFila(const ServicioTecnicoModel& s, const QString& id) {
    // Copies every column and encodes both lists as text. The id is taken from the parameter
    // because callers supply a resolved or generated id.
    ServiciosTecnico f;
    f.id = id;
    f.consecutivo = s.consecutivo;
    f.empresaId = s.empresaId;
    f.ubicacionId = s.ubicacionId;
    f.contactoId = s.contactoId;
    f.quienRecibeId = s.quienRecibeId;
    f.nombreQuienFirma = s.nombreQuienFirma;
    f.cargoQuienFirma = s.cargoQuienFirma;
    f.firmaQuienRecibe = s.firmaQuienRecibe;
    f.vehiculo = s.vehiculo;
    f.tecnicoId = s.tecnicoId;
    f.fecha = s.fecha;
    f.fechaInicio = s.fechaInicio;
    f.fechaReprogramacion = s.fechaReprogramacion;
    f.fechaFinalizacion = s.fechaFinalizacion;
    f.usuarioCreacion = s.usuarioCreacion;
    f.ots = s.ots;
    f.tipoServicio = s.tipoServicio;
    f.prioridad = s.prioridad;
    f.estado = s.estado;
    f.observaciones = s.observaciones;
    f.requiereCertificado = s.requiereCertificado;
    f.requiereInforme = s.requiereInforme;
    f.equiposIds = textoListaIds(s.equiposIds);
    f.equiposProgramados = textoEquiposProgramados(s.equiposProgramados);
    return f;
}

// Every column is set, so an insert or upsert built from this writes the whole row.
ServiciosTecnicosCompanion valores(const ServicioTecnicoModel& s, const QString& id) {
    return ServiciosTecnicosCompanion::desde(aFila(s, id));
}

}  // namespace

// The id is copied rather than moved because `f.id` is still passed to `registrarListaDanada`
// below. The other texts are moved since the row is taken by value.
ServicioTecnicoModel ServicioTecnicoRepository::desdeFila(ServiciosTecnico f) {
    ServicioTecnicoModel s;
    s.id = f.id;
    s.consecutivo = std::move(f.consecutivo);
    s.empresaId = std::move(f.empresaId);
    s.ubicacionId = std::move(f.ubicacionId);
    s.contactoId = std::move(f.contactoId);
    s.quienRecibeId = std::move(f.quienRecibeId);
    s.nombreQuienFirma = std::move(f.nombreQuienFirma);
    s.cargoQuienFirma = std::move(f.cargoQuienFirma);
    s.firmaQuienRecibe = std::move(f.firmaQuienRecibe);
    s.vehiculo = std::move(f.vehiculo);
    s.tecnicoId = std::move(f.tecnicoId);
    s.fecha = f.fecha;
    s.fechaInicio = f.fechaInicio;
    s.fechaReprogramacion = f.fechaReprogramacion;
    s.fechaFinalizacion = f.fechaFinalizacion;
    s.usuarioCreacion = std::move(f.usuarioCreacion);
    s.ots = std::move(f.ots);
    s.tipoServicio = std::move(f.tipoServicio);
    s.prioridad = std::move(f.prioridad);
    s.estado = std::move(f.estado);
    s.observaciones = std::move(f.observaciones);
    s.requiereCertificado = f.requiereCertificado;
    s.requiereInforme = f.requiereInforme;
    // The list the application writes (plain texts) is read without building a JSON value.
    if (const std::optional<std::vector<QStringView>> simples = json::listaDeTextosSimples(f.equiposIds)) {
        s.equiposIds.reserve(simples->size());
        for (const QStringView id : *simples) s.equiposIds.push_back(id.toString());
    } else if (const std::optional<Json> ids = listaGuardada(f.equiposIds, &Json::is_string)) {
        for (const Json& id : *ids) s.equiposIds.push_back(json::qs(id.get_ref<const std::string&>()));
    } else {
        registrarListaDanada(f.id, "equipos_ids", f.equiposIds);
    }
    // Each JSON object is moved into the record. A rejected list leaves `equiposProgramados` empty
    // and logs it.
    if (std::optional<Json> programados = listaGuardada(f.equiposProgramados, &Json::is_object)) {
        s.equiposProgramados.assign(std::make_move_iterator(programados->begin()), std::make_move_iterator(programados->end()));
    } else {
        registrarListaDanada(f.id, "equipos_programados", f.equiposProgramados);
    }
    return s;
}

std::vector<ServicioTecnicoModel> ServicioTecnicoRepository::obtenerServicios() {
    std::vector<ServicioTecnicoModel> servicios;
    for (const ServiciosTecnico& f : _db.seleccionar(_db.serviciosTecnicos())) servicios.push_back(desdeFila(f));
    return servicios;
}

QCoro::Task<std::vector<ServicioTecnicoModel>> ServicioTecnicoRepository::obtenerServiciosPorTramos(QPointer<QObject> dueno,
                                                                                                  QPointer<AppDatabase> db) {
    // Reuses `desdeFila` on each row, so sliced reads decode the lists the same way as
    // `obtenerServicios`.
    return leerTablaPorTramos<ServiciosTecnicosTable, ServicioTecnicoModel>(
        std::move(dueno), std::move(db), [](ServiciosTecnico&& fila) { return desdeFila(std::move(fila)); });
}

std::optional<ServicioTecnicoModel> ServicioTecnicoRepository::obtenerServicioPorId(const QString& id) {
    const ServiciosTecnicosTable& t = _db.serviciosTecnicos();
    const auto fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return desdeFila(*fila);
}

ServicioTecnicoModel ServicioTecnicoRepository::guardarServicio(const ServicioTecnicoModel& servicio) {
    // A missing id is replaced by `nuevoIdRegistro()`. The consecutive is always overwritten with
    // the provisional one, even when the record carries its own.
    const QString id = servicio.id ? *servicio.id : nuevoIdRegistro();
    const ServicioTecnicoModel guardado = servicio.copyWith({.id = id, .consecutivo = consecutivoProvisional(id)});
    _db.insertar(_db.serviciosTecnicos(), valores(guardado, id));
    return guardado;
}

void ServicioTecnicoRepository::actualizarServicio(const ServicioTecnicoModel& servicio) {
    if (!servicio.id || servicio.id->isEmpty()) {
        throw ErrorArgumento(QStringLiteral("No se puede actualizar un servicio sin ID."));
    }
    const QString& id = *servicio.id;
    // The id value is cleared so the update leaves the key untouched and only the condition
    // targets the row.
    ServiciosTecnicosCompanion cambios = valores(servicio, id);
    cambios.id = Valor<QString>();
    const ServiciosTecnicosTable& t = _db.serviciosTecnicos();
    // Any count other than 1 throws. With an id-equality condition, that in practice means no row
    // had the id.
    if (_db.actualizar(t, cambios, t.id().igual(id)) != 1) {
        throw ErrorEstado(QStringLiteral("No se encontró el servicio ") + id + QStringLiteral(" para actualizarlo localmente."));
    }
}

std::optional<QString> ServicioTecnicoRepository::otsDeCopiaServidor(const ServicioTecnicoModel& servidor) {
    // Examples: `ots` " OT-5 " gives "OT-5". A blank `ots` with consecutive "S-12" gives "S-12". A
    // blank `ots` with consecutive "PENDIENTE-9" gives none.
    const QString ots = servidor.ots.value_or(QString()).trimmed();
    if (!ots.isEmpty()) return ots;
    const QString consecutivo = servidor.consecutivo.trimmed();
    if (!consecutivo.isEmpty() && !consecutivo.startsWith(kPrefijoProvisional)) return consecutivo;
    return std::nullopt;
}

QString ServicioTecnicoRepository::_idDesdeApi(const ServicioTecnicoModel& servidor) {
    // Throws `Fallo` when the id is missing or empty, before anything is written.
    if (!servidor.id || servidor.id->isEmpty()) throw Fallo(QStringLiteral("No se puede sincronizar un servicio sin ID."));
    return *servidor.id;
}

void ServicioTecnicoRepository::guardarOActualizarDesdeApi(const ServicioTecnicoModel& servidor) {
    const QString id = _idDesdeApi(servidor);
    ServiciosTecnicosCompanion fila = valores(servidor, id);
    // The stored `ots` follows the server-copy rule rather than the raw server value.
    fila.ots = otsDeCopiaServidor(servidor);
    _db.insertar(_db.serviciosTecnicos(), std::move(fila), ModoInsercion::InsertarOActualizar);
    // Runs only after the upsert succeeds; an exception from the insert skips it.
    _versiones.confirmarCopiaDelServidor(id);
}

void ServicioTecnicoRepository::guardarAsignadoPorServidor(const ServicioTecnicoModel& servidor) {
    const QString id = _idDesdeApi(servidor);
    const ServiciosTecnicosTable& t = _db.serviciosTecnicos();
    // `reglaOts` swaps in the local `ots`, so a non-blank local value is kept. Only when it is
    // blank does the server's non-provisional consecutive take its place. The companion sets only
    // `consecutivo` and `ots`, and all other columns stay as stored.
    if (const std::optional<ServiciosTecnico> local = _db.seleccionarUno(t, {.donde = t.id().igual(id)})) {
        ServicioTecnicoModel reglaOts = servidor;
        reglaOts.ots = local->ots;
        ServiciosTecnicosCompanion asignado;
        asignado.consecutivo = servidor.consecutivo;
        asignado.ots = otsDeCopiaServidor(reglaOts);
        _db.actualizar(t, asignado, t.id().igual(id));
    }
    // Runs whether or not a local row exists.
    _versiones.confirmarCopiaDelServidor(id);
}

}  // namespace korvan
