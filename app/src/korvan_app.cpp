/*
 * Holds the objects of the entry point and installs the application frame, a `Navegador`, as the
 * central widget of the host's main window. Construction stores them; `construirMarco` must then
 * run once to apply the theme and build the frame.
 */
#include "korvan_app.h"

#include "database/app_database.h"
#include "services/auth/auth_service.h"
#include "services/auth/session_store.h"
#include "sync/contexto_sincronizacion.h"
#include "theme.h"

#include <QMainWindow>

namespace korvan {

KorvanApp::KorvanApp(QMainWindow* ventana, ObjetosDeArranque objetos)
    : QObject(ventana), _ventana(ventana), _objetos(std::move(objetos)) {}

void KorvanApp::construirMarco() {
    // The theme is applied before the frame exists, so the widgets created from here on are built
    // under it.
    AppTheme::aplicar();
    _marco = new Navegador(_ventana);
    _marco->setObjectName(QStringLiteral("marcoAplicacion"));
    _marco->setAccessibleName(QString::fromUtf8(kTitulo));
    _ventana->setCentralWidget(_marco);
}

}  // namespace korvan
