/*
 * Saves an admission request and its items locally in stages. It first writes each entry as an
 * item draft. Then, with synchronization suspended, it stores the request, takes back items beyond
 * its count and drops surplus drafts in one transaction. Finally it builds the items off the GUI
 * thread and stores them in batches, removing the drafts once the last item is written.
 * decidirGuardado runs before the drafts and again inside the transaction, so a refusal comes
 * before any write and anything stored meanwhile is still checked. After each await, null
 * QPointers turn into TareaAbandonada.
 */
#include "screens/laboratorio/guardado_ingreso.h"

#include "cola/contexto_sincronizacion.h"
#include "database/app_database.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "repositories/borrador_ingreso_equipo_repository.h"
#include "repositories/escritura_por_lotes.h"
#include "services/equipo_en_servicio_service.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "utils/segundo_plano.h"
#include "utils/tareas.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <memory>

namespace korvan {

namespace rgi = reglas_ingreso;

// Bundles the client context and the holders a save needs, all looked up from the same RaizApp.
ContextoIngreso contextoIngreso(RaizApp& raiz) {
    return {contextoClientes(raiz), raiz.buscar<EquipoProvider>(), raiz.buscar<SolicitudIngresoProvider>(),
            raiz.buscar<EquipoEnServicioProvider>(), raiz.buscar<BorradorIngresoEquipoRepository>()};
}

namespace ingreso {

namespace {

const QString kEtiquetaMasiva = QStringLiteral("KORVAN MASIVA | ");
const QString kCantidadNoCoincide = QStringLiteral("La cantidad de equipos generados no coincide con la cantidad solicitada.");

// Writes a line to the laboratory diagnostic category; the level is informational unless a caller
// passes another.
void registrar(const QString& prefijo, const QString& texto, diagnostico::Nivel nivel = diagnostico::Nivel::informacion) {
    diagnostico::escribir(diagnostico::categoria::laboratorio(), prefijo, texto, {}, nivel);
}

// The items of a request and their queued creations, in item order.
struct ItemsPreparados {
    std::vector<EquipoEnServicioModel> items;
    std::vector<Json> creaciones;
};

// The items of the request stored as "<id>-k" with k above `cantidad`, in item order.
struct Sobrante {
    QString id;
    QString consecutivo;
    bool recibido = false;  // no longer as the admission left it
};
// Reads every item row of the request and keeps ids of the form "<solicitudId>-<n>" whose n parses
// as a number greater than cantidad. The id must also equal what idEquipo builds for n, so any
// other spelling of the number is skipped. For example, with request S1, cantidad 2 and rows S1-1,
// S1-3 and S1-x, only S1-3 is kept, provided idEquipo gives that text.
std::vector<Sobrante> equiposSobrantes(AppDatabase& db, const QString& solicitudId, std::int64_t cantidad) {
    std::vector<std::pair<std::int64_t, Sobrante>> porNumero;
    const QString prefijo = solicitudId + u'-';
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id, consecutivo, estado, estado_recepcion FROM equipos_en_servicio "
                                                        "WHERE solicitud_id = ?"),
                                         {solicitudId})) {
        const QString id = f.texto(u"id").value_or(QString());
        if (!id.startsWith(prefijo)) continue;
        bool esNumero = false;
        const std::int64_t numero = id.mid(prefijo.size()).toLongLong(&esNumero);
        if (!esNumero || numero <= cantidad || id != BorradorIngresoEquipoRepository::idEquipo(solicitudId, static_cast<int>(numero))) {
            continue;
        }
        porNumero.push_back({numero,
                             {.id = id,
                              .consecutivo = f.texto(u"consecutivo").value_or(QString()),
                              .recibido = f.texto(u"estado") != rgi::kEstadoIngresado ||
                                          f.texto(u"estado_recepcion") != rgi::kPendienteRecepcion}});
    }
    // Sorting by number puts the result in item order without relying on the database's row order.
    std::sort(porNumero.begin(), porNumero.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Sobrante> sobrantes;
    for (auto& [numero, s] : porNumero) sobrantes.push_back(std::move(s));
    return sobrantes;
}

// Everything that refuses a save, decided from what is stored before anything is written:
// entries that do not match the request's count, a change the request's holder refuses (the
// server has the request), and an item stored beyond the form's count that cannot be taken back
// (received, or something of it sent). Gives the items to take back with the header.
std::vector<QString> decidirGuardado(ContextoIngreso& contexto, const SolicitudIngresoModel& solicitud, std::size_t entradas) {
    // Checked first: for example, a request of 3 items saved with 2 entries is refused before
    // anything is read.
    if (solicitud.cantidadEquipos != static_cast<std::int64_t>(entradas)) throw Fallo(kCantidadNoCoincide);
    if (std::optional<QString> rechazo = contexto.solicitudes.rechazoAlAgregar(solicitud)) throw Fallo(*rechazo);
    const std::optional<SolicitudIngresoModel> guardada = contexto.solicitudes.repositorio().obtenerPorId(solicitud.id);
    // A request not yet stored has no items beyond its count to take back.
    if (!guardada) return {};
    std::vector<QString> retirar;
    // The first leftover that cannot be taken back throws. So the list is returned only when every
    // leftover can be removed.
    for (const Sobrante& s : equiposSobrantes(contexto.clientes.db, solicitud.id, solicitud.cantidadEquipos)) {
        std::optional<QString> motivo;
        if (s.recibido) {
            motivo = QStringLiteral("ya fue recibido en el laboratorio");
        } else if (contexto.equipos.tieneAlgoEnviado(s.id)) {
            motivo = QStringLiteral("ya tiene datos enviados al servidor");
        }
        if (motivo) {
            // Progress is read only for the message. A missing request row shows zero saved.
            const std::optional<AvanceGuardado> avance = avanceGuardado(contexto.clientes.db, solicitud.id);
            throw Fallo(QStringLiteral("La solicitud %1 no puede quedar con %2 equipos: el equipo %3 %4; conserva sus datos guardados: %5.")
                            .arg(guardada->consecutivo)
                            .arg(solicitud.cantidadEquipos)
                            .arg(s.consecutivo, *motivo,
                                 SolicitudIngresoProvider::textoCantidadGuardada(guardada->cantidadEquipos,
                                                                                 avance ? avance->guardados : 0)));
        }
        retirar.push_back(s.id);
    }
    return retirar;
}

}  // namespace

