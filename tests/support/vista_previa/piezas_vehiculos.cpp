// The vehicle screens for korvan_vista_previa: the list (wide and narrow), the detail, the form
// editing a vehicle, and the PDF and image viewers of its documents, over a database of their own.

#include "run_sync.h"

#include "database/app_database.h"
#include "navegador.h"
#include "providers/user_provider.h"
#include "providers/vehiculo_provider.h"
#include "repositories/vehiculo_repository.h"
#include "screens/vehiculos/detalle_vehiculo_screen.h"
#include "screens/vehiculos/nuevo_vehiculo_screen.h"
#include "screens/vehiculos/vehiculos_screen.h"
#include "utils/diagnostico.h"
#include "widgets/capa_modal.h"

#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace korvan;

namespace {

// An A4 page with a title, one line and an empty box, in QPdfWriter device units.
QByteArray pdfMuestraVehiculo() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    QFont f(QStringLiteral("Liberation Sans"), 22, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(400, 400, 8000, 800), QStringLiteral("SOAT - Póliza 2025-118842"));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    p.drawText(QRect(400, 1400, 8000, 600), QStringLiteral("Vehículo KTR482 · Vigencia hasta 30/06/2025"));
    p.drawRect(QRect(400, 2200, 8600, 3000));
    // Ending the painter finishes the PDF page before the bytes are returned.
    p.end();
    return bytes;
}

