#include "korvan_app.h"

#include <QMainWindow>
#include <QStackedWidget>

namespace korvan {

KorvanApp::KorvanApp(QMainWindow* ventana) : QObject(ventana), _ventana(ventana) {}

void KorvanApp::construirMarco() {
    _marco = new QStackedWidget(_ventana);
    _marco->setObjectName(QStringLiteral("marcoAplicacion"));
    _marco->setAccessibleName(QString::fromUtf8(kTitulo));
    _ventana->setCentralWidget(_marco);
}

}  // namespace korvan
