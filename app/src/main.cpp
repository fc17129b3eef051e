#include "main.h"

#include "korvan_app.h"

#include <QLocale>
#include <QMainWindow>

#include <stdexcept>

namespace korvan {

QCoro::Task<> main(Anfitrion anfitrion) {
    // The arguments are accepted and deliberately not read.
    Q_UNUSED(anfitrion.argumentos);
    if (!anfitrion.ventana) throw std::invalid_argument("No hay ventana principal para la aplicación.");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));

    auto* raiz = new KorvanApp(anfitrion.ventana);
    raiz->construirMarco();
    co_return;
}

}  // namespace korvan
