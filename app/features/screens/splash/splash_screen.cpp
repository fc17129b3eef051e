/*
 * Runs the splash screen's start-up as one coroutine, arrancarInicio, which lanzarAccion starts
 * the first time the screen is shown. The coroutine holds the screen through a Dueno handle and
 * calls exigirMostrada after the pause, after the session restore and after the restored user's
 * login. The steps run in a fixed order: pause, version check, a trivial query on the local
 * database, an optional session restore, then the navigator puts the login or dashboard screen in
 * its place. A failed database probe ends the flow through mostrarError, which stops the
 * Indicador's timer and puts the error text under it, so the screen stays.
 */
#include "screens/splash/splash_screen.h"

#include "database/app_database.h"
#include "raiz_app.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "repositories/sesion_usuario_repository.h"
#include "screens/actualizaciones/actualizacion_requerida_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/login/login_screen.h"
#include "services/auth/auth_service.h"
#include "screens/sesion_app.h"
#include "theme.h"
#include "utils/diagnostico.h"
#include "utils/errores.h"
#include "widgets/accion_pantalla.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace korvan {

namespace {

// Prefix compared with the start of an ErrorEstado's message; a message beginning with it is shown
// to the user unchanged.
const QString kMigracionDetenidaInicio = QStringLiteral("Migración 58 detenida");

// What the start-up screen says when the local database cannot be opened: a stopped upgrade in
// its own words, anything else after a plain introduction.
QString textoFalloBaseLocal(std::exception_ptr error) {
    // Rethrowing is how the stored exception's type is checked. Any other type, or an ErrorEstado
    // with another message, falls through to the generic sentence.
    try {
        std::rethrow_exception(error);
    } catch (const ErrorEstado& e) {
        if (e.mensaje().startsWith(kMigracionDetenidaInicio)) return e.mensaje();
    } catch (...) {
    }
    return QStringLiteral("No se pudo abrir la base de datos local: ") + textoParaUsuario(error);
}

// Declared here so showEvent can hand it to lanzarAccion before its definition further down.
QCoro::Task<> arrancarInicio(Dueno<SplashScreen> yo);

}  // namespace

