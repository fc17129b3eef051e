// The certificate document beside the same texts, rules and image written straight through
// libharu in the same iteration (same fonts, same compression, the file saved to memory).
//
// `certificado_pdf/pesaje_60`: CertificadoPdfService::construir of a weighing certificate with 60
// filled rows (20 per table), its calculation included, beside the baseline: on as many pages,
// the header (the logo, the frame with its two inner rules, the orange bar, six texts), the body's
// lines of texts (section bars as filled bars with their titles, label/value rows, table rows,
// summary, observations, signatures) each at fixed places with a rule under it, and the footer.
// `pdf_ms` (also the benchmark's time), `base_ms`, `razon`, `paginas`.
//
// `certificado_pdf/cien_seguidos`: the same certificate 100 times in a row, beside 100 baselines.
//
// Goal for both: a ratio of 1.5 at most.

#include "certificados_pdf_prueba.h"
#include "soporte_bench.h"
#include "soporte_pdf.h"

#include "certificados/calculos_metrologicos.h"
#include "certificados/certificado_pdf_service.h"
#include "certificados/motor_certificados.h"
#include "pdf/logo_pdf.h"

#include <benchmark/benchmark.h>
#include <hpdf.h>

using namespace korvan;
using namespace korvan::bench;

namespace certificado_pdf_bench {

// One line of the body: its texts side by side (a bar: one text on a filled bar).
struct LineaCruda {
    QStringList textos;
    bool barra = false;
};

// The certificate of 60 filled rows, and the lines the baseline draws for it.
struct Certificado60 {
    pruebas::CertificadoPrueba certificado = pruebas::certificadoPesajePdf("50.2", 18);
    EmpresaCertificado empresa = EmpresaCertificado::deAjustes();
    std::vector<LineaCruda> lineas;
    int filas = 0;

    Certificado60() {
        // 22 typed repeatability rows (one blank), 21 eccentricity and 20 indication rows: 20 filled in each.
        TablasTexto filasTexto;
        for (const auto& [clave, tabla] : certificado.datos.filas) {
            std::vector<MapaTextos> recortada = tabla;
            if (clave != QStringLiteral("errores_indicacion")) recortada.pop_back();
            filasTexto.poner(clave, std::move(recortada));
        }
        certificado.datos.filas = std::move(filasTexto);
        const PlantillaCertificado& p = certificado.plantilla;
        const MapaTextos& general = certificado.datos.general;
        const ResultadoCertificado r = MotorCertificados::calcular(p, general, certificado.datos.filas);
        const auto valor = [&general](const QString& clave) {
            const QString* v = general.buscar(clave);
            return v ? *v : QString();
        };
        const auto barra = [this](const QString& titulo) { lineas.push_back({{CertificadoPdfService::t(titulo.toUpper())}, true}); };
        const auto pares = [&](const std::vector<CampoDef>& campos) {
            QStringList fila;
            for (const CampoDef& c : campos) {
                if (valor(c.clave).trimmed().isEmpty() || c.clave.startsWith(u"coef_")) continue;
                fila << c.etiqueta << CertificadoPdfService::t(valor(c.clave));
                if (fila.size() == 4) lineas.push_back({std::exchange(fila, {})});
            }
            if (!fila.isEmpty()) lineas.push_back({fila});
        };
        lineas.push_back({{QStringLiteral("CONSECUTIVO KORVAN: ") + valor(QStringLiteral("consecutivo_korvan")).trimmed()}});
        barra(QStringLiteral("Información del cliente"));
        pares(PlantillasCertificado::camposCliente());
        barra(QStringLiteral("Información del equipo"));
        pares(PlantillasCertificado::camposInstrumento());
        barra(QStringLiteral("Información de la prueba y condiciones ambientales"));
        std::vector<CampoDef> prueba = PlantillasCertificado::camposPrueba();
        prueba.insert(prueba.end(), p.campos.begin(), p.campos.end());
        pares(prueba);
        lineas.push_back({{QStringLiteral("Método: ") + p.metodo}});
        const QString resolucion = valor(QStringLiteral("resolucion"));
        const int decimales = CalculosMetrologicos::decimalesDeResolucion(QStringView(resolucion));
        for (const TablaDef& t : p.tablas) {
            barra(t.titulo);
            QStringList cabecera{QStringLiteral("Ítem")};
            for (const ColumnaDef& c : t.columnas) cabecera << c.titulo;
            lineas.push_back({cabecera});
            int n = 0;
            for (const ValoresCalculados& fila : *r.tablas.buscar(t.clave)) {
                QStringList celdas{QString::number(++n)};
                for (const ColumnaDef& c : t.columnas) {
                    const ValorCalculado* v = fila.buscar(c.clave);
                    const auto numero = v ? realDe(*v) : std::nullopt;
                    const QString* texto = v ? textoDe(*v) : nullptr;
                    celdas << (numero ? CalculosMetrologicos::formatear(decimales, *numero) : texto ? *texto : QString());
                }
                lineas.push_back({celdas});
                ++filas;
            }
        }
        barra(QStringLiteral("Resultados"));
        for (const auto& [clave, v] : r.resumen) {
            if (const auto numero = realDe(v)) lineas.push_back({{clave, CalculosMetrologicos::formatear(decimales + 1, *numero)}});
        }
        lineas.push_back({{QStringLiteral("Declaración de conformidad"),
                           QStringLiteral("CONFORME: el instrumento se encuentra dentro de la tolerancia especificada.")}});
        barra(QStringLiteral("Trazabilidad metrológica"));
        lineas.push_back({{valor(QStringLiteral("patrones"))}});
        barra(QStringLiteral("Observaciones"));
        lineas.push_back({{QStringLiteral("Se asignó y adhirió al instrumento la etiqueta número 57.")}});
        lineas.push_back({{valor(QStringLiteral("observaciones"))}});
        lineas.push_back({{valor(QStringLiteral("elaboro")).toUpper(), valor(QStringLiteral("aprobo")).toUpper()}});
        lineas.push_back({{valor(QStringLiteral("elaboro_cargo")).toUpper(), valor(QStringLiteral("aprobo_cargo")).toUpper()}});
        lineas.push_back({{QStringLiteral("ELABORÓ"), QStringLiteral("APROBÓ")}});
        lineas.push_back({{QStringLiteral("FIN DEL CERTIFICADO")}});
    }

