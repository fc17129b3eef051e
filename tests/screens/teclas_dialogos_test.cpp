// Escape and Enter in every kind of in-window dialog, pressed where the focus is when it opens.

#include "navegador.h"
#include "run_sync.h"
#include "screens/notificaciones/partes_notificaciones.h"
#include "widgets/capa_modal.h"
#include "widgets/dialogo_contenido.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/mensajes.h"
#include "widgets/selector_hora.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

QString texto(const std::optional<int>& r) { return r ? QString::number(*r) : QStringLiteral("ninguno"); }

// Each kind of dialog, opened over `w`; the task gives what its caller receives, as text.
struct Tipo {
    const char* nombre;
    std::function<QCoro::Task<QString>(QWidget*)> abrir;
    const char* foco;  // object name (or class) of the widget that has the focus once it is open
};

const Tipo kTipos[] = {
    {"formulario",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto* d = new DialogoFormulario(w, {.titulo = QStringLiteral("Nuevo")});
         auto* campo = new QLineEdit;
         campo->setObjectName(QStringLiteral("campo"));
         d->cuerpo()->addWidget(campo);
         QObject::connect(d->agregarBotonTexto(QStringLiteral("Cancelar")), &QPushButton::clicked, d, &DialogoFormulario::terminar);
         auto* guardar = d->agregarBotonPrincipal(QStringLiteral("Guardar"));
         auto guardado = std::make_shared<bool>(false);
         QObject::connect(guardar, &QPushButton::clicked, d, [d, guardado] {
             *guardado = true;
             d->terminar();
         });
         auto espera = DialogoFormulario::mostrarYEsperar(d, campo, QStringLiteral("ninguno"), [guardado](DialogoFormulario&) {
             return *guardado ? QStringLiteral("guardado") : QStringLiteral("cancelado");
         });
         const QString resultado = co_await std::move(espera);
         co_return resultado;
     },
     "campo"},
    {"confirmacion",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto pregunta = confirmar(w, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), QStringLiteral("Eliminar"));
         const bool confirmado = co_await std::move(pregunta);
         co_return confirmado ? QStringLiteral("confirmado") : QStringLiteral("cancelado");
     },
     "botonCancelar"},
    {"hora",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto pregunta = elegirHora(w, QTime(8, 30), QStringLiteral("Hora de inicio"));
         const std::optional<QTime> hora = co_await std::move(pregunta);
         co_return hora ? hora->toString(QStringLiteral("HH:mm")) : QStringLiteral("ninguno");
     },
     "editorHora"},
    {"mensaje",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto aviso = mostrarMensaje(w, QStringLiteral("Guardado"));
         co_await std::move(aviso);
         co_return QStringLiteral("cerrado");
     },
     "botonAceptar"},
    {"contenido",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto* cuerpo = new QWidget;
         auto* campo = new QLineEdit(cuerpo);
         campo->setObjectName(QStringLiteral("campo"));
         (new QVBoxLayout(cuerpo))->addWidget(campo);
         auto* d = new DialogoContenido(w, {.titulo = QStringLiteral("Motivo"),
                                            .contenido = cuerpo,
                                            .botones = {{QStringLiteral("Cancelar")}, {QStringLiteral("Aceptar"), true}}});
         auto espera = ejecutarDialogo(d);
         const std::optional<int> boton = co_await std::move(espera);
         co_return texto(boton);
     },
     "campo"},
    {"rango de fechas",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto eleccion = DialogoRangoFechas::elegir(w, RangoFechas{QDate(2025, 3, 3), QDate(2025, 3, 5)});
         const std::optional<RangoFechas> rango = co_await std::move(eleccion);
         co_return rango ? rango->desde.toString(Qt::ISODate) + u'/' + rango->hasta.toString(Qt::ISODate) : QStringLiteral("ninguno");
     },
     "qt_calendar_calendarview"},
    {"resolver correo",
     [](QWidget* w) -> QCoro::Task<QString> {
         auto pedido = DialogoResolverCorreo::pedir(w, Json{{"asunto", "Certificado"}, {"destinatario_correo", "a@b.co"}});
         const std::optional<ResolucionCorreo> r = co_await std::move(pedido);
         co_return r ? r->resolucion : QStringLiteral("ninguno");
     },
     "campoObservacion"},
};