// Keeps the request id alongside the message, so whoever catches it knows which request was
// already saved.
SolicitudYaGuardada::SolicitudYaGuardada(const QString& solicitudId, std::int64_t cantidad)
    : Fallo(QStringLiteral("La solicitud ya fue guardada con sus %1 equipos.").arg(cantidad)), _solicitudId(solicitudId) {}

// Returns nullopt when the request row is absent; a null count reads as 0. Only ids numbered 1 to
// cantidad count as saved. For example, cantidad 3 with stored S-1, S-3 and S-5 gives guardados 2.
// Drafts are counted for the whole request.
std::optional<AvanceGuardado> avanceGuardado(AppDatabase& db, const QString& solicitudId) {
    const std::vector<FilaSql> solicitud =
        db.consultar(QStringLiteral("SELECT cantidad_equipos FROM solicitudes_ingresos WHERE id = ?"), {solicitudId});
    if (solicitud.empty()) return std::nullopt;
    AvanceGuardado avance{.cantidad = solicitud.front().entero(u"cantidad_equipos").value_or(0)};
    QSet<QString> guardados;
    for (const FilaSql& f : db.consultar(QStringLiteral("SELECT id FROM equipos_en_servicio WHERE solicitud_id = ?"), {solicitudId})) {
        if (std::optional<QString> id = f.texto(u"id")) guardados.insert(std::move(*id));
    }
    for (std::int64_t n = 1; n <= avance.cantidad; ++n) {
        if (guardados.contains(BorradorIngresoEquipoRepository::idEquipo(solicitudId, static_cast<int>(n)))) ++avance.guardados;
    }
    // count(*) always yields exactly one row, so front() has a row to read.
    avance.borradores =
        db.consultar(QStringLiteral("SELECT count(*) AS n FROM borradores_ingreso_equipos WHERE solicitud_id = ?"), {solicitudId})
            .front()
            .entero(u"n")
            .value_or(0);
    return avance;
}

// True only for a stored request whose progress reports complete.
bool solicitudGuardada(AppDatabase& db, const QString& solicitudId) {
    const std::optional<AvanceGuardado> avance = avanceGuardado(db, solicitudId);
    return avance && avance->completo();
}

