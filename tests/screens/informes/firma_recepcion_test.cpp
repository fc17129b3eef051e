// The receiver's signature dialog: what the same-person switch puts in the fields, the order of
// the checks with their messages, the cropped transparent signature, a failed export, and
// leaving without a result.

#include "marco_prueba.h"
#include "run_sync.h"

#include "screens/servicios/firma_recepcion_dialog.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"
#include "widgets/panel_firma.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using pruebas::procesarEventos;

// Only the name and the position are set; passing nullopt for `cargo` gives a scheduled contact
// without a position.
ContactoModel contacto(const QString& nombre, std::optional<QString> cargo) {
    ContactoModel c;
    c.nombre = nombre;
    c.cargo = std::move(cargo);
    return c;
}

class FirmaRecepcionTest : public ::testing::Test {
protected:
    FirmaRecepcionDialog* abrir(std::optional<ContactoModel> programado) {
        // The task is kept in `tarea` so that `resultado` can finish it later; events are
        // processed so that the dialog is open before it is looked up as the top in-window dialog
        // over the main window, and the cast gives null if that dialog is of another type.
        tarea.emplace(FirmaRecepcionDialog::ejecutar(marco.navegador().currentWidget(), std::move(programado)));
        procesarEventos();
        return qobject_cast<FirmaRecepcionDialog*>(CapaModal::superior(&marco.ventana()));
    }
    static void trazo(PanelFirma* panel, const QList<QPoint>& puntos) {
        // Press at the first point, move through the rest and release at the last; a list of one
        // point presses and releases at the same spot.
        QTest::mousePress(panel, Qt::LeftButton, {}, puntos.first());
        for (const QPoint& p : puntos.mid(1)) QTest::mouseMove(panel, p);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, puntos.last());
    }
    void guardar(FirmaRecepcionDialog* d) {
        // Processing events after the click lets the checks run and any error message open before
        // the test reads it.
        QTest::mouseClick(d->botonGuardar(), Qt::LeftButton);
        procesarEventos();
    }
    // The open error message, accepted; "" when none was open.
    QString aceptarMensaje() {
        DialogoMensaje* m = DialogoMensaje::abierto(&marco.ventana());
        if (!m) return {};
        // The message's text is read before it is accepted, because accepting it closes the
        // message.
        const QString texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos();
        return texto;
    }
    std::optional<FirmaRecepcion> resultado() {
        procesarEventos();
        // Moves the task out of `tarea` and runs it to its end, so it can be called once for each
        // `abrir`.
        return pruebas::runSync(std::move(*tarea));
    }

    pruebas::MarcoPrueba marco;
    std::optional<QCoro::Task<std::optional<FirmaRecepcion>>> tarea;
};

TEST_F(FirmaRecepcionTest, ElInterruptorLlenaYVaciaLosCampos) {
    FirmaRecepcionDialog* d = abrir(contacto(QStringLiteral("  Ana Ruiz "), QStringLiteral(" Jefe de planta ")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo(), QStringLiteral("Firma de quien recibe"));
    const auto estado = [&d] {
        // The switch, both texts and whether each field can be edited, compared in one go.
        return std::tuple{d->mismaPersona()->isChecked(), d->campoNombre()->text(), d->campoCargo()->text(),
                          d->campoNombre()->isEnabled(), d->campoCargo()->isEnabled()};
    };
    // The scheduled contact's name and position appear without their surrounding spaces, with the
    // switch on and both fields locked.
    EXPECT_EQ(estado(), std::tuple(true, QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), false, false));
    d->mismaPersona()->click();
    EXPECT_EQ(estado(), std::tuple(false, QString(), QString(), true, true));
    d->mismaPersona()->click();
    EXPECT_EQ(estado(), std::tuple(true, QStringLiteral("Ana Ruiz"), QStringLiteral("Jefe de planta"), false, false));
    d->botonCancelar()->click();
    // Cancel ends the dialog with no result.
    EXPECT_FALSE(resultado().has_value());

    // Without a scheduled contact: off and editable; turning it on empties and locks the fields.
    d = abrir(std::nullopt);
    EXPECT_EQ(estado(), std::tuple(false, QString(), QString(), true, true));
    d->campoNombre()->setText(QStringLiteral("Pedro"));
    d->mismaPersona()->click();
    // With no scheduled contact, turning the switch on clears the name typed before ("Pedro")
    // instead of keeping it.
    EXPECT_EQ(estado(), std::tuple(true, QString(), QString(), false, false));
    d->botonCancelar()->click();
    EXPECT_FALSE(resultado().has_value());
}

