// The documents and their screens for korvan_vista_previa: the receiver's signature dialog over a
// page (filled from the scheduled contact, a signature drawn), the preview page of a service
// sheet, and the first pages of a three-instrument sheet, of a sheet with its photo grid and of a
// tabular report, drawn from the PDF bytes by Qt Pdf.

#include "carpeta_temporal.h"
#include "informe_prueba.h"
#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "visita_prueba.h"

#include "informes/guardado_informe.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "navegador.h"
#include "raiz_app.h"
#include "services/api/api_client.h"
#include "providers/user_provider.h"
#include "reportes/reporte_pdf_service.h"
#include "screens/informes/informe_general_screen.h"
#include "screens/informes/partes_informe.h"
#include "screens/informes/seccion_danados.h"
#include "screens/informes/tarjeta_equipo_informe.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/servicios/firma_recepcion_dialog.h"
#include "utils/diagnostico.h"
#include "utils/fecha_hora.h"
#include "widgets/panel_firma.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

using namespace korvan;

namespace {

// The seeded visit writes users to the database, so the user provider is reloaded from the local
// base before the sheet is generated. runSync blocks until the PDF bytes are ready.
QByteArray hojaDeServicio(pruebas::MarcoPrueba& marco, pruebas::OpcionesVisitaPrueba opciones) {
    const ServicioTecnicoModel servicio = pruebas::sembrarVisitaDePrueba(marco.db(), opciones);
    marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    return pruebas::runSync(marco.raiz().buscar<HojaServicioPdfService>().generar(servicio));
}

// pagina is zero-based and 1.5 is the render scale. Diagnostics are restored before the frame is
// destroyed at the end of the function.
QImage paginaDeHoja(pruebas::OpcionesVisitaPrueba opciones, int pagina) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco;
    const QImage imagen = pruebas::paginaPdfComoImagen(hojaDeServicio(marco, opciones), pagina, 1.5);
    diagnostico::restablecer();
    return imagen;
}

// Builds 24 rows in which the type, technician and result alternate by remainder. Row i=4, for
// example, gives "04/03/2025", "SRV-2025-0104", preventive maintenance (4%3≠0), the second
// technician (4%2==0) and the long result text (4%4==0); i=12 is the first row with both a
// calibration and the long result.
QImage paginaDeReporte() {
    SeccionReporte intervenciones{QStringLiteral("Intervenciones del equipo"),
                                  {QStringLiteral("Fecha"), QStringLiteral("Servicio"), QStringLiteral("Tipo"),
                                   QStringLiteral("Técnico"), QStringLiteral("Resultado")},
                                  {}};
    for (int i = 1; i <= 24; ++i) {
        intervenciones.filas.push_back({QStringLiteral("%1/03/2025").arg(i, 2, 10, QLatin1Char('0')),
                                        QStringLiteral("SRV-2025-%1").arg(100 + i, 4, 10, QLatin1Char('0')),
                                        i % 3 == 0 ? QStringLiteral("Calibración") : QStringLiteral("Mantenimiento preventivo"),
                                        i % 2 ? QStringLiteral("Andrés Gómez") : QStringLiteral("María José Peña"),
                                        i % 4 == 0 ? QStringLiteral("Error \u2264 0,5 g \u2192 conforme") : QStringLiteral("Conforme")});
    }
    // Row index 3, the i=4 row, is replaced with only two cells against five headers, so the table
    // also holds a short row.
    intervenciones.filas[3] = {QStringLiteral("04/03/2025"), QStringLiteral("SRV-2025-0104")};
    // This section has headers and no rows, so the report also carries an empty section.
    const SeccionReporte certificados{QStringLiteral("Certificados emitidos"), {QStringLiteral("Número"), QStringLiteral("Fecha")}, {}};
    const QByteArray pdf = ReportePdfService::generar(
        {{QStringLiteral("Equipo"), QStringLiteral("Balanza analítica Ohaus PX224")},
         {QStringLiteral("Serial"), QStringLiteral("SN-8841-22")},
         {QStringLiteral("Empresa"), QStringLiteral("Básculas del Café Ltda.")},
         {QStringLiteral("Periodo"), QStringLiteral("01/01/2025 \u2192 31/03/2025")}},
        {intervenciones, certificados}, QStringLiteral("Serial SN-8841-22 \u00B7 Básculas del Café Ltda."),
        QStringLiteral("Hoja de vida del equipo"));
    return pruebas::paginaPdfComoImagen(pdf, 0, 1.5);
}

