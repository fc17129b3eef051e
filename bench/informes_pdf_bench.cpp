// The documents, each beside the same output written straight through libharu in the same
// iteration (same fonts, same compression, the file saved to memory).
//
// `informes_pdf/reporte_40_paginas`: ReportePdfService::generar of one section of 5 columns whose
// rows fill 40 landscape pages, beside the baseline: on as many pages, the page header's logo (the
// same PNG), three texts and rule, the section bar, then per page the column titles and the page's rows, every
// cell's text at a fixed place, one line under each row and the column lines, and the footer.
// `pdf_ms` (also the benchmark's time), `base_ms`, `razon`, `paginas`.
//
// `informes_pdf/hoja_10x4_fotos`: HojaServicioPdfService::generar of a visit of 10 handled
// instruments with 4 photos each (JPEGs of 3 MB) read from a database in a memory folder, beside
// embedding the same 40 JPEGs (already in memory) four to a page through libharu. `pdf_ms`,
// `base_ms`, `razon`, `mb` (the sheet's size).
//
// Goal for both: a ratio under 1.5.

#include "run_sync.h"
#include "soporte_bench.h"
#include "soporte_pdf.h"

#include "database/app_database.h"
#include "informes/hoja_servicio_pdf_service.h"
#include "models/usuario_documento_model.h"
#include "providers/user_provider.h"
#include "repositories/equipo_intervenido_repository.h"
#include "repositories/evidencia_fotografica_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/usuario_repository.h"
#include "reportes/reporte_pdf_service.h"
#include "utils/diagnostico.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <hpdf.h>

using namespace korvan;
using namespace korvan::bench;

