// The laboratory's work list over 20,000 items in 4,000 admission requests (three to seven items
// each, so both mass tables and cards): the time for one item's change of state to reach the
// painted views (the work list derived again, the two models changed in place, the window
// painted), beside grouping the same items by request in a plain array in the same run. Reports
// `lista_ms`, `base_ms` and `razon`. Goal: under 50 ms per change.

#include "soporte_bench.h"

#include "screens/laboratorio/intervencion_laboratorio_screen.h"
#include "screens/laboratorio/tablas_intervencion_masiva.h"
#include "utils/diagnostico.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace {

constexpr int kSolicitudesTrabajo = 4000;
constexpr int kEquiposTrabajo = 20000;

std::vector<EquipoEnServicioModel> equiposDeTrabajo() {
    static const QStringList estados{"Ingresado al laboratorio", "Recibido", "En diagnóstico", "En intervención", "Finalizado"};
    std::vector<EquipoEnServicioModel> r;
    r.reserve(kEquiposTrabajo);
    // Requests of 3, 4, 5, 6 and 7 items in turn: 5 on average, 4,000 requests.
    int s = 0;
    while (static_cast<int>(r.size()) < kEquiposTrabajo) {
        const int cuantos = std::min(3 + s % 5, kEquiposTrabajo - static_cast<int>(r.size()));
        const QString solicitud = QStringLiteral("17000000%1").arg(s, 6, 10, QChar(u'0'));
        for (int n = 0; n < cuantos; ++n) {
            EquipoEnServicioModel e;
            e.id = solicitud + u'-' + QString::number(n + 1);
            e.solicitudId = solicitud;
            e.consecutivo = QStringLiteral("LAB-%1.%2").arg(s, 5, 10, QChar(u'0')).arg(n + 1);
            e.fechaIngreso = FechaHora::local(2025, 1 + s % 12, 1 + s % 28, 8 + n % 9, s % 60);
            e.estado = estados[(s + n) % estados.size()];
            e.estadoRecepcion = QStringLiteral("Recibido");
            e.tipoEquipo = QStringLiteral("Balanza");
            e.serial = QStringLiteral("SN-%1-%2").arg(s).arg(n);
            e.marca = QStringLiteral("Ohaus");
            e.modelo = QStringLiteral("PX224");
            e.tecnicoId = QStringLiteral("t-%1").arg(s % 12);
            e.imagenesLeidas = false;
            r.push_back(std::move(e));
        }
        ++s;
    }
    return r;
}

// The baseline: the items grouped by request id in a plain array (sorted places, then runs).
std::size_t agruparEnArreglo(const std::vector<EquipoEnServicioModel>& equipos) {
    std::vector<const EquipoEnServicioModel*> orden;
    orden.reserve(equipos.size());
    for (const EquipoEnServicioModel& e : equipos) orden.push_back(&e);
    std::sort(orden.begin(), orden.end(), [](const EquipoEnServicioModel* a, const EquipoEnServicioModel* b) {
        return *a->solicitudId < *b->solicitudId;
    });
    std::size_t grupos = 0;
    for (std::size_t i = 0; i < orden.size(); ++i) {
        if (i == 0 || *orden[i]->solicitudId != *orden[i - 1]->solicitudId) ++grupos;
    }
    return grupos;
}

void BM_IntervencionCambio(benchmark::State& estado) {
    diagnostico::establecerSalida([](const QString&) {});
    std::vector<EquipoEnServicioModel> equipos = equiposDeTrabajo();
    UserModel usuario;
    usuario.id = QStringLiteral("d-1");
    usuario.rol = UserRole::directorServicios;
    VentanaDePaginas ventana({1200, 800});
    auto* pantalla = new IntervencionLaboratorioScreen;
    ventana.navegador->apilar(pantalla);
    QCoreApplication::processEvents();  // the first load ends (no holders here)
    pantalla->derivarDe(equipos, usuario);
    dibujar(ventana.ventana);

    double lista = 0, base = 0;
    int i = 0;
    // An item of a mass table near the top and one of a card take turns changing state.
    const std::size_t enTabla = 8;   // a request of five
    const std::size_t enTarjeta = 1;  // a request of three
    for (auto _ : estado) {
        EquipoEnServicioModel& cambiado = equipos[i % 2 ? enTabla : enTarjeta];
        cambiado.estado = (i / 2) % 2 ? QStringLiteral("Recibido") : QStringLiteral("En diagnóstico");
        ++i;
        medir(
            estado, lista, base,
            [&] {
                pantalla->derivarDe(equipos, usuario);
                dibujar(ventana.ventana);
            },
            [&] { benchmark::DoNotOptimize(agruparEnArreglo(equipos)); });
    }
    informar(estado, lista, base);
    estado.counters["tablas"] = pantalla->modeloMasivo()->filas();
    estado.counters["tarjetas"] = pantalla->tarjetas()->modelo().rowCount();
    diagnostico::restablecer();
}

}  // namespace

BENCHMARK(BM_IntervencionCambio)->Name("intervencion_laboratorio/cambio")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
