// Escape and Enter in every kind of in-window dialog, pressed where the focus is when it opens.

#include "navegador.h"
#include "run_sync.h"
#include "screens/inventario/dialogos_inventario_tecnico.h"
#include "screens/notificaciones/dialogos_notificaciones.h"
#include "screens/servicios/dialogos_estado_servicio.h"
#include "widgets/capa_modal.h"
#include "widgets/dialogo_formulario.h"
#include "widgets/mensajes.h"
#include "widgets/selector_fecha.h"
#include "widgets/selector_hora.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using pruebas::procesarEventos;
using pruebas::runSync;

// Opens `d` and gives the index it ended with, as text.
QCoro::Task<QString> indiceComoTexto(CapaModal* d) {
    // Creating the task is enough to put the dialog on screen: the key test opens it, processes
    // events and looks it up before anything awaits this task.
    auto espera = ejecutar(d);
    // An index of -1 is a real answer, which the content dialog gives on Escape and the backdrop
    // test expects, while nullopt becomes "ninguno", which the backdrop test gets when it deletes
    // a dialog that is still open.
    const std::optional<int> boton = co_await std::move(espera);
    co_return boton ? QString::number(*boton) : QStringLiteral("ninguno");
}

// Each kind of dialog, opened over `w`; the task gives what its caller receives, as text.
struct TipoDialogo {
    // Looked up by exact text from CasoTecla::tipo, so every tipo in kCasosTeclas must match one
    // of these names or the test stops at its ASSERT_NE.
    const char* nombre;
    // Builds the dialog over the given page and returns the pending task; the test keeps the task
    // to check isReady after the key and to read the answer with runSync.
    std::function<QCoro::Task<QString>(QWidget*)> abrir;
    const char* foco;  // object name (or class) of the widget that has the focus once it is open
};