// A turning arc in the brand's orange.
class SplashScreen::Indicador : public QWidget {
public:
    // The timer is a child of the widget, so it is deleted with it. A 16 ms tick with a 6° step
    // makes a full turn in 60 ticks, about 0.96 s.
    explicit Indicador(QWidget* padre) : QWidget(padre), _giro(new QTimer(this)) {
        setFixedSize(44, 44);
        _giro->setInterval(16);
        connect(_giro, &QTimer::timeout, this, [this] {
            // Wraps within 0–359, e.g. 354 + 6 gives 0.
            _angulo = (_angulo + 6) % 360;
            update();
        });
        _giro->start();
    }
    // Becomes false once detener has stopped the timer.
    bool girando() const { return _giro->isActive(); }
    void detener() {
        _giro->stop();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by 4 px on each side keeps the 4 px pen inside the 44×44 widget: the circle is
        // drawn in a 36×36 box.
        const QRectF caja = QRectF(rect()).adjusted(4, 4, -4, -4);
        // A faint full ring at 20% opacity serves as the track under the moving arc.
        p.setPen(QPen(conOpacidad(QColor(colores::naranjaPrimario), 0.2), 4));
        p.drawEllipse(caja);
        p.setPen(QPen(QColor(colores::naranjaPrimario), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt takes arc angles in sixteenths of a degree, and positive angles run
        // counter-clockwise. The negated start therefore moves the 100° arc clockwise as _angulo
        // grows.
        p.drawArc(caja, -_angulo * 16, 100 * 16);
    }

private:
    QTimer* _giro;
    int _angulo = 0;
};

// The indicator is visible from the start. The error icon and the placeholder text stay hidden
// until mostrarError.
SplashScreen::SplashScreen(std::chrono::milliseconds pausa, QWidget* padre) : QWidget(padre), _pausa(pausa) {
    setObjectName(QStringLiteral("splashScreen"));
    aplicarFondoPantalla(this);

    auto* columna = new QVBoxLayout(this);
    columna->setContentsMargins(24, 24, 24, 24);
    columna->setSpacing(0);
    columna->addStretch(1);
    columna->addWidget(new AppLogo(AppLogo::kAltoPredeterminado), 0, Qt::AlignHCenter);
    columna->addSpacing(32);
    _indicador = new Indicador(this);
    columna->addWidget(_indicador, 0, Qt::AlignHCenter);
    _iconoError = new IconoTenido(icono(Icono::error), 44, QColor(colores::rojoError), this);
    _iconoError->hide();
    columna->addWidget(_iconoError, 0, Qt::AlignHCenter);
    columna->addSpacing(16);
    auto* filaError = new QHBoxLayout;
    filaError->addStretch(1);
    _error = new TextoAjustado(QString(), fuente(15), QColor(colores::rojoError), 0, Qt::AlignHCenter);
    _error->setObjectName(QStringLiteral("errorArranque"));
    _error->setMaximumWidth(560);
    _error->hide();
    filaError->addWidget(_error, 1);
    filaError->addStretch(1);
    columna->addLayout(filaError);
    columna->addStretch(1);
}

// Empty while the hidden placeholder from the constructor is still in place.
QString SplashScreen::textoError() const { return _error->isHidden() ? QString() : _error->texto(); }

bool SplashScreen::indicadorGirando() const { return _indicador->girando(); }

void SplashScreen::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // The flag keeps a later show, for example after the window is restored, from starting a
    // second start-up.
    if (_iniciada) return;
    _iniciada = true;
    lanzarAccion(this, &arrancarInicio, QStringLiteral("ERROR CRÍTICO: "));
}

// A new TextoAjustado is built rather than changing the placeholder. Copying its object name and
// maximum width keeps lookups by "errorArranque" and the width limit working. replaceWidget on the
// outer column also searches nested layouts, so it finds the placeholder inside filaError.
void SplashScreen::mostrarError(const QString& texto) {
    _indicador->detener();
    _iconoError->show();
    auto* nuevo = new TextoAjustado(texto, fuente(15), QColor(colores::rojoError), 0, Qt::AlignHCenter);
    nuevo->setObjectName(_error->objectName());
    nuevo->setMaximumWidth(_error->maximumWidth());
    layout()->replaceWidget(_error, nuevo);
    // Deleted only after the layout no longer refers to it; _error then points to the visible
    // text.
    delete _error;
    _error = nuevo;
}

namespace {

QCoro::Task<> arrancarInicio(Dueno<SplashScreen> yo) {
    auto espera = QCoro::sleepFor(yo->pausa());
    co_await std::move(espera);
    exigirMostrada(yo);

    try {
        // A false result means an obligatory update has taken over. A failure other than
        // TareaAbandonada is only logged, and start-up continues as if the version were fine.
        auto verificacion = verificarVersionAntesDeSeguir(&yo.objeto());
        const bool seguir = co_await std::move(verificacion);
        if (!seguir) co_return;  // an obligatory update: start-up stops here
    } catch (const TareaAbandonada&) {
        // An abandoned task must end the flow, not be logged as a version failure.
        throw;
    } catch (...) {
        diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("No se pudo verificar la versión: "),
                              diagnostico::textoDeExcepcion(std::current_exception()));
    }

    // Without a RaizApp the flow ends quietly and the indicator keeps turning.
    RaizApp* raiz = RaizApp::de(&yo.objeto());
    if (!raiz) co_return;
    try {
        // The result is unused: the query only forces the database open. Any failure is logged,
        // shown on this screen and ends start-up there.
        raiz->database().consultar(QStringLiteral("SELECT 1"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("ERROR CRÍTICO: "), QStringLiteral("no se pudo inicializar la base local: ") +
                                                                    diagnostico::textoDeExcepcion(error), {}, diagnostico::Nivel::error);
        yo->mostrarError(textoFalloBaseLocal(error));
        co_return;
    }

    // A restore is tried only when a stored session exists and asks to be remembered. Otherwise
    // restaurada stays empty and the login screen follows.
    const std::optional<SesionesUsuario> recordada = raiz->buscar<SesionUsuarioRepository>().obtenerSesion();
    std::optional<AuthResult> restaurada;
    if (recordada && recordada->recordarSesion) {
        auto auth = raiz->compartido<AuthService>();
        try {
            auto restauracion = auth->restaurar();
            restaurada = co_await std::move(restauracion);
        } catch (...) {
            diagnostico::escribir(diagnostico::categoria::ui(), QStringLiteral("No se pudo restaurar la sesión: "),
                                  diagnostico::textoDeExcepcion(std::current_exception()));
        }
        exigirMostrada(yo);
    }
    if (!restaurada) {
        Navegador::de(&yo.objeto())->reemplazar(new LoginScreen);
        co_return;
    }

    auto usuarios = RaizApp::de(&yo.objeto())->compartido<UserProvider>();
    // The restored user and permissions go to the user provider before the session is synchronised
    // and the dashboard takes over.
    auto inicio = usuarios->iniciarSesion(restaurada->usuario, restaurada->permisos);
    co_await std::move(inicio);
    exigirMostrada(yo);
    sesion_app::sincronizarTrasRestaurar(*RaizApp::de(&yo.objeto()));
    Navegador::de(&yo.objeto())->reemplazar(new DashboardScreen);
}

}  // namespace

}  // namespace korvan
