#pragma once

// The rules of the new-service form, without widgets: the fixed choices, the company search,
// what each picker offers and how it shows an entry, the quantity of a planned instrument, the
// save's checks in their order and the record the save builds.

#include "models/contacto_model.h"
#include "models/empresa_model.h"
#include "models/servicio_tecnico_model.h"
#include "models/ubicacion_model.h"
#include "models/user_model.h"
#include "models/vehiculo_model.h"
#include "utils/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace korvan::reglas_nuevo_servicio {

// "Diagnóstico" ... "Otro", in the chips' order.
const QStringList& tiposServicio();
// "Baja", "Media", "Alta", "Urgente".
const QStringList& prioridades();
inline const QString kPrioridadInicial = QStringLiteral("Media");

// The latest day the date picker offers.
inline const QDate kUltimoDia = QDate(2035, 1, 1);

// What the form holds for the save.
struct FormularioServicio {
    std::optional<EmpresaModel> empresa{};
    std::optional<QString> ubicacionPrincipal{};
    std::optional<QString> sede{};
    std::optional<QString> contactoSolicita{};
    std::optional<QString> contactoRecibe{};
    std::optional<QString> tecnicoId{};
    std::optional<QString> vehiculo{};  // plate
    QStringList tipos{};                // in the order they were selected
    std::vector<Json> equipos{};        // {"tipo": text, "cantidad": whole number}
    std::optional<QDate> fecha{};
    std::optional<QTime> hora{};
    QString prioridad = kPrioridadInicial;
    QString ots{};
    QString observaciones{};

    // The branch when one is chosen, else the main location.
    std::optional<QString> ubicacionServicio() const { return sede ? sede : ubicacionPrincipal; }
};

// The messages of the save's checks, in their order.
namespace mensaje {
inline const QString empresa = QStringLiteral("Seleccione una empresa.");
inline const QString ubicacion = QStringLiteral("Seleccione una sede o ubicación.");
inline const QString contacto = QStringLiteral("Seleccione un contacto.");
inline const QString quienRecibe = QStringLiteral("Seleccione quien recibe el servicio.");
inline const QString responsable = QStringLiteral("Seleccione el responsable del servicio.");
inline const QString tipo = QStringLiteral("Seleccione el tipo de servicio.");
inline const QString fecha = QStringLiteral("Seleccione la fecha del servicio.");
inline const QString usuario = QStringLiteral("No hay un usuario autenticado.");
inline const QString sinPrincipal = QStringLiteral("Esta empresa no tiene una ubicación principal registrada.");
}  // namespace mensaje

// The first check of the save that fails, or none. `tecnico`: the chosen technician as found
// among the users for services at the moment of the save (none when he is not there any more,
// which fails as no technician chosen); `usuarioActual`: the signed-in user.
std::optional<QString> primerFallo(const FormularioServicio& formulario, const std::optional<UserModel>& tecnico,
                                   const std::optional<UserModel>& usuarioActual);
// The chosen day at the chosen time (00:00 without one), local, no seconds.
FechaHora fechaDelServicio(QDate fecha, const std::optional<QTime>& hora);
// The record of a form that passed every check: "Programado", the types joined with ", " in
// selection order, a blank OTS or observation as none, the planned instruments as they are.
ServicioTecnicoModel construirServicio(const FormularioServicio& formulario, const QString& id, const UserModel& usuarioActual);

// A new planned instrument: empty "tipo", "cantidad" 1.
Json nuevoEquipo();
// The quantity a typed text gives: a whole number above 0, else none (the entry keeps its own).
std::optional<int> leerCantidad(const QString& texto);

// The companies whose name or NIT, in lower case, holds the trimmed, lower-cased text, in list
// order; a blank text gives none.
std::vector<EmpresaModel> buscarEmpresas(const std::vector<EmpresaModel>& empresas, const QString& texto);
// The active locations of `empresaId` of kind `tipo`, in list order.
std::vector<UbicacionModel> ubicacionesDe(const std::vector<UbicacionModel>& ubicaciones, const QString& empresaId,
                                          const QString& tipo);
// The contacts of `ubicacionId` of kind `tipo`, in list order.
std::vector<ContactoModel> contactosDe(const std::vector<ContactoModel>& contactos, const QString& ubicacionId,
                                       const QString& tipo);

// How the pickers show an entry.
QString textoPrincipal(const UbicacionModel& ubicacion);      // "dirección - ciudad"
QString textoSede(const UbicacionModel& ubicacion);           // its name, or "ciudad - dirección"
QString direccionServicio(const UbicacionModel& ubicacion);   // "dirección, ciudad, departamento"
QString detalleContacto(const ContactoModel& contacto);       // "Tel: ..." and "Correo: ..." lines
QString textoTecnico(const UserModel& usuario);               // "nombre - cargo"
QString textoVehiculo(const VehiculoModel& vehiculo);         // "tipo - placa - marca"
QString textoFecha(QDate fecha);                              // "5/3/2026"

}  // namespace korvan::reglas_nuevo_servicio