// The dialog task is started without awaiting it. A few event rounds let it appear, and it is then
// found as the window's top modal; if none is found, an empty image is returned.
QImage dialogoFirma() {
    pruebas::MarcoPrueba marco({}, {1000, 820});
    ContactoModel quienRecibe;
    quienRecibe.nombre = QStringLiteral("María José Peña");
    quienRecibe.cargo = QStringLiteral("Jefe de planta");
    auto tarea = FirmaRecepcionDialog::ejecutar(marco.navegador().currentWidget(), quienRecibe);
    pruebas::procesarEventos(3);
    auto* dialogo = qobject_cast<FirmaRecepcionDialog*>(CapaModal::superior(&marco.ventana()));
    if (!dialogo) return {};
    PanelFirma* panel = dialogo->panel();
    QList<QPoint> trazo;
    // The stroke has 81 points, with x running from 40 to 520 in steps of 6. Each y is a sine wave
    // drifting upward: at x=40, sin(40/30)≈0.97 gives 110+38−0=148.
    for (int x = 40; x <= 520; x += 6) trazo << QPoint(x, 110 + static_cast<int>(40 * std::sin(x / 30.0)) - (x - 40) / 10);
    // Press, moves, then release, given in panel coordinates, so the panel records one continuous
    // stroke.
    QTest::mousePress(panel, Qt::LeftButton, {}, trazo.first());
    for (const QPoint& p : trazo.mid(1)) QTest::mouseMove(panel, p);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, trazo.last());
    pruebas::procesarEventos(5);
    QImage imagen = marco.ventana().grab().toImage();
    // The capture is taken first, then the dialog is cancelled so the pending task can finish.
    // runSync waits for it before the frame is destroyed.
    dialogo->botonCancelar()->click();
    pruebas::runSync(std::move(tarea));
    return imagen;
}

QImage vistaPreviaHoja() {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco({}, {1100, 800});
    // Three instruments with two photos each give the preview a sheet of several pages.
    const QByteArray pdf = hojaDeServicio(marco, {.equipos = 3, .fotosPorEquipo = 2});
    marco.navegador().apilar(new VistaPreviaPdfScreen(pdf, QStringLiteral("Informe de Servicio Técnico SRV-2025-0142"),
                                                      QStringLiteral("Informe_SRV-2025-0142.pdf")));
    // The view draws its pages on a thread of its own.
    QTest::qWait(2000);
    pruebas::procesarEventos(10);
    QImage imagen = marco.ventana().grab().toImage();
    diagnostico::restablecer();
    return imagen;
}

// Polls the condition every 1 ms slice for up to 8000 ms, with one round of events before each
// check, and returns whether it became true. The constructor ignores the result.
bool esperarEnInformePrevio(const std::function<bool()>& condicion) {
    return QTest::qWaitFor([&] {
        pruebas::procesarEventos(1);
        return condicion();
    }, 8000);
}

// The report form of the sample visit over its own frame, loaded.
struct FormularioDePrueba {
    // Diagnostics are silenced before the visit is seeded. The sembrar hook runs after the sample
    // report is seeded and before the screen is built, so extra rows are in place for the screen's
    // first load. Construction blocks until the state leaves the loading phase.
    explicit FormularioDePrueba(InformeGeneralScreen::Opciones opciones = {}, const std::function<void(AppDatabase&)>& sembrar = {})
        : marco({}, {1100, 900}) {
        diagnostico::establecerSalida([](const QString&) {});
        servicio = pruebas::sembrarInformeDePrueba(marco);
        if (sembrar) sembrar(marco.db());
        pantalla = new InformeGeneralScreen(servicio, std::move(opciones));
        marco.navegador().apilar(pantalla);
        esperarEnInformePrevio([&] { return pantalla->estado().fase() != EstadoInformeGeneral::Fase::cargando; });
        pruebas::procesarEventos(3);
    }
    // Diagnostics are restored in the body, before members are destroyed. Members go in reverse of
    // declaration, so the frame is torn down before the photo folder.
    ~FormularioDePrueba() { diagnostico::restablecer(); }