struct Caso {
    const char* tipo;
    Qt::Key tecla;
    const char* resultado;  // what the caller receives; nullptr: the key leaves the dialog open
};

// Today's rules: Escape cancels the confirmation, the content dialog and the two notification
// dialogs and does nothing in the entry forms, the time picker and the result message; Enter
// presses the main button of the content dialog and of the result message and does nothing in
// the others.
const Caso kCasos[] = {
    {"formulario", Qt::Key_Escape, nullptr},
    {"formulario", Qt::Key_Return, nullptr},
    {"confirmacion", Qt::Key_Escape, "cancelado"},
    {"confirmacion", Qt::Key_Return, nullptr},
    {"hora", Qt::Key_Escape, nullptr},
    {"hora", Qt::Key_Return, nullptr},
    {"mensaje", Qt::Key_Escape, nullptr},
    {"mensaje", Qt::Key_Return, "cerrado"},
    {"mensaje", Qt::Key_Enter, "cerrado"},
    {"contenido", Qt::Key_Escape, "-1"},
    {"contenido", Qt::Key_Return, "1"},
    {"contenido", Qt::Key_Enter, "1"},
    {"rango de fechas", Qt::Key_Escape, "ninguno"},
    {"rango de fechas", Qt::Key_Return, nullptr},
    {"resolver correo", Qt::Key_Escape, "ninguno"},
    {"resolver correo", Qt::Key_Return, nullptr},
};

TEST(TeclasDialogos, EscapeYEnterSegunElTipoDeDialogo) {
    QMainWindow ventana;
    auto* navegador = new Navegador;
    ventana.setCentralWidget(navegador);
    auto* pagina = new QWidget;
    navegador->apilar(pagina);
    ventana.resize(1000, 720);
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));

    for (const Caso& caso : kCasos) {
        const Tipo* tipo = nullptr;
        for (const Tipo& t : kTipos) {
            if (QString::fromUtf8(t.nombre) == QString::fromUtf8(caso.tipo)) tipo = &t;
        }
        ASSERT_NE(tipo, nullptr) << caso.tipo;
        const std::string donde = std::string(caso.tipo) + (caso.tecla == Qt::Key_Escape ? " / Escape" : " / Enter");
        QCoro::Task<QString> tarea = tipo->abrir(pagina);
        procesarEventos();
        QPointer<CapaModal> dialogo = CapaModal::superior(&ventana);
        ASSERT_TRUE(dialogo) << donde;
        QWidget* foco = QApplication::focusWidget();
        ASSERT_TRUE(foco && dialogo->isAncestorOf(foco)) << donde;
        EXPECT_EQ(foco->objectName().isEmpty() ? QString::fromLatin1(foco->metaObject()->className()) : foco->objectName(),
                  QString::fromUtf8(tipo->foco))
            << donde;

        QTest::keyClick(foco, caso.tecla);
        procesarEventos();
        if (caso.resultado) {
            EXPECT_EQ(CapaModal::superior(&ventana), nullptr) << donde;
            ASSERT_TRUE(tarea.isReady()) << donde;
            EXPECT_EQ(runSync(std::move(tarea)), QString::fromUtf8(caso.resultado)) << donde;
        } else {
            EXPECT_EQ(CapaModal::superior(&ventana), dialogo.data()) << donde << ": sigue abierto";
            EXPECT_FALSE(tarea.isReady()) << donde;
            delete dialogo.data();
            runSync(std::move(tarea));
        }
        procesarEventos();
    }
}

}  // namespace
}  // namespace korvan
