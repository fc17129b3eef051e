/*
 * Turns the queue's rows into what the synchronisation panel shows. Each row is classified by its
 * owner, whether it is being sent, and its last error. The classified list is then counted,
 * reduced to one overall state, and grouped by endpoint, with group titles taken from the module
 * registry. Text helpers build subtitles, titles and per-row messages; every error text shown
 * passes through mensajeSeguroCola. No function keeps state, so callers pass the output of
 * clasificarCola to the counting and grouping ones.
 */
#include "sync/resumen_cola.h"

#include "sync/modulos_sincronizacion.h"
#include "utils/secretos.h"

#include <QRegularExpression>

namespace korvan {

// Ownership is checked first, so a row with no owner or of another user is never shown as in
// progress or in error. Example: active user "u1", row owned by "u1", not in progress, no error
// text, intentos 2: the row is not pending (intentos ≥ 1), so it counts as error.
EstadoOperacionCola clasificarOperacion(const SyncPendiente& fila, const MetadatosPendiente* metadatos,
                                        const std::optional<QString>& usuarioActivo, bool enCurso) {
    if (!metadatos || !metadatos->usuarioId) return EstadoOperacionCola::sinPropietario;
    if (!usuarioActivo || *metadatos->usuarioId != *usuarioActivo) return EstadoOperacionCola::otroUsuario;
    if (enCurso) return EstadoOperacionCola::enProceso;
    const QString error = fila.ultimoError.value_or(QString());
    if (error.contains(QLatin1String("CONFLICTO_PERMANENTE"))) return EstadoOperacionCola::conflicto;
    // Pending only with no error text and no attempt yet; any attempt without an error text still
    // counts as error.
    if (error.isEmpty() && fila.intentos < 1) return EstadoOperacionCola::pendiente;
    return EstadoOperacionCola::error;
}

std::vector<OperacionPanel> clasificarCola(const std::vector<SyncPendiente>& filas,
                                           const QHash<QString, MetadatosPendiente>& metadatos,
                                           const std::optional<QString>& usuarioActivo,
                                           const std::function<bool(const SyncPendiente&)>& enCurso) {
    std::vector<OperacionPanel> salida;
    salida.reserve(filas.size());
    for (const SyncPendiente& fila : filas) {
        const auto it = metadatos.constFind(fila.id);
        const MetadatosPendiente* meta = it == metadatos.constEnd() ? nullptr : &it.value();
        // An empty enCurso marks no row as in progress. A row with no metadata entry gets null and
        // is classified sinPropietario.
        salida.push_back({fila, clasificarOperacion(fila, meta, usuarioActivo, enCurso && enCurso(fila))});
    }
    return salida;
}

CuentasCola contarCola(const std::vector<OperacionPanel>& operaciones) {
    CuentasCola c;
    c.total = static_cast<int>(operaciones.size());
    for (const OperacionPanel& op : operaciones) {
        switch (op.estado) {
        case EstadoOperacionCola::pendiente: ++c.pendientes; break;
        case EstadoOperacionCola::enProceso: ++c.enProceso; break;
        case EstadoOperacionCola::error:
        case EstadoOperacionCola::conflicto: ++c.conError; break;
        case EstadoOperacionCola::otroUsuario: ++c.otroUsuario; break;
        case EstadoOperacionCola::sinPropietario: ++c.sinPropietario; break;
        }
    }
    // Rows of the active user in any state. Example: total 10, otroUsuario 3, sinPropietario 1
    // gives 6.
    c.propias = c.total - c.otroUsuario - c.sinPropietario;
    return c;
}

EstadoGeneralCola estadoGeneralCola(const CuentasCola& cuentas, std::optional<bool> conectado, bool sincronizando) {
    // Only an explicit false means offline; an unknown connection (nullopt) falls through to the
    // other checks.
    if (conectado == false) return EstadoGeneralCola::sinConexion;
    if (sincronizando) return EstadoGeneralCola::sincronizando;
    // Rows of other users or with no owner do not keep the queue from showing "Sincronizado".
    if (cuentas.conError == 0 && cuentas.propias == 0) return EstadoGeneralCola::sincronizado;
    if (cuentas.conError == 0) return EstadoGeneralCola::pendiente;
    return EstadoGeneralCola::error;
}

QString textoEstadoGeneral(EstadoGeneralCola estado) {
    switch (estado) {
    case EstadoGeneralCola::sinConexion: return QStringLiteral("Sin conexión");
    case EstadoGeneralCola::sincronizando: return QStringLiteral("Sincronizando");
    case EstadoGeneralCola::sincronizado: return QStringLiteral("Sincronizado");
    case EstadoGeneralCola::pendiente: return QStringLiteral("Pendiente");
    case EstadoGeneralCola::error: break;
    }
    return QStringLiteral("Error");
}

QString subtituloPanelCola(EstadoGeneralCola estado, const CuentasCola& cuentas) {
    const QString palabra = textoEstadoGeneral(estado);
    if (cuentas.total == 0) return palabra + QStringLiteral(" · cola vacía");
    // Example: "Pendiente · 4 en cola · 0 con error". The total also includes rows of other users
    // and rows with no owner.
    return QStringLiteral("%1 · %2 en cola · %3 con error").arg(palabra).arg(cuentas.total).arg(cuentas.conError);
}

QString mensajeSeguroCola(const std::optional<QString>& mensaje) {
    constexpr qsizetype kLargoMaximo = 160;
    // No message, or an empty one, shows the default text.
    if (!mensaje || mensaje->isEmpty()) return QStringLiteral("Pendiente de enviar");
    QString texto = secretos::enmascarar(*mensaje);
    texto.remove(QStringLiteral("CONFLICTO_PERMANENTE:"));
    static const QRegularExpression prefijo(QStringLiteral(R"(^\s*(?:Api)?Exception:\s*)"));
    texto.remove(prefijo);
    texto = texto.trimmed();
    if (texto.size() > kLargoMaximo) {
        qsizetype corte = kLargoMaximo;
        // The cut is at 160 UTF-16 units. If unit 160 is a high surrogate, keeping it would split
        // a pair, so the cut moves back one unit before the ellipsis is added.
        if (texto.at(corte - 1).isHighSurrogate()) --corte;  // never half a character
        texto = texto.left(corte) + QStringLiteral("…");
    }
    return texto;
}

QString textoHoraCola(const std::optional<FechaHora>& momento) {
    if (!momento) return QStringLiteral("—");
    const FechaHora local = momento->aLocal();
    // Local day/month and hour:minute, zero-padded, with no year. Example: 5 March at 9:07 gives
    // "05/03 09:07".
    return QStringLiteral("%1/%2 %3:%4")
        .arg(local.dia(), 2, 10, QLatin1Char('0'))
        .arg(local.mes(), 2, 10, QLatin1Char('0'))
        .arg(local.hora(), 2, 10, QLatin1Char('0'))
        .arg(local.minuto(), 2, 10, QLatin1Char('0'));
}

QString etiquetaEndpoint(const QString& endpoint) {
    const ModuloSincronizacion* modulo = moduloDeEndpoint(endpoint);
    // Falls back to the raw endpoint when it has no descriptor or the descriptor has no label.
    return modulo && !modulo->etiqueta.isEmpty() ? modulo->etiqueta : endpoint;
}

// Groups appear in the order their endpoint is first seen, and rows keep their input order.
// `posicion` maps each endpoint to its index in `grupos`.
std::vector<GrupoCola> agruparPorEndpoint(const std::vector<OperacionPanel>& operaciones) {
    std::vector<GrupoCola> grupos;
    QHash<QString, std::size_t> posicion;
    for (const OperacionPanel& op : operaciones) {
        auto it = posicion.constFind(op.fila.endpoint);
        if (it == posicion.constEnd()) {
            it = posicion.insert(op.fila.endpoint, grupos.size());
            grupos.push_back({op.fila.endpoint, {}});
        }
        grupos[*it].operaciones.push_back(op);
    }
    return grupos;
}

QString subtituloGrupoCola(const CuentasCola& c) {
    return QStringLiteral("%1 en cola · %2 pendientes · %3 en proceso · %4 con error")
        .arg(c.total)
        .arg(c.pendientes)
        .arg(c.enProceso)
        .arg(c.conError);
}

QString tituloOperacionCola(const OperacionPanel& op) { return op.fila.operacion + QStringLiteral(" · ") + op.fila.entidad; }

QString textoEstadoOperacion(const OperacionPanel& op) {
    switch (op.estado) {
    case EstadoOperacionCola::otroUsuario:
        return QStringLiteral("Creada por otro usuario: se enviará cuando él inicie sesión.");
    case EstadoOperacionCola::sinPropietario:
        return QStringLiteral("Pendiente de identificación: sin dueño registrado. Aislada; no se enviará hasta "
                              "resolver su propietario.");
    case EstadoOperacionCola::conflicto:
        return QStringLiteral("Requiere revisión: ") + mensajeSeguroCola(op.fila.ultimoError);
    case EstadoOperacionCola::enProceso: return QStringLiteral("Enviando…");
    case EstadoOperacionCola::pendiente:
    case EstadoOperacionCola::error: break;
    }
    // Pending and failed rows show the cleaned message; a pending row with no error text gets
    // "Pendiente de enviar".
    return mensajeSeguroCola(op.fila.ultimoError);
}

QString detalleOperacionCola(const OperacionPanel& op) {
    return QStringLiteral("Creada %1 · %2 intento(s)\n%3")
        .arg(textoHoraCola(op.fila.creadoEn))
        .arg(op.fila.intentos)
        .arg(textoEstadoOperacion(op));
}

}  // namespace korvan
