// The registrations: one descriptor per endpoint family, in the central download's order. A new
// module adds its descriptor at its place here (its send handler, its ordering rules, its
// download step) and places its objects in the root (`KorvanApp::_colocarEntradas`).

#include "sync/modulos_sincronizacion.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/equipo_provider.h"
#include "providers/inventario_equipo_provider.h"
#include "providers/inventario_herramienta_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/movimientos_inventario_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/solicitud_ingreso_provider.h"
#include "providers/trazabilidad_equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "providers/usuario_documento_provider.h"
#include "providers/vehiculo_provider.h"
#include "providers/vehiculo_vencimiento_service.h"
#include "services/api/api_exception.h"
#include "sync/despacho.h"
#include "utils/diagnostico.h"

#include <QHash>

#include <typeinfo>

namespace korvan {

namespace {

using despacho::procesarContacto;
using despacho::procesarEmpresa;
using despacho::procesarEquipoIntervenido;
using despacho::procesarEquipoEnServicio;
using despacho::procesarGenerico;
using despacho::procesarAjusteStockInventario;
using despacho::procesarAsignacionRepuesto;
using despacho::procesarHorarioEmpresa;
using despacho::procesarInventarioGeneral;
using despacho::procesarInventarioEquipo;
using despacho::procesarInventarioHerramienta;
using despacho::procesarInventarioHerramientaAsignaciones;
using despacho::procesarInventarioTecnico;
using despacho::procesarMovimientoInventario;
using despacho::procesarRecepcionBaja;
using despacho::procesarRepuestoDadoDeBaja;
using despacho::procesarRepuestoUtilizado;
using despacho::procesarModulo;
using despacho::procesarServicioTecnico;
using despacho::procesarSolicitudIngreso;
using despacho::procesarTrazabilidadEquipo;
using despacho::procesarUbicacion;
using despacho::procesarUsuarioDocumento;
using despacho::procesarVehiculo;
using Op = TipoOperacion;

// Both log helpers write to the sync category and differ only in prefix: "SYNC MANAGER: " for
// waits the engine reports, "SYNC: " for row-level ones.
void registrarMotor(const QString& texto) { diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC MANAGER: "), texto); }
void registrarSync(const QString& texto) { diagnostico::escribir(diagnostico::categoria::sync(), QStringLiteral("SYNC: "), texto); }

// A reception of a written-off part waits for the write-off's create or update.
EsperaEnCola recepcionTrasSuBaja() {
    // Reads the pass's list as read at its start, so a reception waits only while a create or
    // update of the write-off is still in that list. Once this pass sends that row, the record
    // leaves the list, and a reception later in the same pass is sent. With no clavesDelRegistro,
    // the record waited for is the reception row's own record id. With no operacionesQueEsperan,
    // every operation of a reception waits.
    return {.esperado = &modulos::repuestosDadosDeBaja,
            .lectura = EsperaEnCola::Lectura::listaDeLaPasada,
            .operacionesEsperadas = {Op::crear, Op::actualizar},
            .alEsperar = [](const SyncPendiente&, const QString& baja) {
                // `baja` is the record id being waited for.
                registrarMotor(QStringLiteral("recepción aplazada; la baja ") + baja +
                               QStringLiteral(" aún no está sincronizada."));
            }};
}

// A new admission item waits while its admission request has any queued operation; a walk-in
// item (no request id) has nothing to wait for.
EsperaEnCola equipoTrasSuSolicitud() {
    // Reads the queue table at the moment of the row, so any queued row of the requests' endpoint
    // and entity holds the item back, whatever its operation. Only a create of an item waits; its
    // updates and deletes go through. The request id is the first payload member present, trimmed:
    // for {"servicioTecnicoId": " 42 "} with no solicitudId, the item waits on "42". With
    // sinRegistroEspera false, a row that names none, or an empty one, is sent at once.
    return {.esperado = &modulos::solicitudesIngresos,
            .lectura = EsperaEnCola::Lectura::colaActual,
            .operacionesQueEsperan = {Op::crear},
            .clavesDelRegistro = {"solicitudId", "servicioTecnicoId", "solicitud_id"},
            .alEsperar = [](const SyncPendiente& p, const QString& solicitud) {
                // Logs the item's own record id next to the request it waits for.
                registrarSync(QStringLiteral("equipo ") + p.registroId + QStringLiteral(" aplazado. Solicitud ") + solicitud +
                              QStringLiteral(" pendiente."));
            },
            .sinRegistroEspera = false};
}

// Registered as the vehicles' diagnosticoDeFallo, so it runs before a failed send is recorded. It
// rethrows the stored exception, and the catch clauses, tried in order, decide which lines are
// written. Each line carries the same prefix.
void registrarDiagnosticoVehiculo(std::exception_ptr error) {
    const QString prefijo = QStringLiteral("VEHICULO ERROR ");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("TIPO: ApiException"));
        // A missing status, code or body is written as "null", so each of the three lines is
        // always written.
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("HTTP: ") +
                                           (e.statusCode() ? QString::number(*e.statusCode()) : QStringLiteral("null")));
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("CODE: ") + e.code().value_or(QStringLiteral("null")));
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("BODY: ") + e.body().value_or(QStringLiteral("null")));
    } catch (const std::exception& e) {
        // The type name from typeid is implementation-defined and may be a mangled name.
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("TIPO: ") + QString::fromLatin1(typeid(e).name()));
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("DETALLE: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::sync(), prefijo, QStringLiteral("TIPO: desconocido"));
    }
}

