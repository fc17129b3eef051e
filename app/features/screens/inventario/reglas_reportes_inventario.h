#pragma once

// The rules of the two stock reports without widgets: the movement kinds with their labels and
// colours, the number and day forms, the filters, and the references of a row resolved through
// indexes built once per change of their holders.

#include "models/informe_general_model.h"
#include "models/inventario_model.h"
#include "models/movimiento_inventario_model.h"
#include "models/repuesto_dado_de_baja_model.h"
#include "models/user_model.h"
#include "utils/fecha_hora.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvan::reglas_reportes_inventario {

inline const QString kSinDato = QStringLiteral("—");

// --- movement kinds ---

enum class ClaseMovimiento { asignacion, consumoServicio, devolucionServicio, baja, otra };
// The kind of a stored text: "ASIGNACION" and "BAJA" exactly; the two service kinds in their
// upper-case form and in the lower-case form this device writes ("consumo_servicio",
// "devolucion_servicio"); anything else is `otra`.
ClaseMovimiento claseMovimiento(const QString& tipo);
// The label ("Asignación", "Consumo servicio", "Devolución", "Baja / Dañado"; the stored text
// itself for another kind) and the colour (blue, orange, green, red; grey).
QString textoTipo(const QString& tipo);
QColor colorTipo(const QString& tipo);

// The entries of the kind filter: "Todos" (empty value) and the four kinds.
struct OpcionTipo {
    QString etiqueta;
    QString valor;
};
const QList<OpcionTipo>& opcionesTipo();
// Whether a movement of `tipo` passes the chosen kind: any with none chosen (empty); a known
// kind by its class (so the stored lower-case service kinds match); another one exactly.
bool coincideTipo(const QString& tipo, const QString& elegido);

// --- numbers and days ---

// Rounded to a whole number, halves away from zero, without decimals ("3" for 2.5, "-3" for -2.5).
QString cantidadEntera(double cantidad);
// The plain number form without the ".0" of a whole number: "3", "2.5".
QString cantidadSinDecimalCero(double cantidad);

// Whole local days: from midnight of `desde` to, excluding, midnight after `hasta`; each bound
// absent when its day is.
struct RangoDias {
    std::optional<FechaHora> desde{};
    std::optional<FechaHora> hasta{};

    static RangoDias de(const std::optional<QDate>& desde, const std::optional<QDate>& hasta);
    bool contiene(const FechaHora& fecha) const {
        return (!desde || !(fecha < *desde)) && (!hasta || fecha < *hasta);
    }
};
FechaHora medianocheLocal(const QDate& dia);

// The people both filters offer: active technicians, junior engineers and directors of
// services, in directory order.
std::vector<UserModel> personasDelFiltro(const std::vector<UserModel>& usuarios);

// --- references ---

// Names by user id (the first user of an id stands).
QHash<QString, QString> nombresUsuarios(const std::vector<UserModel>& usuarios);
// The parts of one list of the general stock by id (the first part of an id stands); the list
// is kept alive with the index.
struct IndicePartes {
    std::shared_ptr<const std::vector<InventarioModel>> partes;
    QHash<QString, const InventarioModel*> porId;

    static IndicePartes de(std::shared_ptr<const std::vector<InventarioModel>> partes);
    const InventarioModel* buscar(const QString& id) const { return porId.value(id, nullptr); }
};
// The trimmed `ots` of the first report of each service (empty when that report has none).
QHash<QString, QString> otsPorServicio(const std::vector<InformeGeneralModel>& informes);

// A person of the movement log: "—" without an id, the user's name, else the id itself.
QString nombrePersona(const std::optional<QString>& id, const QHash<QString, QString>& nombres);
// The service of a movement: "—" without an id, the first report's `ots` when it has one, else
// the id itself.
QString referenciaServicio(const std::optional<QString>& servicioId, const QHash<QString, QString>& ots);

// --- the movement log ---

struct FilaMovimiento {
    MovimientoInventarioModel movimiento{};
    QString codigo{}, repuesto{}, persona{}, servicio{}, realizadoPor{};

    bool operator==(const FilaMovimiento&) const = default;
};
struct ReferenciasMovimientos {
    IndicePartes partes;
    QHash<QString, QString> nombres;
    QHash<QString, QString> ots;
};
std::vector<FilaMovimiento> filasMovimientos(const std::vector<MovimientoInventarioModel>& movimientos,
                                             const ReferenciasMovimientos& referencias);
// The rows of `tramo` appended to `filas` (the slices of a long log).
void agregarFilasMovimientos(std::span<const MovimientoInventarioModel> tramo, const ReferenciasMovimientos& referencias,
                             std::vector<FilaMovimiento>& filas);

struct FiltroMovimientos {
    QString tipo{};     // empty: every kind
    QString persona{};  // empty: everybody
    RangoDias dias{};

    bool vacio() const { return tipo.isEmpty() && persona.isEmpty() && !dias.desde && !dias.hasta; }
};
bool pasa(const MovimientoInventarioModel& m, const FiltroMovimientos& filtro);

// --- the monthly consumption ---

// Service number and company name by service id, filled from the stored reports.
struct DatosServicios {
    QHash<QString, QString> numero;
    QHash<QString, QString> empresa;

    bool conoce(const QString& servicioId) const { return numero.contains(servicioId) && empresa.contains(servicioId); }
};
// The distinct service ids of `ids` in first-seen order, blank ones left out.
std::vector<QString> serviciosDistintos(const std::vector<std::optional<QString>>& ids);

// One row of either table of the consumption report, with its references resolved (the date
// and the quantity are put in words when a cell is drawn).
struct FilaReporte {
    QString clave{};
    FechaHora fecha{};
    QString tecnicoId{};
    QString tecnico{}, empresa{}, repuesto{}, servicio{};
    double cantidad = 0.0;
    bool recibido = false;  // write-offs only

    bool operator==(const FilaReporte&) const = default;
};
std::vector<FilaReporte> filasConsumo(const std::vector<MovimientoInventarioModel>& consumos, const QHash<QString, QString>& nombres,
                                      const IndicePartes& partes, const DatosServicios& datos);
void agregarFilasConsumo(std::span<const MovimientoInventarioModel> tramo, const QHash<QString, QString>& nombres,
                         const IndicePartes& partes, const DatosServicios& datos, std::vector<FilaReporte>& filas);
std::vector<FilaReporte> filasBajas(const std::vector<RepuestoDadoDeBajaModel>& bajas, const QHash<QString, QString>& nombres,
                                    const DatosServicios& datos);
// The write-offs shown: by a technician that is not blank, and by whole days.
bool pasaBaja(const FilaReporte& fila, const QString& tecnicoId, const RangoDias& dias);

}  // namespace korvan::reglas_reportes_inventario
