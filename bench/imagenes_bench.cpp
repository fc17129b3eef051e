// Peak memory of compacting a large, well-compressed RGBA PNG (7,900 x 7,900 pixels, about
// 0.6 MB): the compaction beside the plain baseline of decoding the same file once (peaks as
// memoria_bench.h measures them): `compactar_mb`, `base_mb` and their ratio `razon`.

#include "memoria_bench.h"
#include "utils/imagenes.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

using namespace korvan;
using korvan::bench::picoMb;

namespace imagenes_bench {

constexpr int kLado = 7900;

// A large drawing on a transparent background, as a scanned plan or a logo exported at full size
// comes: mostly flat areas, soft-edged shapes, so the PNG is small and the decoded image is not.
const QByteArray& pngGrande() {
    static const QByteArray png = [] {
        QImage imagen(kLado, kLado, QImage::Format_ARGB32_Premultiplied);
        imagen.fill(Qt::transparent);
        QPainter pintor(&imagen);
        pintor.setRenderHint(QPainter::Antialiasing);
        QRandomGenerator azar(17);
        for (int i = 0; i < 12; ++i) {
            const QColor color(static_cast<int>(azar.bounded(256)), static_cast<int>(azar.bounded(256)),
                               static_cast<int>(azar.bounded(256)), 96 + static_cast<int>(azar.bounded(160)));
            pintor.setPen(QPen(color.darker(), 6));
            pintor.setBrush(color);
            const int x = static_cast<int>(azar.bounded(kLado)), y = static_cast<int>(azar.bounded(kLado));
            const int lado = 200 + static_cast<int>(azar.bounded(1400));
            if (i % 2 == 0) {
                pintor.drawEllipse(x - lado / 2, y - lado / 2, lado, lado);
            } else {
                pintor.drawRoundedRect(x - lado / 2, y - lado / 3, lado, 2 * lado / 3, 40, 40);
            }
        }
        pintor.end();
        QByteArray bytes;
        QBuffer salida(&bytes);
        salida.open(QIODevice::WriteOnly);
        imagen.save(&salida, "png");
        return bytes;
    }();
    return png;
}

void BM_CompactarPngGrande(benchmark::State& estado) {
    const QByteArray& png = pngGrande();
    if (!korvan::bench::picoMedible()) {
        estado.SkipWithError("sin /proc/self/clear_refs o VmHWM: no se puede medir el pico de memoria");
        return;
    }
    double compactar = 0, base = 0;
    for (auto _ : estado) {
        double segundos = 0;
        compactar += picoMb([&] {
            QElapsedTimer reloj;
            reloj.start();
            benchmark::DoNotOptimize(compactarImagenAhora(png));
            segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
        });
        estado.SetIterationTime(segundos);
        // The plain baseline: the same file decoded once, nothing else.
        base += picoMb([&] {
            QBuffer entrada;
            entrada.setData(png);
            entrada.open(QIODevice::ReadOnly);
            QImageReader lector(&entrada);
            lector.setAllocationLimit(0);
            benchmark::DoNotOptimize(lector.read());
        });
    }
    const double n = static_cast<double>(estado.iterations());
    estado.counters["png_mb"] = static_cast<double>(png.size()) / (1024.0 * 1024.0);
    estado.counters["compactar_mb"] = compactar / n;
    estado.counters["base_mb"] = base / n;
    estado.counters["razon"] = base > 0 ? compactar / base : 0;
}

BENCHMARK(BM_CompactarPngGrande)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace imagenes_bench
