#pragma once

// The general laboratory report of one item held in the laboratory, kept on this device only
// (table informes_laboratorio; nothing is queued or sent). Its members carry the table's column
// names, so rows map through the generated `como<>` and `InformesLaboratorioCompanion::desde`.

#include "utils/fecha_hora.h"

#include <QString>

#include <optional>

namespace korvan {

struct InformeLaboratorioModel {
    QString id{};  // a new report's: the current microseconds since the epoch, as decimal text
    QString equipoEnServicioId{};  // one report per item
    QString solicitudId{};
    QString empresaId{};
    QString ubicacionId{};
    QString contactoId{};
    QString tecnicoId{};
    QString consecutivo{};  // the item's consecutive when first saved
    FechaHora fecha{};      // the item's admission date when first saved
    std::optional<QString> ots{};
    QString tipoServicio{};  // the service types ticked, one per line
    std::optional<QString> trabajoRealizado{};
    std::optional<QString> diagnostico{};
    std::optional<QString> recomendaciones{};  // one per line
    std::optional<QString> observaciones{};
    QString estado = QStringLiteral("En Proceso");
    bool enviadoCliente = false;
    std::optional<FechaHora> fechaEnvio{};
    QString fotos = QStringLiteral("[]");      // JSON array of standard Base64 texts, in the order added
    QString contenido = QStringLiteral("{}");  // JSON object: the rest of the form

    bool operator==(const InformeLaboratorioModel&) const = default;
};

}  // namespace korvan
