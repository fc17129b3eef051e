/*
 * Downloads every user's personal documents into the local table, and saves documents changed on
 * this device together with their queued operation. The download keeps only the newest server
 * document of each user and type, then skips any that a queued create, update or delete still
 * covers, so a local change is not overwritten before it is pushed. Saves of the same user and
 * type are chained through _turnos: each save registers a turn object, waits for the previous
 * one's fin signal, stores and queues through the repository, and then awaits one push pass when
 * one was given.
 */
#include "providers/usuario_documento_provider.h"

#include "database/app_database.h"
#include "repositories/sync_pendientes_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "services/usuario_documento_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <vector>

#include <qcoro/qcorosignal.h>

namespace korvan {

namespace {
const QString kEtiquetaSyncDocumentos = QStringLiteral("USUARIO DOCUMENTO SYNC: ");

void registrarSyncDocumentos(const QString& texto) { diagnostico::escribir(diagnostico::categoria::usuarios(), kEtiquetaSyncDocumentos, texto); }

// Key of one user and document type; for example "u7" and "DNI" give "u7::DNI". The download, the
// protection read and the save turns all use it.
QString claveUsuarioTipo(const QString& usuarioId, const QString& tipo) { return usuarioId + QStringLiteral("::") + tipo; }

// The queued changes of documents that keep their local copy during a download: their record
// ids, and their users and types.
struct ProteccionDescarga {
    QSet<QString> ids;
    QSet<QString> claves;
};

// Rereads the whole queue on each call; only rows of the personal-documents entity and endpoint
// with one of the three operations count.
ProteccionDescarga leerProteccionDescarga(AppDatabase& db) {
    ProteccionDescarga p;
    static const QSet<QString> kOperaciones{QStringLiteral("CREAR"), QStringLiteral("ACTUALIZAR"),
                                            QStringLiteral("ELIMINAR")};
    for (const SyncPendiente& fila : SyncPendientesRepository(db).obtenerPendientes()) {
        if (fila.entidad != modulos::usuariosDocumentos.entidad || fila.endpoint != modulos::usuariosDocumentos.endpoint ||
            !kOperaciones.contains(fila.operacion)) {
            continue;
        }
        // The record id is taken before the payload is checked, so a row with an unreadable
        // payload still protects its document by id.
        if (!fila.registroId.trimmed().isEmpty()) p.ids.insert(fila.registroId);
        const std::optional<Json> payload = json::parsear(fila.payload);
        if (!payload || !payload->is_object()) {
            registrarSyncDocumentos(QStringLiteral("payload pendiente inválido | ID=") + fila.id + QStringLiteral(" | ERROR=") +
                      (payload ? QStringLiteral("el payload no es un objeto") : QStringLiteral("JSON no válido")));
            continue;
        }
        // Both fields must be non-blank after trimming for the row to protect by user and type.
        const QString usuario = json::textoFormaDe(*payload, "usuarioId").value_or(QString()).trimmed();
        const QString tipo = json::textoFormaDe(*payload, "tipoDocumento").value_or(QString()).trimmed();
        if (!usuario.isEmpty() && !tipo.isEmpty()) p.claves.insert(claveUsuarioTipo(usuario, tipo));
    }
    return p;
}

// Of two server documents of one user and type, whether `a` is the one to keep: the later update,
// and at the same time the later id (ids that are both whole numbers compared as numbers).
bool masRecienteQue(const UsuarioDocumentoModel& a, const UsuarioDocumentoModel& b) {
    // The update time decides first; only equal times fall through to the ids.
    const auto orden = a.fechaActualizacion <=> b.fechaActualizacion;
    if (orden != 0) return orden > 0;
    const QString idA = a.id.value_or(QString());
    const QString idB = b.id.value_or(QString());
    bool numeroA = false;
    bool numeroB = false;
    // Example: ids "10" and "9" are both whole numbers, so 10 wins, though compared as text "9"
    // would. Ids "10" and "a1" are compared as text.
    const qlonglong valorA = idA.toLongLong(&numeroA);
    const qlonglong valorB = idB.toLongLong(&numeroB);
    if (numeroA && numeroB) return valorA > valorB;
    // A missing id counts as empty text.
    return idA > idB;
}

// The newest storable document of each user and type in the server's list (user id + "::" + type
// -> its place in the list). Each store replaces the user's document of that type, so storing
// them in list order would keep whichever came last.
QHash<QString, std::size_t> masRecientesPorUsuarioYTipo(const std::vector<UsuarioDocumentoModel>& remotos) {
    QHash<QString, std::size_t> elegidos;
    for (std::size_t i = 0; i < remotos.size(); ++i) {
        const UsuarioDocumentoModel& d = remotos[i];
        // Leaves out the same documents the download skips for lacking an id or a user.
        if (d.id.value_or(QString()).isEmpty() || d.usuarioId.trimmed().isEmpty()) continue;
        const QString clave = claveUsuarioTipo(d.usuarioId, d.tipoDocumento);
        const auto elegido = elegidos.constFind(clave);
        // Replaces the choice only when strictly newer, so of two candidates that compare equal
        // the earlier one in the list stays.
        if (elegido == elegidos.cend() || masRecienteQue(d, remotos[*elegido])) elegidos.insert(clave, i);
    }
    return elegidos;
}
}  // namespace

// Ends when its save has ended, so that the next save of the same user and type may start.
class TurnoGuardadoDocumento : public QObject {
    Q_OBJECT
public:
    bool terminado() const { return _terminado; }
    void terminar() {
        // The flag is set before the signal, so a save that reads terminado() afterwards does not
        // wait for a signal that has already fired.
        _terminado = true;
        Q_EMIT fin();
    }
Q_SIGNALS:
    void fin();

private:
    bool _terminado = false;
};

UsuarioDocumentoProvider::UsuarioDocumentoProvider(AppDatabase& db, UsuarioDocumentoRepository& repositorio,
                                                   UsuarioDocumentoService& servicio, PasadaPush pasadaPush,
                                                   QObject* padre)
    : QObject(padre), _db(db), _repositorio(repositorio), _servicio(servicio), _pasadaPush(std::move(pasadaPush)) {}

UsuarioDocumentoProvider::~UsuarioDocumentoProvider() = default;

QCoro::Task<> UsuarioDocumentoProvider::sincronizarDocumentosDesdeApi() {
    QPointer<UsuarioDocumentoProvider> yo(this);
    registrarSyncDocumentos(QStringLiteral("consultando documentos desde API"));
    try {
        auto consulta = _servicio.obtenerTodosLosDocumentosDesdeApi();
        const std::vector<UsuarioDocumentoModel> remotos = co_await std::move(consulta);
        if (!yo) co_return;
        // The queue is read after the list arrives, so changes queued while the request ran also
        // protect their documents.
        const ProteccionDescarga proteccion = leerProteccionDescarga(_db);
        const QHash<QString, std::size_t> masRecientes = masRecientesPorUsuarioYTipo(remotos);
        for (std::size_t i = 0; i < remotos.size(); ++i) {
            const UsuarioDocumentoModel& documento = remotos[i];
            const QString id = documento.id.value_or(QString());
            if (id.isEmpty()) {
                registrarSyncDocumentos(QStringLiteral("documento ignorado sin ID."));
                continue;
            }
            if (documento.usuarioId.trimmed().isEmpty()) {
                registrarSyncDocumentos(QStringLiteral("documento ignorado sin usuarioId | ID=") + id);
                continue;
            }
            // Every document reaching this point has an id and a user, so its key is in
            // masRecientes; only the chosen index passes.
            if (masRecientes.value(claveUsuarioTipo(documento.usuarioId, documento.tipoDocumento)) != i) {
                registrarSyncDocumentos(QStringLiteral("documento omitido: hay uno más reciente del mismo usuario y tipo | ID=") + id);
                continue;
            }
            const QString protegido = QStringLiteral("protegido por operación pendiente | ID=") + id +
                                      QStringLiteral(" | USUARIO=") + documento.usuarioId + QStringLiteral(" | TIPO=") +
                                      documento.tipoDocumento;
            if (proteccion.ids.contains(id) ||
                proteccion.claves.contains(claveUsuarioTipo(documento.usuarioId, documento.tipoDocumento))) {
                registrarSyncDocumentos(protegido);
                continue;
            }
            // A false result from the repository is logged with the same protection text, and the
            // document is skipped.
            if (!_repositorio.guardarDocumentoDesdeApi(documento)) {
                registrarSyncDocumentos(protegido);
                continue;
            }
            registrarSyncDocumentos(QStringLiteral("documento guardado localmente | ID=") + id + QStringLiteral(" | USUARIO=") +
                      documento.usuarioId + QStringLiteral(" | TIPO=") + documento.tipoDocumento);
        }
        registrarSyncDocumentos(QStringLiteral("descarga de documentos a la base local completada"));
    } catch (...) {
        registrarSyncDocumentos(QStringLiteral("error en la descarga de documentos | ERROR=") +
                  diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

QCoro::Task<UsuarioDocumentoModel> UsuarioDocumentoProvider::guardarDocumentoConSync(UsuarioDocumentoModel documento) {
    QPointer<UsuarioDocumentoProvider> yo(this);
    const QString clave = claveUsuarioTipo(documento.usuarioId, documento.tipoDocumento);
    // The previous turn of this key, if any, is read before this save puts its own turn in its
    // place, so a third save waits for the second rather than the first.
    const std::shared_ptr<TurnoGuardadoDocumento> anterior = _turnos.value(clave);
    const auto mio = std::make_shared<TurnoGuardadoDocumento>();
    _turnos.insert(clave, mio);
    // Whatever way this save ends, the next one of the same user and type may start.
    struct FinTurno {
        QPointer<UsuarioDocumentoProvider> dueno;
        QString clave;
        std::shared_ptr<TurnoGuardadoDocumento> turno;
        // Runs when the coroutine frame ends, by return or by exception. It removes the entry only
        // if it is still this save's turn, so a later save's turn stays, then signals the next
        // waiter.
        ~FinTurno() {
            if (dueno && dueno->_turnos.value(clave) == turno) dueno->_turnos.remove(clave);
            turno->terminar();
        }
    } fin{yo, clave, mio};

    // Waits only for an unfinished previous turn.
    if (anterior && !anterior->terminado()) {
        auto espera = qCoro(anterior.get(), &TurnoGuardadoDocumento::fin);
        co_await std::move(espera);
        // Throws if the provider was destroyed during the wait; the turn still ends through fin.
        if (!yo) throw ErrorEstado(QStringLiteral("El almacén de documentos ya no está disponible."));
    }
    // A throw here ends the save before any push pass.
    const DocumentoGuardado guardado = _repositorio.guardarYEncolar(documento);
    // Without a push pass the save returns right after the local store.
    if (_pasadaPush) {
        try {
            auto pasada = _pasadaPush();
            co_await std::move(pasada);
        } catch (...) {
            diagnostico::escribir(diagnostico::categoria::usuarios(), QStringLiteral("DOCUMENTO PENDIENTE DE SINCRONIZACIÓN: "),
                                  diagnostico::textoDeExcepcion(std::current_exception()));
        }
    }
    // Returns the document as the repository stored it, with its final id, not the one passed in.
    co_return guardado.documento;
}

}  // namespace korvan

#include "usuario_documento_provider.moc"
