#pragma once

// Applies a certificate template to what a user typed: decimals from the resolution, the rows
// that hold anything with their calculated values, the summary, what is still missing and the
// certificate number. A pure function of its inputs (it reads the clock only when the
// calibration date is missing or unreadable); the form, the save and the PDF all call it.

#include "certificados/plantillas_certificado.h"
#include "certificados/valores_certificado.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

struct ResultadoCertificado {
    // Every table of the template, in its order: the kept rows, each with its typed cells followed
    // by its calculated values (internal "_" keys included).
    TablasCalculadas tablas;
    ValoresCalculados resumen;  // empty for a template without summary
    QString numero;
    // Labels of the required fields left blank, then one text per table short of rows; empty
    // when the certificate is complete.
    QStringList faltantes;

    // The summary's "conforme"; nothing when absent or not a truth value.
    std::optional<bool> conforme() const;
    // {"tablas", "resumen", "numero"} as stored in an issued certificate: no row holds a key
    // beginning with "_"; `faltantes` is left out.
    Json toMap() const;
};

class MotorCertificados {
public:
    // `tablas`: the rows typed for each table key; keys the template does not have are ignored.
    static ResultadoCertificado calcular(const PlantillaCertificado& plantilla, const MapaTextos& general,
                                         const TablasTexto& tablas);
};

}  // namespace korvan
