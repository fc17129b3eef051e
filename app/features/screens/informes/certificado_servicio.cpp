#include "screens/informes/certificado_servicio.h"

#include "providers/empresa_provider.h"
#include "providers/equipo_provider.h"
#include "providers/ubicacion_provider.h"
#include "raiz_app.h"
#include "utils/diagnostico.h"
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
    diagnostico::escribir(diagnostico::categoria::informes(), QStringLiteral("CERTIFICADO SERVICIO: "),
                          QStringLiteral("selector de plantillas no disponible en esta versión"),
                          {{QStringLiteral("EQUIPO"), equipoId},
                           {QStringLiteral("SERVICIO"), servicio.id.value_or(QString())},
                           {QStringLiteral("EMPRESA"), empresa ? empresa->nombre : QStringLiteral("-")},
                           {QStringLiteral("UBICACION"), ubicacion ? ubicacion->nombre.value_or(QStringLiteral("-")) : QStringLiteral("-")}});
}

}  // namespace korvan
