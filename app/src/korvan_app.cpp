#include "korvan_app.h"

#include "theme.h"

#include <QMainWindow>

namespace korvan {

KorvanApp::KorvanApp(QMainWindow* ventana) : QObject(ventana), _ventana(ventana) {}

void KorvanApp::construirMarco() {
    AppTheme::aplicar();
    _marco = new Navegador(_ventana);
    _marco->setObjectName(QStringLiteral("marcoAplicacion"));
    _marco->setAccessibleName(QString::fromUtf8(kTitulo));
    _ventana->setCentralWidget(_marco);
}

}  // namespace korvan