// Each entry's foco is compared with the focused widget right after opening, before any key is
// sent, so a wrong initial focus fails even when the key rule holds.
const TipoDialogo kTiposDialogo[] = {
    {"formulario",
     [](QWidget* w) -> QCoro::Task<QString> {
         // Two buttons: Cancelar at index 0 with the cancel role and Guardar at index 1 as the
         // main button. The key table still expects neither Escape nor Enter to close this form.
         auto* d = new DialogoFormulario(w, {.titulo = QStringLiteral("Nuevo"),
                                             .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar},
                                                         {QStringLiteral("Guardar"), CapaModal::Rol::principal}}});
         auto* campo = new QLineEdit;
         campo->setObjectName(QStringLiteral("campo"));
         // The field goes into the form's column and gets the focus explicitly, so the keys land
         // in a line edit rather than on a button.
         d->columna()->addWidget(campo);
         d->establecerFoco(campo);
         // There is no co_await or co_return here, so this lambda is an ordinary function that
         // hands back the task indiceComoTexto already started.
         return indiceComoTexto(d);
     },
     "campo"},
    {"confirmacion",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The focus starts on botonCancelar, yet the table expects Enter to leave the question
         // open and only Escape to answer "cancelado".
         auto pregunta = confirmar(w, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), QStringLiteral("Eliminar"));
         const bool confirmado = co_await std::move(pregunta);
         co_return confirmado ? QStringLiteral("confirmado") : QStringLiteral("cancelado");
     },
     "botonCancelar"},
    {"hora",
     [](QWidget* w) -> QCoro::Task<QString> {
         // Starts at 08:30. A chosen time would come back as "HH:mm", but neither key closes this
         // picker, so its task only ends when the test deletes the dialog.
         auto pregunta = elegirHora(w, QTime(8, 30), QStringLiteral("Hora de inicio"));
         const std::optional<QTime> hora = co_await std::move(pregunta);
         co_return hora ? hora->toString(QStringLiteral("HH:mm")) : QStringLiteral("ninguno");
     },
     "editorHora"},
    {"fecha",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The start date, 2025-03-05, lies inside the allowed range from 2025-03-01 to
         // 2100-12-31; the focus lands in the calendar's inner view, named
         // qt_calendar_calendarview, not on a button.
         auto pregunta = elegirFecha(w, QDate(2025, 3, 5), QDate(2025, 3, 1), QDate(2100, 12, 31), QStringLiteral("Nueva fecha"));
         const std::optional<QDate> dia = co_await std::move(pregunta);
         co_return dia ? dia->toString(Qt::ISODate) : QStringLiteral("ninguno");
     },
     "qt_calendar_calendarview"},
    {"motivo",
     [](QWidget* w) -> QCoro::Task<QString> {
         // Escape must cancel this request; value_or turns the resulting nullopt into "ninguno",
         // the text the table expects.
         auto pedido = DialogoMotivo::pedir(w, {QStringLiteral("Servicio incompleto"), QStringLiteral("Indique el motivo"),
                                                QStringLiteral("Guardar")});
         const std::optional<QString> motivo = co_await std::move(pedido);
         co_return motivo.value_or(QStringLiteral("ninguno"));
     },
     "campoMotivo"},
    {"motivos de reprogramacion",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The focused widget here is a QCheckBox without an object name, so the test compares its
         // class name instead.
         auto eleccion = DialogoMotivosReprogramacion::elegir(w);
         const std::optional<QString> motivo = co_await std::move(eleccion);
         co_return motivo.value_or(QStringLiteral("ninguno"));
     },
     "QCheckBox"},
    {"mensaje",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The wait gives no value, so reaching "cerrado" only shows that the message was closed.
         // Return and keypad Enter close it; Escape does not.
         auto aviso = mostrarMensaje(w, QStringLiteral("Guardado"));
         co_await std::move(aviso);
         co_return QStringLiteral("cerrado");
     },
     "botonAceptar"},
    {"contenido",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The body is a bare widget holding a named line edit, passed as cuerpo to a plain
         // CapaModal. Unlike the form, no focus is set explicitly, so the dialog itself must put
         // the focus on campo.
         auto* cuerpo = new QWidget;
         auto* campo = new QLineEdit(cuerpo);
         campo->setObjectName(QStringLiteral("campo"));
         (new QVBoxLayout(cuerpo))->addWidget(campo);
         // Index 0 is Cancelar and index 1 is Aceptar, the main button: Return or Enter gives "1",
         // while Escape gives "-1" rather than the cancel button's index.
         auto* d = new CapaModal(w, {.titulo = QStringLiteral("Motivo"),
                                     .cuerpo = cuerpo,
                                     .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar},
                                                 {QStringLiteral("Aceptar"), CapaModal::Rol::principal}}});
         return indiceComoTexto(d);
     },
     "campo"},
    {"rango de fechas",
     [](QWidget* w) -> QCoro::Task<QString> {
         // Opens on 3 to 5 March 2025. A chosen range would read "desde/hasta", such as
         // 2025-03-03/2025-03-05, but only Escape ends this dialog, with "ninguno".
         auto eleccion = DialogoRangoFechas::elegir(w, RangoFechas{QDate(2025, 3, 3), QDate(2025, 3, 5)});
         const std::optional<RangoFechas> rango = co_await std::move(eleccion);
         co_return rango ? rango->desde.toString(Qt::ISODate) + u'/' + rango->hasta.toString(Qt::ISODate) : QStringLiteral("ninguno");
     },
     "qt_calendar_calendarview"},
    {"resolver correo",
     [](QWidget* w) -> QCoro::Task<QString> {
         // The request carries only an asunto and a destinatario_correo; a caller would receive
         // the answer's resolucion text.
         auto pedido = DialogoResolverCorreo::pedir(w, Json{{"asunto", "Certificado"}, {"destinatario_correo", "a@b.co"}});
         const std::optional<ResolucionCorreo> r = co_await std::move(pedido);
         co_return r ? r->resolucion : QStringLiteral("ninguno");
     },
     "campoObservacion"},
    {"agregar repuesto",
     [](QWidget* w) -> QCoro::Task<QString> {
         // One part, with id p1 and stock 2, is offered to technician t1; the callback ignores the
         // assigned record, since only the dialog's bool result is checked.
         InventarioModel parte;
         parte.id = QStringLiteral("p1");
         parte.stock = 2;
         auto* d = new AgregarRepuestoTecnicoDialog(w, {parte}, QStringLiteral("t1"), [](const InventarioTecnicoModel&) {});
         auto espera = AgregarRepuestoTecnicoDialog::ejecutar(d);
         const bool asignado = co_await std::move(espera);
         co_return asignado ? QStringLiteral("asignado") : QStringLiteral("ninguno");
     },
     "repuestoAsignado"},
    {"daniados pendientes",
     [](QWidget* w) -> QCoro::Task<QString> {
         RepuestoDadoDeBajaModel baja;
         baja.id = QStringLiteral("b1");
         // The callback returns nullopt for any record; the dialog opens with the focus on
         // botonCerrar, and Escape ends it with no choice.
         auto* d = new DaniadosPendientesDialog(w, {baja}, [](const RepuestoDadoDeBajaModel&) { return std::nullopt; });
         auto espera = DaniadosPendientesDialog::ejecutar(d);
         const std::optional<RepuestoDadoDeBajaModel> elegida = co_await std::move(espera);
         // id is dereferenced, so the chosen record's id must hold a value; b1 is set above.
         co_return elegida ? *elegida->id : QStringLiteral("ninguno");
     },
     "botonCerrar"},
};

