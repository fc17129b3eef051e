/*
 * Builds the agenda's shared context from the providers the root holds, and starts the background
 * reload of services and companies that the agenda screens run after their first frame.
 */
#include "screens/agenda/contexto_agenda.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "raiz_app.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"

namespace korvan {

ContextoAgenda ContextoAgenda::de(RaizApp& raiz) {
    // The braced list fills ContextoAgenda's reference members in declaration order: the database
    // comes first, then each provider looked up through the root. This order must stay in step
    // with the struct.
    return {raiz.database(),           raiz.buscar<ServicioTecnicoProvider>(), raiz.buscar<UserProvider>(),
            raiz.buscar<EmpresaProvider>(),       raiz.buscar<UbicacionProvider>(),       raiz.buscar<ContactoProvider>(),
            raiz.buscar<HorarioEmpresaProvider>(), raiz.buscar<VehiculoProvider>()};
}

void recargarServiciosYEmpresas(QWidget* pantalla, const ContextoAgenda& contexto, const QString& etiqueta) {
    // The services load runs as a coroutine started by lanzarSinEsperar, so this function returns
    // before it ends; etiqueta is passed along with it.
    lanzarSinEsperar(&contexto.servicios, [](Dueno<ServicioTecnicoProvider> servicios) -> QCoro::Task<> {
        auto carga = servicios->cargarServicios();
        co_await std::move(carga);
    }, etiqueta);
    // The lambda captures the provider itself as a pointer rather than a reference into the
    // caller's context argument.
    EmpresaProvider* empresas = &contexto.empresas;
    ejecutarAccion(pantalla, [empresas] { empresas->cargarEmpresas(); }, etiqueta);
}

}  // namespace korvan
