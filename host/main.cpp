// korvan_app: creates the main window, registers the four platform services and runs the
// application's entry point and the event loop. No business logic lives here.

#include "ajustes.h"
#include "korvan_app.h"
#include "main.h"
#include "utils/diagnostico.h"
#include "utils/memoria_proceso.h"

#include "plataforma/registro.h"
#include "ventana_principal.h"
#include "win/argumentos.h"
#include "win/consola.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace {

QStringList argumentosDeLaAplicacion() {
    QStringList lista;
#ifdef _WIN32
    for (const std::string& a : korvan::anfitrion::recogerArgumentos()) lista << QString::fromStdString(a);
#else
    lista = QCoreApplication::arguments();
    if (!lista.isEmpty()) lista.removeFirst();
#endif
    return lista;
}

}  // namespace

int main(int argc, char* argv[]) {
    korvan::memoria::ajustarAsignadorDelProceso();
    korvan::anfitrion::prepararConsola();
    korvan::anfitrion::iniciarCom();

    QApplication aplicacion(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
#ifdef KORVAN_URL_BASE_API_PRUEBAS
    // Only the test build of this host (korvan_app_pruebas) is compiled with this setting: it talks
    // to the loopback stand-in of the web API. The shipped program has no such setting.
    korvan::ajustes::establecerUrlBaseApi(QStringLiteral(KORVAN_URL_BASE_API_PRUEBAS));
#endif

    auto ventana = std::make_unique<korvan::anfitrion::VentanaPrincipal>();
    if (!ventana->abrir()) {
        std::fputs("No se pudo crear la ventana principal.\n", stderr);
        return 1;
    }
    auto servicios = korvan::anfitrion::registrarServiciosDePlataforma();

    // The entry point completes once the application's frame is in the window; only then is
    // the window shown. When it fails the program ends with code 1 without showing anything.
    bool fallo = false;
    auto arrancar = [&]() -> QCoro::Task<> {
        try {
            korvan::Anfitrion anfitrion{ventana.get(), argumentosDeLaAplicacion(), {}, servicios, {}};
            auto entrada = korvan::main(std::move(anfitrion));
            const QPointer<korvan::KorvanApp> raiz = co_await std::move(entrada);
            ventana->mostrarTrasPrimerCuadro([raiz] {
                if (raiz) raiz->primerCuadro().notificar();
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "No se pudo iniciar la aplicación: %s\n", e.what());
            fallo = true;
            QCoreApplication::exit(1);
        }
    };
    auto arranque = arrancar();
    if (fallo) return 1;

    const int codigo = aplicacion.exec();
    ventana.reset();
    korvan::diagnostico::vaciar();
    korvan::anfitrion::terminarCom();
    return codigo;
}
