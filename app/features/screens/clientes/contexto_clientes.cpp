/*
 * Gathers the client screens' dependencies from the root object, and gives each client screen the
 * same background and a bare vertical layout to fill.
 */
#include "screens/clientes/contexto_clientes.h"

#include "raiz_app.h"
#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/horario_empresa_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "theme.h"

#include <QVBoxLayout>

namespace korvan {

ContextoClientes contextoClientes(RaizApp& raiz) {
    // Each provider comes from the root object's lookup, and the struct keeps references to them,
    // so it must not be used after the root object is gone.
    return {raiz.database(),
            raiz.buscar<UserProvider>(),
            raiz.buscar<EmpresaProvider>(),
            raiz.buscar<UbicacionProvider>(),
            raiz.buscar<ContactoProvider>(),
            raiz.buscar<HorarioEmpresaProvider>()};
}

QVBoxLayout* prepararPantalla(QWidget* pantalla, const QString& nombre) {
    pantalla->setObjectName(nombre);
    // Without auto-fill, the Window colour set below would not be painted behind the children.
    pantalla->setAutoFillBackground(true);
    QPalette paleta = pantalla->palette();
    paleta.setColor(QPalette::Window, QColor(colores::fondoPantalla));
    pantalla->setPalette(paleta);
    // The screen becomes the layout's parent and owner; zero margins and spacing leave all spacing
    // to the caller.
    auto* disposicion = new QVBoxLayout(pantalla);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    return disposicion;
}


}  // namespace korvan
