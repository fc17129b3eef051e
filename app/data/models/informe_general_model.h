#pragma once

// The technician's written report of one technical service visit: the visit's identifying data
// copied from the service, the report-level texts and a state. At most one per service; the
// per-instrument part of a visit lives in the handled instruments, their photos and parts.

#include "utils/fecha_hora.h"
#include "utils/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

struct InformeGeneralModel {
    std::optional<QString> id{};  // a stored report keeps the id of its first save
    QString servicioId{};
    QString empresaId{};
    QString ubicacionId{};
    QString contactoId{};
    QString tecnicoId{};
    QString consecutivo{};
    FechaHora fecha{};
    std::optional<QString> ots{};
    QString tipoServicio{};
    std::optional<QString> trabajoRealizado{};
    std::optional<QString> diagnostico{};
    std::optional<QString> recomendaciones{};  // one per line
    std::optional<QString> observaciones{};
    QString estado = QStringLiteral("En Proceso");
    bool enviadoCliente = false;
    std::optional<FechaHora> fechaEnvio{};
    std::vector<QString> fotos{};

    // `fotos` as a JSON array of texts, and its stored form ("[]" when empty).
    static Json fotosComoJson(const std::vector<QString>& fotos);
    static QString fotosComoTexto(const std::vector<QString>& fotos) { return json::texto(fotosComoJson(fotos)); }
    // A stored `fotos` back: each element of a JSON array in its text form; anything that is not
    // an array (or no JSON at all) reads as no photos.
    static std::vector<QString> fotosDesdeTexto(const QString& texto);

    bool operator==(const InformeGeneralModel&) const = default;
};

// The weighing report's record: it has no fields yet.
struct InformePesajeModel {
    bool operator==(const InformePesajeModel&) const = default;
};

}  // namespace korvan
