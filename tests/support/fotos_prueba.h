#pragma once

// Pictures the tests of photos share.

#include <QImage>
#include <QRandomGenerator>

namespace korvan::pruebas {

// A photo with noise (so that it does not compress to nothing), the top-left quarter red and the
// rest blue, as the camera stored it.
inline QImage fotoConRuido(int ancho, int alto) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    QRandomGenerator azar(7);
    for (int y = 0; y < alto; ++y) {
        auto* fila = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            const int ruido = static_cast<int>(azar.bounded(60));
            fila[x] = (x < ancho / 2 && y < alto / 2) ? qRgb(200 + ruido / 2, ruido, ruido) : qRgb(ruido, ruido, 180 + ruido);
        }
    }
    return imagen;
}

}  // namespace korvan::pruebas
