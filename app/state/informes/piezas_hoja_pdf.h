#pragma once

// What the documents in the service sheet's style share (the service sheet and the general
// laboratory report): their colours, the label and value cells, the framed text box, the table of
// label/value pairs, the framed page header with the logo, the title, the company and the form's
// code, and the footer with the company's contact line and "Página n / m".

#include "pdf/documento_pdf.h"
#include "pdf/maquetacion_pdf.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace korvan::hoja_pdf {

inline constexpr pdf::Color kNaranja = pdf::Color::hex(0xF58220);
inline constexpr pdf::Color kAzul = pdf::Color::hex(0x17324D);
inline constexpr pdf::Color kLinea = pdf::Color::hex(0xD9D9D9);
inline constexpr pdf::Color kFondoTitulo = pdf::Color::hex(0xF2F2F2);
inline constexpr pdf::Trazo kTrazo{0.6, kLinea};

// A label cell: 7 points bold on the light grey, padding 6.
pdf::CeldaTabla celdaTitulo(const QString& texto);
// A value cell: 8 points, padding 6, the text as given.
pdf::CeldaTabla celdaValor(const QString& texto);
// The text at 8 points (2 between lines) in a full-width grey frame, padding 8.
pdf::PBloque cajaTexto(const QString& texto);
// Label, value, label, value per row in the proportion 1 : 2 : 1 : 2 (an odd last pair is left out).
pdf::PBloque tablaPares(const std::vector<std::pair<QString, QString>>& pares);

struct Encabezado {
    QString titulo;
    double tamanoTitulo = 16;
    double espacioTrasTitulo = 2;
    double espacioTrasRazon = 3;
    QString razonSocial;
    QString nit;
    bool nitNegrita = true;
    // What stands under "Código" in the right part.
    pdf::PBloque codigo;
    // Thin lines between the three parts.
    bool divisores = true;
};

// The 78-point frame (logo, title with the company, the code) in the proportion 2 : 5 : 2, the
// orange bar under it and 8 points of space.
pdf::PBloque encabezado(const std::optional<pdf::Imagen>& logo, const Encabezado& e);
// The orange rule, then the contact line centred in the free width and "Página n / m".
pdf::PBloque pie(const QString& contacto, int pagina, int total);

}  // namespace korvan::hoja_pdf