namespace informes_pdf_bench {

// The report must come out at exactly this many pages. The baseline draws this many pages
// directly, without counting them.
constexpr int kPaginasReporte = 40;
constexpr int kColumnasReporte = 5;
constexpr int kEquiposHoja = 10;
constexpr int kFotosPorEquipo = 4;

// Builds row i of the report, one string per column. For example, i=30 gives "03/03/2025" (day
// 30%28+1, padded to two digits), "SRV-2025-00030" and "Calibración" (30 is a multiple of 3).
// Because 30 is even it gives "María José Peña", and the last cell is always "Conforme, sin
// observaciones".
QStringList filaReporte(int i) {
    return {QStringLiteral("%1/03/2025").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("SRV-2025-%1").arg(i, 5, 10, QLatin1Char('0')),
            i % 3 ? QStringLiteral("Mantenimiento preventivo") : QStringLiteral("Calibración"),
            i % 2 ? QStringLiteral("Andrés Gómez") : QStringLiteral("María José Peña"), QStringLiteral("Conforme, sin observaciones")};
}

// The column titles, shared by the service's section and the baseline's header row, so both draw
// the same five headings.
const QStringList kTitulosReporte{QStringLiteral("Fecha"), QStringLiteral("Servicio"), QStringLiteral("Tipo"),
                                  QStringLiteral("Técnico"), QStringLiteral("Resultado")};

// The rows that make the report exactly 40 pages.
int filasParaCuarentaPaginas() {
    // Computed once per process on the first call; each probe builds a whole report, so later
    // calls reuse the result.
    static const int filas = [] {
        // Generates a report of n rows in the same section layout used by the benchmark and
        // returns its page count.
        const auto paginas = [](int n) {
            SeccionReporte s{QStringLiteral("Intervenciones"), kTitulosReporte, {}};
            for (int i = 0; i < n; ++i) s.filas.push_back(filaReporte(i));
            return paginasDe(ReportePdfService::generar({}, {s}, QStringLiteral("Serial S-1"), QStringLiteral("Hoja de vida del equipo")));
        };
        // Starts from 36 rows a page (1,440 rows), grows by 10 until the report reaches 40 pages,
        // then shrinks one row at a time. It stops at the first count, going down, whose report
        // has no more than 40 pages.
        int n = 36 * kPaginasReporte;
        while (paginas(n) < kPaginasReporte) n += 10;
        while (paginas(n) > kPaginasReporte) --n;
        return n;
    }();
    return filas;
}

QByteArray reporteCrudo(const std::vector<QStringList>& filas, int paginas, const QByteArray& logo) {
    const DocumentoCrudo crudo = documentoCrudo(logo);
    HPDF_Doc doc = crudo.doc;
    HPDF_Image imagenLogo = crudo.logo;
    HPDF_Font regular = crudo.regular;
    HPDF_Font negrita = crudo.negrita;
    // The table is 740 points wide, split into five columns of 148 points, with rows 12.9 points
    // tall.
    const double ancho = 740, columna = ancho / kColumnasReporte, alto = 12.9;
    // Rows per page, rounded up. For example, 1,445 rows over 40 pages gives (1445+39)/40 = 37.
    // The page count must be above zero.
    const auto porPagina = static_cast<std::size_t>((filas.size() + paginas - 1) / paginas);
    for (int n = 0; n < paginas; ++n) {
        HPDF_Page p = HPDF_AddPage(doc);
        // 792 by 612 points is a landscape US Letter page, matching the service's landscape
        // report.
        HPDF_Page_SetWidth(p, 792);
        HPDF_Page_SetHeight(p, 612);
        HPDF_Page_DrawImage(p, imagenLogo, 26, 560, 80, 24);
        textoCrudo(p, negrita, 13, 118, 572, QStringLiteral("HOJA DE VIDA DEL EQUIPO"));
        textoCrudo(p, regular, 9, 118, 560, QStringLiteral("Serial S-1"));
        textoCrudo(p, regular, 7.5, 680, 566, QStringLiteral("Generado: 14/03/2025 09:05"));
        lineaCruda(p, 26, 550, 766, 550);
        double y = 530;
        // Only the first page carries the section bar. It is a filled 14-point rectangle with the
        // title and row count, and y drops 18 points so the column titles start below it.
        if (n == 0) {
            HPDF_Page_Rectangle(p, 26, static_cast<HPDF_REAL>(y - 14), 740, 14);
            HPDF_Page_Fill(p);
            textoCrudo(p, negrita, 9, 30, y - 11, QStringLiteral("INTERVENCIONES (%1)").arg(filas.size()));
            y -= 18;
        }
        // Caps the last page at the real row count. With 1,445 rows at 37 a page, page 40 starts
        // at row 1443 and ends at min(1445, 1480), so it gets 2 rows.
        const auto fin = std::min(filas.size(), porPagina * static_cast<std::size_t>(n + 1));
        // Remembers the table's top edge so the column lines drawn after the rows span the whole
        // table.
        const double arriba = y;
        for (int c = 0; c < kColumnasReporte; ++c) textoCrudo(p, negrita, 7.5, 30 + c * columna, y - 9, kTitulosReporte[c]);
        y -= alto;
        lineaCruda(p, 26, y, 766, y);
        for (std::size_t i = porPagina * static_cast<std::size_t>(n); i < fin; ++i) {
            for (int c = 0; c < kColumnasReporte; ++c) textoCrudo(p, regular, 7.5, 30 + c * columna, y - 9, filas[i][c]);
            y -= alto;
            lineaCruda(p, 26, y, 766, y);
        }
        // Six vertical lines (one more than the columns), from x=26 to x=26+5×148=766, matching
        // the horizontal rules.
        for (int c = 0; c <= kColumnasReporte; ++c) lineaCruda(p, 26 + c * columna, arriba, 26 + c * columna, y);
        textoCrudo(p, regular, 7, 640, 30, QStringLiteral("KORVAN - Luxandrivo | Página %1 de %2").arg(n + 1).arg(paginas));
    }
    return terminarCrudo(doc);
}

void BM_Reporte40Paginas(benchmark::State& estado) {
    // The row count comes from the cached search, so the measured report also has 40 pages.
    const int n = filasParaCuarentaPaginas();
    SeccionReporte seccion{QStringLiteral("Intervenciones"), kTitulosReporte, {}};
    for (int i = 0; i < n; ++i) seccion.filas.push_back(filaReporte(i));
    // The logo is loaded once, outside the timed code, so both sides embed the same PNG.
    const QByteArray logo = pdf::cargarLogoEmpaquetado();
    int paginas = 0;
    medirContraCrudo(
        estado,
        [&] {
            const QByteArray pdf =
                ReportePdfService::generar({}, {seccion}, QStringLiteral("Serial S-1"), QStringLiteral("Hoja de vida del equipo"));
            // Keeps the last iteration's page count for the `paginas` counter.
            paginas = paginasDe(pdf);
        },
        [&] { benchmark::DoNotOptimize(reporteCrudo(seccion.filas, kPaginasReporte, logo)); });
    estado.counters["paginas"] = paginas;
}

// A visit of 10 instruments with 4 photos each in a database of its own.
struct VisitaConFotos {
    // Declared before db, so the folder exists when the database opens in it. Members are
    // destroyed in reverse order, so the database closes before the folder goes.
    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    UserProvider usuarios{db, {}};
    UsuarioDocumentoRepository documentos{db};
    ServicioTecnicoModel servicio;
    // The same photo bytes that go into the database, kept in memory for the baseline to embed.
    std::vector<QByteArray> fotos;