// After the vehicles' step: the expiry warnings over the reloaded vehicles, then the
// notifications reloaded.
void avisarVencimientosVehiculos(const TitularesDescarga& titulares) {
    // buscar gives null when nothing is placed as the service, and then nothing runs. This is the
    // vehicles step's `despues`: it follows the step whether it succeeded or failed, only when the
    // run started with a user, and its failure is only logged.
    if (VehiculoVencimientoService* vencimientos = titulares.buscar<VehiculoVencimientoService>()) vencimientos->revisarTrasDescarga();
}

// Builds the full descriptor list, called once by modulosSincronizacion. Entries with a `descarga`
// come first, and their order is the central download's order. The rest are push-only. usuarios
// has enCola false, so it has a download step but never appears in the queue index or the panel
// labels.
std::vector<ModuloSincronizacion> registrar() {
    using Paso = PasoDescarga;
    // A step with only its name: not optional, so a missing holder stops the download. It runs in
    // full and incremental runs, with or without a user, for every user, and has no local load.
    const auto nombre = [](const char* texto) { return Paso{.nombre = QString::fromUtf8(texto)}; };
    // Steps built from a member function ignore the run's start. The inventory and notification
    // lambdas take it, and notifications pass the run's user. Equipos and user documents run only
    // in full downloads. herramientasUtilizadas has no etiqueta, so the panel titles its group
    // with the raw endpoint.
    return {
        // ---- in the central download's order ----
        {.modulo = &modulos::inventarios,
         .etiqueta = QStringLiteral("Inventario general"),
         .manejador = &procesarInventarioGeneral,
         .descarga = Paso::de<InventarioProvider>(
             {.nombre = QStringLiteral("Inventario general"),
              .conUsuario = true,
              .opcional = true,
              .cargaLocal = Paso::CargaLocal{QStringLiteral("Inventario general"), QStringLiteral("inventario")},
              .permiso = &UserProvider::puedeVerInventarioGeneral},
             [](InventarioProvider& i, const InicioDescarga&) { return i.sincronizarDesdeApi(); },
             [](InventarioProvider& i) { i.cargarInventario(); })},
        {.modulo = &modulos::notificaciones,
         .etiqueta = QStringLiteral("Notificaciones"),
         .manejador = &procesarGenerico,
         .descarga = Paso::de<NotificacionProvider>(
             {.nombre = QStringLiteral("Notificaciones"),
              .conUsuario = true,
              .opcional = true,
              .cargaLocal = Paso::CargaLocal{QStringLiteral("Notificaciones"), QStringLiteral("notificaciones")}},
             [](NotificacionProvider& n, const InicioDescarga& inicio) { return n.sincronizarDesdeApi(inicio.usuario); },
             [](NotificacionProvider& n) { n.cargarNotificaciones(); })},
        {.modulo = &modulos::usuarios,
         .enCola = false,
         .descarga = Paso::de<UserProvider>(nombre("Usuarios"), &UserProvider::sincronizarUsuariosDesdeApi)},
        {.modulo = &modulos::empresas,
         .etiqueta = QStringLiteral("Empresas"),
         .manejador = &procesarEmpresa,
         .descarga = Paso::de<EmpresaProvider>(nombre("Empresas"), &EmpresaProvider::sincronizarEmpresasDesdeApi)},
        {.modulo = &modulos::ubicaciones,
         .etiqueta = QStringLiteral("Sedes"),
         .manejador = &procesarUbicacion,
         .descarga = Paso::de<UbicacionProvider>(nombre("Ubicaciones"), &UbicacionProvider::cargarUbicacionesDesdeApi)},
        {.modulo = &modulos::contactos,
         .etiqueta = QStringLiteral("Contactos"),
         .manejador = &procesarContacto,
         .otraPasadaTrasPadre = OtraPasadaTrasPadre{&modulos::ubicaciones, QStringLiteral("Ubicación"),
                                                    QStringLiteral("ubicación sincronizada. Se programará otra pasada para "
                                                                   "procesar los contactos aplazados. Ubicación=")},
         .descarga = Paso::de<ContactoProvider>(nombre("Contactos"), &ContactoProvider::sincronizarContactosDesdeApi)},
        {.modulo = &modulos::equipos,
         .etiqueta = QStringLiteral("Catálogo de equipos"),
         .manejador = &procesarGenerico,
         .descarga = Paso::de<EquipoProvider>({.nombre = QStringLiteral("Equipos"), .soloCompleta = true},
                                              &EquipoProvider::sincronizarEquiposDesdeApi)},
        {.modulo = &modulos::vehiculos,
         .etiqueta = QStringLiteral("Vehículos"),
         .manejador = &procesarVehiculo,
         .diagnosticoDeFallo = &registrarDiagnosticoVehiculo,
         .descarga = Paso::de<VehiculoProvider>({.nombre = QStringLiteral("Vehículos"),
                                                 .opcional = true,
                                                 .despues = &avisarVencimientosVehiculos},
                                                &VehiculoProvider::sincronizarVehiculosDesdeApi)},
        {.modulo = &modulos::serviciosTecnicos,
         .etiqueta = QStringLiteral("Servicios técnicos"),
         .manejador = &procesarServicioTecnico,
         .descarga = Paso::de<ServicioTecnicoProvider>(nombre("Servicios técnicos"),
                                                       &ServicioTecnicoProvider::sincronizarServiciosDesdeApi)},
        {.modulo = &modulos::solicitudesIngresos,
         .etiqueta = QStringLiteral("Solicitudes LAB"),
         .manejador = &procesarSolicitudIngreso,
         .descarga = Paso::de<SolicitudIngresoProvider>({.nombre = QStringLiteral("Solicitudes de ingreso"), .opcional = true},
                                                        &SolicitudIngresoProvider::cargarSolicitudesDesdeApi)},
        {.modulo = &modulos::equiposEnServicio,
         .etiqueta = QStringLiteral("Equipos en laboratorio"),
         .manejador = &procesarEquipoEnServicio,
         .esperas = {equipoTrasSuSolicitud()},
         .descarga = Paso::de<EquipoEnServicioProvider>({.nombre = QStringLiteral("Equipos en servicio"), .opcional = true},
                                                        &EquipoEnServicioProvider::sincronizarEquiposDesdeApi)},
        {.modulo = &modulos::trazabilidadEquipo,
         .etiqueta = QStringLiteral("Trazabilidad"),
         .manejador = &procesarTrazabilidadEquipo,
         .descarga = Paso::de<TrazabilidadEquipoProvider>({.nombre = QStringLiteral("Trazabilidad"), .opcional = true},
                                                          &TrazabilidadEquipoProvider::sincronizarDesdeApi)},
        {.modulo = &modulos::usuariosDocumentos,
         .etiqueta = QStringLiteral("Documentos de usuarios"),
         .manejador = &procesarUsuarioDocumento,
         .descarga = Paso::de<UsuarioDocumentoProvider>(
             {.nombre = QStringLiteral("Documentos de perfil"), .soloCompleta = true, .opcional = true},
             &UsuarioDocumentoProvider::sincronizarDocumentosDesdeApi)},
        {.modulo = &modulos::inventariosTecnicos,
         .etiqueta = QStringLiteral("Inventario de técnicos"),
         .manejador = &procesarInventarioTecnico,
         .descarga = Paso::de<InventarioTecnicoProvider>({.nombre = QStringLiteral("Inventario técnico"),
                                                          .conUsuario = true,
                                                          .opcional = true,
                                                          .permiso = &UserProvider::puedeVerInventarioPropio},
                                                         &InventarioTecnicoProvider::sincronizarDesdeApi)},
        {.modulo = &modulos::movimientosInventario,
         .etiqueta = QStringLiteral("Movimientos de inventario"),
         .manejador = &procesarMovimientoInventario,
         .descarga = Paso::de<MovimientosInventarioProvider>({.nombre = QStringLiteral("Movimientos de inventario"),
                                                              .conUsuario = true,
                                                              .opcional = true,
                                                              .permiso = &UserProvider::puedeVerInventarioPropio},
                                                             &MovimientosInventarioProvider::sincronizarDesdeApi)},
        {.modulo = &modulos::herramientas,
         .etiqueta = QStringLiteral("Herramientas"),
         .manejador = &procesarInventarioHerramienta,
         .descarga = Paso::de<InventarioHerramientaProvider>({.nombre = QStringLiteral("Herramientas"),
                                                              .conUsuario = true,
                                                              .opcional = true,
                                                              .permiso = &UserProvider::puedeVerInventarioGeneral},
                                                             &InventarioHerramientaProvider::sincronizarDesdeApi)},
        {.modulo = &modulos::equiposPropios,
         .etiqueta = QStringLiteral("Inventario de equipos"),
         .manejador = &procesarInventarioEquipo,
         .descarga = Paso::de<InventarioEquipoProvider>({.nombre = QStringLiteral("Inventario de equipos"),
                                                         .conUsuario = true,
                                                         .opcional = true,
                                                         .permiso = &UserProvider::puedeVerInventarioGeneral},
                                                        &InventarioEquipoProvider::sincronizarDesdeApi)},

        // ---- without a download step ----
        {.modulo = &modulos::horariosEmpresas,
         .etiqueta = QStringLiteral("Horarios de clientes"),
         .manejador = &procesarHorarioEmpresa},
        {.modulo = &modulos::evidencias, .etiqueta = QStringLiteral("Fotografías de informes"), .manejador = &procesarGenerico},
        {.modulo = &modulos::seguimientos, .etiqueta = QStringLiteral("Seguimientos de servicio"), .manejador = &procesarGenerico},
        {.modulo = &modulos::informesGenerales, .etiqueta = QStringLiteral("Informes generales"), .manejador = &procesarGenerico},
        {.modulo = &modulos::herramientasUtilizadas, .manejador = &procesarGenerico},
        {.modulo = &modulos::logistica, .etiqueta = QStringLiteral("Logística"), .manejador = &procesarModulo},
        {.modulo = &modulos::calibraciones, .etiqueta = QStringLiteral("Calibración acreditada"), .manejador = &procesarModulo},
        {.modulo = &modulos::certificados, .etiqueta = QStringLiteral("Certificados"), .manejador = &procesarModulo},
        {.modulo = &modulos::laboratorio,
         .etiqueta = QStringLiteral("Intervenciones de laboratorio"),
         .manejador = &procesarModulo},
        {.modulo = &modulos::equiposIntervenidos,
         .etiqueta = QStringLiteral("Equipos intervenidos"),
         .manejador = &procesarEquipoIntervenido},
        {.modulo = &modulos::repuestosUtilizados,
         .etiqueta = QStringLiteral("Repuestos utilizados"),
         .manejador = &procesarRepuestoUtilizado},
        {.modulo = &modulos::ajustesStock, .etiqueta = QStringLiteral("Ajustes de stock"), .manejador = &procesarAjusteStockInventario},
        {.modulo = &modulos::asignacionesRepuesto,
         .etiqueta = QStringLiteral("Asignación de repuestos"),
         .manejador = &procesarAsignacionRepuesto},
        {.modulo = &modulos::repuestosDadosDeBaja,
         .etiqueta = QStringLiteral("Repuestos dados de baja"),
         .manejador = &procesarRepuestoDadoDeBaja},
        {.modulo = &modulos::recepcionesBaja,
         .etiqueta = QStringLiteral("Recepción de bajas"),
         .manejador = &procesarRecepcionBaja,
         .esperas = {recepcionTrasSuBaja()}},
        {.modulo = &modulos::asignacionesHerramienta,
         .etiqueta = QStringLiteral("Asignación de herramientas"),
         .manejador = &procesarInventarioHerramientaAsignaciones},
    };
}

}  // namespace

// A function-local static, built on the first call and kept for the rest of the program. Because
// the vector never changes, pointers into it stay valid, and moduloDeEndpoint relies on that.
const std::vector<ModuloSincronizacion>& modulosSincronizacion() {
    static const std::vector<ModuloSincronizacion> modulos = registrar();
    return modulos;
}

const ModuloSincronizacion* moduloDeEndpoint(const QString& endpoint) {
    // The index is built once, on first use, from the static list. Only queued families go in. If
    // two descriptors shared an endpoint, QHash::insert would keep the later one.
    static const QHash<QString, const ModuloSincronizacion*> porEndpoint = [] {
        QHash<QString, const ModuloSincronizacion*> indice;
        for (const ModuloSincronizacion& m : modulosSincronizacion()) {
            if (m.enCola) indice.insert(m.modulo->endpoint, &m);
        }
        return indice;
    }();
    // Exact, case-sensitive match on the endpoint text; an unknown endpoint gives null.
    return porEndpoint.value(endpoint, nullptr);
}

}  // namespace korvan
