#pragma once

// A photo of an instrument handled during a visit, kept as the bytes the report handed over.

#include "utils/fecha_hora.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan {

struct EvidenciaFotograficaModel {
    std::optional<QString> id{};  // none for a photo not stored yet
    QString equipoIntervenidoId{};
    QString intervencionId{};
    QByteArray foto{};
    FechaHora fecha{};

    bool operator==(const EvidenciaFotograficaModel&) const = default;
};

}  // namespace korvan
