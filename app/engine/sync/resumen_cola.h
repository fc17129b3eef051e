#pragma once

// What the general synchronisation panel shows about the whole queue, as plain functions: the
// state of each queued operation, the counts, the overall status, the groups per endpoint and
// the texts (with every secret masked).

#include "database/tablas/sync_pendientes.h"
#include "repositories/sync_pendientes_repository.h"
#include "utils/fecha_hora.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvan {

// The state of one queued operation as the panel sees it (derived, never stored).
enum class EstadoOperacionCola {
    pendiente,       // own operation, never tried
    enProceso,       // being sent now
    error,           // own operation with an error or a failed attempt
    conflicto,       // permanent conflict, needs review
    otroUsuario,     // belongs to another user, or no user is active
    sinPropietario,  // the row has no owner
};

struct OperacionPanel {
    SyncPendiente fila;
    EstadoOperacionCola estado = EstadoOperacionCola::pendiente;
};

// First rule that applies: no owner (or no metadata) -> sinPropietario; no active user or
// another owner -> otroUsuario; in flight -> enProceso; stored error naming
// "CONFLICTO_PERMANENTE" -> conflicto; no error and no attempt -> pendiente; else error.
EstadoOperacionCola clasificarOperacion(const SyncPendiente& fila, const MetadatosPendiente* metadatos,
                                        const std::optional<QString>& usuarioActivo, bool enCurso);
// Every row classified, in the rows' order. `enCurso` tells whether a row's record is being sent.
std::vector<OperacionPanel> clasificarCola(const std::vector<SyncPendiente>& filas,
                                           const QHash<QString, MetadatosPendiente>& metadatos,
                                           const std::optional<QString>& usuarioActivo,
                                           const std::function<bool(const SyncPendiente&)>& enCurso);

struct CuentasCola {
    int total = 0;
    int pendientes = 0;      // P
    int enProceso = 0;       // A
    int conError = 0;        // E: errors and conflicts
    int otroUsuario = 0;     // O
    int sinPropietario = 0;  // S
    int propias = 0;         // all but O and S
};
CuentasCola contarCola(const std::vector<OperacionPanel>& operaciones);

enum class EstadoGeneralCola { sinConexion, sincronizando, sincronizado, pendiente, error };
// First that applies: not connected (false, not unknown); a pass running; no error and nothing
// of ours queued; no error; otherwise error.
EstadoGeneralCola estadoGeneralCola(const CuentasCola& cuentas, std::optional<bool> conectado, bool sincronizando);
// "Sin conexión", "Sincronizando", "Sincronizado", "Pendiente", "Error".
QString textoEstadoGeneral(EstadoGeneralCola estado);
// The panel's subtitle: "<estado> · cola vacía" or "<estado> · N en cola · E con error".
QString subtituloPanelCola(EstadoGeneralCola estado, const CuentasCola& cuentas);

// A stored message as the panel may show it: empty gives "Pendiente de enviar"; secrets masked
// (secretos::enmascarar); every "CONFLICTO_PERMANENTE:" removed; a leading "Exception:" or
// "ApiException:" removed; trimmed; cut at 160 characters followed by "…".
QString mensajeSeguroCola(const std::optional<QString>& mensaje);
// "—" for none, otherwise the local time as dd/MM HH:mm.
QString textoHoraCola(const std::optional<FechaHora>& momento);
// The title of an endpoint's group ("empresas.php" -> "Empresas"); an unknown one as it is.
QString etiquetaEndpoint(const QString& endpoint);

// The operations of one endpoint, in the queue's order.
struct GrupoCola {
    QString endpoint;
    std::vector<OperacionPanel> operaciones;
};
// Groups in the order in which their endpoints first occur.
std::vector<GrupoCola> agruparPorEndpoint(const std::vector<OperacionPanel>& operaciones);
// "N en cola · P pendientes · A en proceso · E con error".
QString subtituloGrupoCola(const CuentasCola& cuentas);

// "<operación> · <entidad>".
QString tituloOperacionCola(const OperacionPanel& op);
// The line of the state: another user's, no owner, needs review (with the error), sending, or
// the masked error ("Pendiente de enviar" when there is none).
QString textoEstadoOperacion(const OperacionPanel& op);
// "Creada dd/MM HH:mm · N intento(s)" and, on the next line, the state's text.
QString detalleOperacionCola(const OperacionPanel& op);

}  // namespace korvan
