/*
 * Fills a reception context by looking up the root's holders, file selector and database. It also
 * lays out the shared skeleton of a reception page (title bar, centred column) and hands the
 * caller the inner layout to fill.
 */
#include "screens/laboratorio/contexto_recepcion.h"

#include "database/app_database.h"
#include "plataforma/servicios_plataforma.h"
#include "providers/equipo_en_servicio_provider.h"
#include "providers/laboratorio_provider.h"
#include "providers/notificacion_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "widgets/barra_titulo.h"
#include "widgets/disposicion_pantalla.h"

#include <QVBoxLayout>

namespace korvan {

ContextoRecepcion ContextoRecepcion::de(RaizApp& raiz) {
    // Each holder is found in the root by its type. The QPointer fields become null if their
    // object is destroyed; the selector is kept as a plain pointer.
    return {.equipos = &raiz.buscar<EquipoEnServicioProvider>(),
            .usuarios = &raiz.buscar<UserProvider>(),
            .notificaciones = &raiz.buscar<NotificacionProvider>(),
            .laboratorio = &raiz.buscar<LaboratorioProvider>(),
            .selector = &raiz.serviciosPlataforma().selectorArchivos(),
            .db = &raiz.database()};
}

QVBoxLayout* columnaDeRecepcion(QWidget* pagina, const QString& titulo, int anchoMaximo, int espacio) {
    // Zero margins and spacing let the title bar span the full width. The body gets stretch 1 so
    // it takes the remaining height, and the caller's parts go into `partes`, the layout of the
    // centred column.
    auto* disposicion = new QVBoxLayout(pagina);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(new BarraTitulo(titulo));
    auto* cuerpo = new QWidget;
    disposicion->addWidget(cuerpo, 1);
    QWidget* columna = columnaCentrada(cuerpo, anchoMaximo, Qt::AlignTop);
    auto* partes = new QVBoxLayout(columna);
    partes->setContentsMargins(0, 0, 0, 0);
    partes->setSpacing(espacio);
    return partes;
}

}  // namespace korvan
