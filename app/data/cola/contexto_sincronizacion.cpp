/*
 * Attaches one synchronisation context to each database through a dynamic property, creating one
 * on demand. It also keeps the central download flag and publishes masked download errors. It
 * debounces the send-now notice and holds the push engine for screen downloads.
 */
#include "cola/contexto_sincronizacion.h"

#include "database/app_database.h"
#include "utils/errores.h"
#include "utils/secretos.h"

#include <QVariant>

#include <memory>

namespace korvan {

namespace {

// The database object names its context in this property.
constexpr const char* kPropiedad = "korvan_contexto_sincronizacion";

// Null when the property is unset or names an object that is not a context.
ContextoSincronizacion* adjunto(const AppDatabase& db) {
    return qobject_cast<ContextoSincronizacion*>(db.property(kPropiedad).value<QObject*>());
}

// The retained count is read before suspending. If it differs when the returned suspension closes,
// avisarEncolado runs after the own suspension closes. A gone context only closes it.
QCoro::Task<Suspension> retenerMotor(QPointer<ContextoSincronizacion> contexto) {
    const int retenidasAntes = contexto->suspension().retenidas();
    auto espera = contexto->suspension().suspenderYEsperar();
    auto propia = std::make_shared<Suspension>(co_await std::move(espera));
    co_return Suspension([contexto, retenidasAntes, propia] {
        propia->cerrar();
        if (contexto && contexto->suspension().retenidas() != retenidasAntes) contexto->avisarEncolado();
    });
}

}  // namespace

ContextoSincronizacion::ContextoSincronizacion(AppDatabase& db, QObject* padre) : QObject(padre), _db(&db) {
    if (adjunto(db)) throw ErrorEstado(QStringLiteral("La base de datos ya tiene su contexto de sincronización."));
    db.setProperty(kPropiedad, QVariant::fromValue(static_cast<QObject*>(this)));
    establecerTemporizadores(temporizadoresDelSistema());
}

void ContextoSincronizacion::establecerTemporizadores(FuenteTemporizadores& fuente) {
    // Replacing the timer destroys the previous one, which stops it. alEncolar is read when the
    // timer fires, not when it is created.
    _temporizadorAviso = fuente.crear(false, [this] {
        // A copy: the hook may replace itself while it runs.
        if (auto hook = alEncolar) hook();
    });
}

ContextoSincronizacion::~ContextoSincronizacion() {
    if (_db && adjunto(*_db) == this) _db->setProperty(kPropiedad, QVariant());
}

ContextoSincronizacion& ContextoSincronizacion::de(AppDatabase& db) {
    if (ContextoSincronizacion* contexto = adjunto(db)) return *contexto;
    // The database is the Qt parent, so the context dies with it.
    return *new ContextoSincronizacion(db, &db);
}

Guarda ContextoSincronizacion::iniciarDescarga() {
    if (_descargaEnCurso) throw ErrorEstado(QStringLiteral("Ya hay una descarga central en curso."));
    _descargaEnCurso = true;
    // A QPointer: closing the guard after the context is gone does nothing.
    return Guarda([contexto = QPointer<ContextoSincronizacion>(this)] {
        if (contexto) contexto->_descargaEnCurso = false;
    });
}

void ContextoSincronizacion::publicarErroresDescarga(QMap<QString, QString> errores) {
    // Error texts may carry what the server echoed back (a token, a password): they are shown.
    for (QString& texto : errores) texto = secretos::enmascarar(texto);
    _ultimosErrores = std::move(errores);
    Q_EMIT ultimosErroresCambiados(_ultimosErrores);
}

QCoro::Task<Suspension> ContextoSincronizacion::retenerParaDescarga() { return retenerMotor(QPointer(this)); }

void ContextoSincronizacion::avisarEncolado() {
    if (!alEncolar) return;
    // Each enqueue within the wait pushes the notice back. With a 2 s wait, enqueues at 0, 1.5 and
    // 3 s call the hook once, at 5 s.
    _temporizadorAviso->iniciar(_esperaAviso);  // restarts a running countdown
}

}  // namespace korvan
