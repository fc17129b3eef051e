#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

namespace korvan {

// The two kinds of location.
namespace TipoUbicacion {
inline const QString empresa = QStringLiteral("EMPRESA");  // the company's main location
inline const QString sede = QStringLiteral("SEDE");        // a branch
}  // namespace TipoUbicacion

// The fields a copy of a location replaces; the others are kept.
struct CambiosUbicacion {
    std::optional<QString> id{};
    std::optional<QString> empresaId{};
    std::optional<QString> tipo{};
    std::optional<bool> activa{};
};

// A site of a client company.
struct UbicacionModel {
    std::optional<QString> id{};
    QString tipo = TipoUbicacion::empresa;
    std::optional<QString> empresaId{};
    std::optional<QString> nombre{};
    QString direccion{};
    QString ciudad{};
    QString departamento{};
    std::optional<QString> telefono{};  // only the server fills it
    std::optional<QString> correo{};    // likewise
    bool activa = true;

    UbicacionModel copyWith(const CambiosUbicacion& cambios) const;

    // The payload queued for the server: "id", "empresaId", "nombre", "tipo", "direccion",
    // "ciudad", "departamento", "telefono", "correo", "activa" (boolean).
    Json mapaParaApi() const;
    // The same ten keys in the order of a direct update: "id", "empresaId", "nombre",
    // "direccion", "ciudad", "departamento", "telefono", "correo", "tipo", "activa".
    Json mapaActualizacion() const;

    // A location of the server: every value in its text form; the company from "empresaId",
    // else "empresa_id"; "tipo" upper-cased, "EMPRESA" when missing; address, city and
    // department the empty text when missing; "activa" true only for true, 1 or "1".
    static UbicacionModel desdeApi(const Json& mapa);

    bool operator==(const UbicacionModel&) const = default;
};

}  // namespace korvan
