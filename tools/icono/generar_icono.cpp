// Draws the icon of korvan_app: the mark of the application's logo (the dark blue rounded square
// with the orange gauge, the white needle and the orange base line), at the seven sizes of a
// Windows icon, 16 to 256 pixels, and writes them into one .ico file as 32-bit images with
// alpha: the 256-pixel one as PNG, the others as bitmaps. Optionally also a PNG with every size
// side by side, for a person to look at.
//
//   korvan_generar_icono <salida.ico> [vista_previa.png]

#include "win/icono.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using korvan::anfitrion::kLadosIcono;

// The logo's colours.
const QColor kAzul(0x01, 0x19, 0x30);
const QColor kNaranja(0xF5, 0x82, 0x20);

// The mark is drawn on a square of 200 units, as it sits in the logo. Strokes never get thinner
// than about one and a half pixels, so the small sizes keep their gauge.
QImage dibujar(int lado) {
    QImage imagen(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    const int margen = lado >= 32 ? lado / 32 : 0;
    const double escala = (lado - 2.0 * margen) / 200.0;
    p.translate(margen, margen);
    p.scale(escala, escala);
    const auto grosor = [escala](double unidades, double pixelesMinimos) { return std::max(unidades, pixelesMinimos / escala); };

    p.setPen(Qt::NoPen);
    p.setBrush(kAzul);
    p.drawRoundedRect(QRectF(0, 0, 200, 200), 40, 40);

    // The gauge: an arc around (100, 102), open at the bottom.
    QPen arco(kNaranja, grosor(16, 1.6), Qt::SolidLine, Qt::RoundCap);
    p.setPen(arco);
    p.setBrush(Qt::NoBrush);
    const double radio = 60;
    p.drawArc(QRectF(100 - radio, 102 - radio, 2 * radio, 2 * radio), -24 * 16, 228 * 16);

    // The needle, pointing up and to the right, and its hub.
    p.setPen(QPen(Qt::white, grosor(9, 1.3), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(100, 102), QPointF(131, 68));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double cubo = std::max(13.0, 1.2 / escala);
    p.drawEllipse(QPointF(100, 102), cubo, cubo);

    // The base line.
    p.setPen(QPen(kNaranja, grosor(10, 1.3), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(69, 154), QPointF(131, 154));
    p.end();
    return imagen.convertToFormat(QImage::Format_ARGB32);
}

void agregar16(QByteArray& b, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}
void agregar32(QByteArray& b, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}

QByteArray comoPng(const QImage& imagen) {
    QByteArray datos;
    QBuffer buffer(&datos);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    return datos;
}

// A 32-bit device-independent bitmap as an icon holds it: the header with twice the height,
// the colour rows (blue, green, red, alpha) from the bottom up, then the mask (one bit per
// pixel, set where the image is fully transparent, rows padded to 32 bits).
QByteArray comoMapaDeBits(const QImage& imagen) {
    const int lado = imagen.width();
    const int filaMascara = (lado + 31) / 32 * 4;
    QByteArray b;
    agregar32(b, 40);
    agregar32(b, static_cast<quint32>(lado));
    agregar32(b, static_cast<quint32>(2 * lado));
    agregar16(b, 1);
    agregar16(b, 32);
    agregar32(b, 0);  // no compression
    agregar32(b, static_cast<quint32>(lado * lado * 4 + filaMascara * lado));
    for (int i = 0; i < 4; ++i) agregar32(b, 0);  // resolution, colours
    for (int y = lado - 1; y >= 0; --y) {
        const auto* fila = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        for (int x = 0; x < lado; ++x) {
            const QRgb c = fila[x];
            b.append(static_cast<char>(qBlue(c)));
            b.append(static_cast<char>(qGreen(c)));
            b.append(static_cast<char>(qRed(c)));
            b.append(static_cast<char>(qAlpha(c)));
        }
    }
    for (int y = lado - 1; y >= 0; --y) {
        const auto* fila = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        QByteArray mascara(filaMascara, '\0');
        for (int x = 0; x < lado; ++x) {
            if (qAlpha(fila[x]) == 0) mascara[x / 8] = static_cast<char>(mascara[x / 8] | (0x80 >> (x % 8)));
        }
        b.append(mascara);
    }
    return b;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fputs("uso: korvan_generar_icono <salida.ico> [vista_previa.png]\n", stderr);
        return 2;
    }
    std::vector<QImage> imagenes;
    std::vector<QByteArray> datos;
    for (const int lado : kLadosIcono) {
        imagenes.push_back(dibujar(lado));
        datos.push_back(lado >= 256 ? comoPng(imagenes.back()) : comoMapaDeBits(imagenes.back()));
    }

    // The icon directory, one entry per image, then the images.
    QByteArray ico;
    agregar16(ico, 0);
    agregar16(ico, 1);  // icon
    agregar16(ico, static_cast<quint16>(datos.size()));
    quint32 posicion = 6 + 16 * static_cast<quint32>(datos.size());
    for (std::size_t i = 0; i < datos.size(); ++i) {
        const int lado = kLadosIcono[i];
        ico.append(static_cast<char>(lado >= 256 ? 0 : lado));
        ico.append(static_cast<char>(lado >= 256 ? 0 : lado));
        ico.append('\0');  // no palette
        ico.append('\0');
        agregar16(ico, 1);   // planes
        agregar16(ico, 32);  // bits per pixel
        agregar32(ico, static_cast<quint32>(datos[i].size()));
        agregar32(ico, posicion);
        posicion += static_cast<quint32>(datos[i].size());
    }
    for (const QByteArray& d : datos) ico.append(d);

    QFile salida(QString::fromLocal8Bit(argv[1]));
    if (!salida.open(QIODevice::WriteOnly | QIODevice::Truncate) || salida.write(ico) != ico.size() || !salida.flush()) {
        std::fprintf(stderr, "No se pudo escribir %s\n", argv[1]);
        return 1;
    }

    if (argc >= 3) {
        // Every size side by side on white and on the dark title bar's grey.
        int ancho = 16;
        for (const QImage& i : imagenes) ancho += i.width() + 16;
        QImage hoja(ancho, 2 * (256 + 32), QImage::Format_RGB32);
        hoja.fill(Qt::white);
        QPainter p(&hoja);
        p.fillRect(0, 256 + 32, ancho, 256 + 32, QColor(0x20, 0x20, 0x20));
        int x = 16;
        for (const QImage& i : imagenes) {
            p.drawImage(x, 16 + 256 - i.height(), i);
            p.drawImage(x, 256 + 32 + 16 + 256 - i.height(), i);
            x += i.width() + 16;
        }
        p.end();
        if (!hoja.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "No se pudo escribir %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
