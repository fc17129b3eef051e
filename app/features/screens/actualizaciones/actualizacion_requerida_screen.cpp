#include "screens/actualizaciones/actualizacion_requerida_screen.h"

#include "navegador.h"
#include "raiz_app.h"
#include "services/api/api_client.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

ActualizacionRequeridaScreen::ActualizacionRequeridaScreen(ResultadoVersion resultado, QWidget* padre)
    : QWidget(padre), _resultado(std::move(resultado)) {
    setObjectName(QStringLiteral("actualizacionRequeridaScreen"));
    aplicarFondoPantalla(this);
    QWidget* columna = columnaCentrada(this, 480);

    auto* disposicion = new QVBoxLayout(columna);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(16);
    disposicion->addWidget(new IconoTenido(icono(Icono::actualizacionSistema), 88, QColor(colores::naranjaPrimario)), 0,
                           Qt::AlignHCenter);
    const auto centrado = [](const QString& texto, const QFont& f, QRgb color) {
        return new TextoAjustado(texto, f, QColor(color), 0, Qt::AlignHCenter);
    };
    auto* titulo = centrado(opcional() ? QStringLiteral("Nueva actualización disponible")
                                       : QStringLiteral("Actualización obligatoria"),
                            fuente(24, QFont::Bold), colores::azulOscuro);
    titulo->setObjectName(QStringLiteral("tituloActualizacion"));
    disposicion->addWidget(titulo);
    disposicion->addWidget(centrado(_resultado.mensaje.value_or(QStringLiteral("Instale la versión más reciente de KORVAN.")),
                                    fuente(16), colores::textoPrincipal));
    QString lineaVersion;
    if (opcional() && _resultado.versionActual) {
        lineaVersion = QStringLiteral("Nueva versión disponible: ") + *_resultado.versionActual;
    } else if (_resultado.versionMinima) {
        lineaVersion = QStringLiteral("Versión mínima requerida: ") + *_resultado.versionMinima;
    }
    if (!lineaVersion.isEmpty()) disposicion->addWidget(centrado(lineaVersion, fuente(15, QFont::DemiBold), colores::grisTextoOscuro));

    _descargar = new QPushButton(QStringLiteral("Descargar e instalar actualización"));
    _descargar->setObjectName(QStringLiteral("botonDescargarActualizacion"));
    // The Windows self-update (download, checks, installer) is not part of the program yet.
    _descargar->setEnabled(false);
    _descargar->setStyleSheet(QStringLiteral("QPushButton:disabled { background: #BDBDBD; color: white; }"));
    disposicion->addWidget(_descargar);
    if (opcional()) {
        _continuar = new QPushButton(QStringLiteral("Continuar sin actualizar"));
        _continuar->setObjectName(QStringLiteral("botonContinuarSinActualizar"));
        _continuar->setFlat(true);
        connect(_continuar, &QPushButton::clicked, this, [this] {
            if (Navegador* navegador = Navegador::de(this); navegador && navegador->currentWidget() == this) {
                navegador->retroceder();
            }
        });
        disposicion->addWidget(_continuar, 0, Qt::AlignHCenter);
    }
    disposicion->addWidget(centrado(
        QStringLiteral("Sus datos locales y operaciones pendientes se conservan en este equipo. No desinstale KORVAN."),
        fuente(14), colores::grisTexto));
}

QCoro::Task<bool> verificarVersionAntesDeSeguir(QPointer<QWidget> pantalla) {
    ResultadoVersion version;
    {
        ApiClient api(RaizApp::exigir(pantalla).sesionActual());
        AppVersionService servicio(api);
        auto verificacion = servicio.verificar();
        version = co_await std::move(verificacion);
    }
    if (!sigueMostrada(pantalla)) throw TareaAbandonada();
    if (version.bloquear) {
        Navegador::de(pantalla)->reemplazar(new ActualizacionRequeridaScreen(version));
        co_return false;
    }
    if (version.estado == EstadoActualizacion::opcional) {
        QPointer<QWidget> aviso = new ActualizacionRequeridaScreen(version);
        Navegador::de(pantalla)->apilar(aviso);
        auto cierre = Navegador::esperarRetiro(aviso);
        co_await std::move(cierre);
        if (!sigueMostrada(pantalla)) throw TareaAbandonada();
    }
    co_return true;
}

}  // namespace korvan
