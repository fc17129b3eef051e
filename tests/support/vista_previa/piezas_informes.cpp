// The documents and their screens for korvan_vista_previa: the receiver's signature dialog over a
// page (filled from the scheduled contact, a signature drawn), the preview page of a service
// sheet, and the first pages of a three-instrument sheet, of a sheet with its photo grid and of a
// tabular report, drawn from the PDF bytes by Qt Pdf.

#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"
#include "visita_prueba.h"

#include "informes/hoja_servicio_pdf_service.h"
#include "providers/user_provider.h"
#include "reportes/reporte_pdf_service.h"
#include "screens/informes/vista_previa_pdf_screen.h"
#include "screens/servicios/firma_recepcion_dialog.h"
#include "utils/diagnostico.h"
#include "utils/fecha_hora.h"
#include "widgets/panel_firma.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

using namespace korvan;

namespace {

QByteArray hojaDeServicio(pruebas::MarcoPrueba& marco, pruebas::OpcionesVisitaPrueba opciones) {
    const ServicioTecnicoModel servicio = pruebas::sembrarVisitaDePrueba(marco.db(), opciones);
    marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    return pruebas::runSync(marco.raiz().buscar<HojaServicioPdfService>().generar(servicio));
}

QImage paginaDeHoja(pruebas::OpcionesVisitaPrueba opciones, int pagina) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco;
    const QImage imagen = pruebas::paginaPdfComoImagen(hojaDeServicio(marco, opciones), pagina, 1.5);
    diagnostico::restablecer();
    return imagen;
}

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
    intervenciones.filas[3] = {QStringLiteral("04/03/2025"), QStringLiteral("SRV-2025-0104")};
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
    for (int x = 40; x <= 520; x += 6) trazo << QPoint(x, 110 + static_cast<int>(40 * std::sin(x / 30.0)) - (x - 40) / 10);
    QTest::mousePress(panel, Qt::LeftButton, {}, trazo.first());
    for (const QPoint& p : trazo.mid(1)) QTest::mouseMove(panel, p);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, trazo.last());
    pruebas::procesarEventos(5);
    QImage imagen = marco.ventana().grab().toImage();
    dialogo->botonCancelar()->click();
    pruebas::runSync(std::move(tarea));
    return imagen;
}

QImage vistaPreviaHoja() {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco({}, {1100, 800});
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

}  // namespace

std::map<QString, std::function<QImage()>> piezasInformes() {
    return {
        {QStringLiteral("firma_recepcion"), dialogoFirma},
        {QStringLiteral("vista_previa_pdf"), vistaPreviaHoja},
        {QStringLiteral("hoja_servicio_pagina1"), [] { return paginaDeHoja({.equipos = 3}, 0); }},
        {QStringLiteral("hoja_servicio_fotos"), [] { return paginaDeHoja({.equipos = 1, .fotosPorEquipo = 4, .ultimaIlegible = true}, 0); }},
        {QStringLiteral("hoja_servicio_firmas"), [] { return paginaDeHoja({.equipos = 3}, 2); }},
        {QStringLiteral("reporte_tabular_pagina1"), paginaDeReporte},
    };
}