    // A card filled as a technician leaves it: identity, two photos, a part used, choices.
    void llenar(int indice) {
        TarjetaEquipoInforme* t = pantalla->tarjeta(indice);
        // Changes go through the screen's state rather than the card's widgets. indice must name
        // an existing card: a negative value would wrap when cast to size_t.
        pantalla->estado().modificarBloque(static_cast<std::size_t>(indice), [&](BloqueEquipo& b) {
            b.serial = QStringLiteral("SN-4471-B");
            b.serialInterno = QStringLiteral("No aplica");
            b.nombre = QStringLiteral("Balanza analítica");
            b.marca = QStringLiteral("Ohaus");
            b.modelo = QStringLiteral("PX224");
            b.capacidad = QStringLiteral("0 - 220 g");
            b.ubicacion = QStringLiteral("Laboratorio de calidad");
            b.magnitudes = {QStringLiteral("Pesaje"), QStringLiteral("Otro")};
            b.otraMagnitud = QStringLiteral("Presión");
            b.tiposServicio = {QStringLiteral("Mantenimiento preventivo")};
            b.trabajosSeleccionados = {QStringLiteral("Limpieza general"), QStringLiteral("Verificación mecánica")};
            b.utilizaRepuestos = true;
            b.categoriaRepuesto = QStringLiteral("Pesaje");
            // One unit of part "inv-1" is recorded under the "Pesaje" category chosen just above.
            b.repuestos.establecer(QStringLiteral("Pesaje"), QStringLiteral("inv-1"), 1);
            b.estado = QStringLiteral("Operativo");
            // This takes the third predefined recommendation, so that list must hold at least
            // three entries.
            b.recomendacionesSeleccionadas = {opciones_informe::recomendaciones()[2]};
            b.observaciones = QStringLiteral("Se ajustó la nivelación de las patas.");
            b.sello = QStringLiteral("004512");
            // Two photos are written into the fixture's folder with a per-card prefix ("f0_" for
            // card 0). Their bytes are read into the block, dated now.
            for (const QString& ruta : pruebas::fotosEnCarpeta(carpeta.ruta(), 2, QStringLiteral("f%1_").arg(indice))) {
                QFile archivo(ruta);
                archivo.open(QIODevice::ReadOnly);
                b.fotos.emplace_back(EvidenciaFotograficaModel{.intervencionId = QStringLiteral("s1"), .foto = archivo.readAll(),
                                                               .fecha = FechaHora::ahora()});
            }
        });
        pruebas::procesarEventos(3);
        // The five sections are opened after the state change has been processed, so they open on
        // cards that already show the new values.
        for (const QString& clave : {QStringLiteral("magnitud"), QStringLiteral("tipo"), QStringLiteral("actividad"),
                                     QStringLiteral("repuestos"), QStringLiteral("estado")}) {
            t->seccion(clave)->establecerAbierta(true);
        }
        pruebas::procesarEventos(3);
    }
    // Scrolls the form so mostrar sits 10 px below the top of the view. A widget at content y=640
    // sets the bar to 630, and QScrollBar clamps values outside its range. If no scroll area named
    // "formularioInforme" exists, the view is grabbed as it is.
    QImage captura(QWidget* mostrar = nullptr) {
        if (mostrar) {
            if (auto* desplazable = pantalla->findChild<QScrollArea*>(QStringLiteral("formularioInforme"))) {
                desplazable->ensureWidgetVisible(mostrar, 0, 0);
                const int y = mostrar->mapTo(desplazable->widget(), QPoint(0, 0)).y();
                desplazable->verticalScrollBar()->setValue(y - 10);
            }
        }
        pruebas::procesarEventos(5);
        return marco.ventana().grab().toImage();
    }

    // Declaration order sets destruction order: pantalla, servicio, marco, then carpeta. The
    // navigator's screen is gone before the photo folder is removed.
    pruebas::CarpetaTemporal carpeta;
    pruebas::MarcoPrueba marco;
    ServicioTecnicoModel servicio;
    InformeGeneralScreen* pantalla = nullptr;
};

QImage formularioCargado() {
    FormularioDePrueba f;
    return f.captura();
}

QImage tarjetaConSecciones() {
    FormularioDePrueba f;
    f.llenar(0);
    return f.captura(f.pantalla->tarjeta(0)->seccion(QStringLiteral("magnitud")));
}

