#pragma once

// Requests for calibration at an external accredited laboratory. For now only the stage labels,
// which the equipment history shows.

#include <QList>
#include <QPair>
#include <QString>

namespace korvan {

// The stages of an instrument's accredited calibration, key and label, in their order.
const QList<QPair<QString, QString>>& etiquetasEtapaCalibracion();

class CalibracionAcreditadaService {
public:
    // The label of a stage key; any other text as it is.
    static QString etiqueta(const QString& etapa);
};

}  // namespace korvan
