#pragma once

// The state of synchronisation that outlives any one call: the suspension of sending and the
// running pass, the records in flight, the server versions seen, the active queue user, the
// queue's hooks, the send-now timer, and the central download's running flag and last errors. There is one per database: the entry point creates it
// with the database and the root object owns it; the queue, its short forms and every
// repository that enqueues reach it through the database handle (ContextoSincronizacion::de),
// so producers never pass it along. A database nobody gave a context (tests, tools) gets its
// own, owned by the database object, at its first use.
//
// Everything here belongs to the GUI thread.

#include "cola/suspension_sincronizacion.h"
#include "cola/sync_operaciones_en_curso.h"
#include "utils/guarda.h"
#include "utils/temporizadores.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class AppDatabase;
class SyncPendientesRepository;

class ContextoSincronizacion : public QObject {
    Q_OBJECT
public:
    // The send-now notice comes this long after the last enqueue of a burst.
    static constexpr std::chrono::milliseconds kEsperaAviso{2000};

    // Creates the context of `db` and attaches it to the database (one per database: a second
    // is an ErrorEstado). It detaches itself when it is destroyed.
    explicit ContextoSincronizacion(AppDatabase& db, QObject* padre = nullptr);
    ~ContextoSincronizacion() override;

    // The context attached to `db`; when there is none, a new one owned by the database.
    static ContextoSincronizacion& de(AppDatabase& db);

    SuspensionSincronizacion& suspension() { return _suspension; }
    SyncOperacionesEnCurso& operacionesEnCurso() { return _operacionesEnCurso; }
    // "servicio::<id>" -> last server version seen in an answer (see SyncVersionesRepository).
    QHash<QString, std::int64_t>& versionesVistas() { return _versionesVistas; }

    // The user whose operations may be sent now; none at start and after logout. Written only by
    // SyncPendientesRepository::establecerUsuarioActivo.
    const std::optional<QString>& usuarioActivo() const { return _usuarioActivo; }

    // The send-now hook (the connectivity service installs and removes it).
    std::function<void()> alEncolar;
    // The push engine's suspend-and-wait (installed when the engine is built): the Suspension it
    // gives resumes sending when it is destroyed.
    std::function<QCoro::Task<Suspension>()> suspenderSincronizacion;

    // Restarts the send-now countdown when a hook is installed (nothing otherwise); when it runs
    // out, the hook installed at that moment, if any, is called.
    void avisarEncolado();
    // Replaces the wait of the send-now notice (tests); kEsperaAviso is the normal one.
    void establecerEsperaAviso(std::chrono::milliseconds espera) { _esperaAviso = espera; }
    // Takes the send-now timer from `fuente` (tests drive it by hand); a countdown running now is
    // dropped. `fuente` must outlive the context.
    void establecerTemporizadores(FuenteTemporizadores& fuente);
    std::chrono::milliseconds esperaAviso() const { return _esperaAviso; }

    // Holds the push engine for a download outside the central one (a screen's): the pass that
    // is running ends first and none starts until the returned suspension closes, so that no pass
    // delivers a record between the server's answer and the write of its older copy. A pass asked
    // for meanwhile is asked for again (`avisarEncolado`) when it closes.
    [[nodiscard]] QCoro::Task<Suspension> retenerParaDescarga();

    // ---- central download (DescargaCentralService) ----

    // Whether a central download is running.
    bool descargaEnCurso() const { return _descargaEnCurso; }
    // Marks a download as running until the guard closes; ErrorEstado when one already runs.
    [[nodiscard]] Guarda iniciarDescarga();
    // Step name -> error text of the last download that ended; empty before the first one.
    const QMap<QString, QString>& ultimosErrores() const { return _ultimosErrores; }
    // Replaces the errors (also with an empty map), masked (secretos::enmascarar), and announces
    // them.
    void publicarErroresDescarga(QMap<QString, QString> errores);
    // How long one batch of a download's writes may hold the event loop (escribirPorLotes);
    // tests set zero: one record per batch.
    std::chrono::milliseconds duracionLoteDescarga() const { return _duracionLoteDescarga; }
    void establecerDuracionLoteDescarga(std::chrono::milliseconds duracion) { _duracionLoteDescarga = duracion; }

Q_SIGNALS:
    void ultimosErroresCambiados(const QMap<QString, QString>& errores);

private:
    friend class SyncPendientesRepository;

    QPointer<AppDatabase> _db;
    SuspensionSincronizacion _suspension;
    SyncOperacionesEnCurso _operacionesEnCurso;
    QHash<QString, std::int64_t> _versionesVistas;
    std::optional<QString> _usuarioActivo;
    std::unique_ptr<Temporizador> _temporizadorAviso;
    std::chrono::milliseconds _esperaAviso = kEsperaAviso;
    bool _descargaEnCurso = false;
    std::chrono::milliseconds _duracionLoteDescarga{20};
    QMap<QString, QString> _ultimosErrores;
};

}  // namespace korvan
