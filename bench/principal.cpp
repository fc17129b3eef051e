// Runs the benchmarks, then prints for each group the time of every variant beside its plain
// baseline ("<group>/base") and their ratio.

#include "utils/memoria_proceso.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <map>
#include <string>

namespace {

class ReporteConProporciones : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& corridas) override {
        ConsoleReporter::ReportRuns(corridas);
        for (const Run& r : corridas) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const std::string nombre = r.run_name.function_name;
            const auto barra = nombre.find('/');
            if (barra == std::string::npos) continue;
            _tiempos[nombre.substr(0, barra)][nombre.substr(barra + 1)] =
                r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [grupo, variantes] : _tiempos) {
            const auto base = variantes.find("base");
            if (base == variantes.end()) continue;
            for (const auto& [variante, ms] : variantes) {
                if (variante == "base") continue;
                std::printf("%s: %s %.1f ms, base %.1f ms, proporción %.2f\n", grupo.c_str(), variante.c_str(), ms,
                            base->second, ms / base->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> _tiempos;
};

}  // namespace

int main(int argc, char** argv) {
    // The same allocator settings as the program, so the figures are the program's.
    korvan::memoria::ajustarAsignadorDelProceso();
    // Screens are measured too: a widget application, drawn offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("es_CO")));
    benchmark::Initialize(&argc, argv);
    ReporteConProporciones reporte;
    benchmark::RunSpecifiedBenchmarks(&reporte);
    benchmark::Shutdown();
    return 0;
}
