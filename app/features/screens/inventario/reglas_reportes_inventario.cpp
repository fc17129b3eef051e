/*
 * Turns stored movement and write-off records into the rows, labels and filter tests of the two
 * stock reports. Every answer that depends on a movement's kind (label, colour, filter match) goes
 * through claseMovimiento, so the upper- and lower-case service spellings act as one kind. The row
 * builders resolve each record's part, people and service through lookup tables built beforehand
 * (IndicePartes, the name and `ots` hashes, DatosServicios), so a row costs only hash lookups. The
 * append variants let a long list be processed in slices into one vector, giving the same rows as
 * a whole build. Day filters compare against local-midnight bounds built by RangoDias::de.
 */
#include "screens/inventario/reglas_reportes_inventario.h"

#include "screens/inventario/reglas_herramientas.h"
#include "utils/json.h"

#include <QSet>

#include <cmath>

namespace korvan::reglas_reportes_inventario {

namespace {

// The upper-case service kinds: the filter options use them as values, and claseMovimiento accepts
// them next to the lower-case stored forms.
const QString kTipoConsumoMayusculas = QStringLiteral("CONSUMO_SERVICIO");
const QString kTipoDevolucionMayusculas = QStringLiteral("DEVOLUCION_SERVICIO");

}  // namespace

ClaseMovimiento claseMovimiento(const QString& tipo) {
    if (tipo == tipo_movimiento::asignacion) return ClaseMovimiento::asignacion;
    if (tipo == tipo_movimiento::baja) return ClaseMovimiento::baja;
    // Both spellings give the same class, so a movement stored in lower case still meets the
    // upper-case filter value.
    if (tipo == kTipoConsumoMayusculas || tipo == tipo_movimiento::consumoServicio) return ClaseMovimiento::consumoServicio;
    if (tipo == kTipoDevolucionMayusculas || tipo == tipo_movimiento::devolucionServicio) {
        return ClaseMovimiento::devolucionServicio;
    }
    return ClaseMovimiento::otra;
}

QString textoTipo(const QString& tipo) {
    switch (claseMovimiento(tipo)) {
    case ClaseMovimiento::asignacion: return QStringLiteral("Asignación");
    case ClaseMovimiento::consumoServicio: return QStringLiteral("Consumo servicio");
    case ClaseMovimiento::devolucionServicio: return QStringLiteral("Devolución");
    case ClaseMovimiento::baja: return QStringLiteral("Baja / Dañado");
    // `otra` leaves the switch, so an unknown kind is labelled with its stored text unchanged.
    case ClaseMovimiento::otra: break;
    }
    return tipo;
}

QColor colorTipo(const QString& tipo) {
    switch (claseMovimiento(tipo)) {
    case ClaseMovimiento::asignacion: return QColor(0x1565C0);
    case ClaseMovimiento::consumoServicio: return QColor(0xEF6C00);
    case ClaseMovimiento::devolucionServicio: return QColor(0x2E7D32);
    case ClaseMovimiento::baja: return QColor(0xC62828);
    case ClaseMovimiento::otra: break;
    }
    return QColor(0x757575);
}

const QList<OpcionTipo>& opcionesTipo() {
    static const QList<OpcionTipo> opciones = {
        {QStringLiteral("Todos"), QString()},
        {QStringLiteral("Asignación"), tipo_movimiento::asignacion},
        {QStringLiteral("Consumo servicio"), kTipoConsumoMayusculas},
        {QStringLiteral("Devolución"), kTipoDevolucionMayusculas},
        {QStringLiteral("Baja / Dañado"), tipo_movimiento::baja},
    };
    return opciones;
}

bool coincideTipo(const QString& tipo, const QString& elegido) {
    if (elegido.isEmpty()) return true;
    // Example: a chosen "CONSUMO_SERVICIO" is consumoServicio, so a movement stored as
    // tipo_movimiento::consumoServicio passes too. A chosen value of no known class is compared as
    // plain text.
    const ClaseMovimiento clase = claseMovimiento(elegido);
    if (clase == ClaseMovimiento::otra) return tipo == elegido;
    return claseMovimiento(tipo) == clase;
}

QString cantidadEntera(double cantidad) {
    // Values that are not finite, or whose magnitude is 9e18 or more, are outside what
    // std::llround can return as a long long (about 9.22e18). They are handed to json::textoNumero
    // instead.
    if (!std::isfinite(cantidad) || std::fabs(cantidad) >= 9.0e18) return json::textoNumero(cantidad);
    // std::llround rounds halves away from zero; -0.4 gives 0, never "-0".
    return QString::number(std::llround(cantidad));
}

QString cantidadSinDecimalCero(double cantidad) {
    QString texto = json::textoNumero(cantidad);
    // When textoNumero writes a whole number as "3.0", it becomes "3"; "2.5" has no ".0" ending
    // and is kept.
    if (texto.endsWith(QStringLiteral(".0"))) texto.chop(2);
    return texto;
}

FechaHora medianocheLocal(const QDate& dia) { return FechaHora::local(dia.year(), dia.month(), dia.day()); }

RangoDias RangoDias::de(const std::optional<QDate>& desde, const std::optional<QDate>& hasta) {
    RangoDias r;
    if (desde) r.desde = medianocheLocal(*desde);
    // The upper bound is the midnight after `hasta`, so contiene's strict `fecha < hasta` still
    // keeps every time of that last day. With `hasta` on the 10th, the bound is 00:00 of the 11th.
    if (hasta) r.hasta = medianocheLocal(hasta->addDays(1));
    return r;
}

std::vector<UserModel> personasDelFiltro(const std::vector<UserModel>& usuarios) {
    return reglas_herramientas::responsablesDisponibles(usuarios);
}

QHash<QString, QString> nombresUsuarios(const std::vector<UserModel>& usuarios) { return reglas_herramientas::nombresPorId(usuarios); }

IndicePartes IndicePartes::de(std::shared_ptr<const std::vector<InventarioModel>> partes) {
    IndicePartes indice{std::move(partes), {}};
    // A null list gives an empty index, and buscar then returns nullptr for every id.
    if (!indice.partes) return indice;
    indice.porId.reserve(static_cast<qsizetype>(indice.partes->size()));
    for (const InventarioModel& parte : *indice.partes) {
        // Parts without an id are skipped, and the contains check keeps the first part of an id.
        // The stored pointers point into the const vector that the index itself keeps alive.
        if (parte.id && !indice.porId.contains(*parte.id)) indice.porId.insert(*parte.id, &parte);
    }
    return indice;
}

QHash<QString, QString> otsPorServicio(const std::vector<InformeGeneralModel>& informes) {
    QHash<QString, QString> ots;
    ots.reserve(static_cast<qsizetype>(informes.size()));
    for (const InformeGeneralModel& informe : informes) {
        // Only the first report of a service counts; a missing `ots` becomes empty, which
        // referenciaServicio treats as having no number.
        if (!ots.contains(informe.servicioId)) ots.insert(informe.servicioId, informe.ots.value_or(QString()).trimmed());
    }
    return ots;
}

QString nombrePersona(const std::optional<QString>& id, const QHash<QString, QString>& nombres) {
    if (!id || id->isEmpty()) return kSinDato;
    const auto it = nombres.constFind(*id);
    // An id not found in the directory is shown as the id itself.
    return it == nombres.cend() ? *id : *it;
}

QString referenciaServicio(const std::optional<QString>& servicioId, const QHash<QString, QString>& ots) {
    if (!servicioId || servicioId->isEmpty()) return kSinDato;
    const QString numero = ots.value(*servicioId);
    return numero.isEmpty() ? *servicioId : numero;
}

std::vector<FilaMovimiento> filasMovimientos(const std::vector<MovimientoInventarioModel>& movimientos,
                                             const ReferenciasMovimientos& referencias) {
    std::vector<FilaMovimiento> filas;
    filas.reserve(movimientos.size());
    // Delegates to the slice builder, so a whole build and a sliced build give identical rows.
    agregarFilasMovimientos(movimientos, referencias, filas);
    return filas;
}

void agregarFilasMovimientos(std::span<const MovimientoInventarioModel> tramo, const ReferenciasMovimientos& r,
                             std::vector<FilaMovimiento>& filas) {
    for (const MovimientoInventarioModel& m : tramo) {
        // For a part not in the index, the code cell is "—" and the part cell shows the movement's
        // inventarioId.
        const InventarioModel* parte = r.partes.buscar(m.inventarioId);
        filas.push_back({.movimiento = m,
                         .codigo = parte ? parte->codigo : kSinDato,
                         .repuesto = parte ? parte->nombre : m.inventarioId,
                         .persona = nombrePersona(m.tecnicoId, r.nombres),
                         .servicio = referenciaServicio(m.servicioId, r.ots),
                         .realizadoPor = nombrePersona(m.usuarioId, r.nombres)});
    }
}

bool pasa(const MovimientoInventarioModel& m, const FiltroMovimientos& f) {
    if (!coincideTipo(m.tipo, f.tipo)) return false;
    // A movement without tecnicoId compares as an empty string, so it fails any chosen person.
    if (!f.persona.isEmpty() && m.tecnicoId.value_or(QString()) != f.persona) return false;
    return f.dias.contiene(m.fecha);
}

std::vector<QString> serviciosDistintos(const std::vector<std::optional<QString>>& ids) {
    std::vector<QString> distintos;
    QSet<QString> vistos;
    for (const std::optional<QString>& id : ids) {
        // The blank test trims, but the id is stored and compared untrimmed, so " a" and "a" count
        // as two services.
        if (!id || id->trimmed().isEmpty() || vistos.contains(*id)) continue;
        vistos.insert(*id);
        distintos.push_back(*id);
    }
    return distintos;
}

namespace {

// A technician of the consumption report: "—" without an id or for a user not known.
QString tecnicoDelReporte(const QString& id, const QHash<QString, QString>& nombres) {
    // Unlike nombrePersona, an id not in the directory gives "—", not the id.
    if (id.isEmpty()) return kSinDato;
    return nombres.value(id, kSinDato);
}

QString datoDelServicio(const QString& servicioId, const QHash<QString, QString>& datos) {
    if (servicioId.isEmpty()) return kSinDato;
    return datos.value(servicioId, kSinDato);
}

}  // namespace

std::vector<FilaReporte> filasConsumo(const std::vector<MovimientoInventarioModel>& consumos, const QHash<QString, QString>& nombres,
                                      const IndicePartes& partes, const DatosServicios& datos) {
    std::vector<FilaReporte> filas;
    filas.reserve(consumos.size());
    agregarFilasConsumo(consumos, nombres, partes, datos, filas);
    return filas;
}

void agregarFilasConsumo(std::span<const MovimientoInventarioModel> tramo, const QHash<QString, QString>& nombres,
                         const IndicePartes& partes, const DatosServicios& datos, std::vector<FilaReporte>& filas) {
    for (const MovimientoInventarioModel& m : tramo) {
        const QString tecnico = m.tecnicoId.value_or(QString());
        const QString servicio = m.servicioId.value_or(QString());
        // A part missing from the index shows "—" as its name.
        const InventarioModel* parte = partes.buscar(m.inventarioId);
        filas.push_back({.clave = m.id,
                         .fecha = m.fecha,
                         .tecnicoId = tecnico,
                         .tecnico = tecnicoDelReporte(tecnico, nombres),
                         .empresa = datoDelServicio(servicio, datos.empresa),
                         .repuesto = parte ? parte->nombre : kSinDato,
                         .servicio = datoDelServicio(servicio, datos.numero),
                         .cantidad = m.cantidad});
    }
}

std::vector<FilaReporte> filasBajas(const std::vector<RepuestoDadoDeBajaModel>& bajas, const QHash<QString, QString>& nombres,
                                    const DatosServicios& datos) {
    std::vector<FilaReporte> filas;
    filas.reserve(bajas.size());
    for (const RepuestoDadoDeBajaModel& b : bajas) {
        // A write-off without an id gets an empty key.
        filas.push_back({.clave = b.id.value_or(QString()),
                         .fecha = b.fecha,
                         .tecnicoId = b.tecnicoId,
                         .tecnico = tecnicoDelReporte(b.tecnicoId, nombres),
                         .empresa = datoDelServicio(b.servicioId, datos.empresa),
                         .repuesto = b.nombre,
                         .servicio = datoDelServicio(b.servicioId, datos.numero),
                         .cantidad = b.cantidad,
                         .recibido = b.estado == estado_baja::recibido});
    }
    return filas;
}

bool pasaBaja(const FilaReporte& fila, const QString& tecnicoId, const RangoDias& dias) {
    // A technician made only of spaces counts as no filter; any other is compared exactly,
    // untrimmed.
    if (!tecnicoId.trimmed().isEmpty() && fila.tecnicoId != tecnicoId) return false;
    return dias.contiene(fila.fecha);
}

}  // namespace korvan::reglas_reportes_inventario