// Builds each entry's draft data off the GUI thread, then writes the drafts in batches. Entry i is
// stored with index i and the id numbered i+1.
QCoro::Task<> escribirBorradores(QPointer<QObject> dueno, QPointer<AppDatabase> db, QString solicitudId,
                                 std::vector<rgi::EntradaEquipo> entradas) {
    auto objetos = enSegundoPlano([entradas = std::move(entradas)] {
        std::vector<Json> datos;
        datos.reserve(entradas.size());
        for (const rgi::EntradaEquipo& e : entradas) datos.push_back(rgi::datosBorradorEquipo(e));
        return datos;
    });
    const auto datos = std::make_shared<const std::vector<Json>>(co_await std::move(objetos));
    // The database may have been destroyed while the background work ran.
    if (!db) throw TareaAbandonada();
    LotesEscritura lotes;
    // The shared pointer keeps the built data alive for as long as any batch still needs it.
    lotes.escribir = [db, datos, solicitudId](std::size_t i) {
        const int numero = static_cast<int>(i) + 1;
        try {
            BorradorIngresoEquipoRepository(*db).guardar({.id = BorradorIngresoEquipoRepository::idEquipo(solicitudId, numero),
                                                          .solicitudId = solicitudId,
                                                          .indice = static_cast<std::int64_t>(i),
                                                          .datos = (*datos)[i]});
        } catch (...) {
            // Logs which draft number failed, then rethrows so the failure reaches
            // escribirPorLotes and the caller.
            registrar(QStringLiteral("ERROR AUTOGUARDADO EQUIPO ") + QString::number(numero) + QStringLiteral(": "),
                      diagnostico::textoDeExcepcion(std::current_exception()), diagnostico::Nivel::error);
            throw;
        }
    };
    auto escritura = escribirPorLotes(std::move(dueno), db, datos->size(), std::move(lotes));
    co_await std::move(escritura);
}

// Removes every draft of the request. Then, given a user, it also removes that user's initial
// draft if its data names this request. Each part catches and logs its own failure, so the second
// runs even when the first fails, and nothing is thrown to the caller.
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
            // Stops at the first match; the loop ends right after.
            borradores.eliminarPorId(idInicial);
            registrar(QStringLiteral("KORVAN | "), QStringLiteral("Borrador inicial eliminado: ") + solicitudId);
            break;
        }
    } catch (...) {
        registrar(QStringLiteral("ERROR ELIMINANDO BORRADOR INICIAL: "), diagnostico::textoDeExcepcion(std::current_exception()),
                  diagnostico::Nivel::error);
    }
}

