// The platform's own dialogs (the host's file dialog, its print dialog, a message box) are
// windows of their own: opened while an in-window dialog is up, with the main window as their
// parent, they take the mouse and the keys and close with Escape or "Cancelar"; what lies behind
// the in-window dialog stays blocked, before and after.

#include "carpeta_temporal.h"
#include "dialogos_sistema_prueba.h"
#include "plataforma/impresion_qt.h"
#include "plataforma/selector_archivos_qt.h"
#include "run_sync.h"
#include "teclado.h"
#include "widgets/capa_modal.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// A platform call started now and awaited in the background: the test works the dialog meanwhile.
template <class T>
class EnCurso {
public:
    explicit EnCurso(QCoro::Task<T> tarea) : _estado(std::make_shared<Estado>()), _espera(esperar(std::move(tarea), _estado)) {}
    // Its result once the dialog has closed; none when it has not within 5 s.
    std::optional<T> resultado() {
        (void)QTest::qWaitFor([this] { return _estado->valor.has_value(); }, 5000);
        return _estado->valor;
    }

private:
    struct Estado {
        std::optional<T> valor;
    };
    static QCoro::Task<> esperar(QCoro::Task<T> tarea, std::shared_ptr<Estado> estado) { estado->valor = co_await std::move(tarea); }

    std::shared_ptr<Estado> _estado;
    QCoro::Task<> _espera;
};

class DialogosDePlataforma : public ::testing::Test {
protected:
    void SetUp() override {
        auto* central = new QWidget;
        auto* columna = new QVBoxLayout(central);
        detras = new QPushButton(QStringLiteral("Detrás"));
        columna->addWidget(detras);
        QObject::connect(detras, &QPushButton::clicked, [this] { ++pulsacionesDetras; });
        ventana.setCentralWidget(central);
        ventana.resize(900, 700);
        ventana.show();
        ventana.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
        campo = new QLineEdit;
        capa = new CapaModal(&ventana, {.titulo = QStringLiteral("Registrar envío"),
                                        .cuerpo = campo,
                                        .botones = {{QStringLiteral("Cancelar"), CapaModal::Rol::cancelar}}});
        capa->abrir();
        procesarEventos();
    }
    void TearDown() override {
        delete capa;
        procesarEventos();
    }

