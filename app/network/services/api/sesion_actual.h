#pragma once

// The current session of the application: the session token that every ApiClient reads at the
// moment it builds a request, and the handler the client starts when the server declares the
// session lost. There is one per application: the entry point creates it with the database and
// the root object owns it; holders and the push engine reach it through the database handle
// (SesionActual::de), screens through the root, and each ApiClient is handed it when built. A
// database nobody gave a session (tests, tools) gets its own, owned by the database object, at
// its first use.
//
// Everything here belongs to the GUI thread.

#include "utils/guarda.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvan {

class AppDatabase;

class SesionActual : public QObject {
    Q_OBJECT
public:
    // Handler of a lost session. The API client starts it without waiting for it.
    using ManejadorSesionPerdida = std::function<QCoro::Task<>()>;

    // A session of its own, attached to no database (clients of tests and tools).
    explicit SesionActual(QObject* padre = nullptr);
    // The session of `db`, attached to it (one per database: a second is an ErrorEstado). It
    // detaches itself when it is destroyed.
    explicit SesionActual(AppDatabase& db, QObject* padre = nullptr);
    // Forgets its token in the secret masking.
    ~SesionActual() override;

    // The session attached to `db`; when there is none, a new one owned by the database.
    static SesionActual& de(AppDatabase& db);

    // The current session token; empty while nobody holds a session.
    const QString& tokenSesionActual() const { return _token; }
    // Replaces the token (an empty text clears it). The new token is registered with the secret
    // masking before it can reach any request, and the old one is forgotten.
    void establecerTokenSesionActual(const QString& token);

    const ManejadorSesionPerdida& alInvalidarSesion() const { return _alInvalidarSesion; }
    // Installs the handler (an empty function removes it).
    void establecerAlInvalidarSesion(ManejadorSesionPerdida manejador) { _alInvalidarSesion = std::move(manejador); }
    // Starts the installed handler without waiting for it (nothing when there is none); its
    // error is logged.
    void avisarSesionPerdida();

    // Whether the handler is ending the session now: it runs one at a time.
    bool invalidacionEnCurso() const { return _invalidacionEnCurso; }
    // Marks the handler as running until the guard closes; ErrorEstado when it already runs.
    [[nodiscard]] Guarda iniciarInvalidacion();

private:
    QPointer<AppDatabase> _db;
    QString _token;
    ManejadorSesionPerdida _alInvalidarSesion;
    bool _invalidacionEnCurso = false;
};

// The server codes that end a session.
const QSet<QString>& codigosSesionInvalida();

}  // namespace korvan
