/*
 * Layout helpers for the list screens: the body column under the title bar, swapping a part in
 * that column, a centred page, and the floating new-record button, created and removed on demand.
 */
#include "screens/pantalla_de_lista.h"

#include "screens/pantallas_comun.h"
#include "widgets/barra_titulo.h"
#include "widgets/disposicion_pantalla.h"
#include "widgets/iconos.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

QVBoxLayout* columnaBajoBarra(QWidget* pantalla, const QString& titulo, const QList<QAction*>& acciones) {
    aplicarFondoPantalla(pantalla);
    auto* pagina = new QVBoxLayout(pantalla);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    pagina->addWidget(new BarraTitulo(titulo, acciones));
    auto* cuerpo = new QVBoxLayout;
    // The 88-pixel bottom margin leaves room for the floating button, which sits 24 pixels above
    // the bottom edge.
    cuerpo->setContentsMargins(16, 16, 16, 88);
    cuerpo->setSpacing(12);
    pagina->addLayout(cuerpo, 1);
    return cuerpo;
}

void reemplazarEnColumna(QVBoxLayout* columna, QWidget*& actual, QWidget* nuevo, int posicion) {
    if (actual) {
        // replaceWidget returns the layout item that held `actual`; deleting it frees only the
        // item. The widget itself is hidden now and deleted on the next pass of the event loop.
        delete columna->replaceWidget(actual, nuevo);
        actual->hide();
        actual->deleteLater();
    } else {
        columna->insertWidget(posicion, nuevo);
    }
    actual = nuevo;
}

QWidget* paginaCentrada(QWidget* contenido) {
    auto* pagina = new QWidget;
    auto* columna = new QVBoxLayout(pagina);
    columna->addStretch(1);
    columna->addWidget(contenido);
    columna->addStretch(1);
    return pagina;
}

QPushButton* botonNuevoFlotante(const QString& texto, const QString& nombre, QWidget* pantalla) {
    auto* boton = new QPushButton(iconoTenido(icono(Icono::mas), Qt::white), texto, pantalla);
    boton->setObjectName(nombre);
    boton->setCursor(Qt::PointingHandCursor);
    boton->setIconSize(QSize(22, 22));
    boton->setMinimumHeight(56);
    boton->show();
    return boton;
}

void ajustarBotonFlotante(QWidget* pantalla, QPushButton*& boton, bool mostrar, const QString& texto, const QString& nombre,
                          std::function<void()> alPulsar) {
    // Can be called on every refresh: the button is created and connected only when it must show
    // and none exists, so repeated calls do not stack buttons or connections. When it is removed,
    // the caller's pointer is cleared.
    if (mostrar && !boton) {
        boton = botonNuevoFlotante(texto, nombre, pantalla);
        QObject::connect(boton, &QPushButton::clicked, pantalla, std::move(alPulsar));
        colocarBotonFlotante(boton, pantalla);
    } else if (!mostrar && boton) {
        boton->deleteLater();
        boton = nullptr;
    }
}

}  // namespace korvan
