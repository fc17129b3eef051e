// The laboratory documents, each beside the same output written straight through libharu in the
// same iteration (same fonts, same compression, the file saved to memory).
//
// `laboratorio_pdf/masivo_1000`: LaboratorioPdfService::masivo of a request of 1,000 items, each
// with a laboratory document of two updates and one technician, beside the baseline: on as many
// landscape pages, the header (the logo, three texts, the number's frame and the rule), the column
// titles and the page's rows (each cell's text at a fixed place, a line under each row, the column
// lines) and the footer. `pdf_ms` (also the benchmark's time), `base_ms`, `razon`, `paginas`.
//
// `laboratorio_pdf/general_20_fotos`: InformeLaboratorioPdfService::generar of a report of 20
// photos of 3 MB (kept as the report keeps them, Base64 texts in its JSON array), the company,
// site, contact and technician read from a database in a memory folder, beside the baseline: the
// header frame with the logo and its texts, the two tables' texts, the eight boxes' frames and
// texts, the 20 JPEGs (already in memory) embedded in frames three to a row, and the footer.
// `pdf_ms`, `base_ms`, `razon`, `mb` (the report's size); where our time goes, from the report's
// own closing log line: `fotos_ms` (Base64 and image headers), `armado_ms` (layout, embedding),
// `guardado_ms` (the file); and the peak of resident memory of one more run of each side,
// `pico_mb` and `base_pico_mb`.
//
// Goal for both: a ratio under 1.5.

#include "run_sync.h"
#include "soporte_bench.h"
#include "memoria_bench.h"
#include "soporte_pdf.h"

#include "database/app_database.h"
#include "informes/informe_laboratorio_pdf_service.h"
#include "informes/laboratorio_pdf_service.h"
#include "models/contacto_model.h"
#include "models/ubicacion_model.h"
#include "providers/user_provider.h"
#include "repositories/contacto_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/ubicacion_repository.h"
#include "repositories/usuario_documento_repository.h"
#include "repositories/usuario_repository.h"
#include "utils/diagnostico.h"

#include <benchmark/benchmark.h>
#include <hpdf.h>

using namespace korvan;
using namespace korvan::bench;

namespace laboratorio_pdf_bench {

constexpr int kItemsMasivo = 1000;
constexpr int kFotosInforme = 20;

const QStringList kTitulosMasivo{QStringLiteral("Identificación"), QStringLiteral("Equipo"), QStringLiteral("Marca / Modelo"),
                                 QStringLiteral("Serial"), QStringLiteral("Diagnóstico"), QStringLiteral("Trabajo realizado"),
                                 QStringLiteral("Técnicos"), QStringLiteral("Estado")};

// The request: its items, their documents and each row's texts as the report prints them.
struct SolicitudMasiva {
    std::vector<EquipoEnServicioModel> items;
    std::map<QString, Json> documentos;
    std::vector<QStringList> filas;