    // Where a key typed into `dialogo` goes.
    static QWidget* foco(QWidget* dialogo) {
        QWidget* w = QApplication::focusWidget();
        return w && w->window() == dialogo ? w : dialogo;
    }
    static QPushButton* boton(QDialog* dialogo, QDialogButtonBox::StandardButton cual) {
        auto* caja = dialogo->findChild<QDialogButtonBox*>();
        return caja ? caja->button(cual) : nullptr;
    }
    // The in-window dialog is still the one on top, has the focus back once its window is active
    // again and takes keys; the button behind it still takes no click.
    void capaIntactaYDetrasBloqueado() {
        procesarEventos();
        EXPECT_EQ(CapaModal::superior(&ventana), capa);
        // The offscreen platform has no window manager to give the main window back its
        // activation when the platform dialog closes: do what it would.
        if (!QApplication::activeWindow()) {
            ventana.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&ventana));
        }
        (void)QTest::qWaitFor([this] { return capa->isAncestorOf(QApplication::focusWidget()); }, 2000);
        EXPECT_TRUE(capa->isAncestorOf(QApplication::focusWidget()));
        campo->clear();
        QTest::keyClicks(campo, QStringLiteral("G-9"));
        EXPECT_EQ(campo->text(), QStringLiteral("G-9"));
        QTest::mouseClick(detras, Qt::LeftButton);
        EXPECT_EQ(pulsacionesDetras, 0);
    }
    QString archivo(const char* nombre) {
        QFile f(carpeta.archivo(QString::fromUtf8(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("%PDF-1.4\n") > 0);
        return f.fileName();
    }

    QMainWindow ventana;
    QPushButton* detras = nullptr;
    QLineEdit* campo = nullptr;
    CapaModal* capa = nullptr;
    int pulsacionesDetras = 0;
    anfitrion::SelectorArchivosQt selector;
    pruebas::CarpetaTemporal carpeta;
};

TEST_F(DialogosDePlataforma, ElDialogoDeArchivosTomaTeclasYClicsYSeCierraConEscapeOCancelar) {
    const QString guia = archivo("guía envío.pdf");

    // Typed path and Enter.
    {
        EnCurso<std::optional<QString>> abrir(selector.abrirArchivo(QStringLiteral("Adjuntar guía"), {"pdf", "jpg"}));
        QFileDialog* dialogo = pruebas::dialogoDelSistemaAbierto<QFileDialog>();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->parentWidget(), &ventana);
        QLineEdit* nombre = pruebas::campoNombreArchivo(dialogo);
        ASSERT_NE(nombre, nullptr);
        pruebas::escribir(nombre, guia);
        EXPECT_EQ(nombre->text(), guia);
        QTest::keyClick(nombre, Qt::Key_Return);
        EXPECT_EQ(abrir.resultado(), std::optional<std::optional<QString>>(guia));
    }
    capaIntactaYDetrasBloqueado();

    // "Guardar como…": a typed name and a click on the dialog's own button.
    {
        EnCurso<std::optional<QString>> guardar(
            selector.guardarArchivo(QStringLiteral("Guardar como…"), QStringLiteral("informe.pdf"), {"pdf"}));
        QFileDialog* dialogo = pruebas::dialogoDelSistemaAbierto<QFileDialog>();
        ASSERT_NE(dialogo, nullptr);
        QLineEdit* nombre = pruebas::campoNombreArchivo(dialogo);
        ASSERT_NE(nombre, nullptr);
        nombre->selectAll();
        pruebas::escribir(nombre, carpeta.archivo(QStringLiteral("informe nuevo.pdf")));
        QPushButton* aceptar = boton(dialogo, QDialogButtonBox::Save);
        ASSERT_NE(aceptar, nullptr);
        QTest::mouseClick(aceptar, Qt::LeftButton);
        EXPECT_EQ(guardar.resultado(), std::optional<std::optional<QString>>(carpeta.archivo(QStringLiteral("informe nuevo.pdf"))));
    }
    capaIntactaYDetrasBloqueado();

    // Escape and "Cancelar" close it without a file, and leave the in-window dialog open.
    for (const bool conEscape : {true, false}) {
        SCOPED_TRACE(conEscape ? "Escape" : "Cancelar");
        EnCurso<QStringList> varios(selector.abrirArchivos(QStringLiteral("Fotos"), {"jpg"}));
        QFileDialog* dialogo = pruebas::dialogoDelSistemaAbierto<QFileDialog>();
        ASSERT_NE(dialogo, nullptr);
        if (conEscape) {
            QTest::keyClick(foco(dialogo), Qt::Key_Escape);
        } else {
            QPushButton* cancelar = boton(dialogo, QDialogButtonBox::Cancel);
            ASSERT_NE(cancelar, nullptr);
            QTest::mouseClick(cancelar, Qt::LeftButton);
        }
        EXPECT_EQ(varios.resultado(), std::optional<QStringList>(QStringList{}));
        EXPECT_FALSE(capa->terminadoYa());
        capaIntactaYDetrasBloqueado();
    }
}

TEST_F(DialogosDePlataforma, LaImpresionYUnMensajeDelSistemaTambienTomanLaEntrada) {
    // The host's print dialog: Escape cancels the print.
    anfitrion::ImpresionQt impresion;
    {
        EnCurso<bool> imprimir(impresion.imprimirPdf(QByteArray("%PDF-1.4\n"), QStringLiteral("Informe")));
        QPrintDialog* dialogo = pruebas::dialogoDelSistemaAbierto<QPrintDialog>();
        ASSERT_NE(dialogo, nullptr);
        QTest::keyClick(foco(dialogo), Qt::Key_Escape);
        EXPECT_EQ(imprimir.resultado(), std::optional<bool>(false));
    }
    capaIntactaYDetrasBloqueado();

    // A message box of the system over the main window: a click on its button answers it.
    QMessageBox caja(QMessageBox::Question, QStringLiteral("KORVAN"), QStringLiteral("¿Continuar?"),
                     QMessageBox::Yes | QMessageBox::No, &ventana);
    caja.setWindowModality(Qt::WindowModal);
    int respuesta = -1;
    QObject::connect(&caja, &QDialog::finished, [&respuesta](int r) { respuesta = r; });
    caja.open();
    ASSERT_EQ(pruebas::dialogoDelSistemaAbierto<QMessageBox>(), &caja);
    QTest::mouseClick(caja.button(QMessageBox::No), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&respuesta] { return respuesta >= 0; }, 5000));
    EXPECT_EQ(respuesta, QMessageBox::No);
    capaIntactaYDetrasBloqueado();
}

}  // namespace
}  // namespace korvan
