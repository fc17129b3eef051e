/*
 * Keeps the application's session token and lost-session handler, and links one session to a
 * database through a dynamic property on the database object. The constructor that takes a
 * database claims that property, and the destructor clears it only if it still points to this
 * object. `de` reads the property or creates a session parented to the database. A new token is
 * registered with `secretos` before it replaces the old one, and `iniciarInvalidacion` with its
 * guard keeps handler runs from overlapping.
 */
#include "services/api/sesion_actual.h"

#include "database/app_database.h"
#include "utils/errores.h"
#include "utils/secretos.h"
#include "utils/tareas.h"

#include <QVariant>

namespace korvan {

namespace {

// The database object names its session in this property.
constexpr const char* kPropiedadSesion = "korvan_sesion_actual";

SesionActual* sesionAdjunta(const AppDatabase& db) {
    // qobject_cast yields null when the property is unset or holds something other than a session.
    return qobject_cast<SesionActual*>(db.property(kPropiedadSesion).value<QObject*>());
}

// Holds its own copy of the handler, so that the handler's state outlives every suspension.
QCoro::Task<> ejecutarManejador(SesionActual::ManejadorSesionPerdida manejador) {
    auto tarea = manejador();
    co_await std::move(tarea);
}

}  // namespace

SesionActual::SesionActual(QObject* padre) : QObject(padre) {}

SesionActual::SesionActual(AppDatabase& db, QObject* padre) : QObject(padre), _db(&db) {
    if (sesionAdjunta(db)) throw ErrorEstado(QStringLiteral("La base de datos ya tiene su sesión actual."));
    db.setProperty(kPropiedadSesion, QVariant::fromValue(static_cast<QObject*>(this)));
}

SesionActual::~SesionActual() {
    if (!_token.isEmpty()) secretos::olvidar(_token);
    // Clears the property only when it still names this object.
    if (_db && sesionAdjunta(*_db) == this) _db->setProperty(kPropiedadSesion, QVariant());
}

SesionActual& SesionActual::de(AppDatabase& db) {
    if (SesionActual* sesion = sesionAdjunta(db)) return *sesion;
    // The database object becomes the parent, so the new session lives as long as it does; the
    // constructor attaches it.
    return *new SesionActual(db, &db);
}

void SesionActual::establecerTokenSesionActual(const QString& nuevo) {
    if (nuevo == _token) return;
    // Registered before the old token is forgotten and before it is stored, so the held token is
    // masked at every moment.
    secretos::registrar(nuevo);
    if (!_token.isEmpty()) secretos::olvidar(_token);
    _token = nuevo;
}

void SesionActual::avisarSesionPerdida() {
    if (!_alInvalidarSesion) return;
    lanzarSinEsperarDelProceso(ejecutarManejador(_alInvalidarSesion),
                               QStringLiteral("SESIÓN DEL USUARIO: error al cerrar la sesión perdida: "));
}

Guarda SesionActual::iniciarInvalidacion() {
    // A second run while one is in progress is refused, not queued.
    if (_invalidacionEnCurso) throw ErrorEstado(QStringLiteral("Ya se está cerrando la sesión perdida."));
    _invalidacionEnCurso = true;
    // The guard holds a QPointer, so closing it after the session is destroyed does nothing.
    return Guarda([sesion = QPointer<SesionActual>(this)] {
        if (sesion) sesion->_invalidacionEnCurso = false;
    });
}

const QSet<QString>& codigosSesionInvalida() {
    static const QSet<QString> codigos{
        QStringLiteral("sesion_invalida"),        QStringLiteral("sesion_expirada"),
        QStringLiteral("usuario_inactivo"),       QStringLiteral("dispositivo_retirado"),
        QStringLiteral("dispositivo_no_autorizado"), QStringLiteral("plataforma_no_autorizada"),
    };
    return codigos;
}

}  // namespace korvan