    SolicitudMasiva() {
        for (int i = 0; i < kItemsMasivo; ++i) {
            EquipoEnServicioModel e;
            e.id = QStringLiteral("eq-%1").arg(i);
            e.consecutivo = QStringLiteral("LAB-125.%1").arg(i + 1);
            e.cliente = QStringLiteral("Básculas del Café Ltda.");
            e.nit = QStringLiteral("900.123.456-7");
            e.tipoEquipo = i % 2 ? QStringLiteral("Balanza") : QStringLiteral("Termómetro");
            e.marca = QStringLiteral("Ohaus");
            e.modelo = QStringLiteral("PX%1").arg(i % 90);
            e.serial = QStringLiteral("SN-%1").arg(10000 + i);
            e.estado = QStringLiteral("Finalizado");
            const QString diagnostico = QStringLiteral("Celda descalibrada %1").arg(i % 7);
            const QString trabajo = QStringLiteral("Ajuste y prueba %1").arg(i % 5);
            documentos[*e.id] = Json{{"actualizaciones", Json::array({{{"tipo", "diagnostico"}, {"diagnostico", diagnostico.toStdString()}},
                                                                      {{"tipo", "intervencion"}, {"trabajo_realizado", trabajo.toStdString()}}})},
                                     {"tecnicos", Json::array({{{"tecnico_id", "tec-1"}, {"nombre", "Andrés Gómez"}}})}};
            filas.push_back({e.consecutivo, *e.tipoEquipo, *e.marca + u' ' + *e.modelo, *e.serial, diagnostico, trabajo,
                             QStringLiteral("Andrés Gómez"), e.estado});
            items.push_back(std::move(e));
        }
    }
};

QByteArray masivoCrudo(const std::vector<QStringList>& filas, int paginas, const QByteArray& logo) {
    const DocumentoCrudo crudo = documentoCrudo(logo);
    HPDF_Doc doc = crudo.doc;
    HPDF_Image imagenLogo = crudo.logo;
    HPDF_Font regular = crudo.regular;
    HPDF_Font negrita = crudo.negrita;
    const double pesos[] = {2.2, 2.5, 2, 2, 4, 4, 2.5, 2};
    double x[9] = {24};
    for (int c = 0; c < 8; ++c) x[c + 1] = x[c] + pesos[c] / 23.2 * 744;
    const double alto = 15.2;
    const auto porPagina = static_cast<std::size_t>((filas.size() + paginas - 1) / paginas);
    for (int n = 0; n < paginas; ++n) {
        HPDF_Page p = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(p, 792);
        HPDF_Page_SetHeight(p, 612);
        HPDF_Page_DrawImage(p, imagenLogo, 24, 550, 90, 38);
        textoCrudo(p, negrita, 9.5, 300, 575, QStringLiteral("LUXANDRIVO S.A.S."));
        textoCrudo(p, negrita, 11, 230, 560, QStringLiteral("INFORME GENERAL DE INTERVENCION MASIVA - LABORATORIO"));
        HPDF_Page_Rectangle(p, 690, 555, 78, 20);
        HPDF_Page_Stroke(p);
        textoCrudo(p, negrita, 9, 695, 561, QStringLiteral("No. LAB-125"));
        lineaCruda(p, 24, 540, 768, 540);
        double y = 530;
        if (n == 0) {
            textoCrudo(p, negrita, 9, 24, y - 9, QStringLiteral("Cliente: Basculas del Cafe Ltda.   NIT: 900.123.456-7   Equipos: 1000"));
            y -= 17;
        }
        const double arriba = y;
        for (int c = 0; c < 8; ++c) textoCrudo(p, negrita, 8, x[c] + 4, y - 11, kTitulosMasivo[c]);
        y -= alto;
        lineaCruda(p, 24, y, 768, y);
        const auto fin = std::min(filas.size(), porPagina * static_cast<std::size_t>(n + 1));
        for (std::size_t i = porPagina * static_cast<std::size_t>(n); i < fin; ++i) {
            for (int c = 0; c < 8; ++c) textoCrudo(p, c == 0 ? negrita : regular, 8, x[c] + 4, y - 11, filas[i][c]);
            y -= alto;
            lineaCruda(p, 24, y, 768, y);
        }
        for (double borde : x) lineaCruda(p, borde, arriba, borde, y);
        textoCrudo(p, regular, 7, 720, 28, QStringLiteral("Página %1 de %2").arg(n + 1).arg(paginas));
    }
    return terminarCrudo(doc);
}

void BM_Masivo1000(benchmark::State& estado) {
    const SolicitudMasiva solicitud;
    const QByteArray logo = pdf::cargarLogoEmpaquetado();
    int paginas = 0;
    medirContraCrudo(
        estado,
        [&] { paginas = paginasDe(LaboratorioPdfService::masivo(QStringLiteral("LAB-125"), solicitud.items, solicitud.documentos)); },
        [&] { benchmark::DoNotOptimize(masivoCrudo(solicitud.filas, std::max(1, paginas), logo)); });
    estado.counters["paginas"] = paginas;
}

// An item with its report of 20 photos, and the records around it in a database of its own.
struct InformeConFotos {
    std::unique_ptr<QTemporaryDir> carpeta = carpetaTemporal(true);
    AppDatabase db{carpeta->path()};
    UserProvider usuarios{db, {}};
    UsuarioDocumentoRepository documentos{db};
    EquipoEnServicioModel equipo;
    InformeLaboratorioModel informe;
    SolicitudIngresoModel solicitud;
    std::vector<QByteArray> fotos;

