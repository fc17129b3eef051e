/*
 * Opens the certificate template selector for one instrument handled on a service visit. It
 * resolves the instrument from the device's catalogue, and if it is missing shows the error dialog
 * and stops. Otherwise it looks up the service's company and location and builds the certificate
 * origin from the instrument, those two and the service's id and consecutive.
 */
#include "screens/informes/certificado_servicio.h"

#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "raiz_app.h"
#include "screens/certificados/selector_certificado.h"
#include "services/certificado_service.h"
#include "widgets/mensajes.h"

#include <QPointer>

namespace korvan {

QCoro::Task<> abrirCertificadoServicio(QWidget* contexto, ServicioTecnicoModel servicio, QString equipoId) {
    const QPointer<QWidget> quien = contexto;
    RaizApp* raiz = RaizApp::de(contexto);
    if (!raiz) co_return;
    const std::optional<EquipoModel> equipo = raiz->buscar<EquipoProvider>().obtenerPorId(equipoId);
    if (!equipo) {
        auto aviso = mostrarMensaje(quien, QStringLiteral("El equipo no está registrado en el dispositivo."), {.error = true});
        co_await std::move(aviso);
        co_return;
    }
    const std::optional<EmpresaModel> empresa = raiz->buscar<EmpresaProvider>().buscarPorId(servicio.empresaId);
    const std::optional<UbicacionModel> ubicacion = raiz->buscar<UbicacionProvider>().buscarPorId(servicio.ubicacionId);
    // The form may have gone while the lookups ran, so nothing is opened without it.
    if (!quien) co_return;
    // A service without an id goes into the origin with an empty string as its id.
    const std::optional<ServicioDelOrigen> delServicio =
        ServicioDelOrigen{.id = servicio.id.value_or(QString()), .consecutivo = servicio.consecutivo};
    auto selector = abrirSelectorCertificado(quien, CertificadoService::desdeEquipo(*equipo, empresa, ubicacion, delServicio));
    co_await std::move(selector);
}

}  // namespace korvan