struct CasoTecla {
    // Must equal a TipoDialogo::nombre, matched as text.
    const char* tipo;
    // Key_Return and Key_Enter both print as "Enter" in failure messages, so those cases are told
    // apart by type and expected result.
    Qt::Key tecla;
    const char* resultado;  // what the caller receives; nullptr: the key leaves the dialog open
};

// The rules: Escape cancels the confirmation, the content dialog, the two notification
// dialogs, the two motive dialogs of a service and the two dialogs of a technician's balances and
// does nothing in the entry forms, the time and date pickers and the result message; Enter presses
// the main button of the content dialog and of the result message and does nothing in the others
// (the assignment's main button only checks its empty choice).
const CasoTecla kCasosTeclas[] = {
    {"formulario", Qt::Key_Escape, nullptr},
    {"formulario", Qt::Key_Return, nullptr},
    {"confirmacion", Qt::Key_Escape, "cancelado"},
    {"confirmacion", Qt::Key_Return, nullptr},
    {"hora", Qt::Key_Escape, nullptr},
    {"hora", Qt::Key_Return, nullptr},
    {"fecha", Qt::Key_Escape, nullptr},
    {"fecha", Qt::Key_Return, nullptr},
    {"motivo", Qt::Key_Escape, "ninguno"},
    {"motivo", Qt::Key_Return, nullptr},
    {"motivos de reprogramacion", Qt::Key_Escape, "ninguno"},
    {"motivos de reprogramacion", Qt::Key_Return, nullptr},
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
    {"agregar repuesto", Qt::Key_Escape, "ninguno"},
    {"agregar repuesto", Qt::Key_Return, nullptr},
    {"daniados pendientes", Qt::Key_Escape, "ninguno"},
    {"daniados pendientes", Qt::Key_Return, nullptr},
};

// A window with one page the dialogs open over.
struct VentanaConPagina {
    // The member initialiser creates the page before this body runs. The page is stacked in a
    // navigator that the window holds as its central widget, and the fixed 1000x720 size and
    // show() give the dialogs a visible area to cover.
    VentanaConPagina() {
        auto* navegador = new Navegador;
        ventana.setCentralWidget(navegador);
        navegador->apilar(pagina);
        ventana.resize(1000, 720);
        ventana.show();
    }
    QMainWindow ventana;
    QWidget* pagina = new QWidget;
};