    InformeConFotos() {
        EmpresaRepository(db).guardarOActualizarDesdeApi(
            {.id = QStringLiteral("emp-1"), .nombre = QStringLiteral("Básculas del Café Ltda."), .nit = QStringLiteral("900.123.456-7")});
        UbicacionModel sede;
        sede.id = QStringLiteral("ubi-1");
        sede.empresaId = QStringLiteral("emp-1");
        sede.nombre = QStringLiteral("Planta Norte");
        sede.ciudad = QStringLiteral("Medellín");
        UbicacionRepository(db).guardarOActualizarDesdeApi(sede);
        ContactoModel contacto;
        contacto.id = QStringLiteral("con-1");
        contacto.ubicacionId = QStringLiteral("ubi-1");
        contacto.nombre = QStringLiteral("María José Peña");
        ContactoRepository(db).guardarOActualizarDesdeApi(contacto);
        UserModel tecnico;
        tecnico.id = QStringLiteral("tec-1");
        tecnico.nombre = QStringLiteral("Andrés Gómez");
        UsuarioRepository(db).guardarOActualizarUsuario(tecnico);
        usuarios.cargarUsuariosDesdeBaseLocal();

        equipo.id = QStringLiteral("eq-1");
        equipo.consecutivo = QStringLiteral("LAB-125.3");
        equipo.tipoEquipo = QStringLiteral("Balanza analítica");
        solicitud.consecutivo = QStringLiteral("LAB-125");
        informe.id = QStringLiteral("1");
        informe.equipoEnServicioId = QStringLiteral("eq-1");
        informe.empresaId = QStringLiteral("emp-1");
        informe.ubicacionId = QStringLiteral("ubi-1");
        informe.contactoId = QStringLiteral("con-1");
        informe.tecnicoId = QStringLiteral("tec-1");
        informe.consecutivo = equipo.consecutivo;
        informe.tipoServicio = QStringLiteral("Garantía");
        informe.trabajoRealizado = QStringLiteral("Limpieza, ajuste de la celda y prueba con pesas patrón.");
        informe.diagnostico = QStringLiteral("Celda de carga descalibrada.");
        informe.contenido = QStringLiteral(R"({"magnitudes":"Pesaje","actividades":"Limpieza general","repuestos":"Celda x1"})");
        Json lista = Json::array();
        for (int f = 0; f < kFotosInforme; ++f) {
            QByteArray foto = fotoDe3Mb();
            foto.detach();
            lista.push_back(foto.toBase64().toStdString());
            fotos.push_back(std::move(foto));
        }
        informe.fotos = json::texto(lista);
    }
};

QByteArray generalCrudo(const std::vector<QByteArray>& fotos, const QByteArray& logo) {
    const DocumentoCrudo crudo = documentoCrudo(logo);
    HPDF_Doc doc = crudo.doc;
    HPDF_Image imagenLogo = crudo.logo;
    HPDF_Font regular = crudo.regular;
    HPDF_Font negrita = crudo.negrita;
    int pagina = 0;
    const auto nuevaPagina = [&] {
        HPDF_Page p = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(p, 612);
        HPDF_Page_SetHeight(p, 792);
        HPDF_Page_Rectangle(p, 28, 690, 556, 78);
        HPDF_Page_Stroke(p);
        HPDF_Page_DrawImage(p, imagenLogo, 40, 700, 100, 58);
        textoCrudo(p, negrita, 13, 200, 740, QStringLiteral("INFORME GENERAL DE LABORATORIO"));
        textoCrudo(p, negrita, 9, 240, 726, QStringLiteral("LUXANDRIVO S.A.S."));
        textoCrudo(p, regular, 8, 250, 714, QStringLiteral("NIT: 900.000.000-0"));
        textoCrudo(p, negrita, 8, 500, 740, QStringLiteral("LX-ST-FO-06"));
        lineaCruda(p, 28, 30, 584, 30);
        textoCrudo(p, regular, 7, 540, 20, QStringLiteral("Página %1").arg(++pagina));
        return p;
    };
    HPDF_Page p = nuevaPagina();
    double y = 670;
    for (int fila = 0; fila < 10; ++fila) {
        for (int c = 0; c < 4; ++c) textoCrudo(p, c % 2 ? regular : negrita, 8, 34 + c * 139, y - 12, QStringLiteral("Dato %1").arg(fila));
        lineaCruda(p, 28, y - 20, 584, y - 20);
        y -= 20;
    }
    for (int caja = 0; caja < 8; ++caja) {
        if (y < 120) {
            p = nuevaPagina();
            y = 670;
        }
        textoCrudo(p, negrita, 10, 28, y - 14, QStringLiteral("SECCIÓN %1").arg(caja));
        HPDF_Page_Rectangle(p, 28, static_cast<HPDF_REAL>(y - 50), 556, 28);
        HPDF_Page_Stroke(p);
        textoCrudo(p, regular, 8, 36, y - 40, QStringLiteral("Texto de la sección"));
        y -= 56;
    }
    for (std::size_t i = 0; i < fotos.size(); ++i) {
        if (i % 3 == 0) {
            if (y < 190) {
                p = nuevaPagina();
                y = 670;
            }
            y -= 153;
        }
        const auto x = static_cast<HPDF_REAL>(28 + static_cast<double>(i % 3) * 173);
        HPDF_Page_Rectangle(p, x, static_cast<HPDF_REAL>(y), 165, 145);
        HPDF_Page_Stroke(p);
        textoCrudo(p, negrita, 7, x + 6, y + 134, QStringLiteral("Fotografía %1").arg(i + 1));
        HPDF_Image imagen = jpegCrudo(doc, fotos[i]);
        HPDF_Page_DrawImage(p, imagen, x + 6, static_cast<HPDF_REAL>(y + 6), 153, 115);
    }
    return terminarCrudo(doc);
}

// Seconds of the field `campo` of a log line (" | CAMPO: 1.234"), in ms; 0 when absent.
double msDeCampoLab(const QString& linea, const QString& campo) {
    const qsizetype inicio = linea.indexOf(QStringLiteral(" | ") + campo + QStringLiteral(": "));
    if (inicio < 0) return 0;
    const qsizetype valor = inicio + campo.size() + 5;
    const qsizetype fin = linea.indexOf(u' ', valor);
    return linea.mid(valor, fin < 0 ? -1 : fin - valor).toDouble() * 1000.0;
}

void BM_General20Fotos(benchmark::State& estado) {
    double fotosMs = 0, armadoMs = 0, guardadoMs = 0;
    int informes = 0;
    diagnostico::establecerSalida([&](const QString& linea) {
        if (!linea.contains(QStringLiteral("PDF LAB: fin"))) return;
        fotosMs += msDeCampoLab(linea, QStringLiteral("FOTOS_S"));
        armadoMs += msDeCampoLab(linea, QStringLiteral("ARMADO_S"));
        guardadoMs += msDeCampoLab(linea, QStringLiteral("SERIALIZADO_S"));
        ++informes;
    });
    InformeConFotos datos;
    InformeLaboratorioPdfService servicio(datos.db, datos.usuarios, datos.documentos);
    const QByteArray logo = pdf::cargarLogoEmpaquetado();
    double mb = 0;
    const auto nuestro = [&] {
        const QByteArray pdf = pruebas::runSync(servicio.generar(datos.equipo, datos.informe, datos.solicitud));
        mb = megabytes(pdf);
    };
    const auto crudo = [&] { benchmark::DoNotOptimize(generalCrudo(datos.fotos, logo)); };
    medirContraCrudo(estado, nuestro, crudo);
    estado.counters["mb"] = mb;
    if (informes > 0) {
        estado.counters["fotos_ms"] = fotosMs / informes;
        estado.counters["armado_ms"] = armadoMs / informes;
        estado.counters["guardado_ms"] = guardadoMs / informes;
    }
    if (picoMedible()) {
        estado.counters["pico_mb"] = picoMb(nuestro);
        estado.counters["base_pico_mb"] = picoMb(crudo);
    }
    diagnostico::restablecer();
}

BENCHMARK(BM_Masivo1000)->Name("laboratorio_pdf/masivo_1000")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_General20Fotos)->Name("laboratorio_pdf/general_20_fotos")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace laboratorio_pdf_bench
