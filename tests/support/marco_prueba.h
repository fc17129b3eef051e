#pragma once

// The application frame for screen tests and previews: a window with the root object over a
// database in a temporary folder (with its synchronisation context and session) and the
// in-memory platform services, and its first page made by the test. Nothing is started by the
// entry point (no session token loaded, no handlers).

#include "database/tablas/sync_pendientes.h"
#include "korvan_app.h"
#include "models/user_model.h"
#include "plataforma_falsa.h"
#include "services/auth/session_store.h"
#include "utils/fecha_hora.h"

#include <QMainWindow>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace korvan::pruebas {

class MarcoPrueba {
public:
    // Without `primeraPagina` the first page is an empty one. The database lives in `carpeta`, or
    // in a temporary folder of its own when none is given. `esperas`: the frame's waits.
    explicit MarcoPrueba(const std::function<QWidget*()>& primeraPagina = {}, QSize tamano = {1280, 720},
                         const QString& carpeta = {}, EsperasMarco esperas = {});
    ~MarcoPrueba();

    KorvanApp& raiz() const { return *_raiz; }
    AppDatabase& db() const { return _raiz->database(); }
    QMainWindow& ventana() { return _ventana; }
    Navegador& navegador() const { return *_raiz->marco(); }
    // The page shown now, as `T` (none when it is another kind).
    template <class T>
    T* actual() const {
        return qobject_cast<T*>(navegador().currentWidget());
    }

    // Makes `usuario` the signed-in user, as a login does (queue user, current user, map).
    void iniciarSesion(const UserModel& usuario, const MapaPermisos& permisos = {});
    // Ends the dialog left open over the window, if any, and lets its closing run (before the
    // frame goes, so that no dialog outlives its page).
    void cerrarDialogo();

    PlataformaFalsa plataforma;

private:
    QTemporaryDir _carpeta;
    QMainWindow _ventana;
    KorvanApp* _raiz = nullptr;
};

// Leaves in `carpeta` a database file whose upgrade stops at the guarded rebuild of version 58
// (a copy of the written-off parts table without the table), so that opening it fails with the
// "Migración 58 detenida" message.
void prepararBaseDetenidaEnMigracion58(const QString& carpeta);

// A user of `rol` with the given id and name, active.
UserModel usuarioDePrueba(UserRole rol, const QString& id = QStringLiteral("u-1"),
                          const QString& nombre = QStringLiteral("Laura Méndez"),
                          const QString& cargo = QStringLiteral("Coordinadora de servicios"));

// Rows of the tables the dashboard and the side menu read, with only what they look at chosen.
void agregarServicio(AppDatabase& db, const QString& id, const QString& tecnicoId, const QString& estado,
                     const FechaHora& fecha, bool requiereInforme = false, bool requiereCertificado = false);
void agregarNotificacion(AppDatabase& db, const QString& id, const QString& destinatarioRol,
                         const std::optional<QString>& destinatarioUsuarioId, bool leida = false,
                         const FechaHora& fecha = FechaHora::local(2025, 3, 3, 9, 30));
void agregarEquipoEnServicio(AppDatabase& db, const QString& id);
void agregarParteInventario(AppDatabase& db, const QString& id);
// A part of the general stock with these fields, its unit "und".
struct ParteDePrueba {
    QString id, codigo, nombre, categoria;
    double stock = 0, minimo = 0;
    std::optional<QString> observaciones{};
};
void agregarParteInventario(AppDatabase& db, const ParteDePrueba& parte);
// A queued row created now with an empty payload.
SyncPendiente pendienteDePrueba(const QString& id, const QString& endpoint, const QString& entidad, const QString& registroId,
                                const QString& operacion, std::int64_t intentos = 0,
                                const std::optional<QString>& ultimoError = std::nullopt);
// Changes the owner of a queued row (none: no owner), as another session or an old version left it.
void asignarDuenoPendiente(AppDatabase& db, const QString& id, const std::optional<QString>& usuarioId);
// A queued operation of the vehicles with its failed attempts and last error.
void agregarPendienteVehiculo(AppDatabase& db, const QString& id, const QString& registroId, const QString& operacion,
                              std::int64_t intentos = 0, const std::optional<QString>& ultimoError = std::nullopt);

}  // namespace korvan::pruebas