TEST_F(FirmaRecepcionTest, LasComprobacionesVanEnOrdenYNoCambianNada) {
    // The cases follow the order of the checks: name, then position, then signature, each missing
    // in turn, with the one before it met.
    const struct {
        std::optional<ContactoModel> programado;
        QString nombre;
        QString cargo;
        bool dibujar;
        bool limpiar;
        QString mensaje;
    } casos[] = {
        {std::nullopt, QStringLiteral("  "), QString(), false, false, QStringLiteral("Ingrese el nombre de quien recibe.")},
        {std::nullopt, QStringLiteral("Pedro"), QStringLiteral("  "), true, false, QStringLiteral("Ingrese el cargo de quien recibe.")},
        // A scheduled contact without a position: the field is empty and locked.
        {contacto(QStringLiteral("Ana"), std::nullopt), QString(), QString(), true, false, QStringLiteral("Ingrese el cargo de quien recibe.")},
        {std::nullopt, QStringLiteral("Pedro"), QStringLiteral("Almacenista"), false, false,
         QStringLiteral("La persona que recibe debe firmar antes de continuar.")},
        {std::nullopt, QStringLiteral("Pedro"), QStringLiteral("Almacenista"), true, true,
         QStringLiteral("La persona que recibe debe firmar antes de continuar.")},
    };
    for (const auto& c : casos) {
        FirmaRecepcionDialog* d = abrir(c.programado);
        ASSERT_NE(d, nullptr);
        // The fields are only typed into when there is no scheduled contact, since with one they
        // are locked.
        if (!c.programado) {
            d->campoNombre()->setText(c.nombre);
            d->campoCargo()->setText(c.cargo);
        }
        if (c.dibujar) trazo(d->panel(), {{30, 40}, {90, 120}, {160, 60}});
        // Drawing and then clearing must give the same message as never drawing.
        if (c.limpiar) d->botonLimpiar()->click();
        // Read before saving, to show that a failed check leaves the field as it was.
        const QString nombre = d->campoNombre()->text();
        guardar(d);
        EXPECT_EQ(aceptarMensaje(), c.mensaje);
        EXPECT_EQ(CapaModal::superior(&marco.ventana()), d) << c.mensaje.toStdString();
        EXPECT_FALSE(d->guardando());
        EXPECT_EQ(d->campoNombre()->text(), nombre);
        // The panel is expected to be empty only when nothing was drawn or the drawing was
        // cleared.
        EXPECT_EQ(d->panel()->vacio(), !c.dibujar || c.limpiar);
        d->botonCancelar()->click();
        EXPECT_FALSE(resultado().has_value());
    }
}

TEST_F(FirmaRecepcionTest, DevuelveLosTextosRecortadosYLaFirmaRecortadaSobreTransparente) {
    FirmaRecepcionDialog* d = abrir(std::nullopt);
    d->campoNombre()->setText(QStringLiteral("  Pedro Páez "));
    d->campoCargo()->setText(QStringLiteral(" Almacenista  "));
    // The stroke spans 40..200 by 60..150, which is 160 × 90; a margin of 3 on every side gives
    // the 166 × 96 checked below.
    trazo(d->panel(), {{40, 60}, {120, 105}, {200, 150}});
    guardar(d);
    const std::optional<FirmaRecepcion> firma = resultado();
    ASSERT_TRUE(firma.has_value());
    EXPECT_EQ(firma->nombreQuienFirma, QStringLiteral("Pedro Páez"));
    EXPECT_EQ(firma->cargoQuienFirma, QStringLiteral("Almacenista"));
    const QImage imagen = QImage::fromData(firma->firmaQuienRecibe, "PNG");
    // From (40, 60) to (200, 150), 3 pixels of margin all round.
    ASSERT_EQ(imagen.size(), QSize(166, 96));
    EXPECT_EQ(imagen.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(imagen.pixelColor(165, 0).alpha(), 0);
    // The point (120, 105), taken relative to the crop's corner (40, 60), becomes (80, 45), then
    // moves by the margin of 3.
    EXPECT_GT(imagen.pixelColor(3 + 80, 3 + 45).alpha(), 200);  // on the stroke at (120, 105)
    EXPECT_EQ(imagen.pixelColor(3 + 80, 3 + 45).lightness(), 0);

    // One single point: 6 x 6 with the dot in the middle.
    d = abrir(std::nullopt);
    d->campoNombre()->setText(QStringLiteral("Ana"));
    d->campoCargo()->setText(QStringLiteral("Auxiliar"));
    // A single point has a box of zero size, and the margin of 3 on each side makes it 6 × 6 with
    // the dot at (3, 3).
    trazo(d->panel(), {{100, 80}});
    guardar(d);
    const QImage punto = QImage::fromData(resultado()->firmaQuienRecibe, "PNG");
    ASSERT_EQ(punto.size(), QSize(6, 6));
    EXPECT_GT(punto.pixelColor(3, 3).alpha(), 200);
    EXPECT_LT(punto.pixelColor(0, 0).alpha(), 32);  // only the antialiased edge of the dot reaches the corner
}

TEST_F(FirmaRecepcionTest, UnaExportacionFallidaSeInformaYElDialogoSigueIgual) {
    FirmaRecepcionDialog* d = abrir(contacto(QStringLiteral("Ana"), QStringLiteral("Jefe")));
    // An exporter that returns empty bytes makes the save fail with the message checked below.
    d->establecerExportador([](const PanelFirma&) { return QByteArray(); });
    trazo(d->panel(), {{30, 40}, {90, 120}});
    guardar(d);
    EXPECT_EQ(aceptarMensaje(), QStringLiteral("No fue posible guardar la firma: No fue posible obtener la firma."));
    EXPECT_EQ(CapaModal::superior(&marco.ventana()), d);
    EXPECT_FALSE(d->guardando());
    // After the failure the switch and Cancel can be used again, and the drawing and the fields
    // are kept.
    EXPECT_TRUE(d->mismaPersona()->isEnabled());
    EXPECT_TRUE(d->botonCancelar()->isEnabled());
    EXPECT_FALSE(d->panel()->vacio());
    EXPECT_EQ(d->campoNombre()->text(), QStringLiteral("Ana"));
    // Then it works.
    d->establecerExportador(exportarFirmaRecortada);
    guardar(d);
    EXPECT_EQ(resultado()->nombreQuienFirma, QStringLiteral("Ana"));
}

}  // namespace
}  // namespace korvan