    QByteArray nuestro() const {
        return CertificadoPdfService::construir(certificado.plantilla, certificado.datos, empresa, pdf::cargarLogoEmpaquetado);
    }
};

// A rounded frame: four sides and four quarter curves.
void rectanguloRedondeadoCrudo(HPDF_Page p, double x, double y, double w, double h, double r) {
    const auto f = [](double v) { return static_cast<HPDF_REAL>(v); };
    const double k = 0.5523 * r;
    HPDF_Page_MoveTo(p, f(x + r), f(y));
    HPDF_Page_LineTo(p, f(x + w - r), f(y));
    HPDF_Page_CurveTo(p, f(x + w - r + k), f(y), f(x + w), f(y + r - k), f(x + w), f(y + r));
    HPDF_Page_LineTo(p, f(x + w), f(y + h - r));
    HPDF_Page_CurveTo(p, f(x + w), f(y + h - r + k), f(x + w - r + k), f(y + h), f(x + w - r), f(y + h));
    HPDF_Page_LineTo(p, f(x + r), f(y + h));
    HPDF_Page_CurveTo(p, f(x + r - k), f(y + h), f(x), f(y + h - r + k), f(x), f(y + h - r));
    HPDF_Page_LineTo(p, f(x), f(y + r));
    HPDF_Page_CurveTo(p, f(x), f(y + r - k), f(x + r - k), f(y), f(x + r), f(y));
    HPDF_Page_Stroke(p);
}

// The baseline: the logo read and embedded, the header and footer on every page, the body's lines
// at fixed places, a new page when the body is full.
QByteArray certificadoCrudo(const Certificado60& c, int paginas) {
    const QByteArray logo = pdf::cargarLogoEmpaquetado();
    const DocumentoCrudo crudo = documentoCrudo(logo);
    const double alto = 14.5;
    const auto porPagina = static_cast<std::size_t>((c.lineas.size() + paginas - 1) / paginas);
    const PlantillaCertificado& p = c.certificado.plantilla;
    for (int n = 0; n < paginas; ++n) {
        HPDF_Page pagina = HPDF_AddPage(crudo.doc);
        HPDF_Page_SetWidth(pagina, 612);
        HPDF_Page_SetHeight(pagina, 792);
        HPDF_Page_SetLineWidth(pagina, 0.8);
        HPDF_Page_Rectangle(pagina, 30, 688, 552, 78);
        HPDF_Page_Stroke(pagina);
        HPDF_Page_SetLineWidth(pagina, 0.5);
        lineaCruda(pagina, 152.7, 688, 152.7, 766);
        lineaCruda(pagina, 459.3, 688, 459.3, 766);
        HPDF_Page_DrawImage(pagina, crudo.logo, 40, 696, 100, 62);
        HPDF_Page_SetRGBFill(pagina, 0.96f, 0.51f, 0.13f);
        HPDF_Page_Rectangle(pagina, 30, 685, 552, 3);
        HPDF_Page_Fill(pagina);
        HPDF_Page_SetRGBFill(pagina, 0, 0, 0);
        textoCrudo(pagina, crudo.negrita, 12, 170, 740, p.titulo);
        textoCrudo(pagina, crudo.negrita, 9, 250, 726, c.empresa.razonSocial);
        textoCrudo(pagina, crudo.negrita, 8, 260, 714, QStringLiteral("NIT: ") + c.empresa.nit);
        textoCrudo(pagina, crudo.negrita, 8, 500, 746, QStringLiteral("Código"));
        rectanguloRedondeadoCrudo(pagina, 470, 708, 100, 28, 4);
        textoCrudo(pagina, crudo.negrita, 8, 490, 724, p.formato);
        textoCrudo(pagina, crudo.regular, 6, 500, 714, QStringLiteral("Versión 3"));
        double y = 675;
        const auto fin = std::min(c.lineas.size(), porPagina * static_cast<std::size_t>(n + 1));
        for (std::size_t i = porPagina * static_cast<std::size_t>(n); i < fin; ++i) {
            const LineaCruda& linea = c.lineas[i];
            if (linea.barra) {
                HPDF_Page_Rectangle(pagina, 30, y - alto, 552, alto);
                HPDF_Page_Fill(pagina);
            }
            const double ancho = 552.0 / static_cast<double>(std::max<qsizetype>(1, linea.textos.size()));
            for (qsizetype k = 0; k < linea.textos.size(); ++k) {
                textoCrudo(pagina, k % 2 == 0 ? crudo.negrita : crudo.regular, 8.5, 35 + ancho * static_cast<double>(k), y - 10.5,
                           linea.textos[k]);
            }
            y -= alto;
            lineaCruda(pagina, 30, y, 582, y);
        }
        lineaCruda(pagina, 30, 38, 582, 38);
        textoCrudo(pagina, crudo.regular, 7, 30, 28, c.empresa.direccion + QStringLiteral("   |   Copia No Controlada"));
        textoCrudo(pagina, crudo.regular, 7, 530, 28, QStringLiteral("Página %1 de %2").arg(n + 1).arg(paginas));
    }
    return terminarCrudo(crudo.doc);
}

void BM_Pesaje60(benchmark::State& estado) {
    const Certificado60 c;
    int paginas = 0;
    medirContraCrudo(
        estado, [&] { paginas = paginasDe(c.nuestro()); },
        [&] { benchmark::DoNotOptimize(certificadoCrudo(c, std::max(1, paginas))); });
    estado.counters["paginas"] = paginas;
    estado.counters["filas"] = c.filas;
}

void BM_CienSeguidos(benchmark::State& estado) {
    const Certificado60 c;
    const int paginas = paginasDe(c.nuestro());
    medirContraCrudo(
        estado,
        [&] {
            for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(c.nuestro());
        },
        [&] {
            for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(certificadoCrudo(c, paginas));
        });
    estado.counters["paginas"] = paginas;
}

BENCHMARK(BM_Pesaje60)->Name("certificado_pdf/pesaje_60")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CienSeguidos)->Name("certificado_pdf/cien_seguidos")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace certificado_pdf_bench
