#include "sync/descarga_central_service.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "cola/contexto_sincronizacion.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QElapsedTimer>
#include <QMap>

#include <exception>
#include <vector>

namespace korvan {

namespace {

const QString kEtiquetaDescargaCentral = QStringLiteral("DESCARGA CENTRAL: ");

struct PasoDescarga {
    QString nombre;
    std::function<QCoro::Task<>()> operacion;
};

// A step that runs `operacion` of the holder, as long as the holder exists.
template <class T>
std::function<QCoro::Task<>()> operacionDe(QPointer<T> titular, QCoro::Task<> (T::*operacion)()) {
    return [titular, operacion] {
        if (!titular) throw TareaAbandonada();
        return (titular.data()->*operacion)();
    };
}

std::optional<QString> idUsuarioActual(const UserProvider& usuarios) {
    const std::optional<UserModel>& actual = usuarios.usuarioActual();
    if (!actual) return std::nullopt;
    return actual->id;
}

// The steps in their order, those whose condition fails left out. Modules this build does not
// have yet (general and technicians' stock with their movements, tools, own equipment, vehicles,
// technical services, admission requests, laboratory items, traceability) add theirs here, at
// their place in this order.
std::vector<PasoDescarga> pasosDe(const ModulosDescarga& m, const std::optional<UserModel>& usuarioInicial, bool completa) {
    std::vector<PasoDescarga> pasos;
    if (usuarioInicial && m.descargarNotificaciones) {
        pasos.push_back({QStringLiteral("Notificaciones"), [descargar = m.descargarNotificaciones, usuarioInicial] {
                             return descargar(usuarioInicial);
                         }});
    }
    pasos.push_back({QStringLiteral("Usuarios"), operacionDe(m.usuarios, &UserProvider::sincronizarUsuariosDesdeApi)});
    pasos.push_back({QStringLiteral("Empresas"), operacionDe(m.empresas, &EmpresaProvider::sincronizarEmpresasDesdeApi)});
    pasos.push_back({QStringLiteral("Ubicaciones"), operacionDe(m.ubicaciones, &UbicacionProvider::cargarUbicacionesDesdeApi)});
    pasos.push_back({QStringLiteral("Contactos"), operacionDe(m.contactos, &ContactoProvider::sincronizarContactosDesdeApi)});
    if (completa) {
        pasos.push_back({QStringLiteral("Equipos"), operacionDe(m.equipos, &EquipoProvider::sincronizarEquiposDesdeApi)});
    }
    if (completa && m.descargarDocumentosPerfil) {
        pasos.push_back({QStringLiteral("Documentos de perfil"), m.descargarDocumentosPerfil});
    }
    return pasos;
}

}  // namespace

QCoro::Task<> DescargaCentralService::ejecutarCon(ModulosDescarga m, bool completa) {
    if (!m.contexto || !m.usuarios || !m.empresas || !m.ubicaciones || !m.contactos || !m.equipos) {
        throw ErrorEstado(QStringLiteral("Faltan los módulos de la descarga central."));
    }
    if (m.contexto->descargaEnCurso()) co_return;
    const Guarda enCurso = m.contexto->iniciarDescarga();

    const std::optional<UserModel> usuarioInicial = m.usuarios->usuarioActual();
    const std::optional<QString> idInicial = idUsuarioActual(*m.usuarios);
    QMap<QString, QString> errores;
    const int retenidasAntes = m.contexto->suspension().retenidas();

    if (usuarioInicial && m.cargarNotificaciones) {
        try {
            m.cargarNotificaciones();
            diagnostico::escribir(QStringLiteral("CARGA LOCAL: "), QStringLiteral("Notificaciones completado"));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            const QString error = diagnostico::textoDeExcepcion(std::current_exception());
            errores.insert(QStringLiteral("Carga local notificaciones"), error);
            diagnostico::escribir(QStringLiteral("ERROR CARGA LOCAL NOTIFICACIONES: "), error);
        }
    }

    for (const PasoDescarga& paso : pasosDe(m, usuarioInicial, completa)) {
        // The push engine is held for the whole step: a pass that is running ends first and none
        // starts until the step has written. Otherwise a pass could send a record after the
        // step fetched the server's older copy and before it writes, and the step's guard (the
        // records that still have queued rows) would no longer see it.
        if (!m.contexto) throw TareaAbandonada();
        auto retencion = m.contexto->suspension().suspenderYEsperar();
        const Suspension motorRetenido = co_await std::move(retencion);
        // A sign-out or another user's sign-in ends the download here; what ran stays done.
        if (!m.usuarios) throw TareaAbandonada();
        if (idUsuarioActual(*m.usuarios) != idInicial) {
            diagnostico::escribir(kEtiquetaDescargaCentral,
                                  QStringLiteral("detenida antes de ") + paso.nombre + QStringLiteral(": cambió el usuario."));
            break;
        }
        QElapsedTimer reloj;
        reloj.start();
        try {
            auto tarea = paso.operacion();
            co_await std::move(tarea);
            diagnostico::escribir(kEtiquetaDescargaCentral,
                                  paso.nombre + QStringLiteral(" completado en %1 ms").arg(reloj.elapsed()));
        } catch (const TareaAbandonada&) {
            throw;
        } catch (...) {
            const QString error = diagnostico::textoDeExcepcion(std::current_exception());
            errores.insert(paso.nombre, error);
            diagnostico::escribir(kEtiquetaDescargaCentral, paso.nombre +
                                                                QStringLiteral(" falló después de %1 ms: ").arg(reloj.elapsed()) +
                                                                error);
        }
    }
    if (!m.contexto) co_return;
    m.contexto->publicarErroresDescarga(std::move(errores));
    // A push that a step kept back is asked for again, as after an enqueue.
    if (m.contexto->suspension().retenidas() != retenidasAntes) m.contexto->avisarEncolado();
}

}  // namespace korvan
