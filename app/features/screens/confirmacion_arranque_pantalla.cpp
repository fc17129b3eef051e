#include "screens/confirmacion_arranque_pantalla.h"

#include "services/confirmacion_arranque_windows.h"
#include "utils/diagnostico.h"
#include "utils/tareas.h"
#include "widgets/accion_pantalla.h"

#include <qcoro/qcorotimer.h>

namespace korvan {

namespace {

constexpr std::chrono::milliseconds kEsperaConfirmacionPantalla{15000};

std::chrono::milliseconds& esperaConfirmacionPantalla() {
    static std::chrono::milliseconds e = kEsperaConfirmacionPantalla;
    return e;
}

QCoro::Task<> confirmarDesdePantalla(Dueno<QWidget> yo) {
    auto finCuadro = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(finCuadro);
    auto pausa = QCoro::sleepFor(esperaConfirmacionPantalla());
    co_await std::move(pausa);
    exigirMostrada(yo);
    try {
        auto confirmacion = ConfirmacionArranqueWindows::confirmarArranque();
        co_await std::move(confirmacion);
    } catch (...) {
        diagnostico::escribir(QStringLiteral("ERROR CONFIRMANDO ARRANQUE WINDOWS: "),
                              diagnostico::textoDeExcepcion(std::current_exception()));
    }
}

}  // namespace

void confirmarArranqueDesdePantalla(QWidget* pantalla) { lanzarSinEsperar(pantalla, &confirmarDesdePantalla); }

void establecerEsperaConfirmacionPantalla(std::chrono::milliseconds nueva) { esperaConfirmacionPantalla() = nueva; }

}  // namespace korvan