TEST(TeclasDialogos, EscapeYEnterSegunElTipoDeDialogo) {
    VentanaConPagina marco;
    QMainWindow& ventana = marco.ventana;
    QWidget* pagina = marco.pagina;
    // Focus checks and key clicks need this window to be the active one; the assert stops the test
    // early if it never becomes active.
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));

    // Each case opens a new dialog and ends it before the next case, so at most one of them is on
    // top when CapaModal::superior is asked.
    for (const CasoTecla& caso : kCasosTeclas) {
        const TipoDialogo* tipo = nullptr;
        for (const TipoDialogo& t : kTiposDialogo) {
            if (QString::fromUtf8(t.nombre) == QString::fromUtf8(caso.tipo)) tipo = &t;
        }
        ASSERT_NE(tipo, nullptr) << caso.tipo;
        const std::string donde = std::string(caso.tipo) + (caso.tecla == Qt::Key_Escape ? " / Escape" : " / Enter");
        // Dialogs open over the page, but lookups go through the window, so superior must find
        // them from the top-level window.
        QCoro::Task<QString> tarea = tipo->abrir(pagina);
        procesarEventos();
        // A QPointer: if a key ends up deleting the dialog, this pointer turns null instead of
        // dangling.
        QPointer<CapaModal> dialogo = CapaModal::superior(&ventana);
        ASSERT_TRUE(dialogo) << donde;
        QWidget* foco = QApplication::focusWidget();
        ASSERT_TRUE(foco && dialogo->isAncestorOf(foco)) << donde;
        // The focused widget is named by its object name, or by its class name when it has none,
        // and that name must equal the type's foco.
        EXPECT_EQ(foco->objectName().isEmpty() ? QString::fromLatin1(foco->metaObject()->className()) : foco->objectName(),
                  QString::fromUtf8(tipo->foco))
            << donde;

        // The key goes to the focused widget itself, where a real key press would arrive, not to
        // the dialog.
        QTest::keyClick(foco, caso.tecla);
        procesarEventos();
        if (caso.resultado) {
            // A key that answers must also take the dialog off the top and finish the task within
            // the same event pass; the result text then comes from runSync on a ready task.
            EXPECT_EQ(CapaModal::superior(&ventana), nullptr) << donde;
            ASSERT_TRUE(tarea.isReady()) << donde;
            EXPECT_EQ(runSync(std::move(tarea)), QString::fromUtf8(caso.resultado)) << donde;
        } else {
            // A key that does nothing must leave this same dialog on top and the task pending.
            EXPECT_EQ(CapaModal::superior(&ventana), dialogo.data()) << donde << ": sigue abierto";
            EXPECT_FALSE(tarea.isReady()) << donde;
            // Deleting the still-open dialog is what ends its task here, so runSync can return;
            // that answer is not checked.
            delete dialogo.data();
            runSync(std::move(tarea));
        }
        // Lets events left over from the closing run before the next case opens its dialog.
        procesarEventos();
    }
}

// A tap on the backdrop ends only a dialog that asks for it, and not while its closing is held
// (a save running); a tap inside the box never does. Escape is held as well.
TEST(TeclasDialogos, ToqueFueraYCierreRetenido) {
    VentanaConPagina marco;
    QWidget* pagina = marco.pagina;
    // toqueFueraCancela and retenido configure the dialog, accion picks the input, and termina
    // says whether the task must be ready right after that input.
    struct Caso {
        bool toqueFueraCancela, retenido;
        const char* accion;  // "fuera", "dentro", "escape"
        bool termina;
    };
    // For example, with {true, true, "fuera", false} the backdrop tap would cancel, but the held
    // closing keeps the dialog open, so the task waits and gives "ninguno" once the dialog is
    // deleted; with {false, false, "escape", true} Escape ends it with index -1.
    const Caso casos[] = {
        {true, false, "fuera", true},   {true, false, "dentro", false}, {false, false, "fuera", false},
        {true, true, "fuera", false},   {false, true, "escape", false}, {false, false, "escape", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.accion) + (c.toqueFueraCancela ? " con toque fuera" : "") + (c.retenido ? " retenido" : ""));
        // A single main button and a line edit as the body; whether a backdrop tap cancels is set
        // per case.
        auto* d = new CapaModal(pagina, {.titulo = QStringLiteral("Guardando"),
                                         .cuerpo = new QLineEdit,
                                         .botones = {{QStringLiteral("Aceptar"), CapaModal::Rol::principal}},
                                         .toqueFueraCancela = c.toqueFueraCancela});
        QCoro::Task<QString> tarea = indiceComoTexto(d);
        procesarEventos();
        // Held or released after the dialog has opened, so the flag applies to a dialog already on
        // screen.
        d->retenerCierre(c.retenido);
        const QString accion = QString::fromUtf8(c.accion);
        if (accion == u"escape") {
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            // Both clicks land on the dialog widget itself: (4, 4) is used as a point on the
            // backdrop, outside the box, and the centre of caja() as a point inside it.
            QTest::mouseClick(d, Qt::LeftButton, {}, accion == u"fuera" ? QPoint(4, 4) : d->caja().center());
        }
        procesarEventos();
        EXPECT_EQ(tarea.isReady(), c.termina);
        // A dialog left open is deleted so that its task ends, which gives "ninguno". Every case
        // that ends gives -1, because cancelling is the only answer these inputs can produce.
        if (!c.termina) delete d;
        EXPECT_EQ(runSync(std::move(tarea)), c.termina ? QStringLiteral("-1") : QStringLiteral("ninguno"));
    }
}

}  // namespace
}  // namespace korvan
