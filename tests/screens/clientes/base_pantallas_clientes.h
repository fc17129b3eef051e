#pragma once

// The client screens inside a real window with its page stack, over the database and holders
// of the client tests.

#include "../../integration/clientes/base_clientes.h"

#include "navegador.h"
#include "screens/clientes/contexto_clientes.h"
#include "teclado.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace korvan::pruebas {

// The rows a list shows now, each as its cells joined by " | " (empty cells left out).
inline QStringList filasDe(const QAbstractItemModel* modelo) {
    QStringList r;
    for (int f = 0; f < modelo->rowCount(); ++f) {
        QStringList celdas;
        for (int c = 0; c < modelo->columnCount(); ++c) {
            const QString t = modelo->index(f, c).data().toString();
            if (!t.isEmpty()) celdas << t;
        }
        r << celdas.join(QStringLiteral(" | "));
    }
    return r;
}

class BasePantallasClientes : public BaseClientes {
protected:
    void SetUp() override {
        BaseClientes::SetUp();
        ventana.setCentralWidget(navegador);
        ventana.resize(1000, 720);
        ventana.show();
        navegador->apilar(new QWidget);  // the page below, as the dashboard would be
    }

    ContextoClientes contexto() { return {db, usuarios, empresas, ubicaciones, contactos, horarios}; }

    // The dialog open on top of the window, as the given kind.
    template <class T = CapaModal>
    T* dialogo() {
        procesarEventos();
        return qobject_cast<T*>(CapaModal::superior(&ventana));
    }

    // Presses "ACEPTAR" of the result dialog on top and gives its message.
    QString aceptarMensaje() {
        DialogoMensaje* d = dialogo<DialogoMensaje>();
        if (!d) return QStringLiteral("(sin mensaje)");
        const QString texto = d->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
        d->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
        return texto;
    }

    static QPushButton* boton(QWidget* dentro, const QString& nombre) { return dentro->findChild<QPushButton*>(nombre); }

    // Types into the field labelled `etiqueta` (the first one, or the n-th with that label) among
    // those shown.
    static void escribirEn(QWidget* dentro, const QString& etiqueta, const QString& texto, int n = 0) {
        int vistos = 0;
        for (CustomTextField* c : dentro->findChildren<CustomTextField*>()) {
            if (c->controller()->accessibleName() != etiqueta || !c->isVisibleTo(dentro)) continue;
            if (vistos++ < n) continue;
            c->controller()->clear();
            escribir(c->controller(), texto);
            return;
        }
        ADD_FAILURE() << "no hay campo " << etiqueta.toStdString();
    }

    // The error texts shown under the fields, in order.
    static QStringList errores(QWidget* dentro) {
        QStringList r;
        for (CustomTextField* c : dentro->findChildren<CustomTextField*>()) {
            if (c->isVisibleTo(dentro) && !c->error().isEmpty()) r << c->error();
        }
        return r;
    }

    // Lets the event loop run until `condicion` holds (at most 5 s).
    static bool esperarQue(const std::function<bool()>& condicion) { return QTest::qWaitFor(condicion, 5000); }

    QMainWindow ventana;
    Navegador* navegador = new Navegador;
};

}  // namespace korvan::pruebas
