// The laboratory reports for korvan_vista_previa: the general report form loaded from a stored
// report with every card open (the window, the rest of the form in two parts and its end), the first pages
// of the individual, mass and general reports and the general report's second page (photos and
// signatures), drawn from the PDF bytes by Qt Pdf.

#include "informe_laboratorio_prueba.h"
#include "lectura_pdf.h"
#include "marco_prueba.h"
#include "run_sync.h"

#include "informes/informe_laboratorio_pdf_service.h"
#include "informes/laboratorio_pdf_service.h"
#include "providers/user_provider.h"
#include "screens/laboratorio/informe_general_laboratorio_screen.h"
#include "utils/diagnostico.h"

#include <QImage>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <map>

using namespace korvan;

namespace {

// The form loaded with every card open: the window as it shows the top of the form (`parte` 0), the
// rest of the form as it scrolls, in parts of 1,200 pixels (`parte` 1 on), or its last 1,200 pixels
// (`parte` -1).
QImage formularioInformeLaboratorio(int parte) {
    diagnostico::establecerSalida([](const QString&) {});
    // The frame's window is 1100 × 900 pixels; the 900 reappears below as the height of the part
    // already shown by `parte` 0.
    pruebas::MarcoPrueba marco({}, {1100, 900});
    // The seeded report carries three photos, so the photo card has thumbnails rather than its
    // empty state.
    const pruebas::EscenaInformeLab escena = pruebas::sembrarInformeLaboratorio(marco.db(), {.fotos = 3});
    auto* pantalla = new InformeGeneralLaboratorioScreen(escena.equipo);
    // Pushing the screen onto the navigator starts its load; the wait that follows polls
    // `cargando()` for up to 20 seconds and ignores a timeout, so a slow load is captured
    // half-filled.
    marco.navegador().apilar(pantalla);
    (void)QTest::qWaitFor([pantalla] { return !pantalla->cargando(); }, 20000);
    // Cards can only be opened once loading has finished; a null entry in the list is skipped
    // rather than dereferenced.
    for (const auto& tarjeta : pantalla->tarjetas()) {
        if (tarjeta) tarjeta->establecerAbierta(true);
    }
    // Ten rounds of event processing let the opened cards lay out before anything is grabbed.
    pruebas::procesarEventos(10);
    // Part 0 is this grab of the whole window; other parts replace it only when the scroll area is
    // found.
    QImage imagen = marco.ventana().grab().toImage();
    if (parte != 0) {
        // If no scroll area with this object name exists, `imagen` keeps the window grab, so every
        // part silently falls back to part 0.
        auto* pagina = pantalla->findChild<QScrollArea*>(QStringLiteral("paginaInformeLaboratorio"));
        if (pagina) {
            // Grabbing the scroll area's inner widget renders the whole form at full height,
            // including what lies outside the viewport.
            const QImage todo = pagina->widget()->grab().toImage();
            // Heights are in device pixels, so the 1,200-pixel slice is scaled by the grab's pixel
            // ratio, truncated to an integer.
            const int alto = 1200 * static_cast<int>(todo.devicePixelRatio());
            // With ratio 1, part 1 starts at 900 (just below the window's view) and part 2 at
            // 2,100; part -1 starts 1,200 above the bottom, or at 0 when the form is shorter than
            // that. A slice past the image's end comes back with the missing rows filled by
            // QImage::copy.
            const int desde = parte > 0 ? 900 * static_cast<int>(todo.devicePixelRatio()) + (parte - 1) * alto
                                        : qMax(0, todo.height() - alto);
            imagen = todo.copy(0, desde, todo.width(), alto);
        }
    }
    diagnostico::restablecer();
    return imagen;
}

// A new report's form (no photos yet): the photo card, whose empty state reads "Aún no hay
// fotografías" over "Agregue mínimo 2 fotografías" (`falta` false); or the window after "GUARDAR"
// with the description left empty: its card opened and the field scrolled into view (`falta`).
QImage formularioNuevoInformeLaboratorio(bool falta) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco({}, {1100, 900});
    // `guardarInforme = false` leaves no stored report, so the screen opens a new one;
    // `sinContacto` is passed through to the seeding.
    const pruebas::EscenaInformeLab escena = pruebas::sembrarInformeLaboratorio(marco.db(), {.guardarInforme = false, .sinContacto = true});
    auto* pantalla = new InformeGeneralLaboratorioScreen(escena.equipo);
    marco.navegador().apilar(pantalla);
    (void)QTest::qWaitFor([pantalla] { return !pantalla->cargando(); }, 20000);
    pruebas::procesarEventos(10);
    QImage imagen;
    if (falta) {
        // Saving with the description empty is what opens its card and scrolls to the field; the
        // frame is grabbed after ten event rounds so the scroll has settled.
        pantalla->guardar();
        pruebas::procesarEventos(10);
        imagen = marco.ventana().grab().toImage();
    } else {
        auto* pagina = pantalla->findChild<QScrollArea*>(QStringLiteral("paginaInformeLaboratorio"));
        // Index 4 is taken as the photo card; scrolling it into view with zero margins comes first
        // so the card is laid out before it alone is grabbed.
        pagina->ensureWidgetVisible(pantalla->tarjetas()[4], 0, 0);
        pruebas::procesarEventos(10);
        imagen = pantalla->tarjetas()[4]->grab().toImage();
    }
    diagnostico::restablecer();
    return imagen;
}

