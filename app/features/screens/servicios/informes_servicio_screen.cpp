#include "screens/servicios/informes_servicio_screen.h"

#include "navegador.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "screens/clientes/contexto_clientes.h"
#include "screens/informes/certificado_servicio.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/servicios/reglas_servicios_tecnicos.h"
#include "services/api/api_client.h"
#include "services/informe_pdf_storage_service.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "widgets/barra_titulo.h"
#include "widgets/comunes.h"
#include "widgets/iconos.h"
#include "widgets/mensajes.h"

#include <QBoxLayout>
#include <QStackedWidget>
#include <QTimer>

#include <limits>

namespace korvan {

namespace {
const QString kEtiquetaInformesServicio = QStringLiteral("INFORMES DE SERVICIO: ");
}  // namespace

InformesServicioScreen::InformesServicioScreen(QWidget* padre) : QWidget(padre) {
    if (RaizApp* raiz = RaizApp::de(this)) {
        _servicios = &raiz->buscar<ServicioTecnicoProvider>();
        _usuarios = &raiz->buscar<UserProvider>();
    }
    QVBoxLayout* pagina = prepararPantalla(this, QStringLiteral("informesServicioScreen"));
    pagina->addWidget(new BarraTitulo(QStringLiteral("Informes de Servicio")));
    Lista::Propiedades p;
    p.columnas = {
        {.titulo = QStringLiteral("Servicio"), .texto = [](const ServicioTecnicoModel& s) { return QStringLiteral("Servicio ") + s.consecutivo; }},
        {.titulo = QStringLiteral("Estado"), .texto = [](const ServicioTecnicoModel& s) { return s.estado; }},
        {.titulo = QStringLiteral("Fecha"), .texto = [](const ServicioTecnicoModel& s) { return s.fecha.aLocal().aQDateTime().toString(QStringLiteral("dd/MM/yyyy")); }},
        {.titulo = QStringLiteral("Tipo de servicio"), .texto = [](const ServicioTecnicoModel& s) { return s.tipoServicio; }},
        {.titulo = QStringLiteral("Equipos"), .texto = [](const ServicioTecnicoModel& s) { return QString::number(s.equiposIds.size()) + QStringLiteral(" equipo(s)"); }},
    };
    p.clave = [](const ServicioTecnicoModel& s) { return s.id.value_or(QString()); };
    p.acciones = [this](const ServicioTecnicoModel& s) -> QList<AccionFila> {
        return {{.icono = icono(Icono::premio), .ayuda = QStringLiteral("Generar certificado"), .alPulsar = [this, s] { generarCertificado(s); }},
                {.texto = QStringLiteral("Ver PDF - ") + s.consecutivo, .alPulsar = [this, s] { verPdf(s); }},
                {.texto = QStringLiteral("Abrir Informe de Servicio Técnico"), .alPulsar = [this, s] { abrirInforme(s); }}};
    };
    p.anchoMinimo = std::numeric_limits<int>::max();
    _lista = new Lista(std::move(p));
    _lista->setObjectName(QStringLiteral("listaInformesServicio"));
    _vacio = new EstadoVacio(icono(Icono::articulo), QStringLiteral("No hay servicios pendientes de informe"));
    _contenido = new QStackedWidget;
    _contenido->addWidget(_lista);
    _contenido->addWidget(_vacio);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 16);
    cuerpo->addWidget(_contenido, 1);
    pagina->addLayout(cuerpo, 1);

    _acciones.obtenerPdf = [this](QString id) -> QCoro::Task<std::optional<QByteArray>> {
        RaizApp* raiz = RaizApp::de(this);
        if (!raiz) return [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }(id);
        return [](ApiClient* api, QString servicioId) -> QCoro::Task<std::optional<QByteArray>> {
            InformePdfStorageService almacen(*api);
            auto obtener = almacen.obtener(std::move(servicioId));
            std::optional<QByteArray> pdf = co_await std::move(obtener);
            co_return pdf;
        }(&raiz->buscar<ApiClient>(), std::move(id));
    };
    _acciones.abrirCertificado = &abrirCertificadoServicio;
    if (_servicios) connect(_servicios, &ServicioTecnicoProvider::cambiado, this, &InformesServicioScreen::dibujar);
    if (_usuarios) connect(_usuarios, &UserProvider::cambiado, this, &InformesServicioScreen::dibujar);
    dibujar();
}

void InformesServicioScreen::dibujar() {
    const std::optional<UserModel> usuario = _usuarios ? _usuarios->usuarioActual() : std::nullopt;
    _filas = _servicios ? reglas_servicios::serviciosConInforme(
                              _servicios->servicios(), usuario ? std::optional<UserRole>(usuario->rol) : std::nullopt,
                              usuario ? usuario->id : QString())
                        : std::vector<ServicioTecnicoModel>{};
    _lista->establecerFilas(_filas);
    _contenido->setCurrentWidget(_filas.empty() ? _vacio : static_cast<QWidget*>(_lista));
}

void InformesServicioScreen::verPdf(const ServicioTecnicoModel& servicio) {
    lanzarAccion(this, [servicio](Dueno<InformesServicioScreen> yo) -> QCoro::Task<> {
        auto obtener = yo->_acciones.obtenerPdf(servicio.id.value_or(QString()));
        std::optional<QByteArray> pdf = co_await std::move(obtener);
        if (!yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
        if (!pdf) {
            auto m = mostrarMensaje(&yo.objeto(),
                                    QStringLiteral("Este informe aún no tiene un PDF disponible en este dispositivo ni en el servidor."),
                                    {.error = true});
            co_await std::move(m);
            co_return;
        }
        if (Navegador* n = Navegador::de(&yo.objeto()))
            n->apilar(new VistaPreviaPdfScreen(std::move(*pdf), QStringLiteral("Informe ") + servicio.consecutivo,
                                               QStringLiteral("Informe_") + servicio.consecutivo + QStringLiteral(".pdf")));
    }, kEtiquetaInformesServicio);
}

void InformesServicioScreen::abrirInforme(const ServicioTecnicoModel& servicio) {
    if (Navegador* n = Navegador::de(this)) n->apilar(new InformeGeneralScreen(servicio));
}

void InformesServicioScreen::generarCertificado(const ServicioTecnicoModel& servicio) {
    lanzarAccion(this, [servicio](Dueno<InformesServicioScreen> yo) -> QCoro::Task<> {
        if (servicio.equiposIds.empty()) {
            auto m = mostrarMensaje(&yo.objeto(), QStringLiteral("Este servicio no tiene equipos asociados."), {.error = true});
            co_await std::move(m);
            co_return;
        }
        std::optional<QString> equipo;
        if (servicio.equiposIds.size() == 1) {
            equipo = servicio.equiposIds.front();
        } else if (yo->_acciones.elegirEquipo) {
            auto elegir = yo->_acciones.elegirEquipo(&yo.objeto(), servicio.equiposIds);
            equipo = co_await std::move(elegir);
        }
        if (!equipo || !yo.vive() || !sigueMostrada(&yo.objeto())) co_return;
        auto abrir = yo->_acciones.abrirCertificado(&yo.objeto(), servicio, *equipo);
        co_await std::move(abrir);
    }, kEtiquetaInformesServicio);
}

void InformesServicioScreen::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    if (_pintada) return;
    _pintada = true;
    QTimer::singleShot(0, this, [this] {
        if (sigueMostrada(this) && _servicios)
            lanzarSinEsperarDelProceso(_servicios->cargarServicios(), kEtiquetaInformesServicio);
    });
}

}  // namespace korvan
