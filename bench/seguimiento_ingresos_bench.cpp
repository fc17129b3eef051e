// The follow-up list of admission requests with 2,000 requests and 20,000 items (ten each): the
// time to build it (grouping, consolidated states, the model and the painted view) and the time
// for one item's change of state to reach the painted view, each beside grouping the same items
// into a plain hash by request id in the same run. Reports `lista_ms`, `base_ms` and `razon`.
// Goal: under 50 ms per change.

#include "soporte_bench.h"

#include "screens/laboratorio/modelo_seguimiento_ingresos.h"
#include "screens/laboratorio/seguimiento_ingresos_screen.h"
#include "utils/diagnostico.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace korvan;
using namespace korvan::bench;

namespace seguimiento_ingresos_bench {

constexpr int kSolicitudes = 2000;
constexpr int kPorSolicitud = 10;

struct Datos {
    std::vector<SolicitudIngresoModel> solicitudes;
    std::vector<EquipoEnServicioModel> equipos;
};

Datos datos() {
    static const QStringList estados{"Ingresado al laboratorio", "Recibido", "En diagnóstico", "En intervención", "Finalizado"};
    Datos d;
    d.solicitudes.reserve(kSolicitudes);
    d.equipos.reserve(kSolicitudes * kPorSolicitud);
    for (int s = 0; s < kSolicitudes; ++s) {
        SolicitudIngresoModel sol;
        sol.id = QStringLiteral("17000000%1").arg(s, 6, 10, QChar(u'0'));
        sol.consecutivo = QStringLiteral("LAB-2025-%1").arg(s, 5, 10, QChar(u'0'));
        sol.fechaSolicitud = FechaHora::local(2025, 1 + s % 12, 1 + s % 28, 9, 0);
        sol.solicitadoPorId = QStringLiteral("u-%1").arg(s % 20);
        sol.aNombreDe = QStringLiteral("Cliente %1 S.A.S.").arg(s % 300);
        sol.nit = QStringLiteral("900%1").arg(s, 6, 10, QChar(u'0'));
        sol.tipoSolicitud = s % 3 == 0 ? QStringLiteral("MASIVA") : QStringLiteral("INDIVIDUAL");
        sol.cantidadEquipos = kPorSolicitud;
        sol.estado = QStringLiteral("SOLICITADA");
        d.solicitudes.push_back(sol);
    }
    // The items arrive interleaved, as a table filled over time holds them.
    for (int n = 0; n < kPorSolicitud; ++n) {
        for (int s = 0; s < kSolicitudes; ++s) {
            EquipoEnServicioModel e;
            e.id = d.solicitudes[static_cast<std::size_t>(s)].id + u'-' + QString::number(n + 1);
            e.solicitudId = d.solicitudes[static_cast<std::size_t>(s)].id;
            e.consecutivo = d.solicitudes[static_cast<std::size_t>(s)].consecutivo + u'.' + QString::number(n + 1);
            e.estado = estados[(s + n) % estados.size()];
            e.estadoRecepcion = QStringLiteral("Pendiente de recepción");
            e.tipoEquipo = QStringLiteral("Balanza");
            e.serial = QStringLiteral("SN-%1-%2").arg(s).arg(n);
            e.marca = QStringLiteral("Ohaus");
            e.modelo = QStringLiteral("PX224");
            e.imagenesLeidas = false;
            d.equipos.push_back(std::move(e));
        }
    }
    return d;
}

// The directory's names, looked up as the screen does.
QString nombre(const QString& id) {
    static const QHash<QString, QString> nombres = [] {
        QHash<QString, QString> h;
        for (int u = 0; u < 20; ++u) h.insert(QStringLiteral("u-%1").arg(u), QStringLiteral("Usuario %1").arg(u));
        return h;
    }();
    return nombres.value(id);
}

// The baseline: the items grouped by request id into a plain hash.
std::size_t agruparPlano(const std::vector<EquipoEnServicioModel>& equipos) {
    QHash<QString, QList<const EquipoEnServicioModel*>> grupos;
    grupos.reserve(kSolicitudes);
    for (const EquipoEnServicioModel& e : equipos) grupos[e.solicitudId.value_or(QString())].append(&e);
    return static_cast<std::size_t>(grupos.size());
}

struct Escena {
    std::unique_ptr<ModeloSeguimientoIngresos> modelo = std::make_unique<ModeloSeguimientoIngresos>();
    std::unique_ptr<VistaSeguimientoIngresos> vista = std::make_unique<VistaSeguimientoIngresos>(modelo.get());

    void mostrar(const Datos& d) {
        modelo->establecer(d.solicitudes, d.equipos, &nombre, true);
        // A few requests open, as a user leaves them.
        for (int f = 0; f < 6; ++f) vista->setExpanded(modelo->indiceSolicitud(f), true);
        vista->resize(1000, 760);
        vista->show();
        dibujar(*vista);
    }
};

void silenciarDiagnostico() {
    diagnostico::establecerSalida([](const QString&) {});
    diagnostico::establecerLimite(1 << 30, 1000);
}

void BM_SeguimientoConstruir(benchmark::State& estado) {
    silenciarDiagnostico();
    const Datos d = datos();
    double lista = 0, base = 0;
    for (auto _ : estado) {
        std::unique_ptr<Escena> escena;
        medir(
            estado, lista, base,
            [&] {
                escena = std::make_unique<Escena>();
                escena->mostrar(d);
            },
            [&] { benchmark::DoNotOptimize(agruparPlano(d.equipos)); });
        escena.reset();
        QCoreApplication::processEvents();
    }
    informar(estado, lista, base);
    diagnostico::restablecer();
}

void BM_SeguimientoCambio(benchmark::State& estado) {
    silenciarDiagnostico();
    Datos d = datos();
    Escena escena;
    escena.mostrar(d);
    double lista = 0, base = 0;
    int i = 0;
    for (auto _ : estado) {
        // One item of an open request changes its state, back and forth; the holder's list is
        // handed over again whole, as its change signal does.
        EquipoEnServicioModel& cambiado = d.equipos[static_cast<std::size_t>(2 * kSolicitudes + 1)];
        cambiado.estado = i++ % 2 ? QStringLiteral("Recibido") : QStringLiteral("En diagnóstico");
        medir(
            estado, lista, base,
            [&] {
                escena.modelo->establecer(d.solicitudes, d.equipos, &nombre, true);
                dibujar(*escena.vista);
            },
            [&] { benchmark::DoNotOptimize(agruparPlano(d.equipos)); });
    }
    informar(estado, lista, base);
    diagnostico::restablecer();
}

BENCHMARK(BM_SeguimientoConstruir)->Name("seguimiento_ingresos/construir")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SeguimientoCambio)->Name("seguimiento_ingresos/cambio")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace seguimiento_ingresos_bench