// Nine items numbered 1 to 9. Their type cycles through `tipos` by `i % 5`, so item 1 is the
// thermohygrometer and item 5 the analytical balance. Items 3, 6 and 9 are "Finalizado" and the
// rest "En intervención". Items 4 and 8 get no entry in `documentos`, so the mass report has two
// items with no updates or technicians.
std::vector<EquipoEnServicioModel> itemsMasivos(std::map<QString, Json>& documentos) {
    std::vector<EquipoEnServicioModel> items;
    const char* tipos[] = {"Balanza analítica", "Termohigrómetro", "Báscula de piso", "Radio portátil", "pH-metro"};
    for (int i = 1; i <= 9; ++i) {
        EquipoEnServicioModel e;
        e.id = QStringLiteral("eq-%1").arg(i);
        e.consecutivo = QStringLiteral("LAB-125.%1").arg(i);
        e.cliente = QStringLiteral("Básculas del Café Ltda.");
        e.nit = QStringLiteral("900.123.456-7");
        e.tipoEquipo = QString::fromUtf8(tipos[i % 5]);
        e.marca = QStringLiteral("Ohaus");
        e.modelo = QStringLiteral("PX%1").arg(200 + i);
        e.serial = QStringLiteral("SN-%1").arg(8840 + i);
        e.estado = i % 3 ? QStringLiteral("En intervención") : QStringLiteral("Finalizado");
        items.push_back(e);
        if (i % 4 == 0) continue;
        // Documents are keyed by the item's id, the same key the mass report is given alongside
        // `items`.
        documentos[*e.id] = Json{
            {"actualizaciones",
             Json::array({{{"tipo", "diagnostico"}, {"diagnostico", "Error de indicación \u2264 0,5 g en carga media"}},
                          {{"tipo", "intervencion"}, {"trabajo_realizado", "Limpieza, ajuste y prueba con pesas patrón"}}})},
            {"tecnicos", Json::array({{{"tecnico_id", "tec-1"}, {"nombre", "Andrés Gómez"}}})}};
    }
    return items;
}

