#pragma once

// The rules of the laboratory's work, without widgets: the row of per-item actions (which buttons
// a role sees and what they do with the item's state), who may register or assign on the
// per-item screen and the registration's defaults, the work list derived from the items and the
// user, and the texts of the mass intervention.

#include "models/app_permissions.h"
#include "models/certificado_emitido_model.h"
#include "models/documento_laboratorio.h"
#include "models/equipo_en_servicio_model.h"
#include "models/proceso_logistica_model.h"
#include "models/user_model.h"
#include "services/logistica_service.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace korvan::reglas_trabajo_lab {

// ---- The row of per-item actions ----

inline const QString kAyudaInforme = QStringLiteral("Generar informe de servicio");
inline const QString kAyudaCertificado = QStringLiteral("Generar certificado metrológico");
inline const QString kAyudaLogistica = QStringLiteral("Enviar a Logística para entrega");
inline const QString kAyudaHojaVida = QStringLiteral("Hoja de vida");

// What the row shows for one item.
struct BotonesEquipo {
    bool certificado = false;       // the certificate button is there
    int certificados = 0;           // its badge (none at 0)
    bool camion = false;            // the release button is there
    bool camionOscuro = false;      // dark: the item is finished; grey otherwise
    std::optional<QString> marca;   // the "En Logística" mark's tooltip, when a process is open
    bool hojaVida = false;          // "Hoja de vida" enabled (the item has a serial)
    std::optional<QString> referenciaCertificado;  // none without certificates
};

// The states from which an item may be released.
bool liberable(const QString& estado);
// The release button's answer for an item that may not be released yet.
QString mensajeSinFinalizar(const QString& estado);
// The first certificate's consecutive when not empty, else its number (possibly empty); none
// without certificates.
std::optional<QString> referenciaCertificado(const std::vector<CertificadoEmitidoModel>& certificados);
BotonesEquipo botonesPara(const std::optional<UserModel>& usuario, const AppPermissions& permisos,
                          const EquipoEnServicioModel& equipo, const std::optional<ProcesoLogisticaModel>& abierto,
                          const std::vector<CertificadoEmitidoModel>& certificados);
// What the release sends for the item.
DatosLiberacion datosLiberacion(const EquipoEnServicioModel& equipo, const std::optional<QString>& referencia,
                                const QString& usuarioId, const QString& observaciones);
// The release dialog's lines: the bold identification, "Informe: ...", "Certificado: ...".
struct LineasLiberacion {
    QString identificacion, informe, certificado;
};
LineasLiberacion lineasLiberacion(const EquipoEnServicioModel& equipo, const std::optional<QString>& referencia);

// ---- The per-item screen ----

using Tecnico = std::pair<QString, QString>;  // id, name

// The document's technicians, with the item's own technician first when the document lacks
// him (named from the directory, else by his id).
std::vector<Tecnico> tecnicosMostrados(const EquipoEnServicioModel& equipo, const std::vector<TecnicoAsignado>& tecnicos,
                                       const std::vector<UserModel>& directorio);
bool puedeRegistrar(const std::optional<UserModel>& usuario, const AppPermissions& permisos,
                    const std::vector<Tecnico>& mostrados, const QString& estado);
bool puedeAsignar(const std::optional<UserModel>& usuario, const AppPermissions& permisos);
// "recepcion" without updates, "continuidad" after a diagnosis, else "diagnostico".
QString tipoPorDefecto(const std::vector<ActualizacionLaboratorio>& actualizaciones);
// The user first, then the shown technicians; an id already present keeps its place and takes
// the later name.
std::vector<Tecnico> opcionesTecnico(const UserModel& usuario, const std::vector<Tecnico>& mostrados);
// The user when he is among the shown, else the first shown, else the user.
QString tecnicoPorDefecto(const UserModel& usuario, const std::vector<Tecnico>& mostrados);
// The items of the item's admission request: only when its request id is not blank (a walk-in
// item is a request of its own).
std::vector<EquipoEnServicioModel> equiposDeSolicitud(const std::vector<EquipoEnServicioModel>& equipos,
                                                       const EquipoEnServicioModel& actual);

// ---- The work list ----

bool enEstadoDeTrabajo(const EquipoEnServicioModel& equipo);

struct GrupoMasivo {
    QString solicitudId;
    std::vector<const EquipoEnServicioModel*> equipos;  // the permitted ones, in permitted order
};
// The work list of a user over the loaded items; it points into `equipos`, valid while they are.
struct ListaTrabajo {
    int visibles = 0;
    std::vector<GrupoMasivo> masivos;
    std::vector<const EquipoEnServicioModel*> individuales;
};
ListaTrabajo derivarListaTrabajo(const std::vector<EquipoEnServicioModel>& equipos, const std::optional<UserModel>& usuario);

// Whether a row of a mass table may be ticked.
bool seleccionable(const EquipoEnServicioModel& equipo);
// The ids "Seleccionar todos" ticks: the non-empty ids of the rows in a work state.
QSet<QString> idsElegibles(const std::vector<const EquipoEnServicioModel*>& filas);
// The selection after "Seleccionar todos" / "Quitar selección".
QSet<QString> alternarTodos(const QSet<QString>& seleccion, const QSet<QString>& elegibles);

// The mass dialog's types, in order (without reception and certification).
std::vector<QString> tiposMasivos();
// The mass dialog's refusal, or none.
std::optional<QString> validarMasivo(const QString& tipo, const QString& diagnostico, const QString& trabajo,
                                     const QString& observaciones);

struct FalloMasivo {
    QString consecutivo, error;
};
// The closing message of a mass intervention and whether it is an error.
std::pair<QString, bool> mensajeMasivo(int guardados, int seleccionados, const std::vector<FalloMasivo>& fallos,
                                       const std::optional<QString>& errorInforme);

}  // namespace korvan::reglas_trabajo_lab