    VisitaConFotos() {
        UserModel tecnico;
        tecnico.id = QStringLiteral("tec-1");
        tecnico.nombre = QStringLiteral("Andrés Gómez");
        tecnico.cargo = QStringLiteral("Técnico");
        // Stores the technician that servicio.tecnicoId points to, then loads the provider's users
        // from the local database.
        UsuarioRepository(db).guardarOActualizarUsuario(tecnico);
        usuarios.cargarUsuariosDesdeBaseLocal();
        servicio.id = QStringLiteral("srv-1");
        servicio.consecutivo = QStringLiteral("SRV-1");
        servicio.tecnicoId = QStringLiteral("tec-1");
        EquipoIntervenidoRepository equipos(db);
        EvidenciaFotograficaRepository evidencias(db);
        for (int e = 0; e < kEquiposHoja; ++e) {
            EquipoIntervenidoModel equipo;
            equipo.id = QStringLiteral("ei-%1").arg(e);
            equipo.intervencionId = QStringLiteral("srv-1");
            equipo.equipoId = QStringLiteral("cat-%1").arg(e);
            equipo.nombre = QStringLiteral("Balanza %1").arg(e);
            equipo.estadoEquipo = QStringLiteral("Operativo");
            equipos.guardarEquipo(equipo);
            // The service lists the catalogue ids ("cat-e"), while the photos are filed under the
            // handled-instrument ids ("ei-e").
            servicio.equiposIds.push_back(*equipo.equipoId);
            std::vector<EvidenciaFotograficaModel> lista;
            for (int f = 0; f < kFotosPorEquipo; ++f) {
                QByteArray foto = fotoDe3Mb();
                // QByteArray shares its data implicitly; detach gives each of the 40 photos its
                // own buffer instead of one shared copy.
                foto.detach();
                lista.push_back({.foto = foto});
                fotos.push_back(foto);
            }
            // Stores the four photos of this handled instrument under the service "srv-1".
            evidencias.sincronizarPorEquipoIntervenido(*equipo.id, lista, QStringLiteral("srv-1"));
        }
    }
};

QByteArray fotosCrudas(const std::vector<QByteArray>& fotos, const QByteArray& logo) {
    const DocumentoCrudo crudo = documentoCrudo(logo);
    HPDF_Doc doc = crudo.doc;
    HPDF_Image imagenLogo = crudo.logo;
    HPDF_Page p = nullptr;
    for (std::size_t i = 0; i < fotos.size(); ++i) {
        // A new portrait page with the logo is started every four photos, so 40 photos make 10
        // pages.
        if (i % kFotosPorEquipo == 0) {
            p = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(p, 612);
            HPDF_Page_SetHeight(p, 792);
            HPDF_Page_DrawImage(p, imagenLogo, 40, 700, 120, 60);
        }
        HPDF_Image imagen = jpegCrudo(doc, fotos[i]);
        const auto k = static_cast<HPDF_REAL>(i % kFotosPorEquipo);
        // Photos 0 to 2 of a page sit in one row at y=400 (x = 28, 213, 398); the fourth goes
        // under the first, at x=28, y=200.
        HPDF_Page_DrawImage(p, imagen, 28 + (k < 3 ? k : 0) * 185, k < 3 ? 400 : 200, 180, 135);
    }
    return terminarCrudo(doc);
}

void BM_HojaConFotos(benchmark::State& estado) {
    // Silences the diagnostic output during the run; restablecer at the end restores it.
    diagnostico::establecerSalida([](const QString&) {});
    // The database and its 40 photos are built once, before any timing.
    VisitaConFotos visita;
    HojaServicioPdfService hoja(visita.db, visita.usuarios, visita.documentos);
    const QByteArray logo = pdf::cargarLogoEmpaquetado();
    double mb = 0;
    medirContraCrudo(
        estado,
        [&] {
            // runSync waits for the coroutine to finish. mb keeps the size of the last sheet.
            const QByteArray pdf = pruebas::runSync(hoja.generar(visita.servicio));
            mb = megabytes(pdf);
        },
        [&] { benchmark::DoNotOptimize(fotosCrudas(visita.fotos, logo)); });
    estado.counters["mb"] = mb;
    diagnostico::restablecer();
}

// Times come from medirContraCrudo (manual time), in milliseconds, over five iterations.
BENCHMARK(BM_Reporte40Paginas)->Name("informes_pdf/reporte_40_paginas")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HojaConFotos)->Name("informes_pdf/hoja_10x4_fotos")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace informes_pdf_bench