QImage paginaIndividual() {
    pruebas::MarcoPrueba marco;
    // The seeding only supplies the instrument; no report is stored, since the PDF here is built
    // straight from `e` and `doc`.
    const pruebas::EscenaInformeLab escena = pruebas::sembrarInformeLaboratorio(marco.db(), {.guardarInforme = false});
    EquipoEnServicioModel e = escena.equipo;
    e.cliente = QStringLiteral("Básculas del Café Ltda.");
    e.nit = QStringLiteral("900.123.456-7");
    e.ciudad = QStringLiteral("Medellín");
    // The second technician has an id but no name, so the page shows how a nameless technician is
    // drawn.
    Json doc{{"tecnicos", Json::array({{{"tecnico_id", "tec-1"}, {"nombre", "Andrés Gómez"}}, {{"tecnico_id", "tec-2"}}})},
             {"actualizaciones", Json::array()}};
    const char* tipos[] = {"recepcion", "diagnostico", "intervencion", "continuidad", "finalizacion"};
    // One update per type, in order, with the day 7 + i zero-padded to two digits. Only the
    // diagnosis (i = 1), the work done (i ≥ 2), the observations (i = 0) and "Finalizado" on the
    // last carry text; every other field is an empty string.
    for (int i = 0; i < 5; ++i) {
        doc["actualizaciones"].push_back({{"tipo", tipos[i]},
                                          {"ocurrido_en", QStringLiteral("2025-03-%1T09:30:00").arg(7 + i, 2, 10, QLatin1Char('0')).toStdString()},
                                          {"tecnico_nombre", "Andrés Gómez"},
                                          {"diagnostico", i == 1 ? "Celda de carga descalibrada \u2212 error \u2265 1 g" : ""},
                                          {"trabajo_realizado", i >= 2 ? "Ajuste de la celda y prueba con pesas" : ""},
                                          {"observaciones", i == 0 ? "Llega sin tapa" : ""},
                                          {"estado_resultante", i == 4 ? "Finalizado" : "En intervención"}});
    }
    // Page index 0 of the individual PDF, with 1.5 passed as the last argument to the rendering
    // helper.
    return pruebas::paginaPdfComoImagen(LaboratorioPdfService::individual(e, doc), 0, 1.5);
}

QImage paginaMasiva() {
    std::map<QString, Json> documentos;
    const std::vector<EquipoEnServicioModel> items = itemsMasivos(documentos);
    // The mass PDF takes the batch's prefix, the nine items and their documents; items 4 and 8
    // have no key in the map.
    return pruebas::paginaPdfComoImagen(LaboratorioPdfService::masivo(QStringLiteral("LAB-125"), items, documentos), 0, 1.5);
}

QImage paginaInformeGeneral(int pagina) {
    diagnostico::establecerSalida([](const QString&) {});
    pruebas::MarcoPrueba marco;
    const pruebas::EscenaInformeLab escena = pruebas::sembrarInformeLaboratorio(marco.db(), {.fotos = 3});
    // Users are loaded from the local database before the PDF is generated, after the seeding has
    // stored them.
    marco.raiz().buscar<UserProvider>().cargarUsuariosDesdeBaseLocal();
    // `generar` is asynchronous; `runSync` blocks until it yields the PDF bytes, which are then
    // rendered at page `pagina` (0 is the first).
    const QByteArray pdf = pruebas::runSync(
        marco.raiz().buscar<InformeLaboratorioPdfService>().generar(escena.equipo, *escena.informe, escena.solicitud));
    diagnostico::restablecer();
    return pruebas::paginaPdfComoImagen(pdf, pagina, 1.5);
}

}  // namespace

// Each name maps to a producer that builds its own frame and data only when called, so captures do
// not share state.
std::map<QString, std::function<QImage()>> piezasInformesLaboratorio() {
    return {
        {QStringLiteral("informe_laboratorio_formulario"), [] { return formularioInformeLaboratorio(0); }},
        {QStringLiteral("informe_laboratorio_formulario_2"), [] { return formularioInformeLaboratorio(1); }},
        {QStringLiteral("informe_laboratorio_formulario_3"), [] { return formularioInformeLaboratorio(2); }},
        {QStringLiteral("informe_laboratorio_formulario_final"), [] { return formularioInformeLaboratorio(-1); }},
        {QStringLiteral("informe_laboratorio_sin_fotos"), [] { return formularioNuevoInformeLaboratorio(false); }},
        {QStringLiteral("informe_laboratorio_falta_descripcion"), [] { return formularioNuevoInformeLaboratorio(true); }},
        {QStringLiteral("laboratorio_pdf_individual"), paginaIndividual},
        {QStringLiteral("laboratorio_pdf_masivo"), paginaMasiva},
        {QStringLiteral("informe_laboratorio_pdf"), [] { return paginaInformeGeneral(0); }},
        {QStringLiteral("informe_laboratorio_pdf_pagina2"), [] { return paginaInformeGeneral(1); }},
    };
}
