/*
 * Builds the bundle of shared objects the service-detail tabs work with, and the small screen
 * pieces those tabs share. `de` fills every reference of ContextoDetalleServicio from the root:
 * the database plus one provider lookup per remaining field. Each helper creates a parentless
 * widget, and the caller takes ownership by placing the result in a layout.
 */
#include "screens/servicios/contexto_detalle_servicio.h"

#include "providers/contacto_provider.h"
#include "providers/empresa_provider.h"
#include "providers/equipo_intervenido_provider.h"
#include "providers/equipo_provider.h"
#include "providers/evidencia_fotografica_provider.h"
#include "providers/inventario_provider.h"
#include "providers/inventario_tecnico_provider.h"
#include "providers/repuesto_utilizado_provider.h"
#include "providers/servicio_tecnico_provider.h"
#include "providers/ubicacion_provider.h"
#include "providers/user_provider.h"
#include "raiz_app.h"
#include "theme.h"
#include "widgets/comunes.h"
#include "widgets/tarjeta.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

ContextoDetalleServicio ContextoDetalleServicio::de(RaizApp& raiz) {
    // The braced list binds the references in the struct's declaration order, so this list must
    // follow the field order in the header exactly; a swapped pair of lookups of the same type
    // would still compile.
    return {raiz.database(),
            raiz.buscar<ServicioTecnicoProvider>(),
            raiz.buscar<UserProvider>(),
            raiz.buscar<EmpresaProvider>(),
            raiz.buscar<UbicacionProvider>(),
            raiz.buscar<ContactoProvider>(),
            raiz.buscar<EquipoProvider>(),
            raiz.buscar<EquipoIntervenidoProvider>(),
            raiz.buscar<EvidenciaFotograficaProvider>(),
            raiz.buscar<RepuestoUtilizadoProvider>(),
            raiz.buscar<InventarioProvider>(),
            raiz.buscar<InventarioTecnicoProvider>()};
}

// `columna` is an out-parameter: it receives the page's layout so the caller can fill the page
// after getting the scroll area back.
QScrollArea* paginaDesplazable(QVBoxLayout*& columna, const QString& nombre) {
    auto* desplazable = new QScrollArea;
    desplazable->setObjectName(nombre);
    // The page follows the viewport's width; with the horizontal bar always off, wide content
    // wraps instead of scrolling sideways.
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* pagina = new QWidget;
    pagina->setAutoFillBackground(false);
    columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(16, 16, 16, 16);
    columna->setSpacing(12);
    desplazable->setWidget(pagina);
    return desplazable;
}

// The fixed label width makes consecutive lines align their values; with the default 190 and
// spacing 8, every value starts 198 px from the row's left edge.
QWidget* lineaDato(const QString& etiqueta, const QString& valor, int anchoEtiqueta) {
    auto* linea = new QWidget;
    auto* fila = new QHBoxLayout(linea);
    fila->setContentsMargins(0, 2, 0, 2);
    fila->setSpacing(8);
    auto* titulo = new TextoAjustado(etiqueta, fuente(14, QFont::Bold), QColor(colores::textoPrincipal));
    titulo->setFixedWidth(anchoEtiqueta);
    // Both texts align to the top, so a value that wraps over several lines keeps its label beside
    // its first line.
    fila->addWidget(titulo, 0, Qt::AlignTop);
    fila->addWidget(new TextoAjustado(valor, fuente(14), QColor(colores::grisTextoOscuro)), 1, Qt::AlignTop);
    return linea;
}

QWidget* seccionConTarjeta(const QString& titulo, QWidget* contenido) {
    auto* seccion = new QWidget;
    auto* columna = new QVBoxLayout(seccion);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(8);
    columna->addWidget(new TituloSeccion(titulo));
    auto* tarjeta = new Tarjeta;
    // The static_cast relies on Tarjeta's layout being a QVBoxLayout; adding `contenido` there
    // reparents it to the card.
    static_cast<QVBoxLayout*>(tarjeta->layout())->addWidget(contenido);
    columna->addWidget(tarjeta);
    return seccion;
}

QWidget* textoCentrado(const QString& texto, bool negrita) {
    return new TextoAjustado(texto, fuente(15, negrita ? QFont::Bold : QFont::Normal), QColor(colores::grisTextoOscuro), 0,
                             Qt::AlignCenter);
}

}  // namespace korvan