// A narrow window: section titles that wrap onto two lines (several service types, the state)
// keep every line inside their header.
QImage tarjetaSeccionesAngosta() {
    FormularioDePrueba f;
    f.llenar(0);
    f.pantalla->estado().modificarBloque(0, [](BloqueEquipo& b) {
        b.tiposServicio = {QStringLiteral("Mantenimiento preventivo"), QStringLiteral("Calibración por Trazabilidad")};
        b.estado = QStringLiteral("Fuera de servicio por falla de la celda de carga");
    });
    f.marco.ventana().resize(420, 900);
    pruebas::procesarEventos(5);
    return f.captura(f.pantalla->tarjeta(0)->seccion(QStringLiteral("tipo")));
}

QImage tarjetaRepuestosYFotos() {
    FormularioDePrueba f;
    f.llenar(0);
    return f.captura(f.pantalla->tarjeta(0)->seccion(QStringLiteral("repuestos")));
}

// A serial typed on a card: every catalogue instrument of any client whose serial or internal
// serial holds it, in a framed list under the field.
QImage coincidenciasDelSerial() {
    // Nine catalogue rows are added: odd i go to "emp-1" and even i to "emp-9". When i is not a
    // multiple of 3 the serial is "SN-447i" and the internal serial is "No aplica"; otherwise the
    // serial is empty and the internal serial is "LX-447i". So i=3 gives an empty serial and
    // "LX-4473", and i=4 gives "SN-4474". Every row holds "447" in one of its two serials.
    FormularioDePrueba f({}, [](AppDatabase& db) {
        for (int i = 1; i <= 9; ++i) {
            db.ejecutar(QStringLiteral("INSERT INTO equipos (id, empresa_id, ubicacion_id, codigo_interno, serial, serial_interno, nombre,"
                                       " tipo, marca, modelo, estado) VALUES (?, ?, 'ubi-1', ?, ?, ?, ?, 'Equipo', ?, ?, 'Activo')"),
                        {QStringLiteral("cat-4%1").arg(i), i % 2 ? QStringLiteral("emp-1") : QStringLiteral("emp-9"),
                         QStringLiteral("EQ-4%1").arg(i), i % 3 ? QStringLiteral("SN-447%1").arg(i) : QString(),
                         i % 3 ? QStringLiteral("No aplica") : QStringLiteral("LX-447%1").arg(i),
                         i % 2 ? QStringLiteral("Balanza analítica") : QStringLiteral("Termohigrómetro digital"),
                         i % 2 ? QStringLiteral("Ohaus") : QStringLiteral("Extech"), QStringLiteral("M-%1").arg(i)});
        }
    });
    QLineEdit* serial = f.pantalla->tarjeta(0)->campo(QStringLiteral("Serial *"));
    serial->setFocus();
    // Typing key by key into the focused field sends the same edit events a user would.
    QTest::keyClicks(serial, QStringLiteral("447"));
    pruebas::procesarEventos(3);
    return f.captura(f.pantalla->tarjeta(0));
}

// Searches "e" and adds the first result, if any. It then gives the first discarded part a long
// reason and searches "a" so a results list shows beside the added entry. With no results, nothing
// is added and the reason step does nothing.
QImage seccionDanadosConEntradas() {
    FormularioDePrueba f;
    SeccionDanados* d = f.pantalla->seccionDanados();
    d->busqueda()->setText(QStringLiteral("e"));
    pruebas::procesarEventos(2);
    if (d->resultados()->modelo().rowCount() > 0) d->agregar(d->resultados()->modelo().fila(0));
    f.pantalla->estado().modificar([](ValoresInforme& v) {
        if (!v.repuestosDadosDeBaja.empty()) v.repuestosDadosDeBaja.front().motivo = QStringLiteral("Quemado por sobretensión en la planta");
    });
    d->busqueda()->setText(QStringLiteral("a"));
    pruebas::procesarEventos(3);
    return f.captura(d);
}

// The save's stores with the sheet kept in a folder of the preview's own and no upload.
class ColaboradoresSinServidor : public ColaboradoresInformeRaiz {
public:
    using ColaboradoresInformeRaiz::ColaboradoresInformeRaiz;
    // Returns false at once without contacting any server; every other store is inherited
    // unchanged.
    QCoro::Task<bool> guardarPdf(QByteArray, QString, QString) override { co_return false; }
};

