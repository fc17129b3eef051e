#pragma once

// A PDF document on libharu: pages of one size, the standard Helvetica fonts regular and bold
// (never embedded, WinAnsi text: see texto_pdf.h), images embedded once however often they are
// drawn, document information only when it is asked for, and the finished file as bytes.
// Coordinates are points from the top-left corner of the page. A document is used by one thread
// at a time; documents on different threads share nothing.

#include "utils/fecha_hora.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace korvan::pdf {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    static constexpr Color hex(std::uint32_t rgb) {
        return {static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                static_cast<std::uint8_t>(rgb & 0xFF)};
    }
    bool operator==(const Color&) const = default;
};

inline constexpr Color kNegro = Color::hex(0x000000);
inline constexpr Color kBlanco = Color::hex(0xFFFFFF);

// A line: its width in points and its colour.
struct Trazo {
    double grosor = 0.5;
    Color color = kNegro;
};

struct TamanoPagina {
    double ancho = 612;
    double alto = 792;
    // US Letter, 612 x 792 points, upright and turned.
    static constexpr TamanoPagina carta() { return {612, 792}; }
    static constexpr TamanoPagina cartaHorizontal() { return {792, 612}; }
};

enum class Fuente { regular, negrita };

// The measures of the standard fonts, for text already in Windows-1252.
namespace metricas {
double anchoTexto(Fuente fuente, QByteArrayView bytes, double tamano);
// Height above the baseline and depth below it (positive), for a size.
double ascenso(Fuente fuente, double tamano);
double descenso(Fuente fuente, double tamano);
}  // namespace metricas

// An image to embed: its bytes as stored and its size in pixels, read from its header. A JPEG
// is embedded as it is; a PNG keeps its transparency; other formats are decoded first.
class Imagen {
public:
    enum class Tipo { jpeg, png, otra };
    // None when the bytes are not an image the toolkit can read.
    static std::optional<Imagen> leer(QByteArray bytes);

    const QByteArray& bytes() const { return _bytes; }
    Tipo tipo() const { return _tipo; }
    QSize pixeles() const { return _pixeles; }

private:
    QByteArray _bytes;
    Tipo _tipo = Tipo::otra;
    QSize _pixeles;
};

// The title, author and creation time a document carries when it is given them. The creation
// time is written in UTC ("D:yyyyMMddHHmmssZ").
struct InformacionDocumento {
    QString titulo;
    QString autor;
    FechaHora creacion;
};

class DocumentoPdf {
public:
    explicit DocumentoPdf(TamanoPagina tamano);
    ~DocumentoPdf();
    DocumentoPdf(const DocumentoPdf&) = delete;
    DocumentoPdf& operator=(const DocumentoPdf&) = delete;

    const TamanoPagina& tamano() const { return _tamano; }
    // Without it the file has no document information at all.
    void establecerInformacion(const InformacionDocumento& informacion);

    // Adds a page at the end and gives its index (from 0).
    int agregarPagina();
    int paginas() const;

    // One line of Windows-1252 text whose baseline starts at (x, linea).
    void texto(int pagina, double x, double linea, const QByteArray& bytes, Fuente fuente, double tamano, Color color);
    // A rectangle filled and/or outlined, with rounded corners of `radio`.
    void rectangulo(int pagina, const QRectF& caja, std::optional<Color> relleno, std::optional<Trazo> borde,
                    double radio = 0);
    void linea(int pagina, QPointF desde, QPointF hasta, Trazo trazo);
    // `imagen` stretched over `caja`. False, with nothing drawn, when it cannot be embedded.
    bool imagen(int pagina, const Imagen& imagen, const QRectF& caja);
    // How many distinct images could not be embedded so far.
    int imagenesOmitidas() const;
    // Drawing on `pagina` is kept inside `caja` until `quitarRecorte`.
    void recortar(int pagina, const QRectF& caja);
    void quitarRecorte(int pagina);

    // The finished file. Raises Fallo when the library fails.
    QByteArray guardar();

private:
    struct Datos;
    TamanoPagina _tamano;
    std::unique_ptr<Datos> _d;
};

}  // namespace korvan::pdf
