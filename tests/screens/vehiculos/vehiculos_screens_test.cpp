// The vehicle screens in the application frame: the list, the detail with its documents and the
// form, their edge cases as one table (role rule, plate and model, stored documents kept, viewers
// by extension, unassigned technician, unreadable picked file, one save at a time, the delete),
// and the values the form cannot offer, kept.

#include "carpeta_temporal.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "database/app_database.h"
#include "korvan_app.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/usuario_repository.h"
#include "repositories/vehiculo_repository.h"
#include "screens/perfil/visor_documento.h"
#include "screens/vehiculos/detalle_vehiculo_screen.h"
#include "screens/vehiculos/nuevo_vehiculo_screen.h"
#include "screens/vehiculos/vehiculos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"
#include "widgets/comunes.h"
#include "widgets/controles.h"
#include "widgets/mensajes.h"

#include <QBuffer>
#include <QComboBox>
#include <QPainter>
#include <QPdfWriter>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::pruebas;

namespace {

// Runs the vehicle list, detail and form screens inside a full test application frame, with real
// repositories over the frame's database. SetUp redirects diagnostic output into `registro`,
// builds the frame and stores technician t1 so vehicles can name an assigned technician. The
// helpers write vehicles straight to the repository and reload the provider, push screens onto the
// navigator, and read and accept the message dialog. They also classify what tapping a document
// card opens, and feed a file path to the platform's picker before a selection. The first test
// walks a sequence of cases that build on each other: vehicles saved early are counted and reused
// later. The second test checks that values the form cannot select survive a save.
class PantallasVehiculos : public ::testing::Test {
protected:
    void SetUp() override {
        // Diagnostic lines go to `registro` for the whole test; TearDown restores the default
        // output.
        diagnostico::establecerSalida([this](const QString& linea) { registro << linea; });
        marco = std::make_unique<MarcoPrueba>();
        // t1 is the only technician stored, and the tests expect index 0 of the technician box to
        // map to it.
        raiz().buscar<UsuarioRepository>().guardarUsuario(
            usuarioDePrueba(UserRole::tecnico, QStringLiteral("t1"), QStringLiteral("Tomás Rey"), QStringLiteral("Técnico")));
        raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    }
    void TearDown() override {
        // The frame is destroyed first, while the diagnostic capture still points at this
        // fixture's list.
        marco.reset();
        diagnostico::restablecer();
    }

    KorvanApp& raiz() { return marco->raiz(); }
    VehiculoProvider& vehiculos() { return raiz().buscar<VehiculoProvider>(); }
    ContextoVehiculos contexto() { return ContextoVehiculos::de(raiz()); }

    // Bypasses the screens, so the provider must reload for screens opened afterwards to see the
    // vehicle.
    void guardar(VehiculoModel v) {
        VehiculoRepository(marco->db()).guardarVehiculo(v);
        vehiculos().cargarVehiculos();
    }
    // Every vehicle built here has SOAT bytes with a name, so its SOAT card can always be opened.
    static VehiculoModel vehiculo(const char* id, const char* placa = "KTR482") {
        return {.id = QString::fromUtf8(id),
                .placa = QString::fromUtf8(placa),
                .marca = QStringLiteral("Honda"),
                .modelo = QStringLiteral("XR 150"),
                .tipo = QStringLiteral("Moto"),
                .tecnicoId = QStringLiteral("t1"),
                .soat = QByteArray("%PDF-1.4"),
                .soatNombre = QStringLiteral("soat.pdf")};
    }
    // Reads the database, not the provider, so it shows what a save actually stored.
    std::optional<VehiculoModel> leido(const QString& id) { return VehiculoRepository(marco->db()).obtenerPorId(id); }
    int cuantos() { return static_cast<int>(VehiculoRepository(marco->db()).obtenerVehiculos().size()); }

    template <class T>
    T* abrir(T* s) {
        marco->navegador().apilar(s);
        // Four event rounds let the pushed screen build and finish its first load.
        procesarEventos(4);
        return s;
    }
    // Each call replaces the signed-in user with "u-1" in the given role.
    void como(UserRole rol) { marco->iniciarSesion(usuarioDePrueba(rol, QStringLiteral("u-1"))); }

