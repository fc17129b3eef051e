// The agenda's month over 20,000 services of 40 technicians and 2,000 companies spread over two
// years, beside a bare loop that groups the same records by day in a plain array, in the same
// run:
// - agenda/mes: the index read from the holder's list (each service's day, technician and
//   company, the technicians' colours over all of them) and the month worked out from it (days
//   with services, up to four dots per day, the legend), as a change of the services costs;
// - agenda/tecla: one keystroke in the search (the month, dots and legend narrowed by company
//   name), the index already read;
// - agenda/base: each record's local day computed and counted into an array of the month's days.
// Each reports `ms` per operation. Goal: under 50 ms each.

#include "screens/agenda/reglas_agenda.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace korvan;
namespace ra = korvan::reglas_agenda;

namespace agenda_bench {

constexpr int kServiciosAgenda = 20000;
constexpr int kTecnicosAgenda = 40;
constexpr int kEmpresasAgenda = 2000;
const QDate kMesAgenda(2026, 3, 1);

const std::vector<ServicioTecnicoModel>& serviciosAgenda() {
    static const std::vector<ServicioTecnicoModel> servicios = [] {
        std::vector<ServicioTecnicoModel> lista;
        lista.reserve(kServiciosAgenda);
        for (int i = 0; i < kServiciosAgenda; ++i) {
            ServicioTecnicoModel s;
            s.id = QString::number(1700000000000000LL + i);
            s.empresaId = QStringLiteral("e%1").arg(i % kEmpresasAgenda);
            s.tecnicoId = i % 17 == 0 ? QString() : QStringLiteral("tecnico-%1").arg(i % kTecnicosAgenda);
            s.fecha = FechaHora::local(2025, 4, 1 + (i % 730), 7 + i % 10, (i * 7) % 60);
            if (i % 23 == 0) s.fechaReprogramacion = s.fecha.sumarSegundos(3 * 86400);
            s.tipoServicio = QStringLiteral("Calibración");
            lista.push_back(std::move(s));
        }
        return lista;
    }();
    return servicios;
}

const std::vector<EmpresaModel>& empresasAgenda() {
    static const std::vector<EmpresaModel> empresas = [] {
        const char* const nombres[] = {"Básculas", "Laboratorio", "Alimentos", "Farmacéutica", "Metalmecánica"};
        std::vector<EmpresaModel> lista;
        for (int i = 0; i < kEmpresasAgenda; ++i) {
            lista.push_back({.id = QStringLiteral("e%1").arg(i),
                             .nombre = QString::fromUtf8(nombres[i % 5]) + QStringLiteral(" del Valle %1 S.A.S.").arg(i)});
        }
        return lista;
    }();
    return empresas;
}

double milisegundosDesde(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
}

void BM_AgendaMes(benchmark::State& estado) {
    const UserModel director{.id = QStringLiteral("d1"), .rol = UserRole::directorServicios};
    std::size_t puntos = 0;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        ra::IndiceAgenda indice;
        indice.reconstruir(serviciosAgenda(), director, empresasAgenda());
        const ra::MesAgenda mes = indice.calcularMes(kMesAgenda, {});
        estado.SetIterationTime(milisegundosDesde(inicio) / 1000.0);
        for (const ra::DiaAgenda& d : mes.dias) puntos += d.puntos.size();
        benchmark::DoNotOptimize(mes.leyenda.size());
    }
    estado.counters["puntos"] = static_cast<double>(puntos) / static_cast<double>(estado.iterations());
}

void BM_AgendaTecla(benchmark::State& estado) {
    ra::IndiceAgenda indice;
    indice.reconstruir(serviciosAgenda(), std::nullopt, empresasAgenda());
    const QString busquedas[] = {QStringLiteral("b"), QStringLiteral("bá"), QStringLiteral("bás"), QStringLiteral("básculas del valle 1")};
    int i = 0;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        const ra::MesAgenda mes = indice.calcularMes(kMesAgenda, ra::textoBusqueda(busquedas[i++ % 4]));
        estado.SetIterationTime(milisegundosDesde(inicio) / 1000.0);
        benchmark::DoNotOptimize(mes.leyenda.size());
    }
}

// The plain way: each record's local day, counted into the month's days.
void BM_AgendaBase(benchmark::State& estado) {
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        int porDia[31] = {};
        for (const ServicioTecnicoModel& s : serviciosAgenda()) {
            const FechaHora local = (s.fechaReprogramacion ? *s.fechaReprogramacion : s.fecha).aLocal();
            if (local.anio() == kMesAgenda.year() && local.mes() == kMesAgenda.month()) ++porDia[local.dia() - 1];
        }
        estado.SetIterationTime(milisegundosDesde(inicio) / 1000.0);
        benchmark::DoNotOptimize(porDia);
    }
}

BENCHMARK(BM_AgendaMes)->Name("agenda/mes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AgendaTecla)->Name("agenda/tecla")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_AgendaBase)->Name("agenda/base")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace agenda_bench
