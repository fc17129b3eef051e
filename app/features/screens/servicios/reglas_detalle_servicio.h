#pragma once

// The rules of the service detail and its tabs as plain functions: the texts of the data tab,
// the lines of an equipment card, the action area of the state tab by state, ownership and
// scheduling right, the rescheduling motive, the bounds of the date picker and the texts of the
// confirmations. The tabs draw what these give; tests check them by tables.

#include "models/contacto_model.h"
#include "models/equipo_intervenido_model.h"
#include "models/equipo_model.h"
#include "models/servicio_tecnico_model.h"
#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace korvan {

// ---- dates and texts of the data tab ----

// "dd/MM/yyyy" and "dd/MM/yyyy HH:mm" of the value's local clock.
QString fechaLocal(const FechaHora& valor);
QString fechaHoraLocal(const FechaHora& valor);
// "45 min" below one hour, else "2h 5min" (whole hours, then the whole minutes left).
QString formatearDuracion(std::chrono::microseconds duracion);
// "No registrado" without a contact; else the trimmed name and, when there is a phone, a line
// "Tel: " with it.
QString textoContactoSolicitante(const std::optional<ContactoModel>& contacto);
// "No registrado" without a contact; else the lines name, "Tel: " phone and "Cargo: " position,
// each only when not blank (all blank: the empty text).
QString textoContactoQuienRecibe(const std::optional<ContactoModel>& contacto);
// One line per planned entry: its "tipo", " — " and its "cantidad".
QString lineasEquiposProgramados(const std::vector<Json>& equipos);
// The date shown under "Fecha": the rescheduling date when set, else the scheduled date.
FechaHora fechaDeReferencia(const ServicioTecnicoModel& servicio);

// What the assignment card of the data tab shows, looked up once when the tab opens.
struct DatosAsignacion {
    QString empresa;      // the company's name, or "No registrada"
    QString sede;         // the location's name, or "No registrada"
    QString solicitante;  // textoContactoSolicitante
    QString quienRecibe;  // textoContactoQuienRecibe
    QString responsable;  // the technician's name, or "No registrado"
};
// The lookups of the assignment, each answering none when the record is not on the device.
struct BuscadoresAsignacion {
    std::function<std::optional<QString>(const QString& id)> nombreEmpresa;
    std::function<std::optional<QString>(const QString& id)> nombreSede;
    std::function<std::optional<ContactoModel>(const QString& id)> contacto;
    std::function<std::optional<QString>(const QString& id)> nombreUsuario;
};
// Company, location, requesting contact, the receiving contact only when the service names one,
// then the technician, in this order.
DatosAsignacion cargarAsignacion(const ServicioTecnicoModel& servicio, const BuscadoresAsignacion& buscar);

// ---- the equipment tab ----

struct LineaDato {
    QString etiqueta;
    QString valor;  // "-" when absent or blank
    bool operator==(const LineaDato&) const = default;
};
// A text as a card shows it: "-" when absent or blank after trimming.
QString valorODash(const std::optional<QString>& valor);
// The fourteen lines of "Perfil del equipo": the catalogue profile's fields, some falling back
// on the handled instrument's when there is no profile or the profile's field is absent (a
// present blank one shows "-").
std::vector<LineaDato> lineasPerfilEquipo(const EquipoIntervenidoModel& equipo, const std::optional<EquipoModel>& perfil);
// The ten lines of "Datos de la intervención".
std::vector<LineaDato> lineasIntervencion(const EquipoIntervenidoModel& equipo);

// ---- the state tab ----

// The buttons of the state tab. The seven event buttons record the event of their text.
enum class AccionEstado {
    enDesplazamiento,
    llegadaEmpresa,
    anuncioIngreso,
    ingresoAutorizado,
    llegadaSitio,
    entregaEquipos,
    inicioServicio,
    solicitarReprogramacion,
    completado,
    incompleto,
    reprogramar,
    asignarNuevaFecha,
    finalizar,
};
QString textoAccion(AccionEstado accion);
// The event an event button records, none for the others.
std::optional<QString> eventoDeAccion(AccionEstado accion);

struct ElementoArea {
    enum class Tipo { encabezado, texto, textoNegrita, textoCentrado, textoNegritaCentrado, tarjeta, fechaVerde, boton };
    Tipo tipo;
    QString texto;
    std::optional<AccionEstado> accion{};  // buttons
    bool habilitado = true;                 // buttons
    bool operator==(const ElementoArea&) const = default;
};
struct EntradaArea {
    QString estado{};
    bool propio = false;
    bool agenda = false;  // the current user may schedule services
    QSet<QString> eventosRegistrados{};
    std::optional<QString> observaciones{};
    std::optional<FechaHora> fechaReprogramacion{};
};
// The action area of the state tab, top to bottom. The state is compared exactly.
std::vector<ElementoArea> areaDeAcciones(const EntradaArea& entrada);

// The motives of "REPROGRAMAR SERVICIO" in their order; the last one, "Otro", asks for a text.
const QStringList& motivosReprogramacion();
// The motive text from the boxes ticked, in the order they were ticked, and the text of "Otro":
// the ticked motives other than "Otro", then "Otro: " and the trimmed text, joined by ", ".
// None while nothing is ticked, or while "Otro" is ticked and its text is blank.
std::optional<QString> componerMotivo(const QStringList& marcadosEnOrden, const QString& textoOtro);

// The date picker of a new date: today first, 31 December 2100 last, opening on the base day
// (the rescheduling date, else the scheduled date) or on today when that lies before today.
struct RangoNuevaFecha {
    QDate primero;
    QDate ultimo;
    QDate inicial;
    bool operator==(const RangoNuevaFecha&) const = default;
};
RangoNuevaFecha rangoNuevaFecha(const ServicioTecnicoModel& servicio, const QDate& hoy);
// The time picker opens at the rescheduling time when set, else at `ahora`.
QTime horaInicialNuevaFecha(const ServicioTecnicoModel& servicio, const QTime& ahora);

// The texts of the state tab's confirmations.
QString textoConfirmarReprogramacion(const FechaHora& nueva, const QString& motivo);
QString textoConfirmarAprobacion(const FechaHora& nueva, const std::optional<QString>& observaciones);
QString textoFinalizarServicio(int repuestos);

}  // namespace korvan