// Returns how many items were stored, which equals the entry count on success. Every refusal or
// failure is thrown.
QCoro::Task<int> guardarSolicitud(ContextoIngreso contexto, SolicitudIngresoModel solicitud, std::vector<rgi::EntradaEquipo> entradas) {
    // The task suspends at each co_await. These pointers go null if their objects are destroyed,
    // and they are checked after every wait.
    const QPointer<AppDatabase> db = &contexto.clientes.db;
    const QPointer<SolicitudIngresoProvider> solicitudes = &contexto.solicitudes;
    const QPointer<EquipoEnServicioProvider> equipos = &contexto.equipos;
    std::optional<QString> usuarioId;
    // Only needed to find the user's initial draft during cleanup.
    if (const std::optional<UserModel>& u = contexto.clientes.usuarios.usuarioActual()) usuarioId = u->id;

    // A request stored with all its items, whose save ended (no item draft left), was saved
    // before: another save of its id would store nothing and must not say it did.
    if (const std::optional<AvanceGuardado> avance = avanceGuardado(*db, solicitud.id); avance && avance->completo()) {
        // Leftover drafts are cleared before reporting, so the stored request is left without
        // stale drafts.
        eliminarBorradoresCompletados(*db, solicitud.id, usuarioId);
        throw SolicitudYaGuardada(solicitud.id, avance->cantidad);
    }

    // Whatever refuses the save does so now, before a draft is written.
    (void)decidirGuardado(contexto, solicitud, entradas.size());

    // The drafts first: a failure stops here, before anything of the request is stored.
    {
        // entradas is copied here, not moved, because the count and the items still need it.
        auto borradores = escribirBorradores(equipos.data(), db, solicitud.id, entradas);
        co_await std::move(borradores);
    }
    if (!db || !solicitudes || !equipos) throw TareaAbandonada();

    const QPointer<ContextoSincronizacion> sincronizacion = &ContextoSincronizacion::de(*db);
    // Refuses to go on when no suspension hook is installed, rather than write while sending runs.
    if (!sincronizacion->suspenderSincronizacion) {
        throw ErrorEstado(QStringLiteral("El servicio de sincronización no está inicializado."));
    }
    std::optional<Suspension> suspension;
    {
        auto espera = sincronizacion->suspenderSincronizacion();
        // Waiting for the suspension can take time, so the pointers are checked again below.
        suspension.emplace(co_await std::move(espera));
    }
    // From here on, however the save ends: sending resumes, then a pass is asked for at once.
    const auto reanudar = qScopeGuard([&suspension, sincronizacion] {
        suspension.reset();
        if (sincronizacion && sincronizacion->alEncolar) sincronizacion->alEncolar();
    });
    if (!db || !solicitudes || !equipos) throw TareaAbandonada();

    // The request with its corrections, and the items and drafts beyond its count, in one
    // transaction: a failure leaves the request and its items as they were. Decided again on
    // what is stored now: a pass or a reception may have run while the drafts were written.
    db->transaccion([&] {
        // The leftovers to take back come only from this second decision, made on current data.
        const std::vector<QString> sobrantes = decidirGuardado(contexto, solicitud, entradas.size());
        // The holder's own error text is shown when it has one; otherwise a generic message is
        // used.
        if (!solicitudes->agregarSolicitudEnApi(solicitud)) {
            const QString error = solicitudes->error().value_or(QString());
            throw Fallo(error.isEmpty() ? QStringLiteral("No fue posible guardar la solicitud.") : error);
        }
        for (const QString& id : sobrantes) equipos->retirarEquipoNoEnviado(id);
        // Drafts carry index i for entry i, so the entry count is passed as the starting index.
        BorradorIngresoEquipoRepository(*db).eliminarDesdeIndice(solicitud.id, static_cast<std::int64_t>(entradas.size()));
    });
    const std::optional<SolicitudIngresoModel> guardada = solicitudes->obtenerPorId(solicitud.id);
    if (!guardada) throw Fallo(QStringLiteral("No fue posible recuperar la solicitud guardada localmente."));
    // Reread after the transaction, so the items are built from what was actually stored.
    if (guardada->cantidadEquipos != static_cast<std::int64_t>(entradas.size())) throw Fallo(kCantidadNoCoincide);

    // The items and their queued creations' payloads, off the GUI thread. The entry date is
    // taken in whole seconds, as the table keeps it, so that a payload built from the record is
    // the one its stored row gives.
    const FechaHora fechaIngreso = FechaHora::desdeSegundos(FechaHora::ahora().segundosDesdeEpoca());
    // Captures a copy of the stored request and takes the entries, since nothing after this point
    // reads them.
    auto preparacion = enSegundoPlano([guardada = *guardada, entradas = std::move(entradas), fechaIngreso] {
        ItemsPreparados p;
        p.items.reserve(entradas.size());
        p.creaciones.reserve(entradas.size());
        for (std::size_t i = 0; i < entradas.size(); ++i) {
            p.items.push_back(rgi::construirEquipo(guardada, entradas[i], static_cast<int>(i), fechaIngreso));
            // Each creation payload is built from its finished item, so both vectors stay aligned
            // by index.
            p.creaciones.push_back(EquipoEnServicioService::_toApiMap(p.items.back()));
        }
        return p;
    });
    const auto preparados = std::make_shared<const ItemsPreparados>(co_await std::move(preparacion));
    // The request holder is no longer needed; only the database and the item holder must survive.
    if (!db || !equipos) throw TareaAbandonada();
    const std::size_t n = preparados->items.size();
    registrar(kEtiquetaMasiva, QStringLiteral("solicitud=") + solicitud.id + QStringLiteral(" | cantidad=") +
                                   QString::number(guardada->cantidadEquipos) + QStringLiteral(" | equiposGenerados=") +
                                   QString::number(n));

    // The items in batches; the one that stores the last also removes the drafts.
    auto escritos = std::make_shared<std::size_t>(0);
    LotesEscritura lotes;
    // Counts items as they are stored, so the batch callback can tell when the last one is done.
    lotes.escribir = [equipos, preparados, escritos](std::size_t i) {
        const EquipoEnServicioModel& item = preparados->items[i];
        registrar(kEtiquetaMasiva, QStringLiteral("guardando equipo | id=") + item.id.value_or(QString()) +
                                       QStringLiteral(" | consecutivo=") + item.consecutivo);
        equipos->agregarOCorregirEquipo(item, preparados->creaciones[i], &rgi::corregirEquipo);
        ++*escritos;
    };
    lotes.alTerminarLote = [db, escritos, n, id = solicitud.id, usuarioId] {
        // Drafts are removed only after the batch that brings the count to n. A failed or
        // interrupted run keeps them.
        if (*escritos == n) eliminarBorradoresCompletados(*db, id, usuarioId);
    };
    // With zero entries no batch runs and the batch callback never fires, so the drafts are
    // removed here.
    if (n == 0) {
        eliminarBorradoresCompletados(*db, solicitud.id, usuarioId);
    } else {
        auto escritura = escribirPorLotes(equipos.data(), db, n, std::move(lotes));
        co_await std::move(escritura);
    }
    registrar(kEtiquetaMasiva, QStringLiteral("finalizó el guardado local | solicitud=") + solicitud.id +
                                   QStringLiteral(" | equipos=") + QString::number(n));
    co_return static_cast<int>(n);
}

}  // namespace ingreso
}  // namespace korvan