    // The report shown now, accepted; "" when none comes.
    QString mensaje() {
        (void)QTest::qWaitFor([this] { return DialogoMensaje::abierto(&marco->ventana()) != nullptr; }, 3000);
        DialogoMensaje* m = DialogoMensaje::abierto(&marco->ventana());
        if (!m) return {};
        const QString texto = m->findChild<TextoAjustado*>(QStringLiteral("textoMensaje"))->texto();
        m->findChild<QPushButton*>(QStringLiteral("botonAceptar"))->click();
        procesarEventos(4);
        return texto;
    }
    // What a tap on a document card of the detail opens: "pdf", "imagen" or the dialog's text.
    QString abrirDocumento(DetalleVehiculoScreen* s, DocumentoVehiculo d) {
        // Cards are found by object name built from the document type.
        QWidget* tarjeta = s->findChild<QWidget*>(QStringLiteral("documento_") + tipoDocumentoVehiculo(d));
        QTest::mouseClick(tarjeta, Qt::LeftButton);
        procesarEventos(4);
        CapaModal* dialogo = CapaModal::superior(&marco->ventana());
        // "(nada)" means the tap opened no dialog at all, which the role loop treats as a failure.
        if (!dialogo) return QStringLiteral("(nada)");
        QString visto;
        if (const auto* visor = dialogo->findChild<VisorDocumento*>()) {
            // A viewer that is neither PDF nor image reports "ilegible"; a dialog with neither a
            // viewer nor the text stays "".
            visto = visor->forma() == VisorDocumento::Forma::pdf      ? QStringLiteral("pdf")
                    : visor->forma() == VisorDocumento::Forma::imagen ? QStringLiteral("imagen")
                                                                      : QStringLiteral("ilegible");
        } else if (const auto* texto = dialogo->findChild<TextoAjustado*>(QStringLiteral("textoNoVisible"))) {
            visto = texto->texto();
        }
        // Closing the dialog with -1 keeps the next tap from finding this one as the top dialog.
        dialogo->terminar(-1);
        procesarEventos(4);
        return visto;
    }
    QString archivo(const QString& nombre, const QByteArray& contenido) {
        // Files live in the fixture's temporary folder; the full path is returned for the picker.
        const QString ruta = carpeta.ruta() + u'/' + nombre;
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(contenido);
        return ruta;
    }
    void elegirArchivo(NuevoVehiculoScreen* f, DocumentoVehiculo d, const QString& ruta) {
        // The queued path becomes the picker's next answer, consumed by the selection below.
        marco->plataforma.archivos->respuestas.push_back({ruta});
        // runSync drives the selection to completion before returning.
        runSync(f->seleccionarDocumento(d));
    }