// An 800×500 card image with a 6-px border and two centred lines, encoded as PNG in memory.
QByteArray imagenMuestraVehiculo() {
    QImage img(800, 500, QImage::Format_RGB32);
    img.fill(QColor(0xE3F2FD));
    QPainter p(&img);
    p.setPen(QPen(QColor(0x0D47A1), 6));
    p.drawRect(40, 40, 720, 420);
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 34, QFont::Bold));
    p.drawText(QRect(40, 120, 720, 80), Qt::AlignCenter, QStringLiteral("TARJETA DE PROPIEDAD"));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 24));
    p.drawText(QRect(40, 240, 720, 60), Qt::AlignCenter, QStringLiteral("Placa KTR482 · Toyota Hilux"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The login name is the same as the id, and no company or mail is set.
UserModel usuarioVehiculos(const char* id, const char* nombre, UserRole rol, const char* cargo) {
    UserModel u;
    u.id = QString::fromUtf8(id);
    u.nombre = QString::fromUtf8(nombre);
    u.usuario = u.id;
    u.rol = rol;
    u.cargo = QString::fromUtf8(cargo);
    return u;
}

// The vehicle scene: a temporary database with two technicians and three vehicles, and a signed-in
// user of role `rol`.
struct EscenaVehiculos {
    QTemporaryDir carpeta;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(carpeta.path());
    std::unique_ptr<UserProvider> usuarios;
    std::unique_ptr<VehiculoProvider> vehiculos = std::make_unique<VehiculoProvider>(*db);
    std::unique_ptr<QMainWindow> ventana = std::make_unique<QMainWindow>();
    Navegador* navegador = new Navegador;

    explicit EscenaVehiculos(QSize tamano, UserRole rol = UserRole::directorServicios) {
        // Diagnostic output is discarded while the scene lives. The destructor restores it last.
        diagnostico::establecerSalida([](const QString&) {});
        usuarios = std::make_unique<UserProvider>(
            *db, std::vector<UserModel>{usuarioVehiculos("t1", "Tomás Rey", UserRole::tecnico, "Técnico de campo"),
                                        usuarioVehiculos("t2", "Daniela Suárez", UserRole::ingenieraJunior, "Ingeniera junior")});
        VehiculoRepository repositorio(*db);
        // v1 carries both viewable documents, a PNG property card and a PDF SOAT. The viewer
        // pieces open these from v1's detail.
        repositorio.guardarVehiculo({.id = QStringLiteral("v1"),
                                     .placa = QStringLiteral("KTR482"),
                                     .marca = QStringLiteral("Toyota"),
                                     .modelo = QStringLiteral("Hilux"),
                                     .tipo = QStringLiteral("Camioneta"),
                                     .tecnicoId = QStringLiteral("t1"),
                                     .tarjetaPropiedad = imagenMuestraVehiculo(),
                                     .tarjetaPropiedadNombre = QStringLiteral("tarjeta_KTR482.png"),
                                     .soat = pdfMuestraVehiculo(),
                                     .soatNombre = QStringLiteral("SOAT_2025.PDF"),
                                     .fechaVencimientoSoat = FechaHora::local(2025, 6, 30)});
        // v2 has only placeholder technical-review bytes and a due date.
        repositorio.guardarVehiculo({.id = QStringLiteral("v2"),
                                     .placa = QStringLiteral("MOT77F"),
                                     .marca = QStringLiteral("Honda"),
                                     .modelo = QStringLiteral("XR 150"),
                                     .tipo = QStringLiteral("Moto"),
                                     .tecnicoId = QStringLiteral("t2"),
                                     .tecnomecanica = QByteArray("documento"),
                                     .fechaVencimientoTecnomecanica = FechaHora::local(2025, 9, 1)});
        // v3 has no technician and no documents, and is inactive.
        repositorio.guardarVehiculo({.id = QStringLiteral("v3"),
                                     .placa = QStringLiteral("BQA913"),
                                     .marca = QStringLiteral("Chevrolet"),
                                     .tipo = QStringLiteral("Camioneta"),
                                     .estado = EstadoVehiculo::inactivo});
        // Vehicles are reloaded after all three are saved, so the provider lists them.
        vehiculos->cargarVehiculos();
        // The signed-in user "u-1" is not one of the provider's two technicians.
        pruebas::runSync(usuarios->iniciarSesion(usuarioVehiculos("u-1", "Marcela Ñustes", rol, "Directora"), {}));
        ventana->setCentralWidget(navegador);
        navegador->apilar(new QWidget);  // a page below: the title bar shows its back button
        ventana->resize(tamano);
        ventana->show();
    }
    // Non-owning pointers. The scene must outlive every screen built with this context.
    ContextoVehiculos contexto() { return {.vehiculos = vehiculos.get(), .usuarios = usuarios.get()}; }
    template <class T>
    T* apilar(T* pantalla) {
        navegador->apilar(pantalla);
        // Six rounds of events let the stacked screen finish its layout before it is used.
        pruebas::procesarEventos(6);
        return pantalla;
    }
    // Any open overlay, such as a document viewer, is finished first. Events run after that and
    // again after the navigator is deleted, before the holders go in reverse order.
    ~EscenaVehiculos() {
        if (CapaModal* d = CapaModal::superior(ventana.get())) d->terminar();
        pruebas::procesarEventos();
        delete navegador;
        pruebas::procesarEventos();
        ventana.reset();
        vehiculos.reset();
        usuarios.reset();
        db.reset();
        diagnostico::restablecer();
    }
    QImage captura() {
        pruebas::procesarEventos(6);
        return ventana->grab().toImage();
    }
};

QImage listaVehiculos(QSize tamano) {
    EscenaVehiculos e(tamano);
    e.apilar(new VehiculosScreen(e.contexto()));
    return e.captura();
}

QImage detalleVehiculo() {
    EscenaVehiculos e({900, 1000});
    e.apilar(new DetalleVehiculoScreen(e.contexto(), QStringLiteral("v1")));
    return e.captura();
}

QImage formularioVehiculo() {
    EscenaVehiculos e({900, 1300});
    e.apilar(new NuevoVehiculoScreen(e.contexto(), QStringLiteral("v1")));
    return e.captura();
}

// Clicks the detail's child widget named "documento_" followed by the document's type name,
// opening its viewer over the window.
QImage visorVehiculo(DocumentoVehiculo documento) {
    EscenaVehiculos e({1280, 900});
    auto* detalle = e.apilar(new DetalleVehiculoScreen(e.contexto(), QStringLiteral("v1")));
    QTest::mouseClick(detalle->findChild<QWidget*>(QStringLiteral("documento_") + tipoDocumentoVehiculo(documento)), Qt::LeftButton);
    return e.captura();
}

}  // namespace

// Six vehicle pieces, merged into the main map by name.
std::map<QString, std::function<QImage()>> piezasVehiculos() {
    return {
        {QStringLiteral("vehiculos_lista_1280"), [] { return listaVehiculos({1280, 720}); }},
        {QStringLiteral("vehiculos_lista_480"), [] { return listaVehiculos({480, 800}); }},
        {QStringLiteral("vehiculos_detalle"), detalleVehiculo},
        {QStringLiteral("vehiculos_formulario"), formularioVehiculo},
        {QStringLiteral("vehiculos_visor_pdf"), [] { return visorVehiculo(DocumentoVehiculo::soat); }},
        {QStringLiteral("vehiculos_visor_imagen"), [] { return visorVehiculo(DocumentoVehiculo::tarjetaPropiedad); }},
    };
}
