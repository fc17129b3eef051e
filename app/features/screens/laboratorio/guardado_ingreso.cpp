#include "screens/laboratorio/guardado_ingreso.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QScopeGuard>

namespace korvan {

namespace rgi = reglas_ingreso;

ContextoIngreso contextoIngreso(RaizApp& raiz) {
    return {contextoClientes(raiz), raiz.buscar<EquipoProvider>(), raiz.buscar<SolicitudIngresoProvider>(),
            raiz.buscar<EquipoEnServicioProvider>(), raiz.buscar<BorradorIngresoEquipoRepository>()};
}

namespace ingreso {

namespace {

const QString kEtiquetaMasiva = QStringLiteral("KORVAN MASIVA | ");

void registrar(const QString& prefijo, const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::laboratorio(), prefijo, texto, {}, nivel);
}

}  // namespace

void guardarBorradores(AppDatabase& db, const QString& solicitudId, const std::vector<rgi::EntradaEquipo>& entradas) {
    BorradorIngresoEquipoRepository borradores(db);
    db.transaccion([&] {
        for (std::size_t i = 0; i < entradas.size(); ++i) {
            const int numero = static_cast<int>(i) + 1;
            try {
                borradores.guardar({.id = BorradorIngresoEquipoRepository::idEquipo(solicitudId, numero),
                                    .solicitudId = solicitudId,
                                    .indice = static_cast<std::int64_t>(i),
                                    .datos = rgi::datosBorradorEquipo(entradas[i])});
            } catch (...) {
                registrar(QStringLiteral("ERROR AUTOGUARDADO EQUIPO ") + QString::number(numero) + QStringLiteral(": "),
                          diagnostico::textoDeExcepcion(std::current_exception()), diagnostico::Nivel::error);
                throw;
            }
        }
    });
}

void eliminarBorradoresCompletados(AppDatabase& db, const QString& solicitudId, const std::optional<QString>& usuarioId) {
    BorradorIngresoEquipoRepository borradores(db);
    try {
        borradores.eliminarPorSolicitud(solicitudId);
        registrar(QStringLiteral("KORVAN | "), QStringLiteral("Borradores de equipos eliminados: ") + solicitudId);
    } catch (...) {
        registrar(QStringLiteral("ERROR ELIMINANDO BORRADORES DE EQUIPOS: "), diagnostico::textoDeExcepcion(std::current_exception()),
                  diagnostico::Nivel::error);
    }
    if (!usuarioId) return;
    try {
        const QString idInicial = BorradorIngresoEquipoRepository::idSolicitudInicial(*usuarioId);
        for (const Json& borrador : borradores.obtenerPorSolicitud(idInicial)) {
            const Json* datos = json::miembro(borrador, "datos");
            if (!datos || json::textoFormaDe(*datos, "solicitudId") != solicitudId) continue;
            borradores.eliminarPorId(idInicial);
            registrar(QStringLiteral("KORVAN | "), QStringLiteral("Borrador inicial eliminado: ") + solicitudId);
            break;
        }
    } catch (...) {
        registrar(QStringLiteral("ERROR ELIMINANDO BORRADOR INICIAL: "), diagnostico::textoDeExcepcion(std::current_exception()),
                  diagnostico::Nivel::error);
    }
}

QCoro::Task<int> guardarSolicitud(ContextoIngreso contexto, SolicitudIngresoModel solicitud, std::vector<rgi::EntradaEquipo> entradas) {
    const QPointer<AppDatabase> db = &contexto.clientes.db;
    const QPointer<SolicitudIngresoProvider> solicitudes = &contexto.solicitudes;
    const QPointer<EquipoEnServicioProvider> equipos = &contexto.equipos;
    const QPointer<UserProvider> usuarios = &contexto.clientes.usuarios;
    try {
        guardarBorradores(*db, solicitud.id, entradas);
    } catch (...) {
        // Logged per instrument; the save goes on with what the screen holds.
    }

    const QPointer<ContextoSincronizacion> sincronizacion = &ContextoSincronizacion::de(*db);
    if (!sincronizacion->suspenderSincronizacion) {
        throw ErrorEstado(QStringLiteral("El servicio de sincronización no está inicializado."));
    }
    std::optional<Suspension> suspension;
    {
        auto espera = sincronizacion->suspenderSincronizacion();
        suspension.emplace(co_await std::move(espera));
    }
    // From here on, however the save ends: sending resumes, then a pass is asked for at once.
    const auto reanudar = qScopeGuard([&suspension, sincronizacion] {
        suspension.reset();
        if (sincronizacion && sincronizacion->alEncolar) sincronizacion->alEncolar();
    });
    if (!db || !solicitudes || !equipos) throw TareaAbandonada();

    if (!solicitudes->agregarSolicitudEnApi(solicitud)) {
        const QString error = solicitudes->error().value_or(QString());
        throw Fallo(error.isEmpty() ? QStringLiteral("No fue posible guardar la solicitud.") : error);
    }
    const std::optional<SolicitudIngresoModel> guardada = solicitudes->obtenerPorId(solicitud.id);
    if (!guardada) throw Fallo(QStringLiteral("No fue posible recuperar la solicitud guardada localmente."));
    // A request stored earlier under this id keeps the count it was stored with: the items are
    // built only when the entries match it.
    if (guardada->cantidadEquipos != static_cast<std::int64_t>(entradas.size())) {
        throw Fallo(QStringLiteral("La cantidad de equipos generados no coincide con la cantidad solicitada."));
    }
    std::vector<EquipoEnServicioModel> items;
    items.reserve(entradas.size());
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        items.push_back(rgi::construirEquipo(*guardada, entradas[i], static_cast<int>(i), FechaHora::ahora()));
    }
    const int n = static_cast<int>(items.size());
    registrar(kEtiquetaMasiva, QStringLiteral("solicitud=") + solicitud.id + QStringLiteral(" | cantidad=") +
                                   QString::number(guardada->cantidadEquipos) + QStringLiteral(" | equiposGenerados=") +
                                   QString::number(n));
    for (const EquipoEnServicioModel& item : items) {
        registrar(kEtiquetaMasiva, QStringLiteral("guardando equipo | id=") + item.id.value_or(QString()) +
                                       QStringLiteral(" | consecutivo=") + item.consecutivo);
        equipos->agregarEquipo(item);
    }
    std::optional<QString> usuarioId;
    if (usuarios && usuarios->usuarioActual()) usuarioId = usuarios->usuarioActual()->id;
    eliminarBorradoresCompletados(*db, solicitud.id, usuarioId);
    registrar(kEtiquetaMasiva, QStringLiteral("finalizó el guardado local | solicitud=") + solicitud.id +
                                   QStringLiteral(" | equipos=") + QString::number(n));
    co_return n;
}

}  // namespace ingreso
}  // namespace korvan
