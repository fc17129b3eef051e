#pragma once

// What the document benchmarks share: the same output written straight through libharu (the
// baseline of each), a JPEG of noise of about 3 MB, and the timing of a document beside its
// baseline in every iteration (`pdf_ms`, `base_ms`, `razon`).

#include "soporte_bench.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>
#include <hpdf.h>

#include <cstdlib>

namespace korvan::bench {

inline constexpr qsizetype kTamanoFoto = 3 * 1024 * 1024;

inline void sinErrores(HPDF_STATUS, HPDF_STATUS, void*) {}

inline int paginasDe(const QByteArray& pdf) { return static_cast<int>(pdf.count("/Type /Page\n")); }

// The file of a libharu document, read back from its memory stream.
inline QByteArray guardarCrudo(HPDF_Doc doc) {
    HPDF_SaveToStream(doc);
    QByteArray bytes(static_cast<qsizetype>(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    HPDF_UINT32 leidos = 0;
    while (leidos < static_cast<HPDF_UINT32>(bytes.size())) {
        HPDF_UINT32 trozo = static_cast<HPDF_UINT32>(bytes.size()) - leidos;
        HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()) + leidos, &trozo);
        if (trozo == 0) break;
        leidos += trozo;
    }
    return bytes;
}

// A libharu document as the baselines start one: compressed, the logo (a PNG) loaded, and the two
// standard fonts.
struct DocumentoCrudo {
    HPDF_Doc doc = nullptr;
    HPDF_Image logo = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font negrita = nullptr;
};

inline DocumentoCrudo documentoCrudo(const QByteArray& logoPng) {
    DocumentoCrudo d;
    d.doc = HPDF_New(sinErrores, nullptr);
    HPDF_SetCompressionMode(d.doc, HPDF_COMP_ALL);
    d.logo = HPDF_LoadPngImageFromMem(d.doc, reinterpret_cast<const HPDF_BYTE*>(logoPng.constData()),
                                      static_cast<HPDF_UINT>(logoPng.size()));
    d.regular = HPDF_GetFont(d.doc, "Helvetica", "WinAnsiEncoding");
    d.negrita = HPDF_GetFont(d.doc, "Helvetica-Bold", "WinAnsiEncoding");
    return d;
}

// A JPEG embedded as it is stored.
inline HPDF_Image jpegCrudo(HPDF_Doc doc, const QByteArray& jpeg) {
    return HPDF_LoadJpegImageFromMem(doc, reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()), static_cast<HPDF_UINT>(jpeg.size()));
}

// The finished file; the document is freed.
inline QByteArray terminarCrudo(HPDF_Doc doc) {
    QByteArray bytes = guardarCrudo(doc);
    HPDF_Free(doc);
    return bytes;
}

inline double megabytes(const QByteArray& bytes) { return static_cast<double>(bytes.size()) / (1024.0 * 1024.0); }

inline void textoCrudo(HPDF_Page p, HPDF_Font f, double tamano, double x, double y, const QString& texto) {
    HPDF_Page_BeginText(p);
    HPDF_Page_SetFontAndSize(p, f, static_cast<HPDF_REAL>(tamano));
    HPDF_Page_TextOut(p, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), texto.toLatin1().constData());
    HPDF_Page_EndText(p);
}

inline void lineaCruda(HPDF_Page p, double x1, double y1, double x2, double y2) {
    HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1));
    HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(y2));
    HPDF_Page_Stroke(p);
}

// Runs `nuestro` and then `crudo` in every iteration and reports `pdf_ms`, `base_ms` and `razon`.
template <class Nuestro, class Crudo>
void medirContraCrudo(benchmark::State& estado, Nuestro nuestro, Crudo crudo) {
    double ms = 0, base = 0;
    for (auto _ : estado) medir(estado, ms, base, nuestro, crudo);
    informar(estado, ms, base);
    estado.counters["pdf_ms"] = estado.counters["lista_ms"];
    estado.counters.erase("lista_ms");
}

// A JPEG of noise of about 3 MB, made once.
inline const QByteArray& fotoDe3Mb() {
    static const QByteArray foto = [] {
        QImage imagen(1700, 1275, QImage::Format_RGB32);
        QRandomGenerator azar(11);
        for (int y = 0; y < imagen.height(); ++y) {
            auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
            for (int x = 0; x < imagen.width(); ++x) fila[x] = azar.generate() | 0xFF000000u;
        }
        for (int calidad = 100; calidad > 40; --calidad) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            imagen.save(&buffer, "JPEG", calidad);
            if (bytes.size() <= kTamanoFoto) return bytes;
        }
        std::abort();
    }();
    return foto;
}

}  // namespace korvan::bench
