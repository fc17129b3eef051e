#pragma once

// The rules of the two admission screens that need no widget: the request type and its item
// count, the header draft, the per-instrument entries with their drafts, the serial fields'
// enabling, the checks before a save, the services as one text and the laboratory item built
// from an entry. The screens, their tests and the save's benchmark share them.

#include "models/empresa_model.h"
#include "models/equipo_en_servicio_model.h"
#include "models/equipo_model.h"
#include "models/solicitud_ingreso_model.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvan::reglas_ingreso {

inline const QString kIndividual = QStringLiteral("INDIVIDUAL");
inline const QString kMasiva = QStringLiteral("MASIVA");
inline const QString kNoAplica = QStringLiteral("No aplica");
inline const QString kOtro = QStringLiteral("Otro");
// The state and the reception state an admitted item starts with.
inline const QString kEstadoIngresado = QStringLiteral("Ingresado al laboratorio");
inline const QString kPendienteRecepcion = QStringLiteral("Pendiente de recepción");

// ---- request type and item count ----

// 5 while the type is "MASIVA", else 1.
int minimoCantidad(const QString& tipo);
// 4 while the type is "INDIVIDUAL"; no maximum otherwise.
std::optional<int> maximoCantidad(const QString& tipo);
// The count once `tipo` is chosen: "MASIVA" lifts a count below 5 to 5, "INDIVIDUAL" takes a
// count above 4 back to 1; otherwise the count stays.
std::int64_t cantidadAlElegirTipo(const QString& tipo, std::int64_t cantidad);
// Whether the minus button is enabled: the count is above the type's minimum.
bool menosHabilitado(const QString& tipo, std::int64_t cantidad);
// The count after the minus and the plus buttons (plus does nothing at 4 or more under
// "INDIVIDUAL"; minus nothing at the minimum).
std::int64_t cantidadTrasMenos(const QString& tipo, std::int64_t cantidad);
std::int64_t cantidadTrasMas(const QString& tipo, std::int64_t cantidad);
// The count after `texto` was typed in the count field: its integer value when it is one within
// the type's bounds, else the count as it was.
std::int64_t cantidadTecleada(const QString& tipo, std::int64_t cantidad, const QString& texto);

// ---- header of a new request ----

// What the new-request screen keeps as its header draft, texts as typed.
struct CabeceraSolicitud {
    QString solicitudId;
    std::optional<QString> empresaId;
    std::optional<QString> ubicacionId;
    QString empresa, nit, centroCostos, correoFacturacion, observacionesFacturacion, aNombreDe, direccionInforme,
        telefonoInforme, ciudadInforme, correoInforme;
    QString tipoSolicitud = kIndividual;
    std::int64_t cantidadEquipos = 1;

    bool operator==(const CabeceraSolicitud&) const = default;
};

// The header draft's object, its keys in their fixed order.
Json datosBorradorInicial(const CabeceraSolicitud& cabecera);
// The count a header draft gives back: a number truncated to a whole one; anything else 1.
std::int64_t cantidadDeBorrador(const Json& datos);
// The header a draft's object gives back: each text empty when missing or null, the ids none
// then, the type "INDIVIDUAL" when missing (any other text kept as it is), the count as
// `cantidadDeBorrador`; the request id empty when missing or null.
CabeceraSolicitud cabeceraDeBorrador(const Json& datos);
// The request the header describes, asked by `solicitadoPorId` at `momento`: the texts trimmed,
// the consecutive empty, "SOLICITADA", no contact and no observations.
SolicitudIngresoModel construirSolicitud(const CabeceraSolicitud& cabecera, const QString& solicitadoPorId,
                                         const FechaHora& momento);

// A search text as the company and catalogue searches compare it: trimmed, in lower case.
QString textoBusqueda(const QString& texto);
// Whether the company is active and its name or NIT, in lower case, holds the search (given as
// `textoBusqueda` makes it); never for an empty search.
bool coincideEmpresa(const EmpresaModel& empresa, const QString& busquedaEnMinusculas);

// ---- per-instrument entries ----

// What is typed for one instrument of a request.
struct EntradaEquipo {
    QString serial, serialInterno, nombre, marca, modelo, capacidad, ubicacion, observacionesSolicitud, otroServicio;
    std::optional<QString> equipoId;
    QStringList servicios;

    bool operator==(const EntradaEquipo&) const = default;
};

// The item draft's object: the eleven keys, the texts as typed.
Json datosBorradorEquipo(const EntradaEquipo& entrada);
// Fills `entrada` from a draft's object: each text empty when missing or null, the catalogue id
// none then, the services replaced only when "servicios" is a list. ErrorFormato when `datos` is
// not an object.
void aplicarBorradorEquipo(const Json& datos, EntradaEquipo& entrada);

// The fixed services the item card offers, and those of the mass table's dialog, in order.
const QStringList& serviciosTarjeta();
const QStringList& serviciosMasivos();

// Whether the internal serial reads "no aplica" (any case, blanks around ignored).
bool esNoAplica(const QString& serialInterno);
// Both serials hold a serial: the serial is not blank, the internal one is neither blank nor
// "no aplica". Such an entry fails the checks until one is cleared, so both fields stay
// enabled meanwhile.
bool ambosSeriales(const EntradaEquipo& entrada);
// The serial fields of the item card: the serial while the internal one is blank or exactly
// "No aplica"; the internal one while the serial is blank; both while both hold a serial.
bool serialHabilitadoEnTarjeta(const EntradaEquipo& entrada);
bool serialInternoHabilitadoEnTarjeta(const EntradaEquipo& entrada);
// The serial fields of a mass row: each while the other is blank; both while both hold a serial.
bool serialHabilitadoEnTabla(const EntradaEquipo& entrada);
bool serialInternoHabilitadoEnTabla(const EntradaEquipo& entrada);
// A change of the card's serial field: the internal serial becomes "No aplica" when the serial
// holds text, and is cleared when the serial is blank and it was exactly "No aplica".
void alCambiarSerialEnTarjeta(EntradaEquipo& entrada, const QString& serial);

// The first refusal among the entries, in order, or none when every one passes.
std::optional<QString> validarEquipos(const std::vector<EntradaEquipo>& entradas, const QString& tipoSolicitud);

// The services as one text: with the exact entry "Otro" and a non-blank other-service text, the
// other services then that text trimmed; otherwise the services as they are; joined by ", ".
QString servicioRequerido(const QStringList& servicios, const QString& otroServicio);

// Fills the entry from a catalogue instrument: its id, serials, name, brand, model, range and
// its site as the location.
void cargarDesdeCatalogo(EntradaEquipo& entrada, const EquipoModel& equipo);
// Whether a catalogue instrument's serial, trimmed and in lower case, holds `consulta`.
bool coincideSerial(const EquipoModel& equipo, const QString& consultaEnMinusculas);

// Item n (`indice` + 1) of the stored request, entered at `fechaIngreso`.
EquipoEnServicioModel construirEquipo(const SolicitudIngresoModel& solicitud, const EntradaEquipo& entrada, int indice,
                                      const FechaHora& fechaIngreso);
// An item stored by an earlier attempt at the same save takes from `equipo` (built by
// `construirEquipo`) what the form gives it: the instrument's fields and the report's addressee.
// Its consecutive, entry date, states and reception stay as stored.
void corregirEquipo(EquipoEnServicioModel& guardado, const EquipoEnServicioModel& equipo);

}  // namespace korvan::reglas_ingreso