    CarpetaTemporal carpeta;
    QStringList registro;
    std::unique_ptr<MarcoPrueba> marco;
};

TEST_F(PantallasVehiculos, LosCasosDeLasPantallas) {
    // Real PDF bytes, so the viewer recognizes the TARJETA.PDF document as a PDF.
    const auto pdfValido = [] {
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        QPainter p(&pdf);
        p.drawText(100, 100, QStringLiteral("Tarjeta"));
        p.end();
        return b;
    };
    // A small red image encoded in memory, stored as SOAT bytes under the name foto.JPEG.
    static const QByteArray kPng = [] {
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG");
        return b;
    }();

    // Role rule: a technician sees everything but the write controls.
    for (const auto& [rol, edita] : {std::pair{UserRole::tecnico, false}, std::pair{UserRole::directorServicios, true}}) {
        SCOPED_TRACE(nombreRol(rol).toStdString());
        como(rol);
        guardar(vehiculo(edita ? "r-edita" : "r-tecnico"));
        auto* lista = abrir(new VehiculosScreen(contexto()));
        // The technician lacks the new, edit and delete controls, yet can still open documents.
        EXPECT_EQ(lista->botonNuevo() != nullptr, edita);
        auto* detalle = abrir(new DetalleVehiculoScreen(contexto(), edita ? QStringLiteral("r-edita") : QStringLiteral("r-tecnico")));
        EXPECT_EQ(detalle->botonEditar() != nullptr, edita);
        EXPECT_EQ(detalle->botonEliminar() != nullptr, edita);
        EXPECT_NE(abrirDocumento(detalle, DocumentoVehiculo::soat), QStringLiteral("(nada)")) << "los documentos se abren para todos";
        // Pops the detail, then the list.
        marco->navegador().retroceder();
        marco->navegador().retroceder();
        procesarEventos();
    }

    // Plate typed in lower case with blanks, a model of blanks only.
    como(UserRole::directorServicios);
    auto* nuevo = abrir(new NuevoVehiculoScreen(contexto(), std::nullopt));
    // The text is set on the field's controller, as typing would.
    nuevo->campoPlaca()->controller()->setText(QStringLiteral("  abc123 "));
    nuevo->campoMarca()->controller()->setText(QStringLiteral(" Yamaha "));
    nuevo->campoModelo()->controller()->setText(QStringLiteral("   "));
    nuevo->tecnico()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand for the form to
    // take the choice.
    emit nuevo->tecnico()->activated(0);
    // Two quick presses store once.
    nuevo->guardar();
    // Pressing again while the first save runs must not create a second vehicle: one message, and
    // three vehicles in all.
    nuevo->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Vehículo guardado correctamente."));
    ASSERT_EQ(vehiculos().vehiculos().size(), 3u);
    const VehiculoModel creado = vehiculos().vehiculos().back();
    // The plate is trimmed and upper-cased, and a model of blanks is stored as absent.
    EXPECT_EQ(creado.placa, QStringLiteral("ABC123"));
    EXPECT_EQ(creado.marca, QStringLiteral("Yamaha"));
    EXPECT_EQ(creado.modelo, std::nullopt);
    // Type and state take the form's defaults when untouched.
    EXPECT_EQ(creado.tipo, QStringLiteral("Moto"));
    EXPECT_EQ(creado.estado, QStringLiteral("Activo"));
    EXPECT_EQ(creado.tecnicoId, QStringLiteral("t1"));
    auto* detalle = abrir(new DetalleVehiculoScreen(contexto(), *creado.id));
    // An absent model is shown as "No registrado".
    EXPECT_EQ(detalle->dato(QStringLiteral("Modelo")), QStringLiteral("No registrado"));
    EXPECT_EQ(detalle->dato(QStringLiteral("Técnico asignado")), QStringLiteral("Tomás Rey"));
    // The new vehicle has no SOAT, so its card is not openable.
    EXPECT_EQ(detalle->subtituloDocumento(DocumentoVehiculo::soat), QStringLiteral("No cargado"));
    EXPECT_FALSE(detalle->documentoAbrible(DocumentoVehiculo::soat));
    marco->navegador().retroceder();

    // Documents by extension, in any case; bytes without a name; a technician no longer among
    // the users for services.
    VehiculoModel docs = vehiculo("docs");
    // "ido" is not among the stored technicians.
    docs.tecnicoId = QStringLiteral("ido");
    docs.tarjetaPropiedad = pdfValido();
    docs.tarjetaPropiedadNombre = QStringLiteral("TARJETA.PDF");
    docs.soat = kPng;
    docs.soatNombre = QStringLiteral("foto.JPEG");
    docs.tecnomecanica = QByteArray("contenido");
    // Bytes without a name exercise the unnamed case.
    docs.tecnomecanicaNombre.reset();
    guardar(docs);
    detalle = abrir(new DetalleVehiculoScreen(contexto(), QStringLiteral("docs")));
    // An unknown technician id is shown as unassigned.
    EXPECT_EQ(detalle->dato(QStringLiteral("Técnico asignado")), QStringLiteral("Sin asignar"));
    // Bytes without a name still count as a loaded document.
    EXPECT_EQ(detalle->subtituloDocumento(DocumentoVehiculo::tecnomecanica), QStringLiteral("Documento cargado"));
    // The viewer is chosen by extension regardless of case; an unnamed document gets the
    // cannot-display text.
    EXPECT_EQ(abrirDocumento(detalle, DocumentoVehiculo::tarjetaPropiedad), QStringLiteral("pdf"));
    EXPECT_EQ(abrirDocumento(detalle, DocumentoVehiculo::soat), QStringLiteral("imagen"));
    EXPECT_EQ(abrirDocumento(detalle, DocumentoVehiculo::tecnomecanica),
              QStringLiteral("El formato de este documento no puede visualizarse directamente."));

    // Editing without a new file, and with a file picked then removed, keeps what was stored.
    auto* edicion = abrir(new NuevoVehiculoScreen(contexto(), QStringLiteral("docs")));
    // A stored document shows its stored name, and a missing one shows "No cargado".
    EXPECT_EQ(edicion->estadoDocumento(DocumentoVehiculo::soat), QStringLiteral("foto.JPEG"));
    EXPECT_EQ(edicion->estadoDocumento(DocumentoVehiculo::tecnomecanica), QStringLiteral("No cargado"));
    elegirArchivo(edicion, DocumentoVehiculo::soat, archivo(QStringLiteral("nuevo.pdf"), "%PDF nuevo"));
    EXPECT_EQ(edicion->estadoDocumento(DocumentoVehiculo::soat), QStringLiteral("nuevo.pdf"));
    EXPECT_TRUE(edicion->puedeQuitar(DocumentoVehiculo::soat));
    // Removing a newly picked file returns to the stored document instead of clearing it.
    edicion->quitarDocumento(DocumentoVehiculo::soat);
    EXPECT_EQ(edicion->estadoDocumento(DocumentoVehiculo::soat), QStringLiteral("foto.JPEG"));
    edicion->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Vehículo actualizado correctamente."));
    const VehiculoModel editado = *leido(QStringLiteral("docs"));
    // The save keeps the stored bytes and names, including the unnamed tecnomecanica.
    EXPECT_EQ(editado.soat, kPng);
    EXPECT_EQ(editado.soatNombre, QStringLiteral("foto.JPEG"));
    EXPECT_EQ(editado.tecnomecanica, QByteArray("contenido"));
    EXPECT_EQ(editado.tecnomecanicaNombre, std::nullopt);
    // A technician id outside the box's options survives the edit.
    EXPECT_EQ(editado.tecnicoId, QStringLiteral("ido")) << "el técnico fuera de las opciones se conserva";

    // A picked file deleted before saving: the read error, nothing stored.
    const int antes = cuantos();
    nuevo = abrir(new NuevoVehiculoScreen(contexto(), std::nullopt));
    nuevo->campoPlaca()->controller()->setText(QStringLiteral("BOR001"));
    nuevo->campoMarca()->controller()->setText(QStringLiteral("Kia"));
    emit nuevo->tecnico()->activated(0);
    const QString borrado = archivo(QStringLiteral("borrado.pdf"), "%PDF");
    elegirArchivo(nuevo, DocumentoVehiculo::tarjetaPropiedad, borrado);
    // The file is removed after picking, so the error only appears when the save reads it.
    QFile::remove(borrado);
    nuevo->guardar();
    EXPECT_TRUE(mensaje().startsWith(QStringLiteral("No fue posible guardar el vehículo: No se pudo leer el archivo borrado.pdf")));
    // A failed read stores nothing and leaves the form editable with its typed values.
    EXPECT_EQ(cuantos(), antes);
    EXPECT_FALSE(nuevo->guardando()) << "el formulario sigue abierto con lo escrito";
    EXPECT_EQ(nuevo->campoPlaca()->controller()->text(), QStringLiteral("BOR001"));
    marco->navegador().retroceder();
    procesarEventos();

    // The delete: the list then shows the vehicle "Inactivo".
    auto* lista = abrir(new VehiculosScreen(contexto()));
    detalle = abrir(new DetalleVehiculoScreen(contexto(), QStringLiteral("docs")));
    // Deletion asks first, in a titled confirmation dialog.
    detalle->confirmarEliminar();
    procesarEventos();
    CapaModal* pregunta = CapaModal::superior(&marco->ventana());
    ASSERT_NE(pregunta, nullptr);
    EXPECT_EQ(pregunta->titulo(), QStringLiteral("Eliminar vehículo"));
    pregunta->findChild<QPushButton*>(QStringLiteral("botonConfirmar"))->click();
    EXPECT_EQ(mensaje(), QStringLiteral("Vehículo eliminado correctamente."));
    // After the delete, the detail is gone and the list is on top again.
    EXPECT_EQ(marco->actual<VehiculosScreen>(), lista);
    const auto& m = lista->lista()->modelo();
    // The deleted vehicle stays listed, with column 3 showing "Inactivo".
    EXPECT_EQ(m.index(m.filaDeClave(QStringLiteral("docs")), 3).data().toString(), QStringLiteral("Inactivo"));
}

TEST_F(PantallasVehiculos, LoQueElFormularioNoOfreceSeConserva) {
    // A manager can edit vehicles.
    como(UserRole::gerencia);
    VehiculoModel raro = vehiculo("raro");
    raro.tipo = QStringLiteral("Furgón");
    raro.estado = QStringLiteral("En taller");
    raro.tecnicoId.reset();
    raro.fechaVencimientoSoat = FechaHora::local(2001, 5, 2);
    guardar(raro);
    auto* f = abrir(new NuevoVehiculoScreen(contexto(), QStringLiteral("raro")));
    // Values outside the boxes' options leave them with no selection (-1) instead of a wrong
    // choice.
    EXPECT_EQ(f->tipo()->currentIndex(), -1);
    EXPECT_EQ(f->estado()->currentIndex(), -1);
    EXPECT_EQ(f->tecnico()->currentIndex(), -1);
    // A stored date is shown as day/month/year; a missing one shows the placeholder.
    EXPECT_EQ(f->textoFecha(NuevoVehiculoScreen::Fecha::soat), QStringLiteral("02/05/2001"));
    EXPECT_EQ(f->textoFecha(NuevoVehiculoScreen::Fecha::tecnomecanica), QStringLiteral("Seleccione la fecha de vencimiento"));
    // Without a technician nothing is saved.
    f->guardar();
    // A missing technician blocks the save with this message.
    EXPECT_EQ(mensaje(), QStringLiteral("Seleccione el técnico asignado al vehículo."));
    // Picking the technician is the only change made before saving.
    emit f->tecnico()->activated(0);
    f->guardar();
    EXPECT_EQ(mensaje(), QStringLiteral("Vehículo actualizado correctamente."));
    const VehiculoModel guardado = *leido(QStringLiteral("raro"));
    // The unselectable type, state and date are stored unchanged.
    EXPECT_EQ(guardado.tipo, QStringLiteral("Furgón"));
    EXPECT_EQ(guardado.estado, QStringLiteral("En taller"));
    EXPECT_EQ(guardado.fechaVencimientoSoat, FechaHora::local(2001, 5, 2));
}

}  // namespace
