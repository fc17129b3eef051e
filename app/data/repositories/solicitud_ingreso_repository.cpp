/*
 * Reads and writes admission requests and renames the consecutives of their items. Local inserts
 * receive a provisional "LAB-PEND-" consecutive unless they already carry a "LAB-" one. When the
 * server's consecutive arrives, `actualizarConsecutivo` changes the request and the matching item
 * consecutives in one transaction.
 */
#include "repositories/solicitud_ingreso_repository.h"

#include "database/app_database.h"
#include "database/tablas/equipos_en_servicio.h"
#include "database/tablas/solicitudes_ingresos.h"
#include "repositories/escritura_por_lotes.h"

namespace korvan {

namespace {

const QString kSelectSolicitudes = QStringLiteral("SELECT * FROM solicitudes_ingresos");

// What follows the request's consecutive in an item's: "." and one or more ASCII digits, up to
// the end.
bool esSufijoDeEquipo(QStringView resto) {
    // Examples: ".12" is accepted, while ".", ".1a" and "-1" are rejected.
    if (resto.size() < 2 || resto.front() != u'.') return false;
    for (const QChar c : resto.mid(1)) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

}  // namespace

std::vector<SolicitudIngresoModel> SolicitudIngresoRepository::obtenerTodas() {
    const SolicitudesIngresosTable& t = _db.solicitudesIngresos();
    std::vector<SolicitudIngresoModel> solicitudes;
    // Sorting on rowid yields the order in which rows were inserted.
    for (const FilaSql& fila : _db.consultar(kSelectSolicitudes + QStringLiteral(" ORDER BY rowid"))) {
        solicitudes.push_back(t.mapearFila(fila).como<SolicitudIngresoModel>());
    }
    return solicitudes;
}

QCoro::Task<std::vector<SolicitudIngresoModel>> SolicitudIngresoRepository::obtenerTodasPorTramos(QPointer<QObject> dueno,
                                                                                                  QPointer<AppDatabase> db) {
    // Slices are taken by rowid: the table's order.
    return leerRegistrosPorTramos<SolicitudIngresoModel>(std::move(dueno), db, kSelectSolicitudes, [db](const FilaSql& fila) {
        return db->solicitudesIngresos().mapearFila(fila).como<SolicitudIngresoModel>();
    });
}

std::optional<SolicitudIngresoModel> SolicitudIngresoRepository::obtenerPorId(const QString& id) {
    const SolicitudesIngresosTable& t = _db.solicitudesIngresos();
    const std::optional<SolicitudesIngreso> fila = _db.seleccionarUno(t, {.donde = t.id().igual(id)});
    if (!fila) return std::nullopt;
    return fila->como<SolicitudIngresoModel>();
}

QString SolicitudIngresoRepository::consecutivoProvisional() {
    // Milliseconds in base 36, uppercased. For example, 1295 becomes "zz" and then "ZZ".
    const std::int64_t milisegundos = FechaHora::ahora().milisegundosDesdeEpoca();
    return QStringLiteral("LAB-PEND-") + QString::number(milisegundos, 36).toUpper();
}

void SolicitudIngresoRepository::insertar(const SolicitudIngresoModel& solicitud) {
    SolicitudesIngresosCompanion valores = SolicitudesIngresosCompanion::desde(solicitud);
    // Any consecutive not starting with "LAB-", including an empty one, is replaced by a
    // provisional value.
    if (!solicitud.consecutivo.startsWith(QStringLiteral("LAB-"))) valores.consecutivo = consecutivoProvisional();
    _db.insertar(_db.solicitudesIngresos(), valores);
}

void SolicitudIngresoRepository::guardarOActualizarDesdeApi(const SolicitudIngresoModel& solicitud) {
    _db.insertar(_db.solicitudesIngresos(), SolicitudesIngresosCompanion::desde(solicitud), ModoInsercion::InsertarOActualizar);
}

bool SolicitudIngresoRepository::actualizarConsecutivo(const QString& id, const QString& consecutivo) {
    return _db.transaccion([&] {
        const std::optional<SolicitudIngresoModel> solicitud = obtenerPorId(id);
        // Returns false without writing when the request is missing or already has that
        // consecutive.
        if (!solicitud || solicitud->consecutivo == consecutivo) return false;
        const QString anterior = solicitud->consecutivo;
        const SolicitudesIngresosTable& t = _db.solicitudesIngresos();
        SolicitudesIngresosCompanion cambio;
        cambio.consecutivo = consecutivo;
        _db.actualizar(t, cambio, t.id().igual(id));

        const EquiposEnServicioTable& e = _db.equiposEnServicio();
        // Items are found by `solicitud_id` alone. A consecutive is renamed only when the old
        // consecutive is its exact prefix and the rest passes `esSufijoDeEquipo`. Example: old
        // "LAB-PEND-K1" and new "LAB-77" turn "LAB-PEND-K1.2" into "LAB-77.2". "LAB-PEND-K10.2" is
        // skipped because its rest "0.2" lacks the leading dot.
        const std::vector<FilaSql> equipos =
            _db.consultar(QStringLiteral("SELECT id, consecutivo FROM equipos_en_servicio WHERE solicitud_id = ?"), {id});
        for (const FilaSql& equipo : equipos) {
            const QString actual = equipo.texto(u"consecutivo").value_or(QString());
            if (!actual.startsWith(anterior)) continue;
            const QStringView resto = QStringView(actual).mid(anterior.size());
            if (!esSufijoDeEquipo(resto)) continue;
            EquiposEnServicioCompanion renombrado;
            renombrado.consecutivo = consecutivo + resto.toString();
            _db.actualizar(e, renombrado, e.id().igual(equipo.texto(u"id").value_or(QString())));
        }
        return true;
    });
}

}  // namespace korvan