// The signature given at once; the preview page stays open for the picture.
class DialogosDeVistaPrevia : public DialogosGuardado {
public:
    explicit DialogosDeVistaPrevia(QWidget* formulario) : _formulario(formulario) {}
    bool formularioMostrado() const override { return true; }
    // Errors are collected instead of shown, so they do not open a dialog over the capture.
    QCoro::Task<> mostrarError(QString texto) override {
        errores << texto;
        co_return;
    }
    // With a scheduled contact, that contact's name is used; without one, a fixed name is used.
    // The cargo and the test signature are fixed in both cases.
    QCoro::Task<std::optional<FirmaQuienRecibe>> firmar(std::optional<ContactoModel> contacto) override {
        co_return FirmaQuienRecibe{contacto ? contacto->nombre : QStringLiteral("María José Peña"), QStringLiteral("Jefe de planta"),
                                   pruebas::firmaDePrueba()};
    }
    QCoro::Task<> vistaPrevia(QByteArray pdf, QString titulo, QString nombreArchivo) override {
        // The QPointer becomes null if the form is deleted; in that case nothing is pushed, but
        // mostrada is still set.
        if (_formulario) Navegador::de(_formulario)->apilar(new VistaPreviaPdfScreen(pdf, titulo, nombreArchivo));
        mostrada = true;
        co_return;
    }
    QCoro::Task<> mostrarExito(QString) override { co_return; }
    bool mostrada = false;
    QStringList errores;

private:
    QPointer<QWidget> _formulario;
};

// pdfs is declared before f, so the saved sheets' folder outlives the form. The collaborators
// reuse the frame's services and keep PDFs in that folder, and the dialogs push the preview over
// the form.
QImage vistaPreviaTrasGuardar() {
    pruebas::CarpetaTemporal pdfs;
    FormularioDePrueba f;
    RaizApp& raiz = f.marco.raiz();
    auto colaboradores = std::make_shared<ColaboradoresSinServidor>(fuentesInformeDe(raiz), raiz.buscar<HojaServicioPdfService>(),
                                                                     raiz.buscar<ApiClient>(), PdfLocalStore(pdfs.ruta()));
    auto dialogos = std::make_shared<DialogosDeVistaPrevia>(f.pantalla);
    f.llenar(0);
    // runSync blocks until the save has run, including the signature, sheet generation and the
    // preview push.
    pruebas::runSync(guardarInformeGeneral(&f.pantalla->estado(), colaboradores, dialogos));
    // The view draws its pages on a thread of its own.
    QTest::qWait(2000);
    pruebas::procesarEventos(10);
    return f.marco.ventana().grab().toImage();
}

}  // namespace

// Page numbers passed to paginaDeHoja are zero-based, so 2 is the third page of the
// three-instrument sheet.
std::map<QString, std::function<QImage()>> piezasInformes() {
    return {
        {QStringLiteral("firma_recepcion"), dialogoFirma},
        {QStringLiteral("vista_previa_pdf"), vistaPreviaHoja},
        {QStringLiteral("hoja_servicio_pagina1"), [] { return paginaDeHoja({.equipos = 3}, 0); }},
        {QStringLiteral("hoja_servicio_fotos"), [] { return paginaDeHoja({.equipos = 1, .fotosPorEquipo = 4, .ultimaIlegible = true}, 0); }},
        {QStringLiteral("hoja_servicio_firmas"), [] { return paginaDeHoja({.equipos = 3}, 2); }},
        // The second instrument's parts leave too little room for a row of photos: their heading
        // starts the next page with them.
        {QStringLiteral("hoja_servicio_titulo_fotos"), [] { return paginaDeHoja({.equipos = 2, .fotosPorEquipo = 3}, 1); }},
        {QStringLiteral("reporte_tabular_pagina1"), paginaDeReporte},
        {QStringLiteral("informe_formulario"), formularioCargado},
        {QStringLiteral("informe_tarjeta_secciones"), tarjetaConSecciones},
        {QStringLiteral("informe_tarjeta_repuestos_fotos"), tarjetaRepuestosYFotos},
        {QStringLiteral("informe_danados"), seccionDanadosConEntradas},
        {QStringLiteral("informe_coincidencias_serial"), coincidenciasDelSerial},
        {QStringLiteral("informe_vista_previa_guardado"), vistaPreviaTrasGuardar},
        {QStringLiteral("informe_tarjeta_secciones_angosta"), tarjetaSeccionesAngosta},
    };
}
